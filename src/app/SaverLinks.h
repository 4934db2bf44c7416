#pragma once
// What the screensaver window asks of the parts that run the show: the
// aquarium of the current scene, the settings of the current tank and the
// music. Those layers implement these interfaces; until a player installs its
// own, the null ones stand in (no aquarium, no settings loaded, no music), so
// the window's keys that act on them do nothing and the rest still end the
// screensaver.

#include <string>

namespace app {

// Words of a lighting preset (18 floats), as the settings store them.
namespace preset {
inline constexpr int kIntensity = 0;
inline constexpr int kCausticBrightness = 1;
inline constexpr int kSaturation = 2;
inline constexpr int kFlowSpeed = 3;    // water flow speed
inline constexpr int kHaze = 4;         // shown as "Fog"
inline constexpr int kLightColour = 6;  // 6..9 RGBA
inline constexpr int kFadeColour = 10;  // 10..13 RGBA, the background fade
inline constexpr int kFogColour = 14;   // 14..17 RGBA
}  // namespace preset

class SaverAquarium {
public:
    virtual ~SaverAquarium() = default;
    // Whether the current scene has an aquarium; the other calls are made
    // only while it has one.
    virtual bool Exists() const = 0;
    // A blend between two lighting presets is running.
    virtual bool PresetTransitionRunning() const = 0;
    // Blends to lighting preset index (0..9) over 0.25 s.
    virtual void TransitionTo(int index) = 0;
    // Back from the alternate preset; resets the preset timers.
    virtual void TransitionBack() = 0;
    // The current preset's values were edited: the light is computed again.
    virtual void PresetChanged() = 0;
    // Slides the help overlay in or out.
    virtual void ToggleHelp() = 0;
    // The next background display mode, announced.
    virtual void NextBackgroundMode() = 0;
    // Flips the sign of the aspect of cameras 0 and 1 (the mirrored view).
    virtual void ToggleMirror() = 0;
    virtual bool Mirrored() const = 0;
    // The scene fade between scenes or tanks: whether it runs, and its level
    // (0 clear .. 1 black).
    virtual bool FadeRunning() const = 0;
    virtual float FadeLevel() const = 0;
    // Fades out, switches to the tank the settings chose, fades back in.
    virtual void StartTankSwitch() = 0;
    // The background display mode (0..4); the mouse pans and zooms in mode 3.
    virtual int BackgroundMode() const = 0;
    // Whether the two viewing angles differ by 0.08 or more in the tangent of
    // their halves (only then does the wide view leave room to pan).
    virtual bool ViewsDiffer() const = 0;
    // Hands the zoom (0..1) to the cameras of the wide display mode.
    virtual void SetPanZoom(float zoom) = 0;
};

// The display the screensaver asks for: width, height, colour depth and the
// screen (adapter) chosen in the settings.
struct DisplayRequest {
    int width = 1280;
    int height = 1024;
    int depth = 32;
    int adapter = 0;
};

struct PanZoom {
    float pan = 0.0f;
    float zoom = 0.0f;  // below 0: not set yet (the zoom hint shows)
};

class SaverSettings {
public:
    virtual ~SaverSettings() = default;
    // Whether the settings of a tank are loaded. Without them the keys that
    // edit settings do nothing and the rest use the values below.
    virtual bool Loaded() const = 0;
    // A word of the current lighting preset (see preset::).
    virtual float PresetWord(int word) const = 0;
    virtual void SetPresetWord(int word, float value) = 0;
    // The contrast, 0..2 (1 neutral).
    virtual float Contrast() const = 0;
    virtual void SetContrast(float value) = 0;
    // Makes preset index (0..9) the current one.
    virtual void SelectPreset(int index) = 0;
    // Puts the current preset back to its reset values.
    virtual void ResetCurrentPreset() = 0;
    // The sound volume, 0..65535, and whether the sounds are switched off.
    virtual float Volume() const = 0;
    virtual void SetVolume(float volume) = 0;
    virtual bool SoundMuted() const = 0;
    virtual void SetSoundMuted(bool muted) = 0;
    // "exitmouse": mouse movement ends the screensaver.
    virtual bool ExitOnMouse() const = 0;
    // Show the frame counter "FPS: %.0f".
    virtual bool ShowFrameCounter() const = 0;
    virtual DisplayRequest Display() const = 0;
    // Pan and zoom of the current display-mode entry.
    virtual PanZoom StoredPanZoom() const = 0;
    virtual void StorePanZoom(float pan, float zoom) = 0;
    // Stores the display-mode choice (the player's exit).
    virtual void StoreDisplayModeChoice() = 0;
    // Chooses the next (step 1) or previous (step -1) tank; false when there
    // is no other tank to switch to.
    virtual bool ChooseTank(int step) = 0;
    // "Loading <tank>" while a chosen tank's data loads, else "".
    virtual std::string LoadingMessage() const = 0;
};

class SaverMusic {
public:
    virtual ~SaverMusic() = default;
    virtual void StopLoopingSound() = 0;
    virtual void StopMusic() = 0;
    // The program's own playback volume, 0..65535.
    virtual float Volume() const = 0;
    virtual void SetVolume(float volume) = 0;
};

class NullSaverAquarium final : public SaverAquarium {
public:
    bool Exists() const override { return false; }
    bool PresetTransitionRunning() const override { return false; }
    void TransitionTo(int) override {}
    void TransitionBack() override {}
    void PresetChanged() override {}
    void ToggleHelp() override {}
    void NextBackgroundMode() override {}
    void ToggleMirror() override {}
    bool Mirrored() const override { return false; }
    bool FadeRunning() const override { return false; }
    float FadeLevel() const override { return 0.0f; }
    void StartTankSwitch() override {}
    int BackgroundMode() const override { return 0; }
    bool ViewsDiffer() const override { return false; }
    void SetPanZoom(float) override {}
};

// No tank settings: nothing to edit or store; the display and the switches
// are the records' defaults (exitmouse and the frame counter off).
class NullSaverSettings final : public SaverSettings {
public:
    bool Loaded() const override { return false; }
    float PresetWord(int) const override { return 0.0f; }
    void SetPresetWord(int, float) override {}
    float Contrast() const override { return 1.0f; }
    void SetContrast(float) override {}
    void SelectPreset(int) override {}
    void ResetCurrentPreset() override {}
    float Volume() const override { return 0.0f; }
    void SetVolume(float) override {}
    bool SoundMuted() const override { return false; }
    void SetSoundMuted(bool) override {}
    bool ExitOnMouse() const override { return false; }
    bool ShowFrameCounter() const override { return false; }
    DisplayRequest Display() const override { return {}; }
    PanZoom StoredPanZoom() const override { return {}; }
    void StorePanZoom(float, float) override {}
    void StoreDisplayModeChoice() override {}
    bool ChooseTank(int) override { return false; }
    std::string LoadingMessage() const override { return {}; }
};

class NullSaverMusic final : public SaverMusic {
public:
    void StopLoopingSound() override {}
    void StopMusic() override {}
    float Volume() const override { return 65535.0f; }
    void SetVolume(float) override {}
};

// The three parts a player works with. Not owned; never null once made by
// SaverLinks::Null() or filled by the player.
struct SaverLinks {
    SaverAquarium* aquarium = nullptr;
    SaverSettings* settings = nullptr;
    SaverMusic* music = nullptr;

    // Links to process-wide null parts.
    static SaverLinks Null();
};

}  // namespace app
