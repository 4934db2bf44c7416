// Meshes drawn through vertex-shader passes by the scene pass: the mesh is
// converted once per pass kind, the pass picks the scene's light by index,
// and the draws come from the converted copy.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "SceneTestSupport.h"
#include "fx/EffectRuntime.h"
#include "fx/Material.h"
#include "fx/VertexShaderPass.h"
#include "gfx/device/RecordingDevice.h"
#include "scene/Light.h"
#include "scene/Scene.h"
#include "scene/ScenePass.h"

namespace {

using gfx::CallKind;

// Each test gets a scene set as the runtime's current scene, holding one box loaded from a file.
// The box's first child node gets a binding with use 1 and materialNumber 1, and the tests add
// their passes to the material created here and expect that node to be drawn through them.
class EffectPassDrawTest : public scenetest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // The effect runtime is global, so it is reset before the test and again after it.
        // Programs and converted meshes from one test then never reach the next.
        fx::GetEffectRuntime().Reset();
        scene = std::make_unique<scene::Scene>();
        // The scene pass finds its scene through this runtime pointer, not only through the
        // argument to RenderSceneFrame.
        scene::GetSceneRuntime().currentScene = scene.get();
        const int32_t slot = scene->AddObjectFromFile(WriteBoxFile("box.x", 1, 1, 1));
        ASSERT_GE(slot, 0);
        node = scene->Object(slot)->FirstChild();
        ASSERT_NE(node, nullptr);
        material = scene->Materials().CreateMaterial();
        ASSERT_NE(material, nullptr);
        auto& binding = node->MakeBinding();
        binding.use = 1;
        binding.materialNumber = 1;
    }
    void TearDown() override {
        // The scene is destroyed first and the runtime is reset after it, so the next test starts
        // with neither.
        scene.reset();
        fx::GetEffectRuntime().Reset();
        SceneFixture::TearDown();
    }

    // SetVertexShader values and the stream strides of the draws, in order.
    void Frame(std::vector<uint32_t>& shaders, std::vector<uint32_t>& strides) {
        // Earlier calls are dropped, but the output vectors are only appended to, so callers clear
        // them between frames.
        device.ClearCalls();
        // An ASSERT inside a void helper only leaves Frame; the calling test goes on and fails on
        // its own size checks.
        ASSERT_TRUE(gfx::Succeeded(scene::RenderSceneFrame(device, *scene)));
        // Each draw is paired with the stride of the latest SetStreamSource before it, which is
        // args[1]. A draw with no stream set before it in the frame records 0.
        uint32_t stride = 0;
        for (const gfx::DeviceCall& call : device.Calls()) {
            if (call.kind == CallKind::SetVertexShader) {
                // Every SetVertexShader in the frame is kept, including ones not followed by a
                // draw, so the tests only check that a program is present.
                shaders.push_back(call.args[0]);
            } else if (call.kind == CallKind::SetStreamSource) {
                stride = call.args[1];
            } else if (call.kind == CallKind::DrawIndexedPrimitive) {
                strides.push_back(stride);
            }
        }
    }

    gfx::RecordingDevice device;
    std::unique_ptr<scene::Scene> scene;
    scene::SceneObject* node = nullptr;
    fx::Material* material = nullptr;
};

TEST_F(EffectPassDrawTest, ABumpPassDrawsTheConvertedMeshWithTheProgramOfTheScenesLight) {
    // The first light gets index 0, which is the index the pass uses to find it.
    ASSERT_EQ(scene->AddLight(gfx::LightType::Point, 0), 0);
    // The cast relies on AddPass returning a VertexShaderPass for the bump kind.
    auto* bump = static_cast<fx::VertexShaderPass*>(material->AddPass(fx::kBumpMapPassKind));
    bump->lightIndex = 0;
    std::vector<uint32_t> shaders;
    std::vector<uint32_t> strides;
    Frame(shaders, strides);
    ASSERT_EQ(strides.size(), 1u);
    EXPECT_EQ(strides[0], fx::BumpMapPass::kStride);
    const uint32_t point = fx::GetEffectRuntime().programs.bumpPoint;
    // The program must be non-zero, so the search below can't match a zero value that was never
    // set.
    ASSERT_NE(point, 0u);
    EXPECT_NE(std::find(shaders.begin(), shaders.end(), point), shaders.end());
    // One conversion, kept with the mesh.
    const fx::ConvertedMesh* converted = node->Mesh()->Converted(fx::kBumpMapPassKind);
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(converted->kindCode, fx::kBumpMapPassKind);

    // The light turns directional: the next frame draws with the other program.
    scene->LightAt(0)->SetType(gfx::LightType::Directional);
    shaders.clear();
    strides.clear();
    Frame(shaders, strides);
    const uint32_t directional = fx::GetEffectRuntime().programs.bumpDirectional;
    EXPECT_NE(std::find(shaders.begin(), shaders.end(), directional), shaders.end());
    // The program is picked from the light's type on every frame, not fixed when the mesh was
    // first converted, so the point program is gone once the light is directional.
    EXPECT_EQ(std::find(shaders.begin(), shaders.end(), point), shaders.end());
}

TEST_F(EffectPassDrawTest, ToonThenFurDrawOnceAndSixteenTimes) {
    material->AddPass(fx::kToonPassKind);
    material->AddPass(fx::kFurGrassPassKind);
    std::vector<uint32_t> shaders;
    std::vector<uint32_t> strides;
    Frame(shaders, strides);
    // Seventeen draws: one for the toon pass plus sixteen for the fur pass. Both converted copies
    // use a 32-byte stride.
    ASSERT_EQ(strides.size(), 17u);
    for (uint32_t stride : strides) {
        EXPECT_EQ(stride, 32u);
    }
    const fx::EffectPrograms& programs = fx::GetEffectRuntime().programs;
    EXPECT_NE(std::find(shaders.begin(), shaders.end(), programs.toon), shaders.end());
    EXPECT_NE(std::find(shaders.begin(), shaders.end(), programs.fur), shaders.end());
    // Each pass kind has its own converted copy, tagged with its kind.
    EXPECT_EQ(node->Mesh()->Converted(fx::kToonPassKind)->kindCode, fx::kToonPassKind);
    EXPECT_EQ(node->Mesh()->Converted(fx::kFurGrassPassKind)->kindCode, fx::kFurGrassPassKind);
}

}  // namespace
