// A scene built in code (a mesh from a .x file, a directional light, a
// camera) drawn headless through GlDevice and probed.

#include <gtest/gtest.h>

#include "SceneTestSupport.h"
#include "fx/DrawContext.h"
#include "fx/TexturePass.h"
#include "gfx/GlDeviceFixture.h"
#include "scene/Scene.h"

namespace {

using gfx::Matrix;
using gfx::testing::ColorNear;
using gfx::testing::kHeight;
using gfx::testing::kWidth;

constexpr int kTolerance = 3;
constexpr uint32_t kBackground = 0x0000ff;

class SceneRenderTest : public gfx::testing::GlDeviceTest {
protected:
    void SetUp() override {
        gfx::testing::GlDeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        platform::GetRuntime().Reset();
        platform::GetRuntime().search.subfolders.clear();
        scene::GetSceneRuntime().Reset();
        scene = std::make_unique<scene::Scene>();
        scene::GetSceneRuntime().currentScene = scene.get();

        // A cube 1 wide in the file, loaded 10 wide, its centre 6 units right
        // of the camera's axis and 20 ahead: its front face (z = -5) spans
        // x = 1 to 11 and y = -5 to 5.
        box = *gfx::CreateBox(1, 1, 1);
        gfx::XFrameNode frame;
        frame.name = "Cube";
        frame.meshes.push_back({"Cube", &box, {}});
        const std::string path = dir / "cube.x";
        ASSERT_TRUE(platform::WriteWholeFile(
            path, gfx::WriteFramesToX(std::vector<gfx::XFrameNode>{frame})));
        scene->CameraAt(0)->Block().Assign({0, 0, -20}, {0, 0, 1}, {0, 1, 0});
        const int32_t slot = scene->AddObjectFromFile(path);
        ASSERT_GE(slot, 0);
        cube = scene->Object(slot);
        scene->Object(slot)->Block().Assign({6, 0, 0}, {0, 0, 1}, {0, 1, 0});

        ASSERT_EQ(scene->AddLight(gfx::LightType::Directional, 0), 0);
        light = scene->LightAt(0);
        light->Block().Assign({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
        // Directional lights shine with ten times their colour, which makes up
        // for the normals of an object scaled by 10 (the device does not
        // normalise them): the face is lit with (0.8, 0.4, 0.2).
        light->SetDiffuse(0.8f, 0.4f, 0.2f, 1.0f);

        scene->RestoreDeviceObjects(*device);
    }

    void TearDown() override {
        scene.reset();
        scene::GetSceneRuntime().Reset();
        platform::GetRuntime().Reset();
        gfx::testing::GlDeviceTest::TearDown();
    }

    // One frame as the render pass draws it: cameras, lights, objects.
    std::vector<uint32_t> DrawFrame() {
        ClearAll(0xff000000u | kBackground);
        const float time = scene->Clock().Time();
        scene->UpdateCameras(time);
        const scene::Camera* camera = scene->CurrentCamera();
        device->SetTransform(gfx::TransformState::View, camera->View());
        device->SetTransform(gfx::TransformState::Projection, camera->Projection());
        device->SetTransform(gfx::TransformState::World, Matrix::Identity());
        device->SetRenderState(gfx::RenderState::Lighting, true);
        device->SetRenderState(gfx::RenderState::Ambient, 0u);
        device->BeginScene();
        scene->ApplyLights(*device, time);
        scene->UpdateObjects(Matrix::Identity(), time, true);
        fx::DrawContext context;
        context.device = device.get();
        for (int32_t slot = 0; slot < scene::Scene::kObjectSlots; ++slot) {
            if (scene::SceneObject* object = scene->Object(slot)) {
                object->Draw(context, &scene->Materials(), time);
            }
        }
        device->EndScene();
        return Read();
    }

    static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) {
        return pixels.at(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x));
    }

    testsupport::TempDir dir;
    gfx::Mesh box;
    std::unique_ptr<scene::Scene> scene;
    scene::SceneObject* cube = nullptr;
    scene::Light* light = nullptr;
};

// With fov pi/4 and aspect 1.33, x = 1 at 15 units ahead lands at pixel
// 320 * (1 + 1 * 1.8152 / 15) = 358.7 and y = 5 at 240 * (1 - 5 * 2.4142 / 15) = 46.9.
TEST_F(SceneRenderTest, TheLitCubeAppearsWhereTheCameraSeesIt) {
    const std::vector<uint32_t> p = DrawFrame();
    EXPECT_TRUE(ColorNear(At(p, 500, kHeight / 2), 0xcc6633, kTolerance));
    EXPECT_TRUE(ColorNear(At(p, 365, kHeight / 2), 0xcc6633, kTolerance));
    EXPECT_TRUE(ColorNear(At(p, 500, 52), 0xcc6633, kTolerance));
    EXPECT_TRUE(ColorNear(At(p, 300, kHeight / 2), kBackground, kTolerance));
    EXPECT_TRUE(ColorNear(At(p, 500, 40), kBackground, kTolerance));
    EXPECT_TRUE(ColorNear(At(p, 100, 400), kBackground, kTolerance));
}

TEST_F(SceneRenderTest, TheFaceDarkensWhenTheLightTurnsAwayOrGoesOff) {
    light->Block().SetDirectionUp({1, 0, 0}, {0, 1, 0});
    std::vector<uint32_t> p = DrawFrame();
    EXPECT_TRUE(ColorNear(At(p, 500, kHeight / 2), 0x000000, kTolerance));

    light->Block().SetDirectionUp({0, 0, 1}, {0, 1, 0});
    light->SetOn(false);
    p = DrawFrame();
    EXPECT_TRUE(ColorNear(At(p, 500, kHeight / 2), 0x000000, kTolerance));
    EXPECT_TRUE(ColorNear(At(p, 300, kHeight / 2), kBackground, kTolerance));
}

TEST_F(SceneRenderTest, ACameraMoveMovesTheCube) {
    // The camera steps 6 to the right: the cube is straight ahead.
    scene->CameraAt(0)->Block().SetPosition({6, 0, -20});
    const std::vector<uint32_t> p = DrawFrame();
    EXPECT_TRUE(ColorNear(At(p, kWidth / 2, kHeight / 2), 0xcc6633, kTolerance));
    EXPECT_TRUE(ColorNear(At(p, 140, kHeight / 2), 0xcc6633, kTolerance));
    EXPECT_TRUE(ColorNear(At(p, 100, 20), kBackground, kTolerance));
}

TEST_F(SceneRenderTest, AMaterialOfTheSceneColoursTheCube) {
    fx::Material* material = scene->Materials().CreateMaterial();
    ASSERT_NE(material, nullptr);
    auto& pass = static_cast<fx::TexturePass&>(*material->AddPass(fx::kTexturePassKind));
    pass.colours.diffuse = {0, 1, 0, 1};
    scene::MaterialBinding& binding = cube->FirstChild()->MakeBinding();
    binding.materialNumber = 1;
    binding.use = 1;
    const std::vector<uint32_t> p = DrawFrame();
    EXPECT_TRUE(ColorNear(At(p, 500, kHeight / 2), 0x006600, kTolerance));
    EXPECT_TRUE(ColorNear(At(p, 300, kHeight / 2), kBackground, kTolerance));
}

}  // namespace
