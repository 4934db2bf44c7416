// The skinned-mesh kind: its defaults, parameters and stored form, the own
// clock (five seconds of animation, then the pose holds), keyed time, a
// missing model, and the kind drawn and animated by the scene pass in a
// scene without an aquarium; its model file joins the scene file's list of
// files.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "SceneTestSupport.h"
#include "gfx/device/RecordingDevice.h"
#include "platform/ByteIo.h"
#include "scene/ObjectKinds.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "scene/ScenePass.h"
#include "scene/SkinnedMesh.h"
#include "store/KeyedChunkStore.h"
#include "support/TwoBoneModel.h"

namespace {

using gfx::CallKind;

class SkinnedMeshTest : public scenetest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        scene::RegisterSkinnedMeshKind();
        modelPath = dir / "walker.x";
        ASSERT_TRUE(platform::WriteWholeFile(modelPath, testsupport::TwoBoneModel().file));
        scene::GetSceneRuntime().device = &device;
        scene = std::make_unique<scene::Scene>();
        scene::GetSceneRuntime().currentScene = scene.get();
    }
    void TearDown() override {
        scene.reset();
        scene::RegisterKind(scene::KindCode::kSkinnedMesh, {});
        SceneFixture::TearDown();
    }

    // A new skinned-mesh object of the scene showing the model file.
    scene::SkinnedMesh* AddSkinned(const std::string& path) {
        const int32_t slot = scene->AddObjectOfKind(scene::KindCode::kSkinnedMesh);
        EXPECT_GE(slot, 0);
        if (slot < 0) {
            return nullptr;
        }
        auto* kind = dynamic_cast<scene::SkinnedMesh*>(scene->Object(slot)->Extension());
        EXPECT_NE(kind, nullptr);
        if (kind != nullptr) {
            kind->SetPath(path);
        }
        return kind;
    }

    // Renders the kind at absolute time t as the scene pass would.
    void RenderAt(scene::SkinnedMesh& kind, double t) {
        platform::GetRuntime().absoluteTime = t;
        kind.Render(0, 0, 1, 1);
    }

    // The skinned vertex records the last draw left in the model's buffer.
    static std::vector<uint8_t> Skinned(const scene::SkinnedMesh& kind) {
        const anim::SkinnedMeshContainer& container = kind.Model()->Containers().at(0);
        const gfx::VertexBuffer& buffer = *container.buffers.vertices;
        return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.Length());
    }

    // Draws made with solid fill (the editor's placeholder box is wireframe).
    size_t SolidDraws() const {
        size_t draws = 0;
        bool solid = true;
        for (const gfx::DeviceCall& call : device.Calls()) {
            if (call.kind == CallKind::SetRenderState &&
                call.args[0] == static_cast<uint32_t>(gfx::RenderState::FillMode)) {
                solid = call.args[1] == static_cast<uint32_t>(gfx::Fill::Solid);
            } else if (call.kind == CallKind::DrawIndexedPrimitive && solid) {
                ++draws;
            }
        }
        return draws;
    }

    gfx::RecordingDevice device;
    std::string modelPath;
    std::unique_ptr<scene::Scene> scene;
};

TEST_F(SkinnedMeshTest, DefaultsParametersAndStoredForm) {
    scene::SkinnedMesh* kind = AddSkinned(modelPath);
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->Kind(), 105);
    EXPECT_EQ(scene->Object(0)->Name(), "Skinned Mesh");
    anim::AnimatedParamList params;
    ASSERT_EQ(kind->GetAnimatedParams(params), 2);
    EXPECT_EQ(params.Title(), "Anima");
    EXPECT_EQ(params.At(0).name, "Key");
    EXPECT_EQ(params.At(1).name, "Speed Index");
    EXPECT_EQ(kind->TimeMode(), 1);
    // The placeholder: a 100-unit box "Settings" that is not drawn as a mesh.
    ASSERT_NE(scene->Object(0)->Mesh(), nullptr);
    EXPECT_EQ(scene->Object(0)->Mesh()->Name(), "Settings");
    EXPECT_FALSE(scene->Object(0)->Mesh()->DrawEnabled());
    EXPECT_EQ(scene->Object(0)->BoundsSize(), gfx::Vec3(100, 100, 100));

    const std::vector<uint8_t> saved = kind->Save();
    store::KeyedChunkStore store;
    ASSERT_TRUE(store.Load(saved));
    const std::span<const uint8_t> state = store.GetSpan(0);
    ASSERT_EQ(state.size(), 260u);
    EXPECT_EQ(platform::GetI32(state.data()), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(state.data() + 4), modelPath.c_str());
    const std::span<const uint8_t> clock = store.GetSpan(1);
    ASSERT_EQ(clock.size(), 40u);
    EXPECT_EQ(platform::GetF32(clock.data() + 4), 0.0f);      // time
    EXPECT_EQ(platform::GetF32(clock.data() + 16), 5.0f);     // length
    EXPECT_EQ(platform::GetI32(clock.data() + 20), 2);        // loop
    EXPECT_EQ(platform::GetI32(clock.data() + 24), 1);        // forward
    EXPECT_EQ(platform::GetF32(clock.data() + 28), -123.0f);  // the speed applies
    EXPECT_EQ(platform::GetF32(clock.data() + 36), 1.0f);     // speed
    EXPECT_TRUE(store.Has(10));
    EXPECT_TRUE(store.Has(11));

    // Everything comes back in a fresh kind.
    kind->SetTimeMode(0);
    kind->OwnClock().SetTime(2.5f);
    const float key[2] = {1.25f, 0};
    kind->KeyChannel().SetValueKey(6, key);
    const float speed[2] = {3.0f, 0};
    kind->SpeedChannel().SetValueKey(12, speed);
    scene::SkinnedMesh loaded;
    loaded.Load(kind->Save());
    EXPECT_EQ(loaded.TimeMode(), 0);
    EXPECT_EQ(loaded.Path(), modelPath);
    EXPECT_EQ(loaded.OwnClock().Time(), 2.5f);
    EXPECT_EQ(loaded.OwnClock().Length(), 5.0f);
    ASSERT_TRUE(loaded.KeyChannel().Sample(6.0f));
    EXPECT_EQ(loaded.KeyChannel().Value()[0], 1.25f);
    ASSERT_TRUE(loaded.SpeedChannel().Sample(12.0f));
    EXPECT_EQ(loaded.SpeedChannel().Value()[0], 3.0f);

    // A damaged block changes nothing.
    loaded.Load(std::vector<uint8_t>{1, 2, 3});
    EXPECT_EQ(loaded.Path(), modelPath);
}

TEST_F(SkinnedMeshTest, TheOwnClockAnimatesForFiveSecondsAndThenHolds) {
    scene::SkinnedMesh* kind = AddSkinned(modelPath);
    ASSERT_NE(kind, nullptr);
    std::vector<float> clock;
    std::vector<std::vector<uint8_t>> poses;
    for (int frame = 0; frame <= 32; ++frame) {
        RenderAt(*kind, frame * 0.25);
        ASSERT_NE(kind->Model(), nullptr);
        clock.push_back(kind->OwnClock().Time());
        poses.push_back(Skinned(*kind));
        EXPECT_DOUBLE_EQ(kind->Model()->CurrentTime(), clock.back() * 4800.0);
    }
    EXPECT_TRUE(kind->Created());
    // The first tick only starts the clock; then 0.25 s a frame until the
    // length is passed (by at most one step), then the time stays.
    EXPECT_EQ(clock[0], 0.0f);
    EXPECT_FLOAT_EQ(clock[4], 1.0f);
    EXPECT_FLOAT_EQ(clock[20], 5.0f);
    EXPECT_FLOAT_EQ(clock[21], 5.25f);
    EXPECT_FLOAT_EQ(clock[32], 5.25f);
    EXPECT_NE(poses[4], poses[6]);    // 1 s and 1.5 s differ
    EXPECT_EQ(poses[24], poses[32]);  // 6 s and 8 s: the pose holds
}

TEST_F(SkinnedMeshTest, SpeedIndexKeysSetTheClockSpeed) {
    scene::SkinnedMesh* kind = AddSkinned(modelPath);
    ASSERT_NE(kind, nullptr);
    const float speed[2] = {2.0f, 0};
    kind->SpeedChannel().SetValueKey(0, speed);
    RenderAt(*kind, 10.0);
    RenderAt(*kind, 10.25);
    EXPECT_FLOAT_EQ(kind->OwnClock().Speed(), 2.0f);
    EXPECT_FLOAT_EQ(kind->OwnClock().Time(), 0.5f);
}

TEST_F(SkinnedMeshTest, TimeModeZeroPosesAtTheKeyedTimes) {
    scene::SkinnedMesh* kind = AddSkinned(modelPath);
    ASSERT_NE(kind, nullptr);
    kind->SetTimeMode(0);
    scene->SetKeysPerSecond(6.0f);
    const float first[2] = {0.5f, 0};
    const float second[2] = {1.5f, 0};
    kind->KeyChannel().SetValueKey(0, first);
    kind->KeyChannel().SetValueKey(12, second);
    struct Case {
        float sceneTime;
        double ticks;
    };
    // Scene time 0 is key frame 0 (0.5 s of animation), 2 s is frame 12
    // (1.5 s); the absolute time does not matter.
    for (const Case& c : {Case{0.0f, 2400.0}, Case{2.0f, 7200.0}, Case{0.0f, 2400.0}}) {
        scene::GetSceneRuntime().pass.sceneTime = c.sceneTime;
        RenderAt(*kind, 100.0 + c.sceneTime * 3);
        ASSERT_NE(kind->Model(), nullptr);
        EXPECT_DOUBLE_EQ(kind->Model()->CurrentTime(), c.ticks) << c.sceneTime;
    }
}

TEST_F(SkinnedMeshTest, AMissingModelIsReportedOnceAndDrawsNothing) {
    scene::SkinnedMesh* kind = AddSkinned("absent.x");
    ASSERT_NE(kind, nullptr);
    messages.Clear();
    device.ClearCalls();
    for (int frame = 0; frame < 3; ++frame) {
        RenderAt(*kind, frame);
    }
    EXPECT_EQ(messages.Messages(),
              std::vector<std::string>{"Cannot load absent.x: file not found"});
    EXPECT_EQ(kind->Model(), nullptr);
    EXPECT_FALSE(kind->Created());
    EXPECT_TRUE(device.CallsOf(CallKind::DrawIndexedPrimitive).empty());
}

TEST_F(SkinnedMeshTest, TheScenePassAnimatesItInASceneWithoutAnAquarium) {
    // The program starts with the scene-change guard down.
    EXPECT_EQ(platform::GetRuntime().sceneChangeGuard, 0);
    scene::SkinnedMesh* kind = AddSkinned(modelPath);
    ASSERT_NE(kind, nullptr);
    std::vector<std::vector<uint8_t>> poses;
    for (int frame = 0; frame < 4; ++frame) {
        device.ClearCalls();
        scene::DrawFrame(device, *scene, {frame * 0.4, frame * 400});
        ASSERT_NE(kind->Model(), nullptr);
        poses.push_back(Skinned(*kind));
        // Drawn with its own material (the strip's diffuse).
        bool fileMaterial = false;
        for (const gfx::DeviceCall& call : device.CallsOf(CallKind::SetMaterial)) {
            fileMaterial = fileMaterial ||
                           call.material->diffuse == platform::ColourF{0.25f, 0.5f, 0.75f, 1.0f};
        }
        EXPECT_TRUE(fileMaterial) << frame;
        EXPECT_EQ(SolidDraws(), 1u) << frame;
    }
    EXPECT_FLOAT_EQ(kind->OwnClock().Time(), 1.2f);
    EXPECT_NE(poses[1], poses[3]);

    // While an aquarium switches scenes in, the kind stops where it is.
    platform::GetRuntime().sceneChangeGuard = 1;
    device.ClearCalls();
    scene::DrawFrame(device, *scene, {2.0, 2000});
    EXPECT_EQ(SolidDraws(), 0u);
    EXPECT_FLOAT_EQ(kind->OwnClock().Time(), 1.2f);
    EXPECT_EQ(kind->Render(0, 0, 1, 1), 1);
}

TEST_F(SkinnedMeshTest, ASavedSceneBringsTheKindAndItsModelBack) {
    scene::SkinnedMesh* kind = AddSkinned(modelPath);
    ASSERT_NE(kind, nullptr);
    kind->SetTimeMode(0);
    const std::string scenePath = dir / "walk.X2";
    ASSERT_TRUE(scene::SaveScene(*scene, scenePath));

    // The model file is listed for a built screensaver (key 20: paths under
    // 2, 4, 6, ...).
    const store::KeyedChunkStore saved = scene::BuildSceneStore(*scene);
    store::KeyedChunkStore files;
    ASSERT_TRUE(files.Load(saved.GetSpan(20)));
    bool listed = false;
    for (int32_t key = 2; key < 20; key += 2) {
        const std::span<const uint8_t> path = files.GetSpan(key);
        if (!path.empty()) {
            const std::string text(reinterpret_cast<const char*>(path.data()));
            listed = listed || platform::FileNameOfPath(text) == "walker.x";
        }
    }
    EXPECT_TRUE(listed);

    scene::Scene loaded;
    ASSERT_EQ(scene::LoadScene(loaded, scenePath), 0);
    scene::SceneObject* object = loaded.Object(0);
    ASSERT_NE(object, nullptr);
    auto* back = dynamic_cast<scene::SkinnedMesh*>(object->Extension());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Path(), modelPath);
    EXPECT_EQ(back->TimeMode(), 0);
    back->Render(0, 0, 1, 1);
    ASSERT_NE(back->Model(), nullptr);
    EXPECT_EQ(back->Model()->Frames().size(), 3u);
}

}  // namespace
