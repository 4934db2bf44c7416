// The lens flare in a scene, checked through the device calls of each frame:
// fading behind an object and in the open, the burnout flash, the glow's
// size and the state it leaves, and its 24-byte record.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "SceneTestSupport.h"
#include "gfx/device/RecordingDevice.h"
#include "platform/ByteIo.h"
#include "scene/LensFlareObject.h"
#include "scene/ObjectKinds.h"
#include "scene/Scene.h"
#include "scene/SceneFile.h"
#include "scene/ScenePass.h"
#include "scene/StandardKinds.h"

namespace {

using gfx::CallKind;
using gfx::DeviceCall;
using gfx::RenderState;
using gfx::Vec3;

// Every test starts from a camera at z = -20 looking along +z and one lens flare object at z = 10,
// so the flare sits 30 units ahead at the screen centre. The tests watch the flare only through
// the device calls a frame makes and through its settings.
class LensFlareTest : public scenetest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // The standard kinds are registered before AddObjectOfKind, so the lens flare kind can be
        // created; the ASSERT below stops the test on a negative slot.
        scene::RegisterStandardKinds();
        scene = std::make_unique<scene::Scene>();
        // The runtime is pointed at this scene, so code that reads the current scene during a
        // frame sees this one.
        scene::GetSceneRuntime().currentScene = scene.get();
        scene->CameraAt(0)->Block().Assign({0, 0, -20}, {0, 0, 1}, {0, 1, 0});
        slot = scene->AddObjectOfKind(scene::KindCode::kLensFlare);
        ASSERT_GE(slot, 0);
        object = scene->Object(slot);
        // The cast relies on the object having been made with kLensFlare, so its extension is a
        // LensFlareObject.
        flare = static_cast<scene::LensFlareObject*>(object->Extension());
        // 30 units ahead, at the centre of the screen.
        object->Block().Assign({0, 0, 10}, {0, 0, 1}, {0, 1, 0});
    }
    void TearDown() override {
        // The scene is destroyed before the base fixture tears down.
        scene.reset();
        SceneFixture::TearDown();
    }

    // A box 10 wide at the origin, between the camera and the flare.
    void AddBlocker() {
        const int32_t box = scene->AddObjectFromFile(WriteBoxFile("box.x", 1, 1, 1));
        ASSERT_GE(box, 0);
        scene->Object(box)->Block().Assign({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    }

    // One frame; the strips drawn in it.
    std::vector<DeviceCall> Frame() {
        // Clearing first means the filter below sees only this frame's calls. Only triangle-strip
        // draws are kept; other primitive types are dropped, so each entry is a flare quad.
        device.ClearCalls();
        EXPECT_EQ(scene::RenderSceneFrame(device, *scene), gfx::kOk);
        std::vector<DeviceCall> strips;
        for (const DeviceCall& call : device.CallsOf(CallKind::DrawPrimitive)) {
            if (call.args[0] == static_cast<uint32_t>(gfx::PrimitiveType::TriangleStrip)) {
                strips.push_back(call);
            }
        }
        return strips;
    }

    // The materials set in the last frame, in order.
    std::vector<gfx::Material> Materials() const {
        std::vector<gfx::Material> materials;
        for (const DeviceCall& call : device.CallsOf(CallKind::SetMaterial)) {
            // Only SetMaterial calls are read here, and each of them carries a material to copy.
            materials.push_back(*call.material);
        }
        return materials;
    }

    gfx::RecordingDevice device;
    std::unique_ptr<scene::Scene> scene;
    int32_t slot = -1;
    scene::SceneObject* object = nullptr;
    scene::LensFlareObject* flare = nullptr;
};

// Behind the box the intensity drops by 0.1 per frame: frame 1 gives 0.9 and frame 10 gives 0.
// Frame 10 still yields one strip although it ends at 0. Only the frames that start at 0 (11 to
// 13) draw nothing.
TEST_F(LensFlareTest, BehindAnObjectItFadesOutOverTenFramesAndIsThenNotDrawn) {
    AddBlocker();
    ASSERT_EQ(flare->Flare().intensity, 1.0f);
    for (int frame = 1; frame <= 10; ++frame) {
        EXPECT_EQ(Frame().size(), 1u) << frame;
        EXPECT_EQ(flare->Flare().unobstructed, 0);
        EXPECT_NEAR(flare->Flare().intensity, 1.0f - 0.1f * frame, 1e-5f) << frame;
    }
    EXPECT_EQ(flare->Flare().intensity, 0.0f);
    for (int frame = 11; frame <= 13; ++frame) {
        EXPECT_TRUE(Frame().empty()) << frame;
    }
}

// In the open the intensity rises by 0.05 per frame, so 19 frames give 0.95. The 20th frame
// reaches at least 1, and the upper bound 1.0001 allows for rounding in the summed steps.
TEST_F(LensFlareTest, InTheOpenItReachesFullIntensityAfterTwentyFrames) {
    flare->Flare().intensity = 0.0f;
    for (int frame = 1; frame <= 19; ++frame) {
        Frame();
        EXPECT_NEAR(flare->Flare().intensity, 0.05f * frame, 1e-5f) << frame;
    }
    EXPECT_LT(flare->Flare().intensity, 1.0f);
    Frame();
    const float full = flare->Flare().intensity;
    EXPECT_GE(full, 1.0f);
    EXPECT_LT(full, 1.0001f);
    EXPECT_EQ(flare->Flare().unobstructed, 1);
    // Per frame, not per second: a frame at any later time adds nothing more.
    platform::GetRuntime().absoluteTime += 5.0;
    Frame();
    EXPECT_EQ(flare->Flare().intensity, full);
}

TEST_F(LensFlareTest, TheGlowKeepsItsScreenSizeAndTheStateIsPutBack) {
    // Only x is scaled. The assertions below find 12 in both m[0][0] and m[1][1], so the glow
    // stays square.
    object->Block().AssignScale({2, 1, 1});
    const std::vector<DeviceCall> strips = Frame();
    ASSERT_EQ(strips.size(), 1u);
    const auto transforms = device.CallsOf(CallKind::SetTransform);
    // The glow's world: 30 units away x 0.2 x x scale 2, facing the camera.
    const DeviceCall* glow = nullptr;
    for (const DeviceCall& call : transforms) {
        // The glow's transform is picked out by its scale, 30 x 0.2 x 2 = 12. If several
        // transforms match, the loop keeps the last one.
        if (call.matrix && call.matrix->m[0][0] == 12.0f) {
            glow = &call;
        }
    }
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->matrix->m[1][1], 12.0f);
    EXPECT_EQ(glow->matrix->TranslationPart(), Vec3(0, 0, 10));
    // Drawn with depth writes off and the depth test passing always; both
    // put back afterwards.
    uint32_t value = 0;
    // These reads run after the frame, so they show the restored values rather than the ones used
    // for drawing. The scan below proves that ZFunc Always was set at some point in between.
    device.GetRenderState(RenderState::ZWriteEnable, &value);
    EXPECT_EQ(value, 1u);
    device.GetRenderState(RenderState::ZFunc, &value);
    EXPECT_EQ(value, static_cast<uint32_t>(gfx::Cmp::LessEqual));
    bool sawAlways = false;
    for (const DeviceCall& call : device.CallsOf(CallKind::SetRenderState)) {
        sawAlways |= call.args[0] == static_cast<uint32_t>(RenderState::ZFunc) &&
                     call.args[1] == static_cast<uint32_t>(gfx::Cmp::Always);
    }
    EXPECT_TRUE(sawAlways);
}

TEST_F(LensFlareTest, AtTheExactCentreTheBurnoutFlashHasTheStrengthAsAlpha) {
    // With burnout on and the flare at the exact centre (centring 1), a second strip, the flash,
    // follows the glow.
    flare->Flare().burnout = 1;
    flare->Flare().burnoutStrength = 0.5f;
    const std::vector<DeviceCall> strips = Frame();
    ASSERT_EQ(strips.size(), 2u);
    EXPECT_EQ(flare->Centring(), 1.0f);
    // The glow with alpha = intensity, then the flash with 1 x 0.5 x 1, then
    // the material put back.
    const std::vector<gfx::Material> materials = Materials();
    // The last three materials are the glow (alpha = intensity 1), the flash (centring 1 x
    // strength 0.5 x intensity 1 = 0.5) and the restored material, which must differ from the
    // flash.
    ASSERT_GE(materials.size(), 3u);
    const size_t n = materials.size();
    EXPECT_EQ(materials[n - 3].diffuse.a, 1.0f);
    EXPECT_EQ(materials[n - 2].diffuse.a, 0.5f);
    EXPECT_NE(materials[n - 1].diffuse.a, 0.5f);
    // The flash is drawn without textures, 1000 across, at the flare.
    const std::vector<DeviceCall>& calls = device.Calls();
    std::vector<uint32_t> clearedStages;
    const gfx::Matrix* flash = nullptr;
    bool glowSeen = false;
    // glowSeen becomes true at the first triangle-strip draw, and the next draw of any kind, the
    // flash, ends the scan. Between the two, null texture sets record the stages that were
    // cleared, and the last transform set is taken as the flash's.
    for (const DeviceCall& call : calls) {
        if (call.kind == CallKind::DrawPrimitive) {
            if (glowSeen) {
                break;
            }
            glowSeen = call.args[0] == static_cast<uint32_t>(gfx::PrimitiveType::TriangleStrip);
        } else if (glowSeen && call.kind == CallKind::SetTexture && call.resource == nullptr) {
            clearedStages.push_back(call.args[0]);
        } else if (glowSeen && call.kind == CallKind::SetTransform) {
            // This takes the address of the matrix inside the recorded call. It stays valid
            // because no device calls are made after this point.
            flash = &*call.matrix;
        }
    }
    EXPECT_EQ(clearedStages, (std::vector<uint32_t>{0, 1}));
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->m[0][0], 1000.0f);
    EXPECT_EQ(flash->TranslationPart(), Vec3(0, 0, 10));
}

TEST_F(LensFlareTest, TheRecordIsTwentyFourBytesStoredFieldForField) {
    EXPECT_EQ(object->Name(), "Lens Flare");
    ASSERT_NE(object->Mesh(), nullptr);
    EXPECT_EQ(object->Mesh()->Name(), "Settings");
    EXPECT_FALSE(object->Mesh()->DrawEnabled());

    // The values are exact in binary, so the float fields can be compared with EXPECT_EQ after the
    // round trip.
    fx::LensFlare& settings = flare->Flare();
    settings.intensity = 0.75f;
    settings.unobstructed = 1;
    settings.burnout = 1;
    settings.burnoutStrength = 0.25f;
    settings.fadeIn = 0.125f;
    settings.fadeOut = 0.5f;
    const std::vector<uint8_t> record = flare->Save();
    ASSERT_EQ(record.size(), 24u);
    // Layout: intensity f32 at 0, unobstructed i32 at 4, burnout i32 at 8, burnoutStrength f32 at
    // 12, fadeIn f32 at 16, fadeOut f32 at 20.
    EXPECT_EQ(platform::GetF32(&record[0]), 0.75f);
    EXPECT_EQ(platform::GetI32(&record[4]), 1);
    EXPECT_EQ(platform::GetI32(&record[8]), 1);
    EXPECT_EQ(platform::GetF32(&record[12]), 0.25f);
    EXPECT_EQ(platform::GetF32(&record[16]), 0.125f);
    EXPECT_EQ(platform::GetF32(&record[20]), 0.5f);

    const std::string path = dir / "flare.X2";
    // After a save and load the object comes back in the same slot with the lens flare kind, and
    // its record matches byte for byte.
    ASSERT_TRUE(scene::SaveScene(*scene, path));
    scene::Scene loaded;
    ASSERT_EQ(scene::LoadScene(loaded, path), 0);
    ASSERT_NE(loaded.Object(slot), nullptr);
    ASSERT_EQ(loaded.Object(slot)->KindCode(), scene::KindCode::kLensFlare);
    auto* copy = static_cast<scene::LensFlareObject*>(loaded.Object(slot)->Extension());
    EXPECT_EQ(copy->Save(), record);

    // A short record is skipped.
    scene::LensFlareObject fresh;
    // 23 bytes is one short of the record, so Load leaves the defaults: intensity 1 and fadeOut
    // 0.1.
    fresh.Load(std::span<const uint8_t>(record.data(), 23));
    EXPECT_EQ(fresh.Flare().intensity, 1.0f);
    EXPECT_EQ(fresh.Flare().fadeOut, 0.1f);
}

}  // namespace
