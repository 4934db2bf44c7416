// The screensaver window's input against recording stand-ins for the
// aquarium, the tank settings and the music: the key tables (key, value
// before, value after, message), the mouse rules, the pan-and-zoom timer,
// the overlay texts and the orderly exit.

#include "app/SaverInput.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "app/SaverOverlay.h"
#include "app/SaverSession.h"
#include "app/qt/SaverWindow.h"
#include "platform/Files.h"
#include "platform/Runtime.h"
#include "platform/Settings.h"
#include "scene/Scene.h"
#include "scene/SceneRuntime.h"
#include "support/TempDir.h"

namespace {

using app::SaverKey;

class RecordingAquarium : public app::SaverAquarium {
public:
    bool exists = true;
    bool transition = false;
    bool fadeRunning = false;
    float fadeLevel = 0.0f;
    int backgroundMode = 0;
    bool viewsDiffer = true;
    bool mirrored = false;
    // Holds the last value passed to SetPanZoom and stays -2 until the input sends one.
    float zoom = -2.0f;
    // One entry per action in call order; TransitionTo carries its index, as in "TransitionTo 3".
    std::vector<std::string> calls;

    bool Exists() const override { return exists; }
    bool PresetTransitionRunning() const override { return transition; }
    void TransitionTo(int index) override {
        calls.push_back("TransitionTo " + std::to_string(index));
    }
    void TransitionBack() override { calls.push_back("TransitionBack"); }
    void PresetChanged() override { calls.push_back("PresetChanged"); }
    void ToggleHelp() override { calls.push_back("ToggleHelp"); }
    void NextBackgroundMode() override { calls.push_back("NextBackgroundMode"); }
    void ToggleMirror() override {
        mirrored = !mirrored;
        calls.push_back("ToggleMirror");
    }
    bool Mirrored() const override { return mirrored; }
    bool FadeRunning() const override { return fadeRunning; }
    float FadeLevel() const override { return fadeLevel; }
    void StartTankSwitch() override { calls.push_back("StartTankSwitch"); }
    int BackgroundMode() const override { return backgroundMode; }
    bool ViewsDiffer() const override { return viewsDiffer; }
    void SetPanZoom(float value) override { zoom = value; }

    // The calls after the TransitionBack every key makes.
    std::vector<std::string> KeyCalls() const {
        // Drops every "TransitionBack" entry wherever it sits, not only a leading one, so a key's
        // own calls can be compared on their own.
        std::vector<std::string> rest;
        for (const std::string& call : calls) {
            if (call != "TransitionBack") {
                rest.push_back(call);
            }
        }
        return rest;
    }
};

class RecordingSettings : public app::SaverSettings {
public:
    bool loaded = true;
    // Value-initialised to zero, so a word that no key touched reads 0, which the transition test
    // relies on.
    std::array<float, 18> words{};
    float contrast = 1.0f;
    int preset = 1;
    float volume = 30000.0f;
    bool muted = false;
    bool exitOnMouse = true;
    bool frameCounter = false;
    app::PanZoom stored{0.0f, -1.0f};
    int storedChoices = 0;
    int resets = 0;
    std::vector<int> tankSteps;
    bool otherTank = true;
    std::string loading;

    bool Loaded() const override { return loaded; }
    float PresetWord(int word) const override { return words[static_cast<size_t>(word)]; }
    void SetPresetWord(int word, float value) override { words[static_cast<size_t>(word)] = value; }
    float Contrast() const override { return contrast; }
    void SetContrast(float value) override { contrast = value; }
    void SelectPreset(int index) override { preset = index; }
    void ResetCurrentPreset() override { ++resets; }
    float Volume() const override { return volume; }
    void SetVolume(float value) override { volume = value; }
    bool SoundMuted() const override { return muted; }
    void SetSoundMuted(bool value) override { muted = value; }
    bool ExitOnMouse() const override { return exitOnMouse; }
    bool ShowFrameCounter() const override { return frameCounter; }
    app::DisplayRequest Display() const override { return {}; }
    app::PanZoom StoredPanZoom() const override { return stored; }
    void StorePanZoom(float pan, float zoom) override { stored = {pan, zoom}; }
    void StoreDisplayModeChoice() override { ++storedChoices; }
    // Records each step so the direction of every tank key can be checked; the return value tells
    // the input whether another tank was found.
    bool ChooseTank(int step) override {
        tankSteps.push_back(step);
        return otherTank;
    }
    std::string LoadingMessage() const override { return loading; }
};

class RecordingMusic : public app::SaverMusic {
public:
    float volume = 40000.0f;
    std::vector<std::string> calls;
    void StopLoopingSound() override { calls.push_back("StopLoopingSound"); }
    void StopMusic() override { calls.push_back("StopMusic"); }
    float Volume() const override { return volume; }
    void SetVolume(float value) override {
        volume = value;
        calls.push_back("SetVolume " + std::to_string(static_cast<int>(value)));
    }
};

// SetUp and TearDown reset both process-wide runtimes so one test's display mode, view offset or
// scene pointer cannot reach the next; sceneVariant acts as the display mode, and 6 is the default
// unless a test sets another.
class SaverInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::GetRuntime().Reset();
        scene::GetSceneRuntime().Reset();
        platform::GetRuntime().sceneVariant = 6;
    }
    void TearDown() override {
        platform::GetRuntime().Reset();
        scene::GetSceneRuntime().Reset();
    }

    // The links point at the fixture's own recorders, so a test that changes a field after
    // MakeInput, such as aquarium.transition, changes what the input sees next.
    app::SaverLinks Links() { return {&aquarium, &settings, &music}; }
    app::SaverInput MakeInput() {
        // The exit callback only counts; tests read exits to learn whether the input ended the
        // screensaver.
        return app::SaverInput(Links(), [this] { ++exits; });
    }

    RecordingAquarium aquarium;
    RecordingSettings settings;
    RecordingMusic music;
    int exits = 0;
};

// Each case starts from fresh settings and a cleared call list, seeds only the one value it edits,
// presses one key and checks the new value, the message text, its 1.5 second lifetime and that the
// aquarium got only PresetChanged. A new SaverInput per case keeps the edited colour and the
// message from leaking between cases.
TEST_F(SaverInputTest, KeysEditTheCurrentPresetAndShowTheirMessage) {
    // before and after are the stored value around one key press; the steps the table implies are
    // 0.09 for flow, 0.012 for light intensity and 0.02 for the other values.
    struct Case {
        SaverKey key;
        int mode;  // display mode (scene variant)
        int word;  // preset word edited, -1: the contrast
        float before;
        float after;
        const char* message;
    };
    // Worked cases: E from 2.05 gives 2.14, above 2.1, so 1.36; flow percent is (v - 0.12) / 1.98,
    // so 1.45 gives 67 and 0.13 gives 0.5, shown as 0. Fog in mode 6 is v x 200, so 0.131 gives
    // 26; 0.49 + 0.02 is clamped to 0.5 rather than reset. In mode 2, 0.353 gives 100 - 35.3, so
    // 64. Contrast shows v / 2, so 1.131 gives 56.
    const Case cases[] = {
        // Water flow: 0.12..2.1, else 1.36; below 5 % shown as 0.
        {SaverKey::E, 6, app::preset::kFlowSpeed, 1.36f, 1.45f, "Water Flow Speed:  67%"},
        {SaverKey::D, 6, app::preset::kFlowSpeed, 0.2f, 1.36f, "Water Flow Speed:  62%"},
        {SaverKey::E, 6, app::preset::kFlowSpeed, 2.05f, 1.36f, "Water Flow Speed:  62%"},
        {SaverKey::D, 6, app::preset::kFlowSpeed, 0.22f, 0.13f, "Water Flow Speed:  0%"},
        // Fog: mode 2 counts down from 100 over 0..1; modes 3 and up x 200
        // over 0..0.5, full from 96.
        {SaverKey::R, 2, app::preset::kHaze, 0.333f, 0.353f, "Fog:  64%"},
        {SaverKey::F, 2, app::preset::kHaze, 0.01f, 0.0f, "Fog:  100%"},
        {SaverKey::R, 6, app::preset::kHaze, 0.111f, 0.131f, "Fog:  26%"},
        {SaverKey::R, 6, app::preset::kHaze, 0.4555f, 0.4755f, "Fog:  95%"},
        {SaverKey::R, 6, app::preset::kHaze, 0.49f, 0.5f, "Fog:  100%"},
        // Contrast: O up, P down; at 2 or above, or 0 and below, back to 1.
        {SaverKey::O, 6, -1, 1.111f, 1.131f, "Contrast: 56%"},
        {SaverKey::O, 6, -1, 1.99f, 1.0f, "Contrast: 50%"},
        {SaverKey::P, 6, -1, 0.01f, 1.0f, "Contrast: 50%"},
        // Caustics: mode 3 0.12..1 (reset 0.13); others 0.05..0.4 (reset
        // 0.06), full from 94.
        {SaverKey::W, 6, app::preset::kCausticBrightness, 0.211f, 0.231f,
         "Caustics Light Intensity:  51%"},
        {SaverKey::W, 6, app::preset::kCausticBrightness, 0.39f, 0.06f,
         "Caustics Light Intensity:  2%"},
        {SaverKey::W, 6, app::preset::kCausticBrightness, 0.36f, 0.38f,
         "Caustics Light Intensity:  100%"},
        {SaverKey::S, 3, app::preset::kCausticBrightness, 0.5f, 0.48f,
         "Caustics Light Intensity:  40%"},
        {SaverKey::S, 3, app::preset::kCausticBrightness, 0.13f, 0.13f,
         "Caustics Light Intensity:  1%"},
        // Saturation 0..1.
        {SaverKey::Pad1, 6, app::preset::kSaturation, 0.555f, 0.575f,
         "Saturation of Light Color:  57%"},
        {SaverKey::Pad1, 6, app::preset::kSaturation, 0.99f, 1.0f,
         "Saturation of Light Color:  100%"},
        {SaverKey::Pad0, 6, app::preset::kSaturation, 0.01f, 0.0f,
         "Saturation of Light Color:  0%"},
        // Light intensity 0.17..1, reset 0.17.
        {SaverKey::PadPlus, 6, app::preset::kIntensity, 0.5f, 0.512f, "Light Intensity:  41%"},
        {SaverKey::PadMinus, 6, app::preset::kIntensity, 0.175f, 0.17f, "Light Intensity:  0%"},
        {SaverKey::PadPlus, 6, app::preset::kIntensity, 0.995f, 0.17f, "Light Intensity:  0%"},
    };
    // More traces: caustics in mode 6 show (v - 0.05) / 0.35, so 0.38 gives 94 and thus 100, and
    // the reset value 0.06 gives 2; in mode 3, 0.13 - 0.02 falls below 0.12 and resets to 0.13,
    // which shows 1. Saturation is clamped at 0 and 1, but light intensity resets: 0.995 + 0.012
    // passes 1 and becomes 0.17.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        platform::GetRuntime().sceneVariant = c.mode;
        settings = RecordingSettings();
        aquarium.calls.clear();
        if (c.word < 0) {
            settings.contrast = c.before;
        } else {
            settings.words[static_cast<size_t>(c.word)] = c.before;
        }
        app::SaverInput input = MakeInput();
        input.KeyDown(c.key);
        const float value =
            c.word < 0 ? settings.contrast : settings.words[static_cast<size_t>(c.word)];
        EXPECT_NEAR(value, c.after, 1e-5f);
        EXPECT_EQ(input.Message().text, c.message);
        // Every edit message is expected to last 1.5 seconds.
        EXPECT_FLOAT_EQ(input.Message().secondsLeft, 1.5f);
        EXPECT_EQ(aquarium.KeyCalls(), std::vector<std::string>{"PresetChanged"});
        EXPECT_EQ(exits, 0);
    }
}

// Volume moves in steps of 768: 10000 - 768 = 9232, and a step that would reach 0 or pass the
// upper limit leaves the volume as it was, with no call to the music.
TEST_F(SaverInputTest, SoundKeysStepTheVolumeWithinItsLimits) {
    struct Case {
        SaverKey key;
        float before;
        float after;
        const char* message;
    };
    const Case cases[] = {
        {SaverKey::A, 10000.0f, 9232.0f, "Sound Volume: 14%"},
        {SaverKey::A, 768.0f, 768.0f, "Sound Volume: 1%"},  // 0 is not above 0
        {SaverKey::Q, 64000.0f, 64768.0f, "Sound Volume: 100%"},
        {SaverKey::Q, 65000.0f, 65000.0f, "Sound Volume: 100%"},  // 65768 passes 65280
    };
    // The input copies the settings' volume, and each case clears the music log so the count below
    // covers only this key.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        settings.volume = c.before;
        music.calls.clear();
        app::SaverInput input = MakeInput();
        input.KeyDown(c.key);
        EXPECT_EQ(settings.volume, c.after);
        EXPECT_EQ(input.Message().text, c.message);
        const bool changed = c.after != c.before;
        // A changed volume is forwarded to the music exactly once, and an unchanged one is not
        // forwarded at all.
        EXPECT_EQ(music.calls.size(), changed ? 1u : 0u);
    }

    // Z switches the sounds off and back on at the stored volume.
    settings.volume = 30000.0f;
    music.calls.clear();
    // Unmuting restores the settings' 30000, not the music's own 40000, so the stored volume is
    // the source.
    app::SaverInput input = MakeInput();
    input.KeyDown(SaverKey::Z);
    EXPECT_TRUE(settings.muted);
    EXPECT_EQ(input.Message().text, "Sounds OFF");
    input.KeyDown(SaverKey::Z);
    EXPECT_FALSE(settings.muted);
    EXPECT_EQ(input.Message().text, "Sounds ON");
    EXPECT_EQ(music.calls, (std::vector<std::string>{"SetVolume 0", "SetVolume 30000"}));
    EXPECT_EQ(exits, 0);
}

// While a preset transition runs, digits, V, C, F1 and Y still act, and each key press starts by
// calling TransitionBack.
TEST_F(SaverInputTest, FirstTableActsEvenDuringAPresetTransition) {
    aquarium.transition = true;
    app::SaverInput input = MakeInput();
    // Digit3 both selects preset 3 in the settings and asks the aquarium to transition to it.
    input.KeyDown(SaverKey::Digit3);
    EXPECT_EQ(settings.preset, 3);
    EXPECT_EQ(input.Message().text, "Settings Preset #3");
    input.KeyDown(SaverKey::V);
    input.KeyDown(SaverKey::C);
    input.KeyDown(SaverKey::F1);
    input.KeyDown(SaverKey::Y);
    EXPECT_EQ(aquarium.KeyCalls(), (std::vector<std::string>{"TransitionTo 3", "NextBackgroundMode",
                                                             "ToggleMirror", "ToggleHelp"}));
    // The raw log starts with the TransitionBack made by the first key.
    EXPECT_EQ(aquarium.calls.front(), "TransitionBack");
    // The second table waits for the transition: X does not end it yet, nor
    // does an edit key act.
    input.KeyDown(SaverKey::Other);
    // E would raise the flow speed to a non-zero value, so the zero below shows the edit key was
    // held back.
    input.KeyDown(SaverKey::E);
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(settings.words[app::preset::kFlowSpeed], 0.0f);
    aquarium.transition = false;
    // Once the transition is over, the same unlisted key ends the screensaver.
    input.KeyDown(SaverKey::Other);
    EXPECT_EQ(exits, 1);
}

// Each unlisted key, Space and a mouse button ends the screensaver once, with a fresh input per
// key; Y only toggles the help.
TEST_F(SaverInputTest, UnlistedKeysSpaceAndMouseButtonsEndYDoesNot) {
    for (SaverKey key : {SaverKey::Other, SaverKey::Space, SaverKey::MouseButton}) {
        exits = 0;
        app::SaverInput input = MakeInput();
        input.KeyDown(key);
        EXPECT_EQ(exits, 1) << static_cast<int>(key);
    }
    exits = 0;
    app::SaverInput input = MakeInput();
    input.KeyDown(SaverKey::Y);
    EXPECT_EQ(exits, 0);
    // Without an aquarium or settings the editing keys do nothing, and still
    // do not end the screensaver.
    aquarium.calls.clear();
    // With no aquarium and unloaded settings, not even TransitionBack reaches the aquarium, and no
    // key sets a message.
    aquarium.exists = false;
    settings.loaded = false;
    for (SaverKey key : {SaverKey::A, SaverKey::Z, SaverKey::E, SaverKey::Pad2, SaverKey::Digit1,
                         SaverKey::M, SaverKey::F1}) {
        input.KeyDown(key);
    }
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(input.Message().text.empty());
    EXPECT_TRUE(aquarium.calls.empty());
}

// A running fade at level 0.3 blocks the tank keys, while 0.29 lets them through; M steps +1, N
// steps -1, and each accepted key starts a tank switch.
TEST_F(SaverInputTest, TankKeysAreIgnoredWhileTheFadeIsDark) {
    aquarium.fadeRunning = true;
    aquarium.fadeLevel = 0.3f;
    app::SaverInput input = MakeInput();
    input.KeyDown(SaverKey::M);
    input.KeyDown(SaverKey::N);
    EXPECT_TRUE(settings.tankSteps.empty());
    aquarium.fadeLevel = 0.29f;
    input.KeyDown(SaverKey::M);
    input.KeyDown(SaverKey::N);
    EXPECT_EQ(settings.tankSteps, (std::vector<int>{1, -1}));
    EXPECT_EQ(aquarium.KeyCalls(),
              (std::vector<std::string>{"StartTankSwitch", "StartTankSwitch"}));
    EXPECT_EQ(exits, 0);
}

// Colour words are a base index plus 0, 1 or 2 for red, green and blue; keypad keys move a
// component by 0.03, so 0.5 gives 0.53 or 0.47, and 0.01 - 0.03 is clamped to 0. The star cycles
// Light, Fog, Background Fade and then wraps.
TEST_F(SaverInputTest, ColourKeysEditTheChosenColour) {
    platform::GetRuntime().sceneVariant = 6;
    settings.words[app::preset::kLightColour] = 0.5f;
    settings.words[app::preset::kFogColour + 1] = 0.5f;
    settings.words[app::preset::kFadeColour + 2] = 0.01f;
    app::SaverInput input = MakeInput();
    input.KeyDown(SaverKey::Pad7);  // red of the light up
    EXPECT_NEAR(settings.words[app::preset::kLightColour], 0.53f, 1e-6f);
    EXPECT_EQ(input.Message().text, "Edit Light Color");
    input.KeyDown(SaverKey::PadMultiply);
    EXPECT_EQ(input.Message().text, "Edit Fog Color");
    input.KeyDown(SaverKey::Pad5);  // green of the fog down
    EXPECT_NEAR(settings.words[app::preset::kFogColour + 1], 0.47f, 1e-6f);
    input.KeyDown(SaverKey::PadMultiply);
    EXPECT_EQ(input.Message().text, "Edit Background Fade Color");
    input.KeyDown(SaverKey::Pad6);  // blue of the fade down, not below 0
    EXPECT_EQ(settings.words[app::preset::kFadeColour + 2], 0.0f);
    input.KeyDown(SaverKey::PadMultiply);
    // The third star wraps the cycle back to the light colour.
    EXPECT_EQ(input.Edited(), app::EditedColour::Light);

    // In display mode 4 the star does not cycle; the reset keys reset.
    platform::GetRuntime().sceneVariant = 4;
    input.KeyDown(SaverKey::PadMultiply);
    EXPECT_EQ(input.Edited(), app::EditedColour::Light);
    // In mode 4, Pad2 and Pad3 each reset the current preset, so two presses give two resets.
    input.KeyDown(SaverKey::Pad2);
    input.KeyDown(SaverKey::Pad3);
    EXPECT_EQ(settings.resets, 2);
    EXPECT_EQ(input.Message().text, "Reset Settings");
    EXPECT_EQ(exits, 0);
}

// Each arrow press moves the pan by 0.02, and the scene's view offset follows it.
TEST_F(SaverInputTest, ArrowsPanWithinTheirLimits) {
    app::SaverInput input = MakeInput();
    input.KeyDown(SaverKey::Left);
    EXPECT_FLOAT_EQ(input.Pan(), -0.02f);
    EXPECT_FLOAT_EQ(scene::GetSceneRuntime().viewOffset, -0.02f);
    for (int i = 0; i < 11; ++i) {
        input.KeyDown(SaverKey::Right);
    }
    // -0.02 + 11 x 0.02 = 0.2: not above 0.2, it stays.
    EXPECT_NEAR(input.Pan(), 0.2f, 1e-6f);
    // 0.2 + 0.02 = 0.22 passes 0.2, so the pan is pulled back to 0.19 instead of being clamped at
    // 0.2.
    input.KeyDown(SaverKey::Right);  // 0.22 -> 0.19
    EXPECT_NEAR(input.Pan(), 0.19f, 1e-6f);
    for (int i = 0; i < 21; ++i) {
        input.KeyDown(SaverKey::Left);  // 0.19 - 21 x 0.02 = -0.23 -> -0.19 on the way
    }
    // From 0.19, nineteen presses reach -0.19, the twentieth gives -0.21, which passes -0.2 and is
    // pulled back to -0.19, and the twenty-first does the same again.
    EXPECT_NEAR(input.Pan(), -0.19f, 1e-5f);
    EXPECT_EQ(exits, 0);
}

// c(n) = (c(n-1) + 1) x 0.98 passes 10 at the twelfth move.
TEST_F(SaverInputTest, SteadyMouseMovementEndsASingleSmallOneDoesNot) {
    // Mode 4, because the table test below shows that only mode 4 lets the mouse end the
    // screensaver.
    platform::GetRuntime().sceneVariant = 4;
    app::SaverInput input = MakeInput();
    input.MouseMove(300, 200);
    // One move gives (0 + 1) x 0.98 = 0.98, and each further AfterMessage only multiplies it by
    // 0.98 again, so it stays below 1.
    input.AfterMessage();
    for (int i = 0; i < 50; ++i) {
        input.AfterMessage();  // other messages only decay it
    }
    EXPECT_EQ(exits, 0);
    EXPECT_LT(input.MouseActivity(), 1.0f);

    // Each move goes to a new x, so every one counts: c(11) is about 9.77 and c(12) about 10.55,
    // so the twelfth AfterMessage ends it.
    app::SaverInput steady = MakeInput();
    int moves = 0;
    while (exits == 0 && moves < 100) {
        steady.MouseMove(100 + moves, 100);
        steady.AfterMessage();
        ++moves;
    }
    EXPECT_EQ(moves, 12);

    // Moves to the pinned position (x + y = 1024) are not counted.
    exits = 0;
    app::SaverInput pinned = MakeInput();
    for (int i = 0; i < 40; ++i) {
        // x + y stays 1024 for every i, so none of these moves adds to the count.
        pinned.MouseMove(512 + i, 512 - i);
        pinned.AfterMessage();
    }
    EXPECT_EQ(exits, 0);
}

// Only mode 4 ends on movement; exitOnMouse off blocks it, a running fade blocks it only at level
// 0.3 and above, a fade level of 0.9 with no fade running still ends, and a transition blocks it.
TEST_F(SaverInputTest, MouseDoesNotEndInWideModesDuringDarkFadesOrWithoutExitMouse) {
    struct Case {
        int mode;
        bool exitMouse;
        bool fadeRunning;
        float fadeLevel;
        bool transition;
        bool ends;
    };
    const Case cases[] = {
        {4, true, false, 0.0f, false, true},  {5, true, false, 0.0f, false, false},
        {6, true, false, 0.0f, false, false}, {4, false, false, 0.0f, false, false},
        {4, true, true, 0.3f, false, false},  {4, true, true, 0.29f, false, true},
        {4, true, false, 0.9f, false, true},  {4, true, false, 0.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " fade " << c.fadeLevel);
        platform::GetRuntime().sceneVariant = c.mode;
        settings.exitOnMouse = c.exitMouse;
        aquarium.fadeRunning = c.fadeRunning;
        aquarium.fadeLevel = c.fadeLevel;
        aquarium.transition = c.transition;
        aquarium.calls.clear();
        exits = 0;
        app::SaverInput input = MakeInput();
        for (int i = 0; i < 30; ++i) {
            // x changes by 10 each time so every move counts, and 30 moves are more than the 12
            // needed to end.
            input.MouseMove(10 * i, 7);
            input.AfterMessage();
        }
        EXPECT_EQ(exits > 0, c.ends);
        if (c.transition) {
            // Movement during a preset blend brings the preset back and holds
            // the count at -5 (x 0.98 after the message).
            EXPECT_FLOAT_EQ(input.MouseActivity(), -4.9f);
            // One aquarium call per move, so each move during the blend brings the preset back
            // again.
            EXPECT_EQ(aquarium.calls.size(), 30u);
        }
    }
}

// A close request is refused while a preset transition runs, and an accepted request calls the
// exit callback.
TEST_F(SaverInputTest, CloseIsRefusedOnlyDuringAPresetTransition) {
    app::SaverInput input = MakeInput();
    aquarium.transition = true;
    EXPECT_FALSE(input.CloseRequested());
    EXPECT_EQ(exits, 0);
    aquarium.transition = false;
    EXPECT_TRUE(input.CloseRequested());
    EXPECT_EQ(exits, 1);
    // A scene without an aquarium closes.
    aquarium.exists = false;
    aquarium.transition = true;
    // With no aquarium, the transition flag no longer matters.
    EXPECT_TRUE(input.CloseRequested());
}

// Without an aquarium, C negates the aspect of every camera in the current scene, including a
// non-default one, and a second C restores it.
TEST_F(SaverInputTest, MirrorWithoutAquariumFlipsTheCameraAspects) {
    aquarium.exists = false;
    scene::Scene scene;
    scene::GetSceneRuntime().currentScene = &scene;
    scene.AddCamera(1);
    ASSERT_NE(scene.CameraAt(0), nullptr);
    ASSERT_NE(scene.CameraAt(1), nullptr);
    scene.CameraAt(1)->SetAspect(1.6f);
    app::SaverInput input = MakeInput();
    input.KeyDown(SaverKey::C);
    EXPECT_FLOAT_EQ(scene.CameraAt(0)->Aspect(), -scene::Camera::kDefaultAspect);
    EXPECT_FLOAT_EQ(scene.CameraAt(1)->Aspect(), -1.6f);
    EXPECT_TRUE(input.Mirrored());
    input.KeyDown(SaverKey::C);
    EXPECT_FLOAT_EQ(scene.CameraAt(1)->Aspect(), 1.6f);
    // The runtime holds a raw pointer to this local scene, so it is cleared before the scene is
    // destroyed.
    scene::GetSceneRuntime().currentScene = nullptr;
}

// Pan and zoom follow the cursor only in background mode 3; LoadPanZoom takes the stored pair as
// the starting point.
TEST_F(SaverInputTest, PanAndZoomFollowTheMouseInTheWideMode) {
    platform::GetRuntime().sceneVariant = 6;
    aquarium.backgroundMode = 3;
    settings.stored = {0.0f, 0.5f};
    app::SaverInput input = MakeInput();
    input.LoadPanZoom();
    // One tick with the cursor 100 right and 50 below the pin:
    // pan velocity (0.1 + 0) x 0.85 = 0.085, pan -= 0.085 x 0.1 = -0.0085;
    // zoom velocity 0.05 x 0.85 = 0.0425, zoom = 0.5 - 0.0425 = 0.4575;
    // room 0.185 x 0.4575 = 0.0846.
    EXPECT_TRUE(input.PanZoomTick(612, 562));
    EXPECT_NEAR(input.Pan(), -0.0085f, 1e-6f);
    EXPECT_NEAR(input.Zoom(), 0.4575f, 1e-6f);
    EXPECT_NEAR(aquarium.zoom, 0.4575f, 1e-6f);
    // Each tick sends the zoom to the aquarium, stores both values in the settings and copies the
    // pan into the scene's view offset.
    EXPECT_NEAR(settings.stored.pan, -0.0085f, 1e-6f);
    EXPECT_NEAR(settings.stored.zoom, 0.4575f, 1e-6f);
    EXPECT_NEAR(scene::GetSceneRuntime().viewOffset, -0.0085f, 1e-6f);
    // Far to the right: the pan stops at the room the zoom leaves.
    for (int i = 0; i < 50; ++i) {
        input.PanZoomTick(1012, 512);
    }
    // With the cursor to the right, the pan goes negative and stops at -0.185 times the current
    // zoom.
    EXPECT_NEAR(input.Pan(), -0.185f * input.Zoom(), 1e-6f);
    // Mirrored, the pan runs the other way.
    aquarium.mirrored = true;
    for (int i = 0; i < 100; ++i) {
        input.PanZoomTick(1012, 512);
    }
    // Mirroring flips the direction, so the pan ends at +0.185 times the zoom.
    EXPECT_NEAR(input.Pan(), 0.185f * input.Zoom(), 1e-6f);
    // Views that do not differ leave no room at all.
    aquarium.viewsDiffer = false;
    input.PanZoomTick(512, 512);
    EXPECT_EQ(input.Pan(), 0.0f);

    // Other background modes leave pan and zoom alone and the cursor free.
    aquarium.backgroundMode = 2;
    // In any other background mode the tick returns false and changes nothing.
    EXPECT_FALSE(input.PanZoomTick(700, 700));
    EXPECT_EQ(exits, 0);
}

// A stored zoom of -1 in mode 5 starts the hint: the first tick shows a 6 second message and
// begins a zoom out.
TEST_F(SaverInputTest, ZoomHintStartsASlowZoomOut) {
    platform::GetRuntime().sceneVariant = 5;
    aquarium.backgroundMode = 3;
    settings.stored = {0.0f, -1.0f};
    app::SaverInput input = MakeInput();
    input.LoadPanZoom();
    input.PanZoomTick(512, 512);
    EXPECT_EQ(input.Message().text, "Move mouse to zoom in/out.");
    EXPECT_FLOAT_EQ(input.Message().secondsLeft, 6.0f);
    // From 1.0: 1 - (0.03 + 0.003) = 0.967.
    EXPECT_NEAR(input.Zoom(), 0.967f, 1e-6f);
    EXPECT_TRUE(input.ZoomHintRunning());
    int ticks = 1;
    while (input.ZoomHintRunning() && ticks < 1000) {
        input.PanZoomTick(512, 512);
        ++ticks;
    }
    // The zoom-out runs until the zoom reaches exactly 0, and this test expects that within 200
    // ticks.
    EXPECT_EQ(input.Zoom(), 0.0f);
    EXPECT_LT(ticks, 200);
    // The message counts down by the frame step.
    input.Advance(5.5f);
    EXPECT_TRUE(input.Message().Showing());
    // 6 - 5.5 leaves 0.5 seconds, so the message still shows; 0.6 more takes it below zero and
    // hides it.
    input.Advance(0.6f);
    EXPECT_FALSE(input.Message().Showing());
}

// Digits 1 to 9 map off the keypad, but 0, plus and minus only as keypad keys; arrows map whatever
// the keypad flag says. X, Escape and Shift become Other, which ends the screensaver.
TEST(SaverKeys, QtKeysMapToTheTableKeys) {
    struct Case {
        int key;
        bool keypad;
        SaverKey expected;
    };
    const Case cases[] = {
        {Qt::Key_1, false, SaverKey::Digit1},      {Qt::Key_9, false, SaverKey::Digit9},
        {Qt::Key_0, false, SaverKey::Other},       {Qt::Key_0, true, SaverKey::Pad0},
        {Qt::Key_7, true, SaverKey::Pad7},         {Qt::Key_Asterisk, true, SaverKey::PadMultiply},
        {Qt::Key_Plus, true, SaverKey::PadPlus},   {Qt::Key_Plus, false, SaverKey::Other},
        {Qt::Key_Minus, true, SaverKey::PadMinus}, {Qt::Key_Left, true, SaverKey::Left},
        {Qt::Key_Right, false, SaverKey::Right},   {Qt::Key_F1, false, SaverKey::F1},
        {Qt::Key_Space, false, SaverKey::Space},   {Qt::Key_X, false, SaverKey::Other},
        {Qt::Key_Y, false, SaverKey::Y},           {Qt::Key_W, false, SaverKey::W},
        {Qt::Key_Escape, false, SaverKey::Other},  {Qt::Key_Shift, false, SaverKey::Other},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::SaverKeyFromQt(c.key, c.keypad), c.expected) << std::hex << c.key;
    }
}

// With the message flag on, the message is drawn; with it off and the counter on, the frame rate
// is drawn rounded, so 59.6 shows 60; with both off, nothing is drawn. Each text is drawn twice,
// the second copy one pixel right and down.
TEST(SaverOverlay, MessageOrFrameCounterAndTheOutlinedLoadingMessage) {
    EXPECT_EQ(app::MessageTexts("Sounds OFF", true, true, 59.6f),
              (std::vector<app::OverlayText>{{10, 15, 0xff000000, "Sounds OFF"},
                                             {11, 16, 0xffffffff, "Sounds OFF"}}));
    EXPECT_EQ(app::MessageTexts("old", false, true, 59.6f),
              (std::vector<app::OverlayText>{{10, 15, 0xff000000, "FPS: 60"},
                                             {11, 16, 0xffffffff, "FPS: 60"}}));
    EXPECT_TRUE(app::MessageTexts("old", false, false, 59.6f).empty());

    // 1280 x 1024: x = 540, y = trunc(445.217) = 445; alpha trunc(0.5 x 255) = 127.
    const std::vector<app::OverlayText> loading =
        app::LoadingTexts("Loading Coral Reef", 1280, 1024, 0.5f);
    const std::vector<app::OverlayText> expected = {
        {539, 444, 0x7f000000, "Loading Coral Reef"}, {541, 444, 0x7f000000, "Loading Coral Reef"},
        {539, 446, 0x7f000000, "Loading Coral Reef"}, {541, 446, 0x7f000000, "Loading Coral Reef"},
        {540, 445, 0x7f60dd00, "Loading Coral Reef"},
    };
    EXPECT_EQ(loading, expected);
    // The alpha factor is clamped, so 1.7 gives a top byte of ff and -0.2 gives 00.
    EXPECT_EQ(app::LoadingTexts("Loading", 800, 600, 1.7f).back().colour, 0xff60dd00u);
    EXPECT_EQ(app::LoadingTexts("Loading", 800, 600, -0.2f).back().colour, 0x0060dd00u);
    // Empty text yields no draws.
    EXPECT_TRUE(app::LoadingTexts("", 800, 600, 1.0f).empty());
}

// The music volume is taken when the session is built, 41000, and restored on exit even though it
// was 1000 by then. Space, ExitScreensaver and a later key reach the quit callback only once.
TEST_F(SaverInputTest, ExitRunsOnceStopsTheMusicAndRestoresTheVolume) {
    platform::GetRuntime().playing = true;
    music.volume = 41000.0f;
    int quits = 0;
    app::SaverSession session(Links(), [&] { ++quits; });
    music.volume = 1000.0f;  // changed while it ran
    session.Input().KeyDown(SaverKey::Space);
    session.ExitScreensaver();
    session.Input().KeyDown(SaverKey::Other);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(session.Exited());
    EXPECT_EQ(music.calls,
              (std::vector<std::string>{"StopLoopingSound", "StopMusic", "SetVolume 41000"}));
    // The display mode choice is stored once, on the single real exit.
    EXPECT_EQ(settings.storedChoices, 1);
}

// Only files named in the list are deleted: a name that would leave the folder is not followed and
// a missing one is passed over. The folder is kept while unnamed files remain, and the second
// sweep empties it and removes it.
TEST(SaverSweep, DeletesOnlyTheExtractedFilesThenTheEmptyFolder) {
    testsupport::TempDir dir;
    const std::string temp = dir / "temp";
    ASSERT_TRUE(platform::MakeFolders(temp));
    for (const char* name : {"song.mid", "voice.wav", "notes.txt", "mine.dat"}) {
        ASSERT_TRUE(platform::WriteWholeFile(temp + "/" + name, platform::Bytes{1, 2, 3}));
    }
    ASSERT_TRUE(platform::WriteWholeFile(dir / "outside.txt", platform::Bytes{1}));
    // A name that would leave the folder is not followed.
    app::SweepExtractedFiles(temp, {"song.mid", "voice.wav", "../outside.txt", "gone.mid"});
    EXPECT_FALSE(platform::FileExists(temp + "/song.mid"));
    EXPECT_FALSE(platform::FileExists(temp + "/voice.wav"));
    EXPECT_TRUE(platform::FileExists(temp + "/notes.txt"));
    EXPECT_TRUE(platform::FileExists(temp + "/mine.dat"));
    EXPECT_TRUE(platform::FileExists(dir / "outside.txt"));
    EXPECT_TRUE(std::filesystem::is_directory(temp));

    app::SweepExtractedFiles(temp, {"notes.txt", "mine.dat"});
    EXPECT_FALSE(std::filesystem::exists(temp));
}

}  // namespace
