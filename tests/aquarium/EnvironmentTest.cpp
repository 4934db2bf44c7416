// The aquarium environment on scenes built in code: the scene variant from
// the materials, the light computation and the caustic colours, the water
// and bubble switches, preset transitions and cycling, the scene fade, the
// help overlay, the fish separation, the view table and the background
// modes. Expected values are worked out by hand from the formulas.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FishTestSupport.h"
#include "TankTestSupport.h"
#include "aquarium/AquariumEnvironment.h"
#include "aquarium/AquariumView.h"
#include "aquarium/SceneBindings.h"
#include "fx/ColourSet.h"
#include "platform/Runtime.h"
#include "scene/Camera.h"
#include "scene/Light.h"

namespace {

using aquarium::AquariumEnvironment;
using aquarium::AquariumOrigin;
using platform::ColourF;
using saver::LightingPreset;
using tanktest::AddMaterial;
using tanktest::AddObject;
using tanktest::PassOf;

// Absolute tolerance used for every colour channel and blended preset value.
constexpr float kTolerance = 1e-5f;

// Checks all four channels and tags each failure with what, so the failing colour is named.
void ExpectColour(const ColourF& actual, const ColourF& expected, const char* what) {
    EXPECT_NEAR(actual.r, expected.r, kTolerance) << what;
    EXPECT_NEAR(actual.g, expected.g, kTolerance) << what;
    EXPECT_NEAR(actual.b, expected.b, kTolerance) << what;
    EXPECT_NEAR(actual.a, expected.a, kTolerance) << what;
}

// Flow speed is fixed at 1, so only a preset that sets it on purpose changes the water flow.
LightingPreset MakePreset(float intensity, float caustics, float saturation, float haze,
                          const ColourF& light, const ColourF& fade, const ColourF& fog) {
    LightingPreset p;
    p[LightingPreset::kIntensity] = intensity;
    p[LightingPreset::kCausticBrightness] = caustics;
    p[LightingPreset::kSaturation] = saturation;
    p[LightingPreset::kFlowSpeed] = 1.0f;
    p[LightingPreset::kHaze] = haze;
    p.SetColour(LightingPreset::kLightColour, light.r, light.g, light.b, light.a);
    p.SetColour(LightingPreset::kFadeColour, fade.r, fade.g, fade.b, fade.a);
    p.SetColour(LightingPreset::kFogColour, fog.r, fog.g, fog.b, fog.a);
    return p;
}

class EnvironmentTest : public fishtest::AquariumFixture {
protected:
    void SetUp() override {
        AquariumFixture::SetUp();
        // Pins the random source's clock to a constant, so its output is the same on every run.
        random.SetClock([] { return int64_t{1600000000}; });
        env = std::make_unique<AquariumEnvironment>(
            random, aquarium::FishResources{dataFolder, dir.Path()});
        // Variant-6 defaults with every fish count zeroed, so fish are made only where a test sets
        // counts.
        saver::TankSettings settings = saver::TankSettings::Defaults(6);
        settings.aquarium.fish.fill(0);
        env->SetSettings(settings);
    }
    void TearDown() override {
        // The environment is destroyed before the fixture's own teardown runs.
        env.reset();
        AquariumFixture::TearDown();
    }

    // Makes preset 1 current with the given values.
    void UsePreset(const LightingPreset& preset) {
        // Preset 1 is overwritten and made current, then PresetEdited applies it to the scene at
        // once.
        env->Settings().aquarium.presets[1] = preset;
        env->Settings().aquarium.currentPreset = 1;
        env->PresetEdited(scene, nullptr);
    }

    // random is declared before env, which is built with it, so destruction order leaves random
    // alive while env goes.
    aquarium::AquariumRandom random;
    std::unique_ptr<AquariumEnvironment> env;
    scene::Scene scene;
};

// Materials "m1", "m2" take slots 1 and 2, so that named ones come later.
void AddFillers(scene::Scene& scene) {
    AddMaterial(scene, "m1");
    AddMaterial(scene, "m2");
}

// Each case lists materials from slot 1 on, the origin's id and level, and the variant, level and
// tank size expected after Bind.
TEST(AquariumVariant, ComesFromTheIdAndTheBlueGrassAndLCaustMaterials) {
    struct Case {
        std::vector<std::string> materials;  // from slot 1 on
        int32_t id;
        int32_t level;
        int variant;
        int32_t expectedLevel;
    };
    const Case cases[] = {
        {{"m1", "m2", "BlueGrass", "LCaust!"}, 0, 0, 6, 2},  // both: 6, level 2
        {{"m1", "m2", "BlueGrass"}, 3763, 1, 5, 2},          // BlueGrass alone
        {{"m1", "m2", "LCaust!"}, 3763, 0, 6, 0},
        {{"BlueGrass", "LCaust!"}, 3764, 0, 2, 0},  // slots 1 and 2 are not above 2
        {{"m1", "m2"}, 3765, 3, 3, 3},
        {{"m1", "m2"}, 3770, 0, 9, 0},
        {{"m1", "m2"}, 100, 0, 6, 0},  // lower ids leave the variant
    };
    for (const Case& c : cases) {
        aquarium::AquariumRandom random;
        // Empty resources are enough here, because the checks cover only the results of Bind.
        AquariumEnvironment env(random, {});
        scene::Scene scene;
        for (const std::string& name : c.materials) {
            AddMaterial(scene, name);
        }
        AquariumOrigin origin;
        origin.screensaverId = c.id;
        origin.sceneLevel = c.level;
        env.Bind(scene, origin);
        EXPECT_EQ(env.Variant(), c.variant) << c.id;
        EXPECT_EQ(env.SceneLevel(), c.expectedLevel) << c.id;
        // Variants 5 and 6 use the wide 115 x 35 tank; every other variant in the table uses 90 x
        // 45.
        const bool wide = c.variant == 5 || c.variant == 6;
        EXPECT_FLOAT_EQ(env.Tank().width, wide ? 115.0f : 90.0f);
        EXPECT_FLOAT_EQ(env.Tank().depth, wide ? 35.0f : 45.0f);
    }
}

// g is twice the intensity: below 0.17 it is raised to 0.17, and above 1 the colour moves toward
// white by g - 1, so g = 1.5 takes 0.5 to 0.75 and 0.25 to 0.625.
TEST(AquariumLight, ScalesByTwiceTheIntensityWithFloorAndWhitening) {
    struct Case {
        float intensity;
        float saturation;
        ColourF colour;
        ColourF light;
        uint8_t brightness;
    };
    const Case cases[] = {
        // g = 0.1 is below 0.17: scaled by 0.17, not 0.1.
        {0.05f, 1.0f, {1.0f, 0.5f, 0.25f, 1}, {0.17f, 0.085f, 0.0425f, 0.17f}, 16},
        // g = 0.5: scaled by 0.5.
        {0.25f, 1.0f, {1.0f, 0.5f, 0.25f, 1}, {0.5f, 0.25f, 0.125f, 0.5f}, 82},
        // g = 1.5: half way to white.
        {0.75f, 1.0f, {1.0f, 0.5f, 0.25f, 1}, {1.0f, 0.75f, 0.625f, 1.0f}, 248},
        // no saturation: the grey 0.2125 of pure red, times g = 1.
        {0.5f, 0.0f, {1.0f, 0.0f, 0.0f, 1}, {0.2125f, 0.2125f, 0.2125f, 1.0f}, 165},
        {1.0f, 1.0f, {0.0f, 0.0f, 0.0f, 1}, {1.0f, 1.0f, 1.0f, 1.0f}, 255},
    };
    for (const Case& c : cases) {
        // Caustic brightness, haze, fade and fog are held fixed, so the cases differ only in
        // intensity, saturation and colour.
        const LightingPreset p =
            MakePreset(c.intensity, 0.2f, c.saturation, 0.0f, c.colour, {0, 0, 0, 1}, {0, 0, 0, 1});
        const aquarium::AquariumLight light = aquarium::LightOf(p);
        ExpectColour(light.colour, c.light, "light");
        EXPECT_EQ(light.screenBrightness, c.brightness) << c.intensity;
    }
}

TEST_F(EnvironmentTest, Variant6LightSetsEveryCausticLayerTheFogAndTheSceneLight) {
    AddFillers(scene);
    const int32_t caustBg = AddMaterial(scene, "CaustBg");
    const int32_t mcaust = AddMaterial(scene, "MCaust!");
    const int32_t lcaust = AddMaterial(scene, "LCaust!");
    const int32_t mmor1 = AddMaterial(scene, "Mmorcaust1");
    const int32_t mmor2 = AddMaterial(scene, "Mmorcaust2");
    const int32_t bgCaust = AddMaterial(scene, "BgCaust");
    const int32_t sand = AddMaterial(scene, "caustSand");
    const int32_t fogBack = AddMaterial(scene, "fog-bg");
    const int32_t fogLeft = AddMaterial(scene, "fog-left");
    const int32_t fogRight = AddMaterial(scene, "fog-right");
    const int32_t bubblePass = AddMaterial(scene, "Boubles1");
    const int32_t fadeBg = AddMaterial(scene, "FadeBG");
    AddMaterial(scene, "caust");
    const int32_t bubbles = AddObject(scene, "bubbles", bubblePass);
    const int32_t plankton = AddObject(scene, "plankt");
    const int32_t fog = AddObject(scene, "Fog");
    // Light slot 1 is the second light; the preset's light colour is checked on it below through
    // BaseDiffuse.
    ASSERT_EQ(scene.AddLight(gfx::LightType::Directional, 1), 1);
    // LCaust! sits in slot 5, above slot 2, so binding with a default origin gives variant 6.
    env->Bind(scene, {});
    ASSERT_EQ(env->Variant(), 6);

    const ColourF fogColour{0.5f, 0.6f, 0.8f, 1.0f};
    // Intensity 0.5 gives g = 1, so the light colour is used unscaled, and the caustic brightness
    // is 0.2.
    UsePreset(MakePreset(0.5f, 0.2f, 1.0f, 0.5f, {1.0f, 0.5f, 0.25f, 1.0f},
                         {0.1f, 0.2f, 0.3f, 1.0f}, fogColour));
    // g = 1: L = (1, 0.5, 0.25), a = 1; b = 0.2; haze 0.5.
    const ColourF light{1.0f, 0.5f, 0.25f, 1.0f};
    // CaustBg's ambient is the caustic brightness b = 0.2 as a grey with alpha 1, while the layers
    // checked below carry alpha 255.
    ExpectColour(PassOf(scene, caustBg)->colours.ambient, {0.2f, 0.2f, 0.2f, 1.0f}, "CaustBg");
    ExpectColour(PassOf(scene, mmor2)->colours.ambient, {0.3f, 0.3f, 0.3f, 255.0f}, "Mmorcaust2");
    ExpectColour(PassOf(scene, mmor1)->colours.ambient, {0.3f, 0.3f, 0.3f, 255.0f}, "Mmorcaust1");
    ExpectColour(PassOf(scene, bgCaust)->colours.ambient, {0.0f, 0.3f, 0.7f, 255.0f}, "BgCaust");
    ExpectColour(PassOf(scene, sand)->colours.ambient, {0.74f, 0.74f, 0.74f, 255.0f}, "sand");
    ExpectColour(PassOf(scene, sand)->colours.diffuse, {0.0f, 0.0f, 0.0f, 1.0f}, "sand diffuse");
    // The hand-down: MCaust! got CaustBg's previous ambient (black), LCaust!
    // further down too.
    ExpectColour(PassOf(scene, mcaust)->colours.ambient, {0.0f, 0.0f, 0.0f, 1.0f}, "MCaust!");
    ExpectColour(PassOf(scene, lcaust)->colours.ambient, {0.0f, 0.0f, 0.0f, 1.0f}, "LCaust!");
    for (int32_t layer : {fogBack, fogLeft, fogRight}) {
        EXPECT_EQ(PassOf(scene, layer)->enabled, 1);
        // Each fog layer's ambient is the fog colour times the light: 0.5 x 1, 0.6 x 0.5, 0.8 x
        // 0.25.
        ExpectColour(PassOf(scene, layer)->colours.ambient, {0.5f, 0.3f, 0.2f, 1.0f}, "fog layer");
    }
    EXPECT_NEAR(PassOf(scene, fogBack)->colours.diffuse.a, 0.55f, kTolerance);
    EXPECT_NEAR(PassOf(scene, fogLeft)->colours.diffuse.a, 0.4f, kTolerance);
    ExpectColour(PassOf(scene, bubblePass)->colours.diffuse, light, "Boubles1 pass");
    ExpectColour(PassOf(scene, fadeBg)->colours.ambient, {0.1f, 0.2f, 0.3f, 1.0f}, "FadeBG");
    ExpectColour(aquarium::ColourSetOf(*scene.Object(bubbles)).diffuse, light, "bubbles");
    ExpectColour(aquarium::ColourSetOf(*scene.Object(plankton)).diffuse,
                 {1.0f, 0.5f, 0.25f, 0.4666667f}, "plankton");
    const fx::ColourSet& fogSet = aquarium::ColourSetOf(*scene.Object(fog));
    // The fog object's ambient comes out in steps of 1/255 (98, 85 and 47), so it passes through
    // bytes.
    ExpectColour(fogSet.ambient, {0.38431376f, 0.33333335f, 0.18431373f, 1.0f}, "fog object");
    EXPECT_NEAR(fogSet.diffuse.a, 0.5f, kTolerance);
    // With g = 1, the scene ambient and the second light both equal the light colour L.
    ExpectColour(scene.Ambient(), light, "scene ambient");
    ExpectColour(scene.LightAt(1)->BaseDiffuse(), light, "second light");
    // L x min(0.5, 0.5) = (0.5, 0.25, 0.125): bytes 128, 64, 32.
    EXPECT_EQ(platform::GetRuntime().globalTint, 0xff804020u);

    // Without haze the three fog layers are off.
    UsePreset(MakePreset(0.5f, 0.2f, 1.0f, 0.0f, {1, 1, 1, 1}, {0, 0, 0, 1}, fogColour));
    for (int32_t layer : {fogBack, fogLeft, fogRight}) {
        EXPECT_EQ(PassOf(scene, layer)->enabled, 0);
    }
    // The second update handed CaustBg's first value down to MCaust!.
    ExpectColour(PassOf(scene, mcaust)->colours.ambient, {0.2f, 0.2f, 0.2f, 1.0f}, "MCaust! 2");
}

// Id 3763 with none of the variant's materials gives variant 1, and all five caust layers count.
TEST_F(EnvironmentTest, CausticLayersOfVariantsOneAndTwoShowTheBrightnessOneUpdateLater) {
    AddFillers(scene);
    const int32_t layers[] = {AddMaterial(scene, "caust3"), AddMaterial(scene, "caust2"),
                              AddMaterial(scene, "caust"), AddMaterial(scene, "tcaust2"),
                              AddMaterial(scene, "tcaust1")};
    AquariumOrigin origin;
    origin.screensaverId = 3763;
    env->Bind(scene, origin);
    ASSERT_EQ(env->Variant(), 1);
    ASSERT_EQ(env->Bindings().causticCount, 5);
    const float brightness[] = {0.1f, 0.2f, 0.3f};
    // Three updates with rising brightness; each one shifts the earlier values one layer down, so
    // the first layer shows the newest.
    for (float b : brightness) {
        UsePreset(MakePreset(0.5f, b, 1.0f, 0.0f, {1, 1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}));
    }
    // After b = 0.1, 0.2, 0.3: caust3 0.3, caust2 0.2, caust 0.1, then the
    // layers' own black.
    const float expected[] = {0.3f, 0.2f, 0.1f, 0.0f, 0.0f};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(PassOf(scene, layers[i])->colours.ambient.r, expected[i], kTolerance) << i;
    }
    // The caustic layers carry alpha 255, not 1.
    EXPECT_FLOAT_EQ(PassOf(scene, layers[0])->colours.ambient.a, 255.0f);
}

TEST_F(EnvironmentTest, WaterAndBubbleSwitchesDisableTheirPassesAndTheRipple) {
    struct Case {
        // lcaust adds the LCaust! material with id 0, giving variant 6; otherwise id 3764 gives
        // variant 2.
        bool lcaust;  // variant 6, else 2
        int32_t water;
        int32_t bubbles;
    };
    const Case cases[] = {{true, 0, 1}, {false, 0, 1}, {true, 1, 0}, {true, 1, 1}};
    for (const Case& c : cases) {
        scene::Scene tank;
        AddFillers(tank);
        if (c.lcaust) {
            AddMaterial(tank, "LCaust!");
        }
        const int32_t water = AddMaterial(tank, "water");
        const int32_t water2 = AddMaterial(tank, "water2");
        const int32_t water3 = AddMaterial(tank, "water3");
        const int32_t bubbles = AddMaterial(tank, "Boubles1");
        const int32_t more = AddMaterial(tank, "more boubles");
        const int32_t ripple = AddMaterial(tank, "Ripple");
        const int32_t surface1 = AddObject(tank, "surface1", AddMaterial(tank, "tcaust1"));
        const int32_t surface2 = AddObject(tank, "surface2", AddMaterial(tank, "tcaust2"));
        // The switches are set before Bind and ApplyWaterAndBubbles, which read them from the
        // settings.
        env->Settings().aquarium.showWater = c.water;
        env->Settings().aquarium.showBubbles = c.bubbles;
        AquariumOrigin origin;
        origin.screensaverId = c.lcaust ? 0 : 3764;
        env->Bind(tank, origin);
        env->ApplyWaterAndBubbles(tank);
        const int32_t waterOn = c.water;
        EXPECT_EQ(PassOf(tank, water)->enabled, waterOn);
        EXPECT_EQ(PassOf(tank, water2)->enabled, waterOn);
        // "water3" goes with the water only in variant 6.
        EXPECT_EQ(PassOf(tank, water3)->enabled, c.lcaust ? waterOn : 1);
        EXPECT_EQ(PassOf(tank, bubbles)->enabled, c.bubbles);
        EXPECT_EQ(PassOf(tank, more)->enabled, c.bubbles);
        // Ripple stays on only when water and bubbles are both on.
        EXPECT_EQ(PassOf(tank, ripple)->enabled, c.water == 1 && c.bubbles == 1 ? 1 : 0);
        // Without water the surface caustics move to their places.
        const gfx::Vec3 first = tank.Object(surface1)->Block().Position();
        const gfx::Vec3 second = tank.Object(surface2)->Block().Scale();
        if (c.water == 0) {
            EXPECT_EQ(first, (gfx::Vec3{26.3795f, 25.0f, 67.6827f}));
            EXPECT_EQ(second, (gfx::Vec3{0.3f, 0.24f, 0.08f}));
        } else {
            EXPECT_EQ(first, (gfx::Vec3{0.0f, 0.0f, 0.0f}));
            EXPECT_EQ(second, (gfx::Vec3{1.0f, 1.0f, 1.0f}));
        }
    }
}

TEST_F(EnvironmentTest, TransitionsBlendChannelByChannelAndEndOnTheTarget) {
    AddFillers(scene);
    env->Bind(scene, {});
    saver::AquariumSettings& settings = env->Settings().aquarium;
    settings.presets[2] = MakePreset(0.2f, 0.1f, 1.0f, 0.0f, {1.0f, 0.0f, 0.4f, 1.0f},
                                     {0.0f, 0.2f, 0.4f, 1.0f}, {0.2f, 0.2f, 0.2f, 1.0f});
    settings.presets[3] = MakePreset(0.6f, 0.3f, 0.5f, 1.0f, {0.0f, 1.0f, 0.8f, 1.0f},
                                     {1.0f, 0.6f, 0.0f, 1.0f}, {0.6f, 0.4f, 0.0f, 1.0f});
    settings.presets[3][LightingPreset::kFlowSpeed] = 1.9f;
    settings.currentPreset = 2;
    // Preset 2 is made current and applied, so the transition to preset 3 starts from it.
    env->PresetEdited(scene, nullptr);

    env->StartTransition(3, 2.0f);
    // After 1 s of the 2 s transition each channel is halfway: intensity (0.2 + 0.6) / 2 = 0.4,
    // saturation (1 + 0.5) / 2 = 0.75.
    EXPECT_TRUE(env->StepPresets(1.0f));
    const LightingPreset& half = env->Current();
    EXPECT_NEAR(half[LightingPreset::kIntensity], 0.4f, kTolerance);
    EXPECT_NEAR(half[LightingPreset::kCausticBrightness], 0.2f, kTolerance);
    EXPECT_NEAR(half[LightingPreset::kSaturation], 0.75f, kTolerance);
    EXPECT_NEAR(half[LightingPreset::kHaze], 0.5f, kTolerance);
    // Eleven channels from kLightColour on, each the mean of the two presets: light RGBA, fade
    // RGBA, then fog RGB, for example light blue (0.4 + 0.8) / 2 = 0.6.
    const float halfLight[] = {0.5f, 0.5f, 0.6f, 1.0f, 0.5f, 0.4f, 0.2f, 1.0f, 0.4f, 0.3f, 0.1f};
    for (size_t i = 0; i < 11; ++i) {
        EXPECT_NEAR(half[LightingPreset::kLightColour + i], halfLight[i], kTolerance) << i;
    }
    EXPECT_TRUE(env->TransitionActive());
    // The current index stays on the source preset until the transition ends.
    EXPECT_EQ(env->CurrentIndex(), 2);
    env->StepPresets(1.0f);
    EXPECT_FALSE(env->TransitionActive());
    EXPECT_EQ(env->CurrentIndex(), 3);
    // At the end, the current preset equals the target exactly, with no rounding left over from
    // the blend.
    EXPECT_EQ(env->Current(), settings.presets[3]);

    // The digit keys: 0.25 s, and the preset becomes the settings' current
    // one and the water flow's source.
    env->TransitionTo(2);
    EXPECT_EQ(settings.currentPreset, 2);
    // The flow speed comes from preset 2's 1.0, not from the 1.9 of the preset just left.
    EXPECT_FLOAT_EQ(platform::GetRuntime().waterFlowSpeed, 1.0f);
    env->StepPresets(0.125f);
    // Halfway through 0.25 s, intensity goes from preset 3's 0.6 toward preset 2's 0.2 and reaches
    // 0.4.
    EXPECT_NEAR(env->Current()[LightingPreset::kIntensity], 0.4f, kTolerance);
    env->StepPresets(0.125f);
    EXPECT_EQ(env->CurrentIndex(), 2);
}

TEST_F(EnvironmentTest, CyclingVisitsTheAlternatePresetForSevenSecondsAndComesBack) {
    saver::AquariumSettings& settings = env->Settings().aquarium;
    // 0.05 minutes is 0.05 x 60 = 3 s per preset.
    settings.presetMinutes = 0.05f;  // 3 s
    settings.currentPreset = 2;
    env->SetUp(scene, {}, {});
    EXPECT_FLOAT_EQ(env->PresetDuration(), 3.0f);
    // Five half seconds make 2.5 s, still short of the 3 s duration.
    for (int step = 0; step < 5; ++step) {
        env->StepPresets(0.5f);
    }
    EXPECT_FALSE(env->Alternate());
    env->StepPresets(0.5f);  // 3 s: to preset 9 over 2 s, already 0.5 s in
    EXPECT_TRUE(env->Alternate());
    EXPECT_EQ(env->TargetIndex(), 9);
    EXPECT_FLOAT_EQ(env->DarkRamp(), 0.5f);
    // Three more half seconds finish the 2 s move to preset 9, and the dark ramp reaches 1.
    for (int step = 0; step < 3; ++step) {
        env->StepPresets(0.5f);
    }
    EXPECT_EQ(env->CurrentIndex(), 9);
    EXPECT_FLOAT_EQ(env->DarkRamp(), 1.0f);
    for (int step = 0; step < 10; ++step) {
        env->StepPresets(0.5f);
    }
    EXPECT_TRUE(env->Alternate());  // 6.5 s of the 7
    // Another half second ends the 7 s: the target is preset 2 again, and the dark ramp starts
    // over at 0.5.
    env->StepPresets(0.5f);
    EXPECT_FALSE(env->Alternate());
    EXPECT_EQ(env->TargetIndex(), 2);
    EXPECT_FLOAT_EQ(env->DarkRamp(), 0.5f);

    // Mouse movement in the alternate state goes back over 0.3 s.
    for (int step = 0; step < 10; ++step) {
        env->StepPresets(0.5f);
    }
    ASSERT_TRUE(env->Alternate());
    // TransitionBack leaves the alternate state at once, aiming at preset 2 over 0.3 s, which one
    // 0.3 s step completes.
    env->TransitionBack();
    EXPECT_FALSE(env->Alternate());
    EXPECT_EQ(env->TargetIndex(), 2);
    env->StepPresets(0.3f);
    EXPECT_EQ(env->CurrentIndex(), 2);
}

TEST_F(EnvironmentTest, PresetDurationZeroOrCyclingOffMeansTheNinetyThousandSecondPreset) {
    struct Case {
        float minutes;
        float cycling;
        float seconds;
    };
    // A zero duration, or cycling turned off, gives 90000 s; 5 minutes with cycling on gives 5 x
    // 60 = 300 s.
    for (const Case& c :
         {Case{0.0f, 1.0f, 90000.0f}, Case{5.0f, 0.0f, 90000.0f}, Case{5.0f, 1.0f, 300.0f}}) {
        env->Settings().aquarium.presetMinutes = c.minutes;
        env->Settings().aquarium.presetCycling = c.cycling;
        // SetUp reads the duration again from the settings on each pass.
        env->SetUp(scene, {}, {});
        EXPECT_FLOAT_EQ(env->PresetDuration(), c.seconds);
    }
}

TEST_F(EnvironmentTest, FadeReachesOneSwitchesTheSceneAndFadesBackIn) {
    // The object named black has a diffuse alpha that follows the fade level.
    const int32_t black = AddObject(scene, "black");
    env->Bind(scene, {});
    int switches = 0;
    env->SetSceneSwitch([&switches] { ++switches; });
    platform::Runtime& runtime = platform::GetRuntime();
    // A zero guard lets the fade run; the switch raises it to 1.
    runtime.sceneChangeGuard = 0;
    const fx::ColourSet& blackColours = aquarium::ColourSetOf(*scene.Object(black));

    env->StartSceneChange();
    env->StepSceneFade(scene, 0.5f, false);  // 0.2 x 0.5 x 3
    EXPECT_NEAR(env->FadeLevel(), 0.3f, kTolerance);
    EXPECT_NEAR(blackColours.diffuse.a, 0.3f, kTolerance);
    // The light alpha byte is (1 - 0.3) x 255 = 178.5, stored as 178.
    EXPECT_EQ(env->LightAlphaByte(), 178);
    env->StepSceneFade(scene, 0.5f, false);
    env->StepSceneFade(scene, 0.5f, false);
    EXPECT_EQ(switches, 0);
    // The fourth step would reach 4 x 0.3 = 1.2; the level stops at 1, the switch callback runs
    // once, the guard goes up and the fade turns inward.
    env->StepSceneFade(scene, 0.5f, false);
    EXPECT_FLOAT_EQ(env->FadeLevel(), 1.0f);
    EXPECT_FLOAT_EQ(blackColours.diffuse.a, 1.0f);
    EXPECT_EQ(switches, 1);
    EXPECT_EQ(runtime.sceneChangeGuard, 1);
    EXPECT_EQ(env->FadeState(), AquariumEnvironment::Fade::In);

    env->StepSceneFade(scene, 0.5f, false);  // not while the guard is up
    EXPECT_FLOAT_EQ(env->FadeLevel(), 1.0f);
    runtime.sceneChangeGuard = 0;
    env->StepSceneFade(scene, 0.5f, false);  // 0.2 x 0.5 x 2
    EXPECT_NEAR(env->FadeLevel(), 0.8f, kTolerance);
    // Fading in at 0.2 per step, 0.8 reaches 0 after four steps; the fifth leaves it at 0 and
    // brings the speed back to 1.
    for (int step = 0; step < 5; ++step) {
        env->StepSceneFade(scene, 0.5f, false);
    }
    EXPECT_FLOAT_EQ(env->FadeLevel(), 0.0f);
    EXPECT_EQ(env->FadeState(), AquariumEnvironment::Fade::Idle);
    EXPECT_FLOAT_EQ(env->FadeSpeed(), 1.0f);
    EXPECT_FLOAT_EQ(blackColours.diffuse.a, 0.0f);

    // The automatic change waits for the scene duration, and only plays in
    // a running screensaver.
    env->SetAutoSceneChange(true, 7.0f);
    // 7.1 s have passed, but without a running screensaver the fade stays idle.
    env->StepSceneFade(scene, 6.9f, false);
    env->StepSceneFade(scene, 0.2f, false);
    EXPECT_EQ(env->FadeState(), AquariumEnvironment::Fade::Idle);
    env->StepSceneFade(scene, 0.2f, true);
    EXPECT_EQ(env->FadeState(), AquariumEnvironment::Fade::Out);
    // The first outward step at speed 3 gives 0.2 x 0.2 x 3 = 0.12.
    EXPECT_NEAR(env->FadeLevel(), 0.12f, kTolerance);
}

TEST_F(EnvironmentTest, HelpOverlayFadesTheTextThenFoldsThePanelAway) {
    const int32_t help1 = AddObject(scene, "help1");
    const int32_t help2 = AddObject(scene, "help2");
    env->Bind(scene, {});
    scene::SceneObject& text = *scene.Object(help1);
    scene::SceneObject& panel = *scene.Object(help2);
    // Progress starts at 1 with the overlay out of view, before the toggle brings it in.
    env->SetHelpProgress(1.0f, 1);
    env->ToggleHelp();  // comes into view
    // Progress falls 2 per second: 1 - 2 x 0.125 = 0.75.
    env->StepHelp(scene, 0.125f);
    ASSERT_FLOAT_EQ(env->HelpProgress(), 0.75f);
    // In view, the text sits at z 21 and the panel just behind at z 22.
    EXPECT_EQ(text.Block().Position(), (gfx::Vec3{0.0f, 0.0f, 21.0f}));
    EXPECT_EQ(panel.Block().Position(), (gfx::Vec3{0.0f, 0.0f, 22.0f}));
    EXPECT_NEAR(panel.Block().Scale().x, 0.045f, kTolerance);
    EXPECT_NEAR(panel.Block().Scale().y, 0.06f, kTolerance);  // (1 - 0.5) x 0.12
    // The panel is drawn at alpha 0.8.
    EXPECT_FLOAT_EQ(aquarium::ColourSetOf(panel).diffuse.a, 0.8f);
    ExpectColour(aquarium::ColourSetOf(text).ambient, {0, 0, 0, 1}, "text at 0.75");

    env->StepHelp(scene, 0.25f);
    ASSERT_FLOAT_EQ(env->HelpProgress(), 0.25f);
    ExpectColour(aquarium::ColourSetOf(text).ambient, {0.5f, 0.5f, 0.5f, 1}, "text at 0.25");
    EXPECT_EQ(text.Block().Position(), (gfx::Vec3{0.0f, 0.0f, 21.0f}));
    // Another 0.25 s takes progress from 0.25 to 0, and the overlay is done.
    env->StepHelp(scene, 0.25f);
    EXPECT_TRUE(env->HelpDone());
    EXPECT_FLOAT_EQ(env->HelpProgress(), 0.0f);

    env->ToggleHelp();  // out of view again
    env->StepHelp(scene, 0.6f);
    EXPECT_TRUE(env->HelpDone());
    // Once out of view, both text and panel are parked at z -50.
    EXPECT_EQ(text.Block().Position(), (gfx::Vec3{0.0f, 0.0f, -50.0f}));
    EXPECT_EQ(panel.Block().Position(), (gfx::Vec3{0.0f, 0.0f, -50.0f}));
}

TEST_F(EnvironmentTest, FishAtEqualHeightsAreMovedApart) {
    PutSpeciesFiles("percula.X", "percula.dds");
    // Two fish of the first species, so the school holds exactly one pair.
    env->Settings().aquarium.fish = {4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    env->CreateFish();
    aquarium::FishSchool& school = *env->School();
    ASSERT_EQ(school.FishCount(), 2);
    aquarium::Fish& first = *school.FishAt(0);
    aquarium::Fish& second = *school.FishAt(1);
    first.GetSwimmer().position = {10.0f, 10.0f, 10.0f};
    second.GetSwimmer().position = {12.0f, 10.0f, 10.0f};
    // Both amplitudes are zeroed so the heights change only through the separation step.
    first.Motion().amplitude = 0.0f;
    second.Motion().amplitude = 0.0f;
    env->SeparationStep();
    // Worked out by hand: the first fish steps down 0.01; pair (0, 1): d 2,
    // h 0.01, t 7.6, pushes clamped to 0.051, 30 % handed down: y1 + 0.0357,
    // y0 - 0.0663; pair (1, 0) the same the other way round.
    EXPECT_NEAR(first.GetSwimmer().position.y, 9.8574f, 1e-4f);
    // Both pair passes push the same way: first 10 - 0.01 - 2 x 0.0663 = 9.8574, second 10 + 2 x
    // 0.0357 = 10.0714.
    EXPECT_NEAR(second.GetSwimmer().position.y, 10.0714f, 1e-4f);

    // Out of reach (40 across) nothing moves.
    second.GetSwimmer().position = {52.0f, 10.5f, 10.0f};
    first.GetSwimmer().position = {10.0f, 10.0f, 10.0f};
    env->SeparationStep();
    EXPECT_FLOAT_EQ(first.GetSwimmer().position.y, 10.0f);
    EXPECT_FLOAT_EQ(second.GetSwimmer().position.y, 10.5f);
}

TEST(AquariumViewTable, MatchesTheFormulasForCommonScreens) {
    // Two base cameras whose fields of view are 0.56 and 0.7975, as the 16:9 mode-0 row shows.
    const std::array<aquarium::CameraView, 2> cameras{{{0.56f, 1.3333f}, {0.7975f, 1.3333f}}};
    struct Case {
        float aspect;
        // [mode][camera] = {aspect, field of view}, worked out by hand.
        float table[5][2][2];
    };
    // Across the rows, modes 0 and 2 keep the screen aspect, mode 1 uses 1.2 times it (1.6 at
    // 4:3), and modes 3 and 4 use 4/3 times it; mode 4 gives both cameras camera 1's mode-3 field
    // of view.
    const Case cases[] = {
        {4.0f / 3.0f,
         {{{1.333333f, 0.559987f}, {1.333333f, 0.797482f}},
          {{1.6f, 0.56f}, {1.6f, 0.7975f}},
          {{1.333333f, 0.731947f}, {1.333333f, 1.019915f}},
          {{1.777778f, 0.559987f}, {1.777778f, 0.797482f}},
          {{1.777778f, 0.797482f}, {1.777778f, 0.797482f}}}},
        {16.0f / 9.0f,
         {{{1.777778f, 0.56f}, {1.777778f, 0.7975f}},
          {{2.133333f, 0.56f}, {2.133333f, 0.7975f}},
          {{1.777778f, 0.559768f}, {1.777778f, 0.794367f}},
          {{2.370370f, 0.56f}, {2.370370f, 0.7975f}},
          {{2.370370f, 0.7975f}, {2.370370f, 0.7975f}}}},
        {5.0f / 4.0f,
         {{{1.25f, 0.595215f}, {1.25f, 0.844705f}},
          {{1.5f, 0.500480f}, {1.5f, 0.716661f}},
          {{1.25f, 0.776117f}, {1.25f, 1.075817f}},
          {{1.666667f, 0.595215f}, {1.666667f, 0.844705f}},
          {{1.666667f, 0.844705f}, {1.666667f, 0.844705f}}}},
        // A square screen: mode 3's aspect 1.3333 is below 1.34.
        {1.0f,
         {{{1.0f, 0.732223f}, {1.0f, 1.023634f}},
          {{1.2f, 0.618493f}, {1.2f, 0.875644f}},
          {{1.0f, 0.944792f}, {1.0f, 1.281535f}},
          {{1.333333f, 0.452219f}, {1.333333f, 0.650195f}},
          {{1.333333f, 0.650195f}, {1.333333f, 0.650195f}}}},
    };
    for (const Case& c : cases) {
        const aquarium::ViewTable table = aquarium::ComputeViewTable(c.aspect, cameras);
        for (int mode = 0; mode < 5; ++mode) {
            for (int k = 0; k < 2; ++k) {
                const aquarium::CameraView& view =
                    table[static_cast<size_t>(mode)][static_cast<size_t>(k)];
                EXPECT_NEAR(view.aspect, c.table[mode][k][0], 1e-5f)
                    << c.aspect << " mode " << mode << " camera " << k;
                EXPECT_NEAR(view.fieldOfView, c.table[mode][k][1], 1e-5f)
                    << c.aspect << " mode " << mode << " camera " << k;
            }
        }
    }
    // Pan-zoom at 16:9, zoom 0.25, between the mode-2 and mode-0 views.
    const aquarium::ViewTable wide = aquarium::ComputeViewTable(16.0f / 9.0f, cameras);
    // Zoom 0.25 moves from the mode-2 field of view toward mode 0: 0.794367 + 0.25 x (0.7975 -
    // 0.794367) = 0.795150.
    const aquarium::CameraView zoomed = aquarium::PanZoomView(wide, 1, 0.25f, false);
    EXPECT_NEAR(zoomed.aspect, 1.777778f, 1e-5f);
    EXPECT_NEAR(zoomed.fieldOfView, 0.795150f, 1e-5f);
    // The mirror flag negates the aspect and leaves its size alone.
    EXPECT_NEAR(aquarium::PanZoomView(wide, 1, 0.25f, true).aspect, -1.777778f, 1e-5f);
}

TEST_F(EnvironmentTest, BackgroundModesCycleByVariantAndAnnounceThemselves) {
    std::vector<std::string> messages;
    // Every announcement is collected, so the count shows which calls announce.
    env->SetAnnounce([&messages](const std::string& text) { messages.push_back(text); });
    ASSERT_EQ(scene.AddCamera(1), 1);

    // Variant 2 at scene level 2: 0, 1, 2, 0.
    AquariumOrigin calm;
    calm.screensaverId = 3764;
    calm.sceneLevel = 2;
    env->Bind(scene, calm);
    // AdaptView builds the view table for a 4:3 screen, and the background modes take their views
    // from it.
    env->AdaptView(scene, 4.0f / 3.0f);
    // Passing false keeps SetBackgroundMode quiet, so only the three Next calls add messages.
    env->SetBackgroundMode(scene, 0, false);
    std::vector<int> modes;
    for (int i = 0; i < 3; ++i) {
        env->NextBackgroundMode(scene);
        modes.push_back(env->BackgroundMode());
    }
    EXPECT_EQ(modes, (std::vector<int>{1, 2, 0}));
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "Show full image and keep 4:3 aspect ratio.");
    EXPECT_EQ(messages[1], "Fit image width and keep 4:3 acpect ratio on wide screens.");
    EXPECT_EQ(messages[2], "Stretch image to whole screen.");
    env->SetBackgroundMode(scene, 1, false);
    // Mode 1 gives the cameras the views in row 1 of the table.
    EXPECT_FLOAT_EQ(scene.CameraAt(0)->Aspect(), env->Views()[1][0].aspect);
    EXPECT_FLOAT_EQ(scene.CameraAt(1)->FieldOfView(), env->Views()[1][1].fieldOfView);
    // The mode is kept in the selection entry numbered by the variant, here entry 2.
    EXPECT_EQ(env->Settings().selection.entries[2].mode, 1);

    // Below scene level 2 only mode 0 is left.
    calm.sceneLevel = 0;
    env->Bind(scene, calm);
    env->NextBackgroundMode(scene);
    EXPECT_EQ(env->BackgroundMode(), 0);

    // Variant 6: only 3 and 4.
    scene::Scene wide;
    AddFillers(wide);
    AddMaterial(wide, "LCaust!");
    ASSERT_EQ(wide.AddCamera(1), 1);
    AquariumOrigin deep;
    deep.sceneLevel = 2;
    env->Bind(wide, deep);
    env->AdaptView(wide, 16.0f / 9.0f);
    // Asking for mode 0 in variant 6 gives 3, the first mode this variant allows.
    env->SetBackgroundMode(wide, 0, false);
    EXPECT_EQ(env->BackgroundMode(), 3);
    EXPECT_FLOAT_EQ(wide.CameraAt(1)->Block().Position().z, -6.0f);
    modes.clear();
    for (int i = 0; i < 3; ++i) {
        env->NextBackgroundMode(wide);
        modes.push_back(env->BackgroundMode());
    }
    EXPECT_EQ(modes, (std::vector<int>{4, 3, 4}));
    // Mode 4 draws the fish with the scene camera's view.
    EXPECT_FLOAT_EQ(wide.CameraAt(0)->FieldOfView(), wide.CameraAt(1)->FieldOfView());

    // Pan-zoom works in mode 3 only and is kept with the variant's entry.
    env->SetPanZoom(wide, 0.25f);
    // Outside mode 3, pan-zoom is ignored and stays at 1.
    EXPECT_FLOAT_EQ(env->PanZoom(), 1.0f);
    env->SetBackgroundMode(wide, 3, false);
    env->SetPanZoom(wide, 0.25f);
    // The same 0.795150 that PanZoomView gave for zoom 0.25 at 16:9.
    EXPECT_NEAR(wide.CameraAt(1)->FieldOfView(), 0.795150f, 1e-5f);
    // The zoom is kept in variant 6's entry.
    EXPECT_FLOAT_EQ(env->Settings().selection.entries[6].valueD, 0.25f);
    env->ToggleMirror(wide);
    // Mirroring shows as a negative aspect on the scene camera.
    EXPECT_LT(wide.CameraAt(1)->Aspect(), 0.0f);
}

}  // namespace
