#pragma once
// The aquarium object (kind 110): the scene object that turns an authored
// tank scene into a living aquarium. It owns an AquariumEnvironment (its
// names, presets, fades, help overlay, view and fish) and runs it from the
// scene render pass:
//
//   construction ("Create")  reads "shaq" (auto scene change, default 1) and
//                            "se" (scene duration in tenths of minutes,
//                            default 50; seconds = se x 6, at least 7); sets
//                            the scene-change guard to 1; becomes the
//                            current aquarium; installs the pass hook
//   every outer scene pass   UpdateAquarium(scene): the scene's aquarium
//                            becomes current; guard 2 goes to 0 (the set-up
//                            frame was drawn); guard 1 (or no set-up yet)
//                            runs the set-up and sets guard 2; otherwise
//                            FrameUpdate, which ends with the fish band
//                            [-100, 101)
//
// The player (the screensaver window) reaches the current aquarium through
// CurrentAquarium() and calls TransitionTo, TransitionBack,
// SetBackgroundMode, NextBackgroundMode, SetPanZoom, ToggleMirror,
// ToggleHelp and StartSceneChange, and reads TransitionActive, FadeLevel and
// FadeState (see docs/aquarium.md).
//
// Kind data: the aquarium saves nothing; loading resets it (the set-up runs
// again at the next frame).

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "aquarium/AquariumEnvironment.h"
#include "aquarium/AquariumRandom.h"
#include "aquarium/FishSchool.h"
#include "saver/SettingsRecords.h"
#include "scene/ObjectExtension.h"

namespace scene {
class Scene;
class SceneObject;
}  // namespace scene

namespace aquarium {

// What the program around the aquarium provides. Every member may be empty.
struct AquariumServices {
    // The settings of the tank being shown, asked at every set-up with the
    // scene variant and the project's screensaver id. Empty: the defaults of
    // the variant, made at the first set-up and kept (with the edits made
    // through Settings()) from then on.
    std::function<saver::TankSettings(int variant, int32_t screensaverId)> settings;
    // Switches the next scene in when a fade-out ends. Empty: the next
    // occupied scene slot of the project becomes active (the same scene again
    // in a project of one scene, which then runs its set-up again).
    std::function<void()> switchScene;
    // Shows a one-line message (the background modes). Empty: none.
    std::function<void(const std::string&)> announce;
    // Where the fish models and textures are. Empty: the data and install
    // folders of the settings store.
    std::optional<FishResources> fishResources;
    // The clock (whole seconds) the aquarium's random generator reseeds
    // from. Empty: the wall clock. A fixed one makes a run repeat exactly.
    std::function<int64_t()> clock;
};

class Aquarium : public scene::ObjectExtension {
public:
    static constexpr const char* kAttachName = "Aquarium ";
    static constexpr uint32_t kDefaultSceneTenths = 50;
    static constexpr float kShortestSceneSeconds = 7.0f;

    explicit Aquarium(AquariumServices services = {});
    ~Aquarium() override;

    ObjectExtension* Self() override { return this; }
    int32_t Kind() const override;
    void Attach(scene::SceneObject* owner) override;
    void Load(std::span<const uint8_t> block) override;
    void DeleteDeviceParts() override;
    void RestoreDeviceParts() override;
    void InvalidateDeviceParts() override;

    // The frame's work for the scene this aquarium belongs to (see above).
    // device: the pass's device (null: nothing is drawn).
    void FrameUpdate(scene::Scene& scene, gfx::Device* device);
    // Draws the fish of [lower, the draw distance) in the scene of the last
    // frame; the draw distance becomes lower.
    void DrawFishBand(float lower);
    // Whether the set-up of the current scene has run.
    bool SetUpDone() const { return m_setUp; }
    // The scene of the last frame (null before the first).
    scene::Scene* SceneOf() const { return m_scene; }
    scene::SceneObject* Owner() const { return m_owner; }

    // The player's operations (they act on the scene of the last frame).
    void TransitionTo(int index);
    void TransitionBack();
    bool TransitionActive() const { return m_env.TransitionActive(); }
    void SetBackgroundMode(int mode, bool announce);
    void NextBackgroundMode();
    int BackgroundMode() const { return m_env.BackgroundMode(); }
    void SetPanZoom(float zoom);
    void ToggleMirror();
    // Flips the help overlay and stores "shlp" = 1 in the settings store.
    void ToggleHelp();
    // Fades out, switches the next scene in (the services' switch) and
    // fades back in.
    void StartSceneChange() { m_env.StartSceneChange(); }
    float FadeLevel() const { return m_env.FadeLevel(); }
    AquariumEnvironment::Fade FadeState() const { return m_env.FadeState(); }
    // The settings the aquarium plays with; after editing the current preset
    // call PresetEdited.
    saver::TankSettings& Settings() { return m_env.Settings(); }
    void PresetEdited();

    AquariumEnvironment& Environment() { return m_env; }
    const AquariumEnvironment& Environment() const { return m_env; }
    AquariumRandom& Random() { return m_random; }

private:
    void SwitchScene();

    AquariumServices m_services;
    AquariumRandom m_random;
    AquariumEnvironment m_env;
    scene::SceneObject* m_owner = nullptr;  // Not owned.
    scene::Scene* m_scene = nullptr;        // Not owned.
    bool m_setUp = false;
    bool m_settingsMade = false;
};

// The current aquarium, or null.
Aquarium* CurrentAquarium();
// The aquarium of the first aquarium object of scene, or null.
Aquarium* FindAquarium(const scene::Scene& scene);
// The render pass's hook: at the start of an outer pass over scene, its
// aquarium (if any) becomes current, takes over the fade of the aquarium
// that was current before, and runs its frame.
void UpdateAquarium(scene::Scene& scene);

// Installs the aquarium (110) and the decorations (112 to 115) in the kind
// table; each aquarium made from then on gets services.
void RegisterAquariumKinds(AquariumServices services = {});

}  // namespace aquarium
