// The render pass drawn headless through GlDevice and probed: the
// motion-blur fade and the transparent list's blending over opaque objects.

#include <gtest/gtest.h>

#include "SceneTestSupport.h"
#include "fx/ColourSet.h"
#include "gfx/GlDeviceFixture.h"
#include "scene/EditorAids.h"
#include "scene/Scene.h"
#include "scene/ScenePass.h"

namespace {

using gfx::testing::ColorNear;
using gfx::testing::kHeight;
using gfx::testing::kWidth;

constexpr int kTolerance = 3;

class ScenePassPictureTest : public gfx::testing::GlDeviceTest {
protected:
    // The base SetUp may skip the test or fail; either way the scene is not built, and the body
    // then has no scene to draw.
    void SetUp() override {
        gfx::testing::GlDeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The process-wide runtime, the scene runtime and the editor aids are reset before the
        // scene is made, so nothing left by another test changes this picture.
        platform::GetRuntime().Reset();
        platform::GetRuntime().search.subfolders.clear();
        scene::GetSceneRuntime().Reset();
        scene::SharedEditorAids().Reset();
        scene = std::make_unique<scene::Scene>();
        // The pass functions reach the scene through this runtime pointer as well as through their
        // arguments.
        scene::GetSceneRuntime().currentScene = scene.get();
        // Camera 0 stands at z = -20 looking along +z, so boxes placed at z = 0 and z = 10 are
        // seen straight on, the nearer one in front.
        scene->CameraAt(0)->Block().Assign({0, 0, -20}, {0, 0, 1}, {0, 1, 0});
    }
    // The scene goes first, then the shared state it was registered with, and the device fixture
    // last.
    void TearDown() override {
        scene.reset();
        scene::SharedEditorAids().Reset();
        scene::GetSceneRuntime().Reset();
        platform::GetRuntime().Reset();
        gfx::testing::GlDeviceTest::TearDown();
    }

    // A box 10 wide centred at z with one material of this emissive colour.
    scene::SceneObject* AddBox(float z, const platform::ColourF& emissive) {
        // meshes is a deque, so pushing another box leaves earlier elements where they are, and
        // each frame keeps its pointer to its own mesh.
        meshes.push_back(*gfx::CreateBox(1, 1, 1));
        gfx::MeshMaterial material;
        // A black diffuse means a box's colour comes only from its emissive and ambient terms, so
        // a probe can be checked against one known colour.
        material.diffuse = {0, 0, 0, 1};
        material.emissive = emissive;
        gfx::XFrameNode frame;
        frame.name = "Box";
        frame.meshes.push_back({"Box", &meshes.back(), {material}});
        // The file name carries the running count of meshes, so every box gets its own file in the
        // temporary folder.
        const std::string path = dir / ("box" + std::to_string(meshes.size()) + ".x");
        EXPECT_TRUE(platform::WriteWholeFile(
            path, gfx::WriteFramesToX(std::vector<gfx::XFrameNode>{frame})));
        // A negative slot means the file was not loaded; the EXPECT records this but does not stop
        // the helper.
        const int32_t slot = scene->AddObjectFromFile(path);
        EXPECT_GE(slot, 0);
        scene::SceneObject* object = scene->Object(slot);
        object->Block().Assign({0, 0, z}, {0, 0, 1}, {0, 1, 0});
        return object;
    }

    testsupport::TempDir dir;
    std::deque<gfx::Mesh> meshes;
    std::unique_ptr<scene::Scene> scene;
};

// Motion blur on with a background alpha of 128/255 fades the old picture halfway towards black.
// For example, white 0xff becomes about 0x7f after one frame and about 0x3f after two.
TEST_F(ScenePassPictureTest, TheFadeHalvesTheOldPictureTowardsTheBackground) {
    scene::SetUpFrame(*scene, *device);
    ClearAll(0xffffffff);
    scene->SetBackgroundImage(true);
    scene->SetBackground({0, 0, 0, 128.0f / 255.0f});
    scene::DrawFrame(*device, *scene, {});
    EXPECT_TRUE(ColorNear(Centre(), 0x7f7f7f, kTolerance));
    EXPECT_TRUE(ColorNear(Probe(5, 5), 0x7f7f7f, kTolerance));
    // A second frame halves it again.
    scene::DrawFrame(*device, *scene, {});
    EXPECT_TRUE(ColorNear(Centre(), 0x3f3f3f, kTolerance));
}

// An alpha of 254 is handled like 255: the target is cleared rather than faded, so the white left
// by ClearAll is gone and only red remains.
TEST_F(ScenePassPictureTest, AFadeAlphaOf254ClearsToTheBackground) {
    scene::SetUpFrame(*scene, *device);
    ClearAll(0xffffffff);
    scene->SetBackgroundImage(true);
    scene->SetBackground({1, 0, 0, 254.0f / 255.0f});
    scene::DrawFrame(*device, *scene, {});
    EXPECT_TRUE(ColorNear(Centre(), 0xff0000, kTolerance));
}

TEST_F(ScenePassPictureTest, ATransparentObjectBlendsOverTheOpaqueOneBehindIt) {
    // A white ambient lets the glass box's own green ambient show at full strength.
    scene->SetAmbient({1, 1, 1, 0});
    // The transparent box takes the lower slot and stands in front.
    scene::SceneObject* glass = AddBox(0, {0, 0, 0, 1});
    AddBox(10, {1, 0, 0, 1});
    // The colours are bound to the first child, the node that holds the box mesh, not to the
    // object's root.
    auto& binding = glass->FirstChild()->MakeBinding();
    binding.ownColours = std::make_unique<fx::ColourSet>();
    // The diffuse alpha of 0.5 makes the node transparent. Green at half over the red box gives
    // 0x808000: red 0xff × 0.5 and green 0xff × 0.5.
    binding.ownColours->diffuse = {0, 0, 0, 0.5f};
    binding.ownColours->ambient = {0, 1, 0, 1};
    // An opaque blue background, so the corner probe shows exactly what lies outside both boxes.
    scene->SetBackground({0, 0, 1, 1});
    ASSERT_TRUE(gfx::Succeeded(scene::RenderSceneFrame(*device, *scene)));
    EXPECT_TRUE(ColorNear(Centre(), 0x808000, kTolerance));
    // Outside both boxes: the background.
    EXPECT_TRUE(ColorNear(Probe(5, 5), 0x0000ff, kTolerance));
}

}  // namespace
