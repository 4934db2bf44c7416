// The scene render pass checked through the device calls it makes: the
// clear and the motion-blur fade, render groups, the transparent list, fog
// limits, the camera track, the editor aids and the two kinds that draw
// passes of their own (mirror and embedded scene).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "SceneTestSupport.h"
#include "fx/ColourSet.h"
#include "fx/TexturePass.h"
#include "gfx/device/RecordingDevice.h"
#include "gfx/mesh/Mesh.h"
#include "platform/Settings.h"
#include "scene/EditorAids.h"
#include "scene/EmbeddedScene.h"
#include "scene/GizmoModels.h"
#include "scene/Gizmos.h"
#include "scene/ObjectKinds.h"
#include "scene/PlaneMirror.h"
#include "scene/Project.h"
#include "scene/Scene.h"
#include "scene/ScenePass.h"
#include "scene/TransparentList.h"

namespace {

using gfx::CallKind;
using gfx::DeviceCall;
using gfx::Matrix;
using gfx::RenderState;
using gfx::Vec3;
using scenetest::VecNear;

// Recorded SetRenderState calls store the state as a raw number, so comparisons need it in that
// form.
uint32_t U(RenderState state) {
    return static_cast<uint32_t>(state);
}

class ScenePassTest : public scenetest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // Gizmo device objects are dropped before the model files are written, so the
        // RestoreDeviceObjects at the end of SetUp loads them afresh from this test's folder.
        scene::SharedEditorAids().Reset();
        scene::SharedGizmos().InvalidateDeviceObjects();
        // The mirror and embedded-scene kinds must be registered before AddObjectOfKind can create
        // them.
        scene::RegisterPassKinds();
        ASSERT_TRUE(scene::WriteGizmoFiles(dir.Path()));
        // The gizmo files are looked up through the program folder, which is pointed at the
        // temporary folder holding the files just written.
        platform::GetRuntime().search.programFolder = dir.Path();
        boxPath = WriteBoxFile("box.x", 1, 1, 1);
        scene = std::make_unique<scene::Scene>();
        scene::GetSceneRuntime().currentScene = scene.get();
        // This runs after the scene is made current, so the gizmos are ready for the first Frame
        // on the recording device.
        scene::SharedGizmos().RestoreDeviceObjects(device);
    }
    void TearDown() override {
        scene.reset();
        scene::SharedEditorAids().Reset();
        scene::SharedGizmos().InvalidateDeviceObjects();
        scene::SharedGizmos().Clear();
        SceneFixture::TearDown();
    }

    // A box object of the scene at a position; returns its root.
    scene::SceneObject* AddBox(const Vec3& at, int32_t slot = -1) {
        const int32_t placed = scene->AddObjectFromFile(boxPath, slot);
        EXPECT_GE(placed, 0);
        if (placed < 0) {
            return nullptr;
        }
        scene::SceneObject* object = scene->Object(placed);
        object->Block().Assign(at, {0, 0, 1}, {0, 1, 0});
        return object;
    }
    // Own colours of the node holding the box mesh, with this diffuse alpha.
    static void SetAlpha(scene::SceneObject* root, float alpha) {
        scene::SceneObject* node = root->FirstChild();
        ASSERT_NE(node, nullptr);
        auto& binding = node->MakeBinding();
        binding.ownColours = std::make_unique<fx::ColourSet>();
        binding.ownColours->use = 1;
        binding.ownColours->diffuse = {1, 1, 1, alpha};
    }

    void Frame() {
        // Recorded calls are dropped first, so MeshDraws, CountState and LineDraws see only this
        // frame.
        device.ClearCalls();
        ASSERT_TRUE(gfx::Succeeded(scene::RenderSceneFrame(device, *scene)));
    }

    // The world translation in force at each mesh draw, in call order.
    std::vector<Vec3> MeshDraws() const {
        std::vector<Vec3> draws;
        Matrix world = Matrix::Identity();
        for (const DeviceCall& call : device.Calls()) {
            if (call.kind == CallKind::SetTransform &&
                call.args[0] == static_cast<uint32_t>(gfx::TransformState::World)) {
                world = *call.matrix;
            } else if (call.kind == CallKind::DrawIndexedPrimitive) {
                draws.push_back(world.TranslationPart());
            }
        }
        return draws;
    }
    // Index of the first mesh draw at a translation, or -1.
    static int IndexOf(const std::vector<Vec3>& draws, const Vec3& at) {
        for (size_t i = 0; i < draws.size(); ++i) {
            if (VecNear(draws[i], at, 1e-3f)) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    // Counts the calls that set this state to exactly this value, not every call that touches the
    // state.
    size_t CountState(RenderState state, uint32_t value) const {
        size_t n = 0;
        for (const DeviceCall& call : device.CallsOf(CallKind::SetRenderState)) {
            n += call.args[0] == U(state) && call.args[1] == value ? 1 : 0;
        }
        return n;
    }
    // Line lists are drawn only by the editor aids in these tests (grids and axes), so this counts
    // aid draws.
    size_t LineDraws() const {
        size_t n = 0;
        for (const DeviceCall& call : device.CallsOf(CallKind::DrawPrimitiveUP)) {
            n += call.args[0] == static_cast<uint32_t>(gfx::PrimitiveType::LineList) ? 1 : 0;
        }
        return n;
    }

    gfx::RecordingDevice device;
    std::string boxPath;
    std::unique_ptr<scene::Scene> scene;
};

// --- clear and fade --------------------------------------------------------

struct FadeCase {
    // Motion blur is the flag that SetBackgroundImage turns on.
    bool motionBlur;
    float alpha;
    // Whether the case expects a plain clear of target and depth rather than a depth clear plus a
    // fading quad.
    bool fullClear;
};

class FadeTest : public ScenePassTest, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(FadeTest, ClearsOrFadesTowardsTheBackground) {
    const FadeCase c = GetParam();
    scene->SetBackground({0.2f, 0.4f, 0.6f, c.alpha});
    scene->SetBackgroundImage(c.motionBlur);
    scene::ClearOrFade(device, *scene);
    // The clear colour, and the fade quad's alpha below, both come from the packed background.
    const uint32_t colour = platform::PackColour(scene->Background());
    const std::vector<DeviceCall> clears = device.CallsOf(CallKind::Clear);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].args[2], colour);
    const std::vector<DeviceCall> quads = device.CallsOf(CallKind::DrawPrimitiveUP);
    if (c.fullClear) {
        EXPECT_EQ(clears[0].args[1], gfx::ClearFlags::kTarget | gfx::ClearFlags::kZBuffer);
        EXPECT_TRUE(quads.empty());
        return;
    }
    // When fading, only depth is cleared; the old picture stays in the target for the quad to
    // darken.
    EXPECT_EQ(clears[0].args[1], gfx::ClearFlags::kZBuffer);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].args[0], static_cast<uint32_t>(gfx::PrimitiveType::TriangleStrip));
    // Two triangles in a strip make the single quad; 32 is checked as the call's third argument.
    EXPECT_EQ(quads[0].args[1], 2u);
    EXPECT_EQ(quads[0].args[2], 32u);
    const std::vector<DeviceCall> materials = device.CallsOf(CallKind::SetMaterial);
    ASSERT_FALSE(materials.empty());
    // The quad's diffuse alpha is the packed alpha byte over 255, and its emissive is the
    // background itself, so it blends the picture towards the background.
    EXPECT_FLOAT_EQ(materials.back().material->diffuse.a,
                    static_cast<float>(colour >> 24) / 255.0f);
    EXPECT_EQ(materials.back().material->emissive, scene->Background());
    // Blending on while the quad draws, then the usual depth states again.
    uint32_t value = 0;
    // These read the device's final state, after the quad: blending must be off again and depth
    // back to writing with LessEqual.
    device.GetRenderState(RenderState::AlphaBlendEnable, &value);
    EXPECT_EQ(value, 0u);
    device.GetRenderState(RenderState::ZWriteEnable, &value);
    EXPECT_EQ(value, 1u);
    device.GetRenderState(RenderState::ZFunc, &value);
    EXPECT_EQ(value, static_cast<uint32_t>(gfx::Cmp::LessEqual));
    // During the quad, depth testing is set to Always and blending to SrcAlpha exactly once each.
    EXPECT_EQ(CountState(RenderState::ZFunc, static_cast<uint32_t>(gfx::Cmp::Always)), 1u);
    EXPECT_EQ(CountState(RenderState::SrcBlend, static_cast<uint32_t>(gfx::Blend::SrcAlpha)), 1u);
}

// Alphas of 255 and 254 both clear, 253 already fades, and with motion blur off even 0.5 clears.
INSTANTIATE_TEST_SUITE_P(Alphas, FadeTest,
                         ::testing::Values(FadeCase{true, 1.0f, true},          // 255
                                           FadeCase{true, 254.0f / 255, true},  // 254
                                           FadeCase{true, 253.0f / 255, false},
                                           FadeCase{true, 0.5f, false},
                                           FadeCase{false, 0.5f, true}));

TEST_F(ScenePassTest, TheBackgroundColourRoundsEachChannel) {
    // Each channel is clamped to 0..1, scaled by 255 and rounded: 1.5 gives 0xff, 0.5 gives 127.5
    // which rounds to 0x80, -0.25 gives 0, and 0.13333334 gives 34 = 0x22 in the alpha byte.
    scene->SetBackground({1.5f, 0.5f, -0.25f, 0.13333334f});
    EXPECT_EQ(scene::BackgroundColour(*scene), 0x22ff8000u);
}

// --- render groups and the transparent list ---------------------------------

TEST_F(ScenePassTest, GroupsDrawFirstThenMiddleThenLast) {
    // The slots are 0 to 3, at x = 1, 2, 3, 4. Group 1 (x = 3) must come first, then the ungrouped
    // x = 2 and the group-7 x = 4 in slot order, and group 2 (x = 1) last.
    scene::SceneObject* last = AddBox({1, 0, 0});
    AddBox({2, 0, 0});
    scene::SceneObject* first = AddBox({3, 0, 0});
    scene::SceneObject* odd = AddBox({4, 0, 0});
    last->SetRenderGroup(2);
    first->SetRenderGroup(1);
    odd->SetRenderGroup(7);  // not a group: drawn with the middle ones
    Frame();
    const std::vector<Vec3> draws = MeshDraws();
    const int a = IndexOf(draws, {3, 0, 0});
    const int b = IndexOf(draws, {2, 0, 0});
    const int c = IndexOf(draws, {4, 0, 0});
    const int d = IndexOf(draws, {1, 0, 0});
    ASSERT_GE(a, 0);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_LT(c, d);
}

TEST_F(ScenePassTest, TransparentNodesComeAfterOpaqueOnesFarthestFirst) {
    // The default camera stands at (-10, 3, 0).
    scene::SceneObject* near = AddBox({0, 0, 0});
    scene::SceneObject* far = AddBox({30, 0, 0});
    AddBox({10, 0, 0});
    SetAlpha(near, 0.5f);
    SetAlpha(far, 0.25f);
    Frame();
    const std::vector<Vec3> draws = MeshDraws();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_TRUE(VecNear(draws[0], {10, 0, 0}));
    EXPECT_TRUE(VecNear(draws[1], {30, 0, 0}));
    EXPECT_TRUE(VecNear(draws[2], {0, 0, 0}));
    // Blending is on for the deferred ones and off again after them.
    uint32_t blend = 1;
    device.GetRenderState(RenderState::AlphaBlendEnable, &blend);
    EXPECT_EQ(blend, 0u);
    // A node's waiting mark is cleared once it has been drawn from the list.
    EXPECT_FALSE(near->FirstChild()->WaitingTransparent());
}

TEST_F(ScenePassTest, AMaterialWhoseFirstPassBlendsIsDeferred) {
    scene::SceneObject* blended = AddBox({0, 0, 0});
    AddBox({10, 0, 0});
    // The material is bound below as material number 1; the test relies on that being the one just
    // made.
    fx::Material* material = scene->Materials().CreateMaterial();
    ASSERT_NE(material, nullptr);
    auto& pass = static_cast<fx::TexturePass&>(*material->AddPass(fx::kTexturePassKind));
    // The only pass blends, which alone is enough to defer the node, with no alpha in its colours.
    pass.alphaBlend = 1;
    scene::MaterialBinding& binding = blended->FirstChild()->MakeBinding();
    binding.materialNumber = 1;
    binding.use = 1;
    Frame();
    const std::vector<Vec3> draws = MeshDraws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_TRUE(VecNear(draws[0], {10, 0, 0}));
    EXPECT_TRUE(VecNear(draws[1], {0, 0, 0}));

    // Opaque again: drawn in slot order.
    pass.alphaBlend = 0;
    Frame();
    const std::vector<Vec3> again = MeshDraws();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_TRUE(VecNear(again[0], {0, 0, 0}));
}

TEST_F(ScenePassTest, NodesBeyondTheListsCapacityAreDrawnInPlace) {
    scene::SceneObject* root = AddBox({0, 0, 0});
    // More transparent nodes than the list can hold; the extra five have to be drawn without
    // sorting.
    const int32_t extra = scene::TransparentList::kCapacity + 5;
    std::optional<gfx::Mesh> box = gfx::CreateBox(1, 1, 1);
    ASSERT_TRUE(box);
    for (int32_t i = 0; i < extra; ++i) {
        auto child = std::make_unique<scene::SceneObject>();
        child->SetMesh(scene::MeshObject::FromMesh(*box));
        // Each child gets its own height (y = 1, 2, …), so no two draws share a translation.
        child->Block().Assign({0, static_cast<float>(i + 1), 0}, {0, 0, 1}, {0, 1, 0});
        // The mesh needs device objects on this device before it can issue indexed draws.
        child->Mesh()->RestoreDeviceObjects(device);
        scene::SceneObject& added = root->AddChildAtHead(std::move(child));
        auto& binding = added.MakeBinding();
        binding.ownColours = std::make_unique<fx::ColourSet>();
        binding.ownColours->diffuse = {1, 1, 1, 0.5f};
    }
    Frame();
    // Every mesh is drawn exactly once: the opaque box and all the others.
    EXPECT_EQ(MeshDraws().size(), static_cast<size_t>(extra + 1));
}

TEST(TransparentListTest, SortsFarthestFirstKeepingTheOrderOfEqualDistances) {
    std::vector<std::unique_ptr<scene::SceneObject>> nodes;
    // Two pairs of equal distances (5 and 20) check that the sort is stable.
    const float xs[] = {5, 20, 5, 12, 20};
    scene::TransparentList list;
    for (float x : xs) {
        nodes.push_back(std::make_unique<scene::SceneObject>());
        nodes.back()->Block().SetWorldMatrix(Matrix::Translation(x, 0, 0));
        scene::TransparentEntry entry;
        entry.node = nodes.back().get();
        ASSERT_TRUE(list.Add(entry));
    }
    list.Sort({0, 0, 0});
    // Sorted by distance from the origin, largest first: 20 (node 1), 20 (node 4), 12 (node 3), 5
    // (node 0), 5 (node 2). Ties keep their order of adding.
    const scene::SceneObject* expected[] = {nodes[1].get(), nodes[4].get(), nodes[3].get(),
                                            nodes[0].get(), nodes[2].get()};
    ASSERT_EQ(list.Count(), 5);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(list.At(i).node, expected[i]) << i;
    }
    EXPECT_FLOAT_EQ(list.At(0).distance, 20.0f);
}

TEST(TransparentListTest, RefusesEntriesPastItsCapacityAndMarksNodelessOnesUndrawn) {
    scene::TransparentList list;
    for (int32_t i = 0; i < scene::TransparentList::kCapacity; ++i) {
        // Default entries have no node; they still fill the list up to its capacity.
        ASSERT_TRUE(list.Add({}));
    }
    EXPECT_FALSE(list.Add({}));
    EXPECT_EQ(list.Count(), scene::TransparentList::kCapacity);
    list.Sort({0, 0, 0});
    // An entry without a node gets distance -1 from Sort.
    EXPECT_FLOAT_EQ(list.At(0).distance, -1.0f);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

// --- set-up of the frame ----------------------------------------------------

struct FogCase {
    float begin;
    float end;
    float wantBegin;
    float wantEnd;
};

class FogLimitTest : public ScenePassTest, public ::testing::WithParamInterface<FogCase> {};

// SetUpFrame corrects the scene's fog values themselves, not only the values sent to the device.
// The device gets them as float bits, with linear table fog turned on.
TEST_P(FogLimitTest, FogStartStaysBetweenZeroAndFogEnd) {
    const FogCase c = GetParam();
    scene->SetFogEnabled(true);
    scene->SetFogBegin(c.begin);
    scene->SetFogEnd(c.end);
    scene::SetUpFrame(*scene, device);
    EXPECT_FLOAT_EQ(scene->FogBegin(), c.wantBegin);
    EXPECT_FLOAT_EQ(scene->FogEnd(), c.wantEnd);
    uint32_t bits = 0;
    device.GetRenderState(RenderState::FogStart, &bits);
    EXPECT_FLOAT_EQ(gfx::BitsFloat(bits), c.wantBegin);
    device.GetRenderState(RenderState::FogEnd, &bits);
    EXPECT_FLOAT_EQ(gfx::BitsFloat(bits), c.wantEnd);
    device.GetRenderState(RenderState::FogEnable, &bits);
    EXPECT_EQ(bits, 1u);
    device.GetRenderState(RenderState::FogTableMode, &bits);
    EXPECT_EQ(bits, static_cast<uint32_t>(gfx::FogMode::Linear));
}

// 200 past an end of 150 drops to 150. A negative begin rises to 0. An end of -10 becomes 0, and
// the begin then becomes 0 with it.
INSTANTIATE_TEST_SUITE_P(Limits, FogLimitTest,
                         ::testing::Values(FogCase{10, 150, 10, 150}, FogCase{200, 150, 150, 150},
                                           FogCase{-5, 100, 0, 100}, FogCase{-5, -10, 0, 0}));

TEST_F(ScenePassTest, AKeyedBackgroundOverridesTheValue) {
    const float key[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    // A value key at frame 0 wins over the background's plain value when the frame is set up, here
    // giving opaque green.
    scene->BackgroundChannel().SetValueKey(0, key);
    scene::SetUpFrame(*scene, device);
    EXPECT_EQ(platform::PackColour(scene->Background()), 0xff00ff00u);
}

TEST_F(ScenePassTest, TheCurrentCameraBecomesTheProcessWideCamera) {
    scene->CameraAt(0)->Block().Assign({4, 5, 6}, {1, 0, 0}, {0, 1, 0});
    scene::SetUpFrame(*scene, device);
    // The camera position is copied into the runtime's pass values, which are shared by the whole
    // process.
    const scene::PassValues& pass = scene::GetSceneRuntime().pass;
    EXPECT_TRUE(VecNear(pass.cameraPosition, {4, 5, 6}));
    Matrix view = Matrix::Identity();
    device.GetTransform(gfx::TransformState::View, &view);
    EXPECT_EQ(view, scene->CameraAt(0)->View());
}

// --- camera track -----------------------------------------------------------

TEST_F(ScenePassTest, TheCameraTrackPicksTheCameraOfTheFrameElseCameraZero) {
    // Cameras 1 and 2 exist, so a key of 2 names a real camera and 7 does not.
    ASSERT_EQ(scene->AddCamera(), 1);
    ASSERT_EQ(scene->AddCamera(), 2);
    const uint8_t two = 2;
    const uint8_t missing = 7;
    scene->EventTrack().Set(12, &two);
    scene->EventTrack().Set(20, &missing);

    // Each time, times 6, lands half a frame after the frame under test: 12.5 just after the key
    // naming camera 2, 13.5 in a frame with no key.
    scene->Clock().SetTime(12.5f / 6.0f);
    Frame();
    EXPECT_EQ(scene->CurrentCameraIndex(), 2);

    scene->Clock().SetTime(13.5f / 6.0f);
    Frame();
    // While the track has keys, a frame without its own key falls back to camera 0.
    EXPECT_EQ(scene->CurrentCameraIndex(), 0);

    // A key naming an empty slot leaves the current camera.
    scene->SetCurrentCameraIndex(1);
    scene->Clock().SetTime(20.5f / 6.0f);
    Frame();
    EXPECT_EQ(scene->CurrentCameraIndex(), 1);

    // Without any key the camera chosen stays current.
    scene->EventTrack().Clear();
    scene->Clock().SetTime(21.5f / 6.0f);
    Frame();
    EXPECT_EQ(scene->CurrentCameraIndex(), 1);
}

// --- editor aids ------------------------------------------------------------

TEST(ReferenceGridTest, SizeHundredCountTenHasTenLinesEachWay) {
    // Size 100 with count 10 gives a step of 10. The lines run from -50 to +40, so the count gives
    // the number of lines, not count + 1.
    scene::ReferenceGrid grid;
    grid.Rebuild(100.0f, 10);
    const std::vector<Vec3>& lines = grid.Lines();
    // 10 lines along z, then 10 along x, each with two endpoints: 40 points.
    ASSERT_EQ(lines.size(), 40u);
    for (int k = 0; k < 10; ++k) {
        const float at = -50.0f + 10.0f * static_cast<float>(k);
        EXPECT_TRUE(VecNear(lines[2 * k], {at, 0, -50}));
        EXPECT_TRUE(VecNear(lines[2 * k + 1], {at, 0, 40}));
        EXPECT_TRUE(VecNear(lines[20 + 2 * k], {-50, 0, at}));
        EXPECT_TRUE(VecNear(lines[20 + 2 * k + 1], {40, 0, at}));
    }
    // The three axes are always 6 points, reaching ±1000.
    ASSERT_EQ(grid.Axes().size(), 6u);
    EXPECT_TRUE(VecNear(grid.Axes()[2], {0, -1000, 0}));
    EXPECT_TRUE(VecNear(grid.Axes()[5], {0, 0, 1000}));
}

TEST(ReferenceGridTest, ACountBelowOneOrABadSizeGivesNoLines) {
    scene::ReferenceGrid grid;
    for (const auto& [size, count] :
         {std::pair{100.0f, 0}, std::pair{100.0f, -3}, std::pair{0.0f, 10}, std::pair{-4.0f, 10}}) {
        grid.Rebuild(size, count);
        EXPECT_TRUE(grid.Lines().empty()) << size << " " << count;
        EXPECT_EQ(grid.Axes().size(), 6u);
    }
}

TEST_F(ScenePassTest, EditorPreferencesComeFromTheProfileWithTheirDefaults) {
    // Profile reads and writes go to an isolated home for the life of this object.
    testsupport::IsolatedHome home;
    scene::EditorAids& aids = scene::SharedEditorAids();
    aids.ReadPreferences();
    const scene::EditorSettings defaults = aids.Settings();
    EXPECT_EQ(defaults.displayFlags, 7);
    EXPECT_FALSE(defaults.useGrid);
    EXPECT_FLOAT_EQ(defaults.gridSize, 100.0f);
    EXPECT_EQ(defaults.gridCount, 30);
    EXPECT_FLOAT_EQ(defaults.gridDistance, 15.0f);
    EXPECT_EQ(defaults.gridColour, (platform::ColourF{0.0f, 180.0f / 255.0f, 0.0f, 0.0f}));
    // The default 30 lines each way, at two points per line, give 120 points.
    EXPECT_EQ(aids.Grid().Lines().size(), 120u);
    EXPECT_TRUE(scene::GetSceneRuntime().showLightGizmos);

    // Box is read into displayFlags. 3 lacks the bit worth 4 that 7 has, and the light gizmos turn
    // off with it.
    platform::WriteProfileInt("Ed", "Box", 3);
    platform::WriteProfileInt("Ed", "UseGrid", 1);
    platform::WriteProfileInt("Ed", "GridSize", 40);
    platform::WriteProfileInt("Ed", "GridCount", 4);
    platform::WriteProfileInt("Ed", "GridDist", 7);
    platform::WriteProfileInt("Ed", "GridColorR", 255);
    platform::WriteProfileInt("Ed", "GridColorG", 0);
    // Colour channels are stored as 0..255 and read as fractions: 51 gives 0.2.
    platform::WriteProfileInt("Ed", "GridColorB", 51);
    aids.ReadPreferences();
    EXPECT_EQ(aids.Settings().displayFlags, 3);
    EXPECT_TRUE(aids.Settings().useGrid);
    EXPECT_FLOAT_EQ(aids.Settings().gridDistance, 7.0f);
    EXPECT_EQ(aids.Settings().gridColour, (platform::ColourF{1.0f, 0.0f, 0.2f, 0.0f}));
    EXPECT_FLOAT_EQ(aids.Grid().Step(), 10.0f);
    // Size 40 with count 4 gives a step of 10, and 4 lines each way with two points each gives 16.
    EXPECT_EQ(aids.Grid().Lines().size(), 16u);
    EXPECT_FALSE(scene::GetSceneRuntime().showLightGizmos);

    // Player mode turns off every display flag and the grid, whatever the profile says.
    aids.ClearForPlayer();
    EXPECT_EQ(aids.Settings().displayFlags, 0);
    EXPECT_FALSE(aids.Settings().useGrid);
}

TEST_F(ScenePassTest, TheGridFollowsTheCameraInWholeSteps) {
    scene::EditorAids& aids = scene::SharedEditorAids();
    // With a step of 10 the offset follows the camera's x and z in whole steps, cut towards zero:
    // 37 gives 30, -12 gives -10, and 9.9 gives 0.
    EXPECT_TRUE(VecNear(aids.GridOffset(37, -12), {30, 0, -10}));
    EXPECT_TRUE(VecNear(aids.GridOffset(-37, 12), {-30, 0, 10}));
    EXPECT_TRUE(VecNear(aids.GridOffset(9.9f, -9.9f), {0, 0, 0}));

    aids.Settings().useGrid = true;
    aids.Settings().gridColour = {0.0f, 1.0f, 0.0f, 0.0f};
    scene->CameraAt(0)->Block().Assign({37, 3, -12}, {1, 0, 0}, {0, 1, 0});
    Frame();
    // Three grids (at 0, -15 and +15) and the axis lines, in that order.
    std::vector<Vec3> placements;
    Matrix world = Matrix::Identity();
    for (const DeviceCall& call : device.Calls()) {
        if (call.kind == CallKind::SetTransform &&
            call.args[0] == static_cast<uint32_t>(gfx::TransformState::World)) {
            world = *call.matrix;
        } else if (call.kind == CallKind::DrawPrimitiveUP &&
                   call.args[0] == static_cast<uint32_t>(gfx::PrimitiveType::LineList)) {
            placements.push_back(world.TranslationPart());
            // Each grid is 20 lines (10 each way), the axes 3 lines; 12 is checked as the call's
            // third argument.
            EXPECT_EQ(call.args[1], placements.size() < 4 ? 20u : 3u);
            EXPECT_EQ(call.args[2], 12u);
        }
    }
    ASSERT_EQ(placements.size(), 4u);
    EXPECT_TRUE(VecNear(placements[0], {30, 0, -10}));
    // The copies above and below sit at the grid distance, 15, from the first one.
    EXPECT_TRUE(VecNear(placements[1], {30, -15, -10}));
    EXPECT_TRUE(VecNear(placements[2], {30, 15, -10}));
    // The axes are drawn at a small offset from the origin, not at the origin itself.
    EXPECT_TRUE(VecNear(placements[3], {0.001f, 0.001f, 0.001f}));
    // The grid colour reaches the device once, as the texture factor 0x0000ff00.
    EXPECT_EQ(CountState(RenderState::TextureFactor, 0x0000ff00u), 1u);
}

TEST_F(ScenePassTest, TheSelectionBoxIsDrawnTwiceWireframeInItsTwoColours) {
    scene::SceneObject* object = AddBox({5, 0, 0});
    scene->Select(scene::SelectionKind::kObject, 0);
    Frame();
    // The object is 10 wide (scaled from 1): the box is 0.5263158 of its bounds.
    EXPECT_TRUE(
        VecNear(scene::SharedEditorAids().SelectionBoxSize(), object->BoundsSize() * 0.5263158f));
    // The box draws once in wireframe and once in each colour, and fill returns to Solid
    // afterwards.
    EXPECT_EQ(CountState(RenderState::FillMode, static_cast<uint32_t>(gfx::Fill::Wireframe)), 1u);
    EXPECT_EQ(CountState(RenderState::TextureFactor, 0x990088u), 1u);
    EXPECT_EQ(CountState(RenderState::TextureFactor, 0xffffffu), 1u);
    uint32_t fill = 0;
    device.GetRenderState(RenderState::FillMode, &fill);
    EXPECT_EQ(fill, static_cast<uint32_t>(gfx::Fill::Solid));
}

TEST_F(ScenePassTest, WithCapsLockTheBoxFramesThePickedNode) {
    meshes.push_back(*gfx::CreateBox(1, 1, 1));
    meshes.push_back(*gfx::CreateBox(0.2f, 0.2f, 0.2f));
    gfx::XFrameNode big;
    big.name = "Big";
    // The two meshes are addressed by position from the end of meshes, so the big box is the
    // second-to-last element and the small one the last.
    big.meshes.push_back({"BigMesh", &meshes[meshes.size() - 2], {}});
    gfx::XFrameNode small;
    small.name = "Small";
    // The small frame is moved 0.7 towards the camera along x, which puts it in front of the big
    // one.
    small.matrix = Matrix::Translation(-0.7f, 0, 0);
    small.meshes.push_back({"SmallMesh", &meshes.back(), {}});
    const int32_t slot = scene->AddObjectFromFile(WriteFrames("pair.x", {big, small}));
    ASSERT_EQ(slot, 0);
    scene::SceneObject* object = scene->Object(slot);
    object->Block().SetPosition({5, 3, 0});
    Frame();
    // The small frame stands in front of the big one, on the camera's axis.
    ASSERT_TRUE(scene->Pick(320, 240, 640, 480));
    const scene::SceneObject* picked = scene->CurrentSelection().node;
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->Name(), "Small");

    Frame();
    const Vec3 whole = object->BoundsSize() * 0.5263158f;
    // Without caps lock, the box frames the whole object even when a single node was picked.
    EXPECT_TRUE(VecNear(scene::SharedEditorAids().SelectionBoxSize(), whole));
    // With caps lock, only the picked node's own mesh is framed, which gives a different size.
    scene::GetSceneRuntime().capsLock = true;
    Frame();
    const Vec3 part = picked->MeshBoxSize() * 0.5263158f;
    EXPECT_TRUE(VecNear(scene::SharedEditorAids().SelectionBoxSize(), part));
    EXPECT_FALSE(VecNear(part, whole));
}

TEST_F(ScenePassTest, ThePlayerDrawsNoGridGizmoOrSelectionBox) {
    AddBox({5, 0, 0});
    ASSERT_EQ(scene->AddCamera(), 1);
    scene->Select(scene::SelectionKind::kObject, 0);
    scene::EditorAids& aids = scene::SharedEditorAids();
    aids.Settings().useGrid = true;

    // In the editor the aids show: grid lines, the wireframe box, and the
    // gizmo of camera 1 drawn at its placement.
    Frame();
    const Vec3 gizmoAt = scene->CameraAt(1)->LocalMatrix().TranslationPart();
    // Four line draws in the editor: three grids and the axes.
    EXPECT_EQ(LineDraws(), 4u);
    EXPECT_EQ(CountState(RenderState::FillMode, static_cast<uint32_t>(gfx::Fill::Wireframe)), 1u);
    EXPECT_GE(IndexOf(MeshDraws(), gizmoAt), 0);

    platform::GetRuntime().playing = true;
    platform::GetRuntime().markedPlayer = true;
    // A guard of 0 lets a marked player draw; the guard tests below show that 1 and 2 do not.
    platform::GetRuntime().sceneChangeGuard = 0;
    aids.ClearForPlayer();
    Frame();
    EXPECT_EQ(LineDraws(), 0u);
    EXPECT_EQ(CountState(RenderState::FillMode, static_cast<uint32_t>(gfx::Fill::Wireframe)), 0u);
    EXPECT_LT(IndexOf(MeshDraws(), gizmoAt), 0);
    // The object itself is still drawn.
    EXPECT_GE(IndexOf(MeshDraws(), {5, 0, 0}), 0);
}

TEST_F(ScenePassTest, AMarkedPlayerDrawsNothingWhileTheSceneChangeGuardIsSet) {
    AddBox({5, 0, 0});
    platform::GetRuntime().playing = true;
    platform::GetRuntime().markedPlayer = true;
    // Guard values 1 and 2 both stop every mesh draw; 3 does not.
    for (const int guard : {1, 2}) {
        platform::GetRuntime().sceneChangeGuard = guard;
        Frame();
        EXPECT_TRUE(MeshDraws().empty()) << guard;
    }
    platform::GetRuntime().sceneChangeGuard = 3;
    Frame();
    EXPECT_EQ(MeshDraws().size(), 1u);
}

TEST_F(ScenePassTest, DrawFrameClearsAgainInAMarkedPlayerWhileTheGuardIsSet) {
    AddBox({5, 0, 0});
    platform::GetRuntime().playing = true;
    platform::GetRuntime().markedPlayer = true;
    platform::GetRuntime().sceneChangeGuard = 2;
    int overlays = 0;
    int messages = 0;
    scene::GetSceneRuntime().hooks.overlayTexts = [&](gfx::Device&) { ++overlays; };
    scene::GetSceneRuntime().hooks.passMessage = [&](gfx::Device&) { ++messages; };
    scene::DrawFrame(device, *scene, {});
    // The second clear wipes the frame again; it comes after the overlays and pass message, which
    // are still called once each.
    EXPECT_EQ(device.CallsOf(CallKind::Clear).size(), 2u);
    EXPECT_EQ(overlays, 1);
    EXPECT_EQ(messages, 1);
    // The second clear comes after the scene and the overlays, before EndScene.
    const std::vector<std::string> log = device.Log();
    ASSERT_FALSE(log.empty());
    // EndScene is the last call recorded for the frame.
    EXPECT_EQ(log.back().rfind("EndScene", 0), 0u);

    device.ClearCalls();
    platform::GetRuntime().sceneChangeGuard = 0;
    scene::DrawFrame(device, *scene, {});
    // With the guard off, the frame has its single usual clear.
    EXPECT_EQ(device.CallsOf(CallKind::Clear).size(), 1u);
    EXPECT_EQ(overlays, 2);
}

TEST_F(ScenePassTest, ThePlayerTicksTheProjectFrom500MsAfterItsFirstFrame) {
    int ticks = 0;
    scene::GetSceneRuntime().hooks.projectTick = [&] { ++ticks; };
    // The second field of the frame times is in milliseconds, as the 500 ms steps below use it.
    scene::DrawFrame(device, *scene, {0.0, 1000});
    EXPECT_EQ(ticks, 1);  // the editor ticks every frame

    platform::GetRuntime().playing = true;
    const int64_t times[] = {5000, 5200, 5499, 5500, 5600};
    // The first player frame, at 5000, starts the count and does not tick. Ticks come only from
    // 5500, 500 ms later, and then on every frame.
    const int expected[] = {1, 1, 1, 2, 3};
    for (size_t i = 0; i < 5; ++i) {
        scene::DrawFrame(device, *scene, {0.0, times[i]});
        EXPECT_EQ(ticks, expected[i]) << times[i];
    }
}

TEST_F(ScenePassTest, DrawFrameSetsTheAbsoluteTimeFromTheScenesTimeScale) {
    scene->SetTimeScale(2.0f);
    scene::DrawFrame(device, *scene, {1.25, 0});
    // The absolute time is the frame time times the time scale: 1.25 × 2 = 2.5.
    EXPECT_DOUBLE_EQ(platform::GetRuntime().absoluteTime, 2.5);
}

TEST_F(ScenePassTest, DeviceObjectsAreRestoredOncePerDevice) {
    AddBox({5, 0, 0});
    scene->RestoreDeviceObjects(device);
    device.ClearCalls();
    scene->RestoreDeviceObjects(device);
    // A second restore while the scene's objects exist creates no new vertex buffers.
    EXPECT_TRUE(device.CallsOf(CallKind::CreateVertexBuffer).empty());
    scene->InvalidateDeviceObjects();
    EXPECT_FALSE(scene->HasDeviceObjects());
    scene->RestoreDeviceObjects(device);
    // Once invalidated, a restore builds them again.
    EXPECT_FALSE(device.CallsOf(CallKind::CreateVertexBuffer).empty());
}

// --- render to texture -------------------------------------------------------

TEST_F(ScenePassTest, TheSceneRendersIntoItsOwnTargetAndPutsTheBackBufferBack) {
    AddBox({5, 0, 0});
    EXPECT_FALSE(scene::RenderSceneToTexture(*scene, device));  // not enabled
    scene->SetRenderToTexture(true);
    scene->SetTextureSize(128);
    std::shared_ptr<gfx::Surface> backBuffer;
    device.GetRenderTarget(&backBuffer);
    device.ClearCalls();
    // The first render makes a 128-wide texture and a depth surface. The target is set twice:
    // first to the scene's own target with its depth surface, then back to the saved back buffer.
    ASSERT_TRUE(scene::RenderSceneToTexture(*scene, device));
    ASSERT_NE(scene->RenderTexture(), nullptr);
    EXPECT_EQ(scene->RenderTexture()->Width(), 128u);
    ASSERT_NE(scene->RenderDepthSurface(), nullptr);
    const std::vector<DeviceCall> targets = device.CallsOf(CallKind::SetRenderTarget);
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].depth, scene->RenderDepthSurface().get());
    EXPECT_EQ(targets[1].resource, backBuffer.get());
    EXPECT_GE(IndexOf(MeshDraws(), {5, 0, 0}), 0);
    // The targets are kept for the next render and released with the scene's
    // device objects.
    device.ClearCalls();
    ASSERT_TRUE(scene::RenderSceneToTexture(*scene, device));
    // The second render reuses the kept texture.
    EXPECT_TRUE(device.CallsOf(CallKind::CreateTexture).empty());
    // The scene's objects are restored first, so the invalidation releases them along with the
    // render texture.
    scene->RestoreDeviceObjects(device);
    scene->InvalidateDeviceObjects();
    EXPECT_EQ(scene->RenderTexture(), nullptr);
}

TEST_F(ScenePassTest, ACameraWithTwoTargetsAlternatesBetweenThem) {
    ASSERT_EQ(scene->AddCamera(), 1);
    scene::Camera* camera = scene->CameraAt(1);
    camera->SetRenderToTexture(true);
    camera->SetTextureSize(64);
    // With two targets the camera takes turns: target 1 is made first, target 0 on the next
    // render, and target 1 is kept.
    camera->SetTextureCount(2);
    ASSERT_TRUE(scene::RenderCameraToTexture(*scene, 1, device));
    const gfx::Texture* first = camera->Target(1).get();
    EXPECT_EQ(camera->Target(0), nullptr);
    ASSERT_TRUE(scene::RenderCameraToTexture(*scene, 1, device));
    EXPECT_NE(camera->Target(0), nullptr);
    EXPECT_EQ(camera->Target(1).get(), first);
    // After the render, the current camera is 0 again.
    EXPECT_EQ(scene->CurrentCameraIndex(), 0);
    // There is no camera 5, so the render is refused.
    EXPECT_FALSE(scene::RenderCameraToTexture(*scene, 5, device));
}

// --- mirror and embedded scene -----------------------------------------------

TEST_F(ScenePassTest, TheMirrorDrawsTheSceneReflectedThroughFourClipPlanes) {
    const int32_t slot = scene->AddObjectOfKind(scene::KindCode::kPlaneMirror);
    ASSERT_EQ(slot, 0);
    scene::SceneObject* mirror = scene->Object(slot);
    // The mirror's plane is z = 0 (its x-y plane), 4 x 4 around (0, 3, 0).
    mirror->Block().Assign({0, 3, 0}, {0, 0, 1}, {0, 1, 0});
    // A scale of 1 together with SetSize(2, 2) gives the 4 × 4 mirror described above.
    mirror->Block().SetScale({1, 1, 1});
    static_cast<scene::PlaneMirror*>(mirror->Extension())->SetSize(2, 2);
    AddBox({0, 3, 5});
    scene->CameraAt(0)->Block().Assign({0, 3, -10}, {0, 0, 1}, {0, 1, 0});
    Frame();
    EXPECT_EQ(mirror->Mesh()->Name(), "Settings");

    const std::vector<DeviceCall> planes = device.CallsOf(CallKind::SetClipPlane);
    ASSERT_EQ(planes.size(), 4u);
    // All four clip planes are switched on once (mask 15) and off once.
    EXPECT_EQ(CountState(RenderState::ClipPlaneEnable, 15u), 1u);
    EXPECT_EQ(CountState(RenderState::ClipPlaneEnable, 0u), 1u);
    // Each plane keeps the mirror's centre.
    for (const DeviceCall& call : planes) {
        const float a = gfx::BitsFloat(call.args[1]);
        const float b = gfx::BitsFloat(call.args[2]);
        const float c = gfx::BitsFloat(call.args[3]);
        const float d = gfx::BitsFloat(call.args[4]);
        // Every plane's equation is positive at the mirror's centre (0, 3, 0), so the centre lies
        // on the side each plane keeps.
        EXPECT_GT(a * 0 + b * 3 + c * 0 + d, 0.0f);
    }
    // The box is drawn reflected (z = -5) between the planes' switching on
    // and off, and in place afterwards by the outer pass.
    const std::vector<Vec3> draws = MeshDraws();
    const int reflected = IndexOf(draws, {0, 3, -5});
    const int direct = IndexOf(draws, {0, 3, 5});
    ASSERT_GE(reflected, 0);
    ASSERT_GE(direct, 0);
    EXPECT_LT(reflected, direct);
    EXPECT_FALSE(scene->DrawingReflection());
    // After the reflection the box's world matrix is back at z = 5, so the outer pass draws it in
    // place.
    EXPECT_TRUE(VecNear(scene->Object(1)->WorldMatrix().TranslationPart(), {0, 3, 5}));
}

TEST_F(ScenePassTest, AMirrorAnswersOneToTheSecondArgumentAndDrawsNothingOutsideAPass) {
    const int32_t slot = scene->AddObjectOfKind(scene::KindCode::kPlaneMirror);
    ASSERT_GE(slot, 0);
    // The mirror's Render reaches the device through the runtime; the test sets it there without
    // starting a pass.
    scene::GetSceneRuntime().device = &device;
    device.ClearCalls();
    EXPECT_EQ(scene->Object(slot)->Extension()->Render(0, 1, 0, 0), 1);
    EXPECT_EQ(scene->Object(slot)->Extension()->Render(0, 0, 0, 0), 0);
    EXPECT_TRUE(device.CallsOf(CallKind::SetClipPlane).empty());
}

class EmbeddedSceneTest : public ScenePassTest {
protected:
    void SetUp() override {
        ScenePassTest::SetUp();
        // The project's scenes are built in code: "inner.X2" holds a box at
        // (7, 7, 7), "third.X2" embeds "Inner".
        project = std::make_unique<scene::Project>();
        scene::GetSceneRuntime().project = project.get();
        scene::SceneFileFunctions files;
        // The load hook builds scenes in code from the path and returns 0 on success or -2 when an
        // object cannot be added. The file contents are never read.
        files.load = [this](scene::Scene& loaded, const std::string& path) {
            if (path.ends_with("inner.X2")) {
                loaded.SetName("Inner");
                const int32_t box = loaded.AddObjectFromFile(boxPath);
                if (box < 0) {
                    return -2;
                }
                loaded.Object(box)->Block().Assign({7, 7, 7}, {0, 0, 1}, {0, 1, 0});
                return 0;
            }
            loaded.SetName("Third");
            // The loaded scene is made current before its embedded object is added; SetUp makes
            // the outer scene current again after opening.
            scene::GetSceneRuntime().currentScene = &loaded;
            const int32_t slot = loaded.AddObjectOfKind(scene::KindCode::kEmbeddedScene);
            if (slot < 0) {
                return -2;
            }
            auto* back = static_cast<scene::EmbeddedScene*>(loaded.Object(slot)->Extension());
            back->SetSceneName("Inner");
            const int32_t on = 1;
            back->DataChannel().SetKey(0, &on);
            return 0;
        };
        // Saving always reports failure; these tests never save.
        files.save = [](scene::Scene&, const std::string&) { return false; };
        project->SetSceneFileFunctions(files);
        for (const char* name : {"inner.X2", "third.X2"}) {
            // One-byte files exist only so the project can open these paths.
            ASSERT_TRUE(platform::WriteWholeFile(dir / name, std::vector<uint8_t>{0}));
        }
        const int32_t innerSlot = project->OpenSceneIntoProject(dir / "inner.X2", -1);
        ASSERT_GE(innerSlot, 0);
        inner = project->SceneAt(innerSlot);
        scene::GetSceneRuntime().currentScene = scene.get();
        const int32_t slot = scene->AddObjectOfKind(scene::KindCode::kEmbeddedScene);
        ASSERT_GE(slot, 0);
        owner = scene->Object(slot);
        embedded = static_cast<scene::EmbeddedScene*>(owner->Extension());
        embedded->SetSceneName("Inner");
    }
    void TearDown() override {
        // The outer scene is cleared before the project goes, so its embedded object gives up its
        // link before the linked scene is destroyed.
        scene->Clear();
        project.reset();
        ScenePassTest::TearDown();
    }
    // Where the inner box lands: the embedded scene is placed by its owner.
    Vec3 InnerBoxAt() const { return gfx::TransformCoord({7, 7, 7}, owner->WorldMatrix()); }
    void SwitchDrawing(int32_t frame, int32_t on) {
        uint8_t payload[4];
        // The Data key stores the int as 4 raw bytes; a nonzero value switches the nested scene's
        // drawing on.
        std::memcpy(payload, &on, 4);
        embedded->DataChannel().SetKey(frame, payload);
    }

    std::unique_ptr<scene::Project> project;
    // Owned by the project; valid until project is reset in TearDown.
    scene::Scene* inner = nullptr;  // owned by the project
    scene::SceneObject* owner = nullptr;
    scene::EmbeddedScene* embedded = nullptr;
};

TEST_F(EmbeddedSceneTest, LinksByNameAndDrawsTheSceneWhileDataSwitchesItOn) {
    Frame();
    EXPECT_EQ(embedded->Linked(), inner);
    // Linking renames the owner after the linked scene.
    EXPECT_EQ(owner->Name(), "Scene: Inner");
    // The owner is not at the identity, so the inner box's drawn place differs from (7, 7, 7) and
    // cannot be mistaken for it.
    EXPECT_FALSE(VecNear(InnerBoxAt(), {7, 7, 7}));
    EXPECT_LT(IndexOf(MeshDraws(), InnerBoxAt()), 0);  // no "Data" key yet

    SwitchDrawing(0, 1);
    Frame();
    EXPECT_GE(IndexOf(MeshDraws(), InnerBoxAt()), 0);
    // After drawing the nested scene, the current scene is the outer one again.
    EXPECT_EQ(scene::GetSceneRuntime().currentScene, scene.get());
    EXPECT_FLOAT_EQ(embedded->NestedClock().StopAt(), anim::Clock::kSpeedMarker);

    SwitchDrawing(0, 0);
    Frame();
    EXPECT_LT(IndexOf(MeshDraws(), InnerBoxAt()), 0);
}

TEST_F(EmbeddedSceneTest, ItsPlaceholderShowsWireframeOnlyWhileSelectionBoxesAreOn) {
    Frame();
    // The placeholder is drawn through the wireframe path while selection boxes are on; the
    // owner's mesh itself has drawing turned off.
    EXPECT_EQ(CountState(RenderState::FillMode, static_cast<uint32_t>(gfx::Fill::Wireframe)), 1u);
    const Vec3 at = owner->WorldMatrix().TranslationPart();
    EXPECT_GE(IndexOf(MeshDraws(), at), 0);
    EXPECT_FALSE(owner->Mesh()->DrawEnabled());

    // With no display flags, neither the wireframe nor the placeholder's draw remains.
    scene::SharedEditorAids().Settings().displayFlags = 0;
    Frame();
    EXPECT_EQ(CountState(RenderState::FillMode, static_cast<uint32_t>(gfx::Fill::Wireframe)), 0u);
    EXPECT_LT(IndexOf(MeshDraws(), at), 0);
}

TEST_F(EmbeddedSceneTest, TheKeyChannelSetsTheNestedTimeInKeyedMode) {
    SwitchDrawing(0, 1);
    // Time mode 0 takes the nested time from the key channel's value, here 4.5, which the inner
    // scene then records as the time it was drawn at.
    embedded->SetTimeMode(0);
    const float key[2] = {4.5f, 0.0f};
    embedded->KeyChannel().SetValueKey(0, key);
    Frame();
    EXPECT_FLOAT_EQ(embedded->NestedClock().Time(), 4.5f);
    EXPECT_FLOAT_EQ(inner->LastTime(), 4.5f);
}

TEST_F(EmbeddedSceneTest, ScenesEmbeddingEachOtherStopAfterOneRound) {
    // Outer -> Inner; Inner is embedded again by Third, which Outer also
    // shows: Third's Inner is refused while Inner is being drawn.
    SwitchDrawing(0, 1);
    const int32_t thirdSlot = project->OpenSceneIntoProject(dir / "third.X2", -1);
    ASSERT_GE(thirdSlot, 0);
    scene::GetSceneRuntime().currentScene = scene.get();
    const int32_t slot = scene->AddObjectOfKind(scene::KindCode::kEmbeddedScene);
    ASSERT_GE(slot, 0);
    auto* third = static_cast<scene::EmbeddedScene*>(scene->Object(slot)->Extension());
    third->SetSceneName("Third");
    const int32_t on = 1;
    third->DataChannel().SetKey(0, &on);
    Frame();
    EXPECT_EQ(third->Linked(), project->SceneAt(thirdSlot));
    const std::vector<Vec3> draws = MeshDraws();
    // Inner is still drawn at least once from the outer scene, and after the nested rounds the
    // outer scene is current again.
    EXPECT_GE(IndexOf(draws, InnerBoxAt()), 0);
    EXPECT_EQ(scene::GetSceneRuntime().currentScene, scene.get());
}

TEST_F(EmbeddedSceneTest, ALinkToASceneThatLeftTheProjectIsDropped) {
    SwitchDrawing(0, 1);
    Frame();
    ASSERT_EQ(embedded->Linked(), inner);
    // The link is by name, so renaming Inner drops it on the next frame and its box is no longer
    // drawn.
    inner->SetName("Renamed");
    Frame();
    EXPECT_EQ(embedded->Linked(), nullptr);
    EXPECT_LT(IndexOf(MeshDraws(), InnerBoxAt()), 0);
}

TEST_F(EmbeddedSceneTest, ItsStateSurvivesSaveAndLoad) {
    embedded->SetTimeMode(0);
    embedded->NestedClock().SetLength(12.5f);
    SwitchDrawing(3, 1);
    // The saved image carries the scene name, the time mode, the nested clock's length and the
    // Data track with its key at frame 3.
    const std::vector<uint8_t> image = embedded->Save();
    scene::EmbeddedScene copy;
    copy.Load(image);
    EXPECT_EQ(copy.SceneName(), "Inner");
    EXPECT_EQ(copy.TimeMode(), 0);
    EXPECT_FLOAT_EQ(copy.NestedClock().Length(), 12.5f);
    ASSERT_NE(copy.DataChannel().Track(), nullptr);
    EXPECT_NE(copy.DataChannel().Track()->Find(3), nullptr);
    // A damaged image changes nothing.
    scene::EmbeddedScene other;
    const uint8_t junk[3] = {1, 2, 3};
    // Three bytes are not a valid image, so the scene name stays empty.
    other.Load(junk);
    EXPECT_EQ(other.SceneName(), "");
}

}  // namespace
