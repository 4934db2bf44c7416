// The gizmo models, their files, and how lights and cameras draw them.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <tuple>

#include "SceneTestSupport.h"
#include "gfx/device/RecordingDevice.h"
#include "scene/GizmoModels.h"
#include "scene/Gizmos.h"
#include "scene/Scene.h"

namespace {

using gfx::Vec3;
using scene::GizmoModel;
using scenetest::VecNear;

class GizmoTest : public scenetest::SceneFixture {
protected:
    void TearDown() override {
        // The gizmos are shared by the whole process, so each test's models are cleared before the
        // next test loads its own.
        scene::SharedGizmos().Clear();
        scenetest::SceneFixture::TearDown();
    }
};

// One case per gizmo model: its name labels the test and its messages, and minimum and maximum are
// the expected bounds of the unscaled mesh.
struct ModelCase {
    const char* name;
    GizmoModel model;
    const char* file;
    Vec3 minimum;
    Vec3 maximum;
};

class GizmoModels : public GizmoTest, public ::testing::WithParamInterface<ModelCase> {};

// Every face is wound clockwise seen from outside: its winding normal
// agrees with its vertex normals, and every edge is shared by exactly one
// face running the other way (the surface is closed).
TEST_P(GizmoModels, AreClosedAndFaceOutwards) {
    const ModelCase& c = GetParam();
    const gfx::Mesh mesh = scene::MakeGizmoMesh(c.model);
    ASSERT_GT(mesh.FaceCount(), 0u);
    // Directed edges are keyed by exact float positions, so corners shared by neighbouring faces
    // must be bit-identical to match.
    std::map<std::pair<std::tuple<float, float, float>, std::tuple<float, float, float>>, int>
        edges;
    auto key = [](const Vec3& v) { return std::make_tuple(v.x, v.y, v.z); };
    for (uint32_t f = 0; f < mesh.FaceCount(); ++f) {
        const Vec3 a = mesh.Position(mesh.Index(f, 0));
        const Vec3 b = mesh.Position(mesh.Index(f, 1));
        const Vec3 d = mesh.Position(mesh.Index(f, 2));
        // The normal comes from the face's first two edges, and it must agree with the stored
        // normal of its first corner.
        const Vec3 winding = gfx::Normalize(gfx::Cross(b - a, d - a));
        EXPECT_TRUE(VecNear(winding, mesh.Normal(mesh.Index(f, 0)))) << c.name << " face " << f;
        const Vec3 corners[3] = {a, b, d};
        for (int k = 0; k < 3; ++k) {
            // Counts the directed edge from corner k to corner k + 1, wrapping from the third
            // corner back to the first.
            ++edges[{key(corners[k]), key(corners[(k + 1) % 3])}];
        }
    }
    for (const auto& [edge, count] : edges) {
        EXPECT_EQ(count, 1) << c.name;
        // A closed, consistently wound surface has each edge once in each direction.
        auto reverse = edges.find({edge.second, edge.first});
        ASSERT_NE(reverse, edges.end()) << c.name << ": an open edge";
        EXPECT_EQ(reverse->second, 1) << c.name;
    }
    const gfx::MeshBounds bounds = mesh.ComputeBounds();
    EXPECT_TRUE(VecNear(bounds.minimum, c.minimum)) << c.name;
    EXPECT_TRUE(VecNear(bounds.maximum, c.maximum)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Models, GizmoModels,
    ::testing::Values(
        ModelCase{"Point", GizmoModel::Point, "point.x", {-0.3f, -0.3f, -0.3f}, {0.3f, 0.3f, 0.3f}},
        ModelCase{"Spot", GizmoModel::Spot, "spot.x", {-0.25f, -0.25f, 0}, {0.25f, 0.25f, 0.5f}},
        ModelCase{"Camera",
                  GizmoModel::Camera,
                  "camera.x",
                  {-0.15f, -0.2f, -0.45f},
                  {0.15f, 0.2f, 0.2f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GizmoTest, FilesLoadBackAsTheirModels) {
    // The files go to a subfolder, and each one is read back by the name GizmoFileName gives its
    // model.
    ASSERT_TRUE(scene::WriteGizmoFiles(dir / "bin"));
    for (GizmoModel model : {GizmoModel::Point, GizmoModel::Spot, GizmoModel::Camera}) {
        scene::MeshObject mesh;
        ASSERT_EQ(mesh.LoadFromFile(platform::JoinPath(dir / "bin", scene::GizmoFileName(model))),
                  gfx::kOk);
        const gfx::Mesh expected = scene::MakeGizmoMesh(model);
        EXPECT_EQ(mesh.FaceCount(), expected.FaceCount());
        // A loaded file matches the generated mesh in face count and bounds size.
        EXPECT_TRUE(VecNear(mesh.Bounds().size, expected.ComputeBounds().size));
    }
}

TEST_F(GizmoTest, ResetLoadsThemFromTheProgramFolderFiveTimesLarger) {
    ASSERT_TRUE(scene::WriteGizmoFiles(dir.Path()));
    // Constructing the scene loads the gizmos from this folder.
    platform::GetRuntime().search.programFolder = dir.Path();
    scene::Scene scene;
    const scene::Gizmos& gizmos = scene::SharedGizmos();
    ASSERT_NE(gizmos.Point(), nullptr);
    ASSERT_NE(gizmos.Spot(), nullptr);
    ASSERT_NE(gizmos.Directional(), nullptr);
    ASSERT_NE(gizmos.Camera(), nullptr);
    // The directional and camera gizmos are separate objects.
    EXPECT_NE(gizmos.Directional(), gizmos.Camera());
    // The files are loaded five times larger: point 0.6 × 5 = 3, spot 0.5 × 5 = 2.5, camera (0.3,
    // 0.4, 0.65) × 5 = (1.5, 2, 3.25).
    EXPECT_TRUE(VecNear(gizmos.Point()->Bounds().size, {3, 3, 3}));
    EXPECT_TRUE(VecNear(gizmos.Spot()->Bounds().size, {2.5f, 2.5f, 2.5f}));
    EXPECT_TRUE(VecNear(gizmos.Camera()->Bounds().size, {1.5f, 2, 3.25f}));
    EXPECT_FALSE(gizmos.Spot()->UseMaterials());

    // Without "spot.x" there are no gizmos at all.
    std::filesystem::remove(dir / "spot.x");
    // With spot.x removed, Reset leaves every gizmo null, not only the spot.
    scene.Reset();
    EXPECT_EQ(scene::SharedGizmos().Point(), nullptr);
    EXPECT_EQ(scene::SharedGizmos().Camera(), nullptr);
}

TEST_F(GizmoTest, LightsDrawTheirTypesGizmoInTheirColour) {
    ASSERT_TRUE(scene::WriteGizmoFiles(dir.Path()));
    // Loads the models directly at the same fivefold scale.
    ASSERT_TRUE(scene::SharedGizmos().Rebuild(dir.Path(), 5.0f));
    gfx::RecordingDevice device;
    scene::SharedGizmos().RestoreDeviceObjects(device);
    const uint32_t pointFaces = scene::SharedGizmos().Point()->FaceCount();

    scene::Light light;
    light.SetType(gfx::LightType::Point);
    light.SetDiffuse(1.0f, 0.5f, 0.0f, 1.0f);
    // Updates the light's state before it is drawn.
    light.Update({}, nullptr);
    // A known value set beforehand, so the test can check it is put back after the draw.
    device.SetRenderState(gfx::RenderState::TextureFactor, 0x12345678u);
    device.ClearCalls();
    light.DrawGizmo(device);
    // The log up to the draw: stage 0 selects the factor, the factor is the
    // light's colour; afterwards the previous values come back.
    const auto& calls = device.Calls();
    size_t draw = 0;
    while (draw < calls.size() && calls[draw].kind != gfx::CallKind::DrawIndexedPrimitive) {
        ++draw;
    }
    ASSERT_LT(draw, calls.size());
    // The whole gizmo is drawn in one call, with args[4] equal to its face count.
    EXPECT_EQ(calls[draw].args[4], pointFaces);
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> before;  // (kind, state) -> value
    // Render states are stored under kind 0 and stage states under stage + 1. A later call for the
    // same state overwrites an earlier one, so the map holds the last value set before the draw.
    for (size_t i = 0; i < draw; ++i) {
        if (calls[i].kind == gfx::CallKind::SetRenderState) {
            before[{0, calls[i].args[0]}] = calls[i].args[1];
        } else if (calls[i].kind == gfx::CallKind::SetTextureStageState) {
            before[{calls[i].args[0] + 1, calls[i].args[1]}] = calls[i].args[2];
        }
    }
    using gfx::RenderState;
    using gfx::StageState;
    // Diffuse (1, 0.5, 0, 1) packed as ARGB: alpha ff, red ff, green 0.5 → 80, blue 00.
    EXPECT_EQ((before[{0, static_cast<uint32_t>(RenderState::TextureFactor)}]), 0xffff8000u);
    EXPECT_EQ((before[{1, static_cast<uint32_t>(StageState::ColorOp)}]),
              static_cast<uint32_t>(gfx::TextureOp::SelectArg1));
    EXPECT_EQ((before[{1, static_cast<uint32_t>(StageState::ColorArg1)}]),
              gfx::TextureArg::kTFactor);
    EXPECT_EQ(device.CallsOf(gfx::CallKind::DrawIndexedPrimitive).size(), 1u);
    // The colour comes only from the texture factor, and no material is set.
    EXPECT_TRUE(device.CallsOf(gfx::CallKind::SetMaterial).empty());
    uint32_t factor = 0;
    device.GetRenderState(RenderState::TextureFactor, &factor);
    EXPECT_EQ(factor, 0x12345678u);
    uint32_t op = 0;
    device.GetTextureStageState(0, StageState::ColorOp, &op);
    // Stage 0's colour operation goes back to Modulate, the value it had before the gizmo was
    // drawn.
    EXPECT_EQ(op, static_cast<uint32_t>(gfx::TextureOp::Modulate));

    scene::Camera camera;
    camera.Block().SetPosition({1, 2, 3});
    camera.Update({});
    device.ClearCalls();
    // The colour comes as a packed value with no alpha byte.
    camera.DrawGizmo(device, 0x00ff00);
    const auto materials = device.CallsOf(gfx::CallKind::SetMaterial);
    ASSERT_EQ(materials.size(), 1u);
    // Green 0x00ff00 becomes ambient (0, 1, 0) with alpha 1.
    EXPECT_EQ(materials[0].material->ambient, (platform::ColourF{0, 1, 0, 1}));
    gfx::Matrix world;
    device.GetTransform(gfx::TransformState::World, &world);
    // After the draw the world transform is left at the camera's local matrix.
    EXPECT_EQ(world, camera.LocalMatrix());
    EXPECT_EQ(device.CallsOf(gfx::CallKind::DrawIndexedPrimitive).size(), 1u);
}

}  // namespace
