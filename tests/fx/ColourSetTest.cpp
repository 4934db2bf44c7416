/*
 * Checks how fx::ColourSet turns its own colours and animation tracks into the device material,
 * and how its setters and fx::TexturePass's setters store values and add keys. Evaluate takes a
 * time in seconds and a rate of 6 key frames per second. It reads the tracks, then limits the copy
 * that goes to the device. fx::RecordingFrame turns a time into a key frame only while the
 * runtime's recording flag is set, and the setters add a key only when given a frame.
 */
#include "fx/ColourSet.h"

#include <gtest/gtest.h>

#include "fx/TexturePass.h"
#include "platform/Runtime.h"

namespace {

using platform::ColourF;

// Only the upper limit applies: diffuse blue -1 stays -1, and the alpha values 1.5 and 3 pass
// unchanged. Ambient is copied as it is, and emissive comes out opaque black.
TEST(ColourSetEvaluation, LimitsRedGreenBlueOfDiffuseAndSpecularOnly) {
    fx::ColourSet set;
    set.diffuse = {2.0f, 0.5f, -1.0f, 1.5f};
    set.specular = {1.5f, 2.0f, 0.25f, 3.0f};
    set.ambient = {2.0f, 3.0f, 4.0f, 5.0f};
    set.power = 25.0f;
    set.Evaluate(0.0f, 6.0f);
    EXPECT_EQ(set.deviceMaterial.diffuse, (ColourF{1.0f, 0.5f, -1.0f, 1.5f}));
    EXPECT_EQ(set.deviceMaterial.specular, (ColourF{1.0f, 1.0f, 0.25f, 3.0f}));
    EXPECT_EQ(set.deviceMaterial.ambient, (ColourF{2.0f, 3.0f, 4.0f, 5.0f}));
    EXPECT_EQ(set.deviceMaterial.emissive, (ColourF{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(set.deviceMaterial.power, 25.0f);
    // The set's own colours stay as they were.
    EXPECT_EQ(set.diffuse.r, 2.0f);
}

// A fresh set's power is 10. The power track is applied only together with keys on the specular
// track.
TEST(ColourSetEvaluation, PowerFollowsTheSpecularAnimation) {
    const float white[4] = {1, 1, 1, 1};
    const float power[2] = {60.0f, 0.0f};
    {
        fx::ColourSet set;
        set.PowerTrack().SetValueKey(0, power);
        set.Evaluate(1.0f, 6.0f);
        EXPECT_EQ(set.power, 10.0f);  // no specular keys: power is not animated
    }
    {
        fx::ColourSet set;
        set.SpecularTrack().SetValueKey(0, white);
        set.PowerTrack().SetValueKey(0, power);
        set.Evaluate(1.0f, 6.0f);
        // Time 1 at 6 frames per second is frame 6, past the only key at frame 0, so that key's
        // value holds.
        EXPECT_EQ(set.power, 60.0f);
        EXPECT_EQ(set.specular, (ColourF{1, 1, 1, 1}));
    }
    {
        fx::ColourSet set;
        set.SpecularTrack().SetValueKey(0, white);
        set.Evaluate(1.0f, 6.0f);
        EXPECT_EQ(set.power, 10.0f);  // a power channel without keys keeps the power
    }
}

// A second Evaluate at the same time does not read the tracks again, so a hand-set colour survives
// until the time changes.
TEST(ColourSetEvaluation, ChannelsAreReadOncePerTime) {
    fx::ColourSet set;
    const float red[4] = {1, 0, 0, 1};
    const float green[4] = {0, 1, 0, 1};
    set.DiffuseTrack().SetValueKey(0, red);
    set.DiffuseTrack().SetValueKey(6, green);
    // Frame 3 lies halfway between red at frame 0 and green at frame 6, giving 0.5 red and 0.5
    // green.
    set.Evaluate(0.5f, 6.0f);  // key time 3
    EXPECT_EQ(set.diffuse, (ColourF{0.5f, 0.5f, 0, 1}));
    set.diffuse = {0, 0, 1, 1};
    set.Evaluate(0.5f, 6.0f);
    EXPECT_EQ(set.deviceMaterial.diffuse, (ColourF{0, 0, 1, 1}));
    set.Evaluate(2.0f, 6.0f);
    EXPECT_EQ(set.diffuse, (ColourF{0, 1, 0, 1}));
}

TEST(ColourSetSetters, RecordKeysOnlyWhileRecording) {
    platform::GetRuntime().Reset();
    // With recording on, 2 s gives frame 12, and 0.49 s gives 2.94, truncated to frame 2.
    EXPECT_FALSE(fx::RecordingFrame(2.0f, 6.0f).has_value());
    platform::GetRuntime().recording = true;
    EXPECT_EQ(fx::RecordingFrame(2.0f, 6.0f), 12);
    EXPECT_EQ(fx::RecordingFrame(0.49f, 6.0f), 2);

    fx::ColourSet set;
    // The packed value is ARGB: 0x80ff0000 gives red 1 with alpha 128/255. Slot 1 writes diffuse
    // and, given frame 12, keys it; slot 2 without a frame writes ambient and keys nothing.
    set.SetPackedColour(1, 0x80ff0000u, fx::RecordingFrame(2.0f, 6.0f));
    set.SetPackedColour(2, 0xff00ff00u);
    set.SetPackedColour(4, 0xff0000ffu, 5);
    set.SetPower(33.0f, 12);
    EXPECT_EQ(set.diffuse, (ColourF{1.0f, 0.0f, 0.0f, 128.0f / 255.0f}));
    EXPECT_EQ(set.ambient, (ColourF{0.0f, 1.0f, 0.0f, 1.0f}));
    ASSERT_NE(set.DiffuseTrack().Track(), nullptr);
    EXPECT_NE(set.DiffuseTrack().Track()->Find(12), nullptr);
    EXPECT_EQ(set.AmbientTrack().Track(), nullptr);
    EXPECT_EQ(set.SpecularTrack().Track(), nullptr);
    ASSERT_NE(set.PowerTrack().Track(), nullptr);
    EXPECT_NE(set.PowerTrack().Track()->Find(12), nullptr);

    fx::TexturePass pass;
    // The texture factor is kept packed. Only the call with slot 1 adds a key, so the track holds
    // one key.
    pass.SetPackedColour(1, 0x40102030u, 3);
    pass.SetPackedColour(2, 0xffffffffu, 4);
    EXPECT_EQ(pass.textureFactor, 0x40102030u);
    ASSERT_NE(pass.TextureFactorTrack().Track(), nullptr);
    EXPECT_EQ(pass.TextureFactorTrack().Track()->KeyCount(), 1);
    // Components are limited to 0..1 and packed as ARGB: alpha 1 and red 2 give 0xff, green -1
    // gives 0x00, blue 0.5 gives 0x80.
    pass.SetTextureFactor({2.0f, -1.0f, 0.5f, 1.0f});
    EXPECT_EQ(pass.textureFactor, 0xffff0080u);
    // Clears the recording flag so it does not carry into other tests.
    platform::GetRuntime().Reset();
}

}  // namespace
