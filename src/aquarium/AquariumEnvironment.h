#pragma once
// What an aquarium object does to its scene besides owning the fish: the
// names it binds, the lighting presets it applies and cross-fades, the dark
// ramp, the scene fade with the automatic scene change, the help overlay,
// the fish separation and depth order, the fog around the fish, the view
// adaptation and the background display modes.
//
// The aquarium kind (Aquarium.h) drives one environment per aquarium object:
// SetUp on the first frame of a scene, FrameUpdate on every frame. The steps
// are public so that each can be run on its own.
//
// Time sources: the preset cycling and the help overlay advance by the frame
// step of the scene clock; the scene timer, the scene fade and the fish clock
// by the elapsed time of the frames.
//
// Bindings: every name is optional; a scene without it runs without that
// feature. Object names are matched as scene/SceneBindings.h describes,
// material names exactly.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "aquarium/AquariumRandom.h"
#include "aquarium/AquariumView.h"
#include "aquarium/FishSchool.h"
#include "gfx/device/Device.h"
#include "gfx/math/Matrix.h"
#include "platform/Colour.h"
#include "saver/SettingsRecords.h"

namespace scene {
class Scene;
}

namespace aquarium {

// The light of a preset: the light colour L with its alpha a, and the screen
// brightness byte.
struct AquariumLight {
    platform::ColourF colour;  // r, g, b = L; a = a
    uint8_t screenBrightness = 0;
};

// Steps 1 to 3 of the light computation: brightness byte min(255, intensity x
// 255 x 1.3); L = the light colour with its saturation adjusted; g = 2 x
// intensity scales it (by 0.17 when g < 0.17, by g when g < 1, towards white
// by g - 1 above).
AquariumLight LightOf(const saver::LightingPreset& preset);

// The preset blend of a transition at t (0..1): every word but 5 from x
// (1 - t) + to x t; word 5 is to's.
saver::LightingPreset BlendPresets(const saver::LightingPreset& from,
                                   const saver::LightingPreset& to, float t);

// Scene variant and scene level before the scene's materials are looked at.
struct AquariumOrigin {
    int32_t screensaverId = 0;
    int32_t sceneLevel = 0;
    int variant = 6;  // the runtime's variant when the aquarium binds
};

// The object and material slots the aquarium found (-1: none).
struct AquariumBindings {
    static constexpr int kMaxCaustics = 13;

    int32_t help1 = -1;
    int32_t help2 = -1;
    int32_t fog = -1;
    int32_t reef = -1;
    int32_t aquarium = -1;
    int32_t plankton = -1;
    int32_t bubbles = -1;
    int32_t black = -1;
    int32_t fadeBackground = -1;  // material "FadeBG"
    int32_t bubblePass = -1;      // material "Boubles1"
    // The variant's caustic materials in the order of its table (see
    // AquariumEnvironment.cpp), -1 where a name is missing.
    std::array<int32_t, kMaxCaustics> caustics;
    int causticCount = 0;
    // The pass whose diffuse takes the light in variants 4 ("caust2") and 5
    // ("Caust2!").
    int32_t lightPass = -1;

    AquariumBindings() { caustics.fill(-1); }
};

// What one frame gives the environment.
struct AquariumFrame {
    gfx::Device* device = nullptr;  // Not owned; null: nothing is drawn
    float frameStep = 0.0f;         // scene seconds of the last clock tick
    float elapsed = 0.0f;           // seconds since the previous frame
    float screenAspect = 1.3333f;   // width / height of the target
    gfx::Matrix aquariumWorld = gfx::Matrix::Identity();
    gfx::Vec3 cameraPosition;
    float panOffset = 0.0f;
    // The program runs as a screensaver (the automatic scene change needs it).
    bool playing = false;
};

class AquariumEnvironment {
public:
    static constexpr float kTransitionSeconds = 2.0f;
    static constexpr float kKeyTransitionSeconds = 0.25f;
    static constexpr float kBackTransitionSeconds = 0.3f;
    static constexpr float kAlternateSeconds = 7.0f;
    // A preset duration of 0 (or cycling off) means the preset stays.
    static constexpr float kNeverSeconds = 90000.0f;
    static constexpr int kDarkPreset = 9;
    static constexpr float kFadeOutSpeed = 0.2f;
    static constexpr int kSetUpSeparationSteps = 300;
    static constexpr float kFishBandLower = -100.0f;

    enum class Fade { Idle, Out, In };

    // random: the aquarium's generator. Not owned; it outlives the environment.
    AquariumEnvironment(AquariumRandom& random, FishResources resources);
    ~AquariumEnvironment();
    AquariumEnvironment(const AquariumEnvironment&) = delete;
    AquariumEnvironment& operator=(const AquariumEnvironment&) = delete;

    // The tank settings the set-up reads (presets, fish, water, bubbles,
    // background mode). The player edits the presets here.
    saver::TankSettings& Settings() { return m_settings; }
    const saver::TankSettings& Settings() const { return m_settings; }
    void SetSettings(const saver::TankSettings& settings) { m_settings = settings; }

    // Called when the fade-out ends: switches the next scene in. Empty: the
    // set-up simply runs again.
    void SetSceneSwitch(std::function<void()> switchScene) {
        m_switchScene = std::move(switchScene);
    }
    // Called with the message of a background mode that is announced.
    void SetAnnounce(std::function<void(const std::string&)> announce) {
        m_announce = std::move(announce);
    }
    // "shaq" and "se": auto change on, and the scene duration in seconds.
    void SetAutoSceneChange(bool on, float seconds) {
        m_autoChange = on;
        m_sceneDuration = seconds;
    }
    bool AutoSceneChange() const { return m_autoChange; }
    float SceneDuration() const { return m_sceneDuration; }

    // First frame of a scene: binding, water and bubble switches, help out of
    // view, the fish with 300 separation steps, view adaptation and the
    // stored background mode, the current preset and its light.
    void SetUp(scene::Scene& scene, const AquariumOrigin& origin, const AquariumFrame& frame);
    // Every frame after the set-up: tank and level, presets, help, scene
    // fade, separation and depth order, fish clock, fog, the fish band from
    // -100 and the scene's fog put back.
    void FrameUpdate(scene::Scene& scene, const AquariumFrame& frame);

    // Binding: the variant from the screensaver id and the materials
    // "BlueGrass" and "LCaust!", then the names.
    void Bind(scene::Scene& scene, const AquariumOrigin& origin);
    const AquariumBindings& Bindings() const { return m_bindings; }
    int Variant() const { return m_variant; }
    int32_t SceneLevel() const { return m_sceneLevel; }
    int32_t ScreensaverId() const { return m_screensaverId; }
    // 115 x 35 x 35 for variants 5 and 6, else 90 x 35 x 45.
    TankSize Tank() const;

    // The water and bubble switches of the settings.
    void ApplyWaterAndBubbles(scene::Scene& scene);
    // The selected fish, made anew (the school of an earlier set-up goes).
    void CreateFish();

    // The light computation for the current (blended) preset. device: where
    // the ambient of this frame is set too (may be null).
    void ComputeLight(scene::Scene& scene, gfx::Device* device);
    const platform::ColourF& Light() const { return m_light.colour; }
    uint8_t ScreenBrightness() const { return m_light.screenBrightness; }
    // (1 - fade level) x 255.
    uint8_t LightAlphaByte() const { return m_lightAlphaByte; }

    // Presets. StepPresets advances the cycling, the transition and the dark
    // ramp by dt; true when the blended values changed.
    bool StepPresets(float dt);
    void StartTransition(int index, float seconds);
    // The digit keys: to preset index over 0.25 s; it becomes the settings'
    // current preset and the source of the water flow speed.
    void TransitionTo(int index);
    // Mouse movement and keys: back from the alternate preset over 0.3 s when
    // it is shown; the preset timers start again.
    void TransitionBack();
    // The current preset was edited in the settings: take it up again.
    void PresetEdited(scene::Scene& scene, gfx::Device* device);
    bool TransitionActive() const { return m_transition; }
    bool Alternate() const { return m_alternate; }
    int CurrentIndex() const { return m_currentIndex; }
    int TargetIndex() const { return m_transition ? m_toIndex : m_currentIndex; }
    const saver::LightingPreset& Current() const { return m_current; }
    float PresetDuration() const { return m_presetDuration; }
    float DarkRamp() const { return m_dark; }

    // Help overlay: flips the direction; the next frames move it.
    void ToggleHelp();
    void StepHelp(scene::Scene& scene, float dt);
    float HelpProgress() const { return m_helpProgress; }
    bool HelpDone() const { return m_helpDone; }
    void SetHelpProgress(float progress, int direction);

    // Scene fade: the scene timer, the automatic change and the fade level.
    void StepSceneFade(scene::Scene& scene, float dt, bool playing);
    // Starts fading out towards a scene change (when no fade runs).
    void StartSceneChange();
    Fade FadeState() const { return m_fade; }
    float FadeLevel() const { return m_fadeLevel; }
    float FadeSpeed() const { return m_fadeSpeed; }
    float SceneTimer() const { return m_sceneTimer; }
    // Takes over the fade of another aquarium (a scene switched in by a fade).
    void TakeFade(const AquariumEnvironment& from);
    // No fade: level 0, idle, speed 1.
    void ClearFade();

    // One separation step over the fish slots.
    void SeparationStep();

    // View adaptation from the cameras of slots 0 and 1.
    void AdaptView(scene::Scene& scene, float screenAspect);
    const ViewTable& Views() const { return m_views; }
    void SetBackgroundMode(scene::Scene& scene, int mode, bool announce);
    void NextBackgroundMode(scene::Scene& scene);
    // Mode 3 only: the cameras between the mode-2 and mode-0 views.
    void SetPanZoom(scene::Scene& scene, float zoom);
    void ToggleMirror(scene::Scene& scene);
    int BackgroundMode() const { return m_mode; }
    float PanZoom() const { return m_zoom; }
    bool Mirrored() const { return m_mirror; }

    // The fish of the set-up (null before it).
    FishSchool* School() { return m_school.get(); }
    // Draws the fish of the band [lower, draw distance) with the frame's
    // device and the cameras of the scene.
    void DrawFishBand(scene::Scene& scene, float lower, const AquariumFrame& frame);

    void RestoreDeviceObjects(gfx::Device& device);
    void InvalidateDeviceObjects();

private:
    void BindCaustics(scene::Scene& scene);
    void ApplyFade(scene::Scene& scene);
    void ApplyCameras(scene::Scene& scene, int mode);
    void SetFog(scene::Scene& scene, gfx::Device& device) const;
    saver::PresetSelectionEntry& ModeEntry();

    AquariumRandom* m_random;  // Not owned.
    FishResources m_resources;
    std::unique_ptr<FishSchool> m_school;
    saver::TankSettings m_settings;
    std::function<void()> m_switchScene;
    std::function<void(const std::string&)> m_announce;

    int m_variant = 6;
    int32_t m_sceneLevel = 0;
    int32_t m_screensaverId = 0;
    AquariumBindings m_bindings;

    // Presets.
    saver::LightingPreset m_current;
    saver::LightingPreset m_from;
    saver::LightingPreset m_to;
    int m_currentIndex = saver::AquariumSettings::kDefaultPreset;
    int m_toIndex = saver::AquariumSettings::kDefaultPreset;
    bool m_transition = false;
    float m_transitionTime = 0.0f;
    float m_transitionDuration = kTransitionSeconds;
    float m_presetTime = 0.0f;
    float m_presetDuration = kNeverSeconds;
    float m_alternateTime = 0.0f;
    float m_alternateDuration = kAlternateSeconds;
    bool m_alternate = false;
    int m_savedIndex = saver::AquariumSettings::kDefaultPreset;
    float m_dark = 0.0f;
    AquariumLight m_light;
    uint8_t m_lightAlphaByte = 255;

    // Help overlay: progress 1 is out of view.
    int m_helpDirection = 1;
    float m_helpProgress = 1.0f;
    bool m_helpDone = false;

    // Scene fade.
    bool m_autoChange = true;
    float m_sceneDuration = 300.0f;
    float m_sceneTimer = 0.0f;
    Fade m_fade = Fade::Idle;
    float m_fadeLevel = 0.0f;
    float m_fadeSpeed = 1.0f;

    // View.
    ViewTable m_views{};
    bool m_viewsReady = false;
    int m_mode = 0;
    float m_zoom = 1.0f;
    bool m_mirror = false;
};

}  // namespace aquarium
