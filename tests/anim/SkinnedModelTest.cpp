// Skinned models: key evaluation (matrix keys switch past the middle, tracks
// wrap by their own last key, single keys hold), the bounding sphere, and
// skinned vertices of a small two-bone model at chosen times against values
// worked out by hand. The shared sample models load, animate and keep their
// shape.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "anim/SkinnedModel.h"
#include "gfx/device/RecordingDevice.h"
#include "gfx/mesh/Fvf.h"
#include "gfx/xfile/XFile.h"
#include "gfx/xfile/XSceneWriter.h"
#include "platform/Runtime.h"
#include "support/TwoBoneModel.h"

namespace {

using gfx::Matrix;
using gfx::Quaternion;
using gfx::Vec3;

constexpr float kTolerance = 1e-4f;

::testing::AssertionResult Near(const Vec3& a, const Vec3& b, float tolerance = kTolerance) {
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
        std::fabs(a.z - b.z) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not ("
                                         << b.x << ", " << b.y << ", " << b.z << ")";
}

TEST(BoneKeys, MatrixKeysSwitchPastTheMiddleAndWrapByTheLastKey) {
    anim::BoneKeys keys;
    const Matrix m0 = Matrix::Translation(1, 0, 0);
    const Matrix m1 = Matrix::Translation(2, 0, 0);
    const Matrix m2 = Matrix::Translation(3, 0, 0);
    keys.matrix = {{0, m0}, {100, m1}, {200, m2}};
    struct Case {
        double ticks;
        const Matrix* expected;
    };
    const Case cases[] = {
        {40, &m0},   // s = 0.4
        {60, &m1},   // s = 0.6
        {150, &m1},  // s = 0.5 exactly: still the previous key
        {199, &m2},  // s = 0.99
        {250, &m0},  // wrapped to 50: s = 0.5
        {460, &m1},  // wrapped to 60
    };
    for (const Case& c : cases) {
        Matrix out = Matrix::Identity();
        ASSERT_TRUE(anim::EvaluateBoneKeys(keys, c.ticks, Matrix::Identity(), out));
        EXPECT_EQ(out, *c.expected) << c.ticks;
    }
}

TEST(BoneKeys, SingleKeysAndKeysAtZeroHoldWithoutDividingByZero) {
    const Matrix initial = Matrix::Translation(7, 8, 9);
    Matrix out = Matrix::Identity();

    anim::BoneKeys none;
    out = Matrix::Scaling(5, 5, 5);
    EXPECT_FALSE(anim::EvaluateBoneKeys(none, 100.0, initial, out));
    EXPECT_EQ(out, Matrix::Scaling(5, 5, 5));

    anim::BoneKeys position;
    position.position = {{0, Vec3(1, 2, 3)}};
    ASSERT_TRUE(anim::EvaluateBoneKeys(position, 5000.0, initial, out));
    EXPECT_EQ(out, Matrix::Translation(1, 2, 3));

    // Keys that all sit at 0: the first holds. Without position keys the
    // initial matrix's translation comes last.
    anim::BoneKeys scale;
    scale.scale = {{0, Vec3(2, 2, 2)}, {0, Vec3(4, 4, 4)}};
    ASSERT_TRUE(anim::EvaluateBoneKeys(scale, 1234.0, initial, out));
    EXPECT_EQ(out, Matrix::Scaling(2, 2, 2) * Matrix::Translation(7, 8, 9));

    anim::BoneKeys matrix;
    matrix.matrix = {{0, Matrix::RotationX(1.0f)}};
    ASSERT_TRUE(anim::EvaluateBoneKeys(matrix, 99999.0, initial, out));
    EXPECT_EQ(out, Matrix::RotationX(1.0f));
}

// The model of TwoBoneModel.h, loaded.
std::unique_ptr<anim::SkinnedModel> Load(const testsupport::TwoBoneModel& bones) {
    std::string error;
    auto document = gfx::StandardXFile().LoadFromMemory(bones.file, &error);
    EXPECT_NE(document, nullptr) << error;
    auto model = std::make_unique<anim::SkinnedModel>();
    if (document != nullptr) {
        EXPECT_TRUE(model->Load(*document, &error)) << error;
    }
    return model;
}

// Positions and normals of the skinned strip at a time in seconds (the
// owner's world matrix the identity), in the fixture's vertex order: loading
// renumbers vertices in the order the sorted faces use them, so each is
// found by its rest position.
struct Posed {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
};

Posed Pose(anim::SkinnedModel& model, double seconds, const gfx::Mesh& written) {
    model.SetTime(seconds * anim::kSkinTicksPerSecond);
    model.UpdateMatrices(Matrix::Identity());
    const anim::SkinnedMeshContainer& container = model.Containers().at(0);
    std::vector<uint8_t> target(container.mesh.VertexBytes().size());
    model.SkinInto(container, target.data());
    Posed posed;
    const uint32_t stride = container.mesh.Stride();
    for (uint32_t w = 0; w < written.VertexCount(); ++w) {
        for (uint32_t v = 0; v < container.mesh.VertexCount(); ++v) {
            if (container.mesh.Position(v) == written.Position(w)) {
                float f[6];
                std::memcpy(f, &target[v * stride], sizeof(f));
                posed.positions.push_back({f[0], f[1], f[2]});
                posed.normals.push_back({f[3], f[4], f[5]});
                break;
            }
        }
    }
    EXPECT_EQ(posed.positions.size(), written.VertexCount());
    return posed;
}

TEST(SkinnedModel, BoundingSphereSkipsTheOriginAndCentresTheModel) {
    auto model = Load(testsupport::TwoBoneModel());
    // Average of vertices 0..3 (vertex 4 sits at (0, 0, 0)): (0, 1, 0);
    // each of them lies sqrt(2) from it.
    EXPECT_TRUE(Near(model->SphereCentre(), Vec3(0, 1, 0)));
    EXPECT_NEAR(model->SphereRadius(), std::sqrt(2.0f), kTolerance);
    EXPECT_EQ(model->Frames().front().rotation, Matrix::Translation(0, -1, 0));
    EXPECT_EQ(model->Frames().front().initial, Matrix::Translation(0, -1, 0));
    EXPECT_EQ(model->KeptValue(), 200.0f);
    ASSERT_EQ(model->Frames().size(), 3u);
    EXPECT_EQ(model->FindFrame("Knee"), 2);
    EXPECT_EQ(model->Frames()[2].parent, model->FindFrame("Hip"));
}

TEST(SkinnedModel, VerticesFollowTheirBonesAsWorkedOutByHand) {
    const testsupport::TwoBoneModel bones;
    auto model = Load(bones);
    ASSERT_EQ(model->Containers().size(), 1u);
    ASSERT_TRUE(model->Containers()[0].skinned);
    const Vec3 centre(0, 1, 0);  // the root moves the model by minus this

    // At rest the strip stands as written.
    Posed rest = Pose(*model, 0.0, bones.strip);
    EXPECT_TRUE(Near(rest.positions[0], Vec3(1, 0, 0) - centre));
    EXPECT_TRUE(Near(rest.positions[3], Vec3(-1, 2, 0) - centre));
    EXPECT_TRUE(Near(rest.normals[3], Vec3(1, 0, 0)));

    // At 0.5 s (2400 ticks): Hip s = 0.25 of its 2 s tracks: scale (1.5, 1, 1),
    // then translation (1, 0, 0). Knee s = 0.5 of its 1 s track: the file's
    // quarter turn, conjugated, halfway: a turn of -pi/4 about z
    // (x' = x c - y s, y' = x s + y c with c = 0.70711, s = -0.70711), then
    // its own (0, 2, 0), then Hip's matrix.
    //   v0: (1.5, 0) + (1, 0)                           = (2.5, 0)
    //   v3: (-1, 2) - (0, 2) = (-1, 0) -> (-0.70711, 0.70711) -> + (0, 2)
    //       -> x 1.5 -> (-1.06066, 2.70711) -> + (1, 0) = (-0.06066, 2.70711)
    //   v2: Hip (2.5, 2); Knee (1, 0) -> (0.70711, -0.70711) -> (0.70711,
    //       1.29289) -> (1.06066, 1.29289) -> (2.06066, 1.29289); half each
    //       = (2.28033, 1.64645)
    //   normal of v3: (1, 0, 0) -> (0.70711, -0.70711) -> x 1.5 ->
    //       (1.06066, -0.70711) / 1.27475 = (0.83205, -0.55470)
    Posed half = Pose(*model, 0.5, bones.strip);
    EXPECT_TRUE(Near(half.positions[0], Vec3(2.5f, 0, 0) - centre));
    EXPECT_TRUE(Near(half.positions[1], Vec3(-0.5f, 0, 0) - centre));
    EXPECT_TRUE(Near(half.positions[2], Vec3(2.28033f, 1.64645f, 0) - centre));
    EXPECT_TRUE(Near(half.positions[3], Vec3(-0.06066f, 2.70711f, 0) - centre));
    EXPECT_TRUE(Near(half.positions[4], Vec3(1.0f, 0, 0) - centre));
    EXPECT_TRUE(Near(half.normals[3], Vec3(0.83205f, -0.55470f, 0)));
    EXPECT_TRUE(Near(half.normals[0], Vec3(0, 0, -1)));

    // Each track wraps by its own last key: at 2.5 s Hip is again at 0.5 s
    // of its 2 s, Knee at 0.5 s of its 1 s - the pose of 0.5 s.
    Posed later = Pose(*model, 2.5, bones.strip);
    for (size_t v = 0; v < half.positions.size(); ++v) {
        EXPECT_TRUE(Near(later.positions[v], half.positions[v])) << v;
    }

    // The owner's world matrix carries the whole model.
    model->SetTime(0.5 * anim::kSkinTicksPerSecond);
    model->UpdateMatrices(Matrix::Translation(10, 0, 0));
    const anim::SkinnedMeshContainer& container = model->Containers()[0];
    std::vector<uint8_t> moved(container.mesh.VertexBytes().size());
    model->SkinInto(container, moved.data());
    for (uint32_t v = 0; v < container.mesh.VertexCount(); ++v) {
        if (container.mesh.Position(v) == Vec3(1, 0, 0)) {
            float p[3];
            std::memcpy(p, &moved[v * container.mesh.Stride()], sizeof(p));
            EXPECT_TRUE(Near(Vec3(p[0], p[1], p[2]), Vec3(12.5f, 0, 0) - centre));
        }
    }
}

TEST(SkinnedModel, TimesBeyondTheRangeCountAsZero) {
    auto model = Load(testsupport::TwoBoneModel());
    model->SetTime(2e15);
    EXPECT_EQ(model->CurrentTime(), 0.0);
    model->SetTime(std::nan(""));
    EXPECT_EQ(model->CurrentTime(), 0.0);
}

// The draw: skinned meshes with an identity world matrix (their vertices are
// blended into world space), plain meshes on their frame's matrix; the
// aquarium's override modes replace the materials.
TEST(SkinnedModel, DrawsSkinnedVerticesInWorldSpaceAndPlainMeshesOnTheirFrame) {
    platform::GetRuntime().Reset();
    auto model = Load(testsupport::TwoBoneModel(true));
    ASSERT_EQ(model->Containers().size(), 2u);
    ASSERT_FALSE(model->Containers()[1].skinned);
    const Matrix world = Matrix::Translation(5, 0, 0);
    model->SetTime(0.0);
    model->UpdateMatrices(world);

    struct Case {
        int32_t mode;
        platform::ColourF skinnedDiffuse;
        platform::ColourF plainDiffuse;
        float plainAmbient;
    };
    const platform::ColourF file{0.25f, 0.5f, 0.75f, 1.0f};
    const Case cases[] = {
        {0, file, file, 0.25f},
        {1, {80, 80, 80, 1}, {0, 0, 0, 0.5f}, 1.0f},
        {2, {80, 80, 80, 1}, {0, 0, 0, 0.5f}, 0.6666667f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        gfx::RecordingDevice device;
        device.SetTransform(gfx::TransformState::World, world);
        gfx::Material saved;
        saved.diffuse = {0.1f, 0.2f, 0.3f, 0.5f};
        device.SetMaterial(saved);
        device.ClearCalls();
        ASSERT_EQ(model->Draw(device, true, true, c.mode), gfx::kOk);

        // World, material and draws in call order.
        std::vector<Matrix> worlds;
        std::vector<gfx::Material> materials;
        std::vector<size_t> draws;  // how many materials were set before each draw
        for (const gfx::DeviceCall& call : device.Calls()) {
            if (call.kind == gfx::CallKind::SetTransform && call.matrix) {
                worlds.push_back(*call.matrix);
            } else if (call.kind == gfx::CallKind::SetMaterial) {
                materials.push_back(*call.material);
            } else if (call.kind == gfx::CallKind::DrawIndexedPrimitive) {
                draws.push_back(materials.size());
            }
        }
        // The knee's matrix: its own (0, 2, 0), the root's move by minus the
        // sphere's centre ((1, 11, -3) / 7 with the badge's three vertices
        // at z = -1 over the knee), then the owner's world.
        ASSERT_EQ(worlds.size(), 3u);
        EXPECT_EQ(worlds[0], Matrix::Identity());
        const Matrix knee = worlds[1];
        EXPECT_NEAR(knee.m[3][0], 5.0f - 1.0f / 7.0f, 1e-5f);
        EXPECT_NEAR(knee.m[3][1], 2.0f - 11.0f / 7.0f, 1e-5f);
        EXPECT_NEAR(knee.m[3][2], 3.0f / 7.0f, 1e-5f);
        EXPECT_EQ(worlds[2], world);  // given back
        ASSERT_EQ(draws.size(), 2u);
        ASSERT_GE(materials.size(), 2u);
        EXPECT_EQ(materials[draws[0] - 1].diffuse, c.skinnedDiffuse);
        EXPECT_EQ(materials[draws[1] - 1].diffuse, c.plainDiffuse);
        EXPECT_FLOAT_EQ(materials[draws[1] - 1].ambient.r, c.plainAmbient);
        if (c.mode != 0) {
            EXPECT_FLOAT_EQ(materials[draws[0] - 1].ambient.g, 1.0f / 3.0f);
            EXPECT_FLOAT_EQ(materials[draws[0] - 1].specular.a, 1.0f / 255.0f);
            EXPECT_FLOAT_EQ(materials[draws[0] - 1].emissive.a, 1.0f / 255.0f);
            EXPECT_EQ(materials[draws[0] - 1].power, 0.0f);
        }
        // The material of the plain mesh's caller comes back after it.
        EXPECT_EQ(materials.back(), saved);
    }

    // Nothing is drawn while the scene-change guard is up.
    platform::GetRuntime().sceneChangeGuard = 1;
    gfx::RecordingDevice device;
    EXPECT_EQ(model->Draw(device, true, true, 0), gfx::kOk);
    EXPECT_TRUE(device.CallsOf(gfx::CallKind::DrawIndexedPrimitive).empty());
    platform::GetRuntime().Reset();
}

// The shared sample models ----------------------------------------------------

std::string CorpusDir() {
    return std::string(QLX_TESTDATA_DIR) + "/x";
}

// Manifest rows with skin weights that are expected to load.
std::vector<std::string> SkinnedSamples() {
    std::vector<std::string> paths;
    std::ifstream in(CorpusDir() + "/manifest.tsv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream stream(line);
        std::string field;
        while (std::getline(stream, field, '\t')) {
            fields.push_back(field);
        }
        if (fields.size() >= 11 && fields[10] == "load" && std::stol(fields[8]) > 0) {
            paths.push_back(fields[0]);
        }
    }
    return paths;
}

TEST(SkinnedModelSamples, LoadAnimateAndStayWhole) {
    const std::vector<std::string> samples = SkinnedSamples();
    if (samples.empty()) {
        GTEST_SKIP() << "no shared test data";
    }
    for (const std::string& sample : samples) {
        SCOPED_TRACE(sample);
        std::string error;
        auto document = gfx::StandardXFile().LoadFromFile(CorpusDir() + "/" + sample, &error);
        ASSERT_NE(document, nullptr) << error;
        anim::SkinnedModel model;
        ASSERT_TRUE(model.Load(*document, &error)) << error;
        ASSERT_GT(model.SphereRadius(), 0.0f);
        bool moved = false;
        for (const double seconds : {0.0, 0.7}) {
            model.SetTime(seconds * anim::kSkinTicksPerSecond);
            model.UpdateMatrices(Matrix::Identity());
            for (const anim::SkinnedMeshContainer& container : model.Containers()) {
                if (!container.skinned) {
                    continue;
                }
                std::vector<uint8_t> target(container.mesh.VertexBytes().size());
                model.SkinInto(container, target.data());
                // Every skinned vertex stays near the model: within a few
                // radii of the centre (the root puts the centre at 0).
                for (uint32_t v = 0; v < container.mesh.VertexCount(); ++v) {
                    float p[3];
                    std::memcpy(p, &target[v * container.mesh.Stride()], sizeof(p));
                    ASSERT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]));
                    ASSERT_LT(gfx::Length(Vec3(p[0], p[1], p[2])), 4.0f * model.SphereRadius())
                        << "vertex " << v << " at " << seconds << " s";
                    const Vec3 rest = gfx::TransformCoord(
                        container.mesh.Position(v),
                        model.Frames()[static_cast<size_t>(container.frame)].combined);
                    moved = moved || gfx::Length(Vec3(p[0], p[1], p[2]) - rest) > 1e-3f;
                }
            }
        }
        if (!model.AnimationSets().empty()) {
            EXPECT_TRUE(moved) << "an animated model that never moves";
        }
        // A file that names its key rate is played at it (anim_test.x: 24);
        // one that does not at 4800 ticks a second (tiny.x).
        if (sample == "assimp-anim-test/anim_test.x") {
            EXPECT_EQ(model.TicksPerSecond(), 24.0);
        } else if (sample == "dxsdk-tiny/tiny.x") {
            EXPECT_EQ(model.TicksPerSecond(), 4800.0);
        }
    }
}

TEST(SkinnedModelSamples, WeightsOfMissingVerticesAreDroppedWithAWarning) {
    const std::string path =
        CorpusDir() + "/assimp-malformed-skinweights/malformed_skinweights_oob.x";
    if (!std::ifstream(path)) {
        GTEST_SKIP() << "no shared test data";
    }
    std::string error;
    auto document = gfx::StandardXFile().LoadFromFile(path, &error);
    ASSERT_NE(document, nullptr) << error;
    anim::SkinnedModel model;
    std::vector<std::string> warnings;
    ASSERT_TRUE(model.Load(*document, &error, &warnings)) << error;
    EXPECT_FALSE(warnings.empty());
    model.SetTime(0.0);
    model.UpdateMatrices(Matrix::Identity());
    for (const anim::SkinnedMeshContainer& container : model.Containers()) {
        std::vector<uint8_t> target(container.mesh.VertexBytes().size());
        model.SkinInto(container, target.data());
    }
}

}  // namespace
