/*
 * Wraps the aquarium environment as a scene object kind and drives it once per frame. The
 * constructor reads the scene-change settings, hooks the environment's scene switch and
 * announcements, sets the runtime's scene-change guard to 1 and makes itself the current aquarium,
 * installing UpdateAquarium as the frame hook if none is set. UpdateAquarium finds a scene's
 * aquarium, hands over any running fade from the previous one and calls FrameUpdate, which either
 * sets the environment up or advances it. The remaining methods forward user actions to the
 * environment for the scene last updated.
 */
#include "aquarium/Aquarium.h"

#include <algorithm>
#include <memory>

#include "aquarium/Clam.h"
#include "aquarium/Kupus.h"
#include "aquarium/Plant.h"
#include "aquarium/StarFish.h"
#include "platform/Runtime.h"
#include "platform/Settings.h"
#include "scene/ObjectKinds.h"
#include "scene/Project.h"
#include "scene/Scene.h"
#include "scene/SceneObject.h"
#include "scene/ScenePass.h"
#include "scene/SceneRuntime.h"

namespace aquarium {
namespace {

// Setting "se" counts tenths of a minute, so each tenth is six seconds.
constexpr float kSecondsPerTenthMinute = 6.0f;

// Without a project the id and level keep their defaults; the variant always comes from the
// runtime.
AquariumOrigin OriginOf(const scene::Project* project) {
    AquariumOrigin origin;
    if (project != nullptr) {
        origin.screensaverId = project->ScreensaverId();
        origin.sceneLevel = project->SceneLevel();
    }
    origin.variant = platform::GetRuntime().sceneVariant;
    return origin;
}

}  // namespace

Aquarium::Aquarium(AquariumServices services)
    : m_services(std::move(services)),
      m_env(m_random,
            m_services.fishResources ? *m_services.fishResources : FishResources::FromSettings()) {
    if (m_services.clock) {
        m_random.SetClock(m_services.clock);
    }
    // A nonzero "shaq", 1 by default, turns automatic scene change on.
    const bool autoChange = platform::ReadSettingInt("shaq", 1) != 0;
    const uint32_t tenths = platform::ReadSettingInt("se", kDefaultSceneTenths);
    // For "se" = 50 the scene lasts 50 × 6 = 300 seconds; a value of 0 gives 0, which the max
    // raises to kShortestSceneSeconds.
    m_env.SetAutoSceneChange(
        autoChange,
        std::max(kShortestSceneSeconds, static_cast<float>(tenths) * kSecondsPerTenthMinute));
    m_env.SetSceneSwitch([this] { SwitchScene(); });
    m_env.SetAnnounce(m_services.announce);
    // Guard value 1 makes the next FrameUpdate set the environment up.
    platform::GetRuntime().sceneChangeGuard = 1;
    scene::SceneRuntime& runtime = scene::GetSceneRuntime();
    runtime.currentAquarium = this;
    // A hook already installed is kept.
    if (!runtime.hooks.aquariumUpdate) {
        runtime.hooks.aquariumUpdate = UpdateAquarium;
    }
}

Aquarium::~Aquarium() {
    scene::SceneRuntime& runtime = scene::GetSceneRuntime();
    // Only this object is cleared, so an old aquarium destroyed after a new one took over leaves
    // the new one current.
    if (runtime.currentAquarium == this) {
        runtime.currentAquarium = nullptr;
    }
}

int32_t Aquarium::Kind() const {
    return scene::KindCode::kAquarium;
}

void Aquarium::Attach(scene::SceneObject* owner) {
    m_owner = owner;
    if (owner != nullptr) {
        owner->SetName(kAttachName);
    }
}

void Aquarium::Load(std::span<const uint8_t> /*block*/) {
    // The block is ignored; clearing m_setUp makes the next FrameUpdate set the environment up
    // again.
    m_setUp = false;
}

void Aquarium::DeleteDeviceParts() {
    m_env.InvalidateDeviceObjects();
}

void Aquarium::RestoreDeviceParts() {
    // Without a device nothing is restored and the parts stay invalid until a later call.
    if (gfx::Device* device = scene::GetSceneRuntime().device) {
        m_env.RestoreDeviceObjects(*device);
    }
}

void Aquarium::InvalidateDeviceParts() {
    m_env.InvalidateDeviceObjects();
}

void Aquarium::FrameUpdate(scene::Scene& scene, gfx::Device* device) {
    platform::Runtime& runtime = platform::GetRuntime();
    scene::SceneRuntime& sceneRuntime = scene::GetSceneRuntime();
    m_scene = &scene;
    // The scene is kept for DrawFishBand and the user actions, which do nothing until a
    // FrameUpdate has recorded one.
    sceneRuntime.currentAquarium = this;

    AquariumFrame frame;
    frame.device = device;
    frame.frameStep = runtime.frameStep;
    frame.elapsed = runtime.elapsedTime;
    if (device != nullptr) {
        gfx::PresentParameters params;
        device->GetPresentParameters(&params);
        // A zero height leaves screenAspect at its default instead of dividing by zero; 1920 by
        // 1080 gives about 1.78.
        if (params.backBufferHeight > 0) {
            frame.screenAspect = static_cast<float>(params.backBufferWidth) /
                                 static_cast<float>(params.backBufferHeight);
        }
    }
    if (m_owner != nullptr) {
        frame.aquariumWorld = m_owner->WorldMatrix();
    }
    frame.cameraPosition = sceneRuntime.pass.cameraPosition;
    frame.panOffset = sceneRuntime.viewOffset;
    frame.playing = runtime.playing;

    // The pass places the scene's objects below the world transform it finds
    // after this update; drawing the fish must not move them.
    gfx::Matrix savedWorld = gfx::Matrix::Identity();
    if (device != nullptr) {
        device->GetTransform(gfx::TransformState::World, &savedWorld);
    }
    // The guard restores the saved world matrix on every exit, the early return after set-up
    // included.
    struct WorldGuard {
        gfx::Device* device;
        const gfx::Matrix& world;
        ~WorldGuard() {
            if (device != nullptr) {
                device->SetTransform(gfx::TransformState::World, world);
            }
        }
    } guard{device, savedWorld};

    // Guard cycle: 1 requests set-up, set-up sets 2, and the next frame turns 2 into 0, so each
    // request sets up once; for example the constructor's 1 sets up the first frame and the third
    // frame runs normally.
    if (runtime.sceneChangeGuard == 2) {
        runtime.sceneChangeGuard = 0;
    }
    if (runtime.sceneChangeGuard == 1 || !m_setUp) {
        const AquariumOrigin origin = OriginOf(sceneRuntime.project);
        // With a settings service the binding and settings are redone on every set-up; without
        // one, default tank settings are bound only the first time and later set-ups keep them.
        if (m_services.settings) {
            m_env.Bind(scene, origin);
            m_env.SetSettings(m_services.settings(m_env.Variant(), origin.screensaverId));
        } else if (!m_settingsMade) {
            m_env.Bind(scene, origin);
            m_env.SetSettings(saver::TankSettings::Defaults(m_env.Variant()));
        }
        m_settingsMade = true;
        m_env.SetUp(scene, origin, frame);
        m_setUp = true;
        runtime.sceneChangeGuard = 2;
        // The set-up frame does not also advance the environment.
        return;
    }
    m_env.FrameUpdate(scene, frame);
}

void Aquarium::DrawFishBand(float lower) {
    if (m_scene == nullptr) {
        return;
    }
    const scene::SceneRuntime& sceneRuntime = scene::GetSceneRuntime();
    AquariumFrame frame;
    frame.device = sceneRuntime.device;
    frame.frameStep = platform::GetRuntime().frameStep;
    if (m_owner != nullptr) {
        frame.aquariumWorld = m_owner->WorldMatrix();
    }
    frame.cameraPosition = sceneRuntime.pass.cameraPosition;
    frame.panOffset = sceneRuntime.viewOffset;
    m_env.DrawFishBand(*m_scene, lower, frame);
}

void Aquarium::SwitchScene() {
    // A switchScene service replaces the built-in choice of the next project slot.
    if (m_services.switchScene) {
        m_services.switchScene();
        return;
    }
    scene::Project* project = scene::GetSceneRuntime().project;
    if (project == nullptr) {
        return;
    }
    const int32_t current = project->CurrentSlot();
    // Slots after the current one are tried in cyclic order, ending with the current slot: with
    // four slots and current 2 the order is 3, 0, 1, 2, and landing on 2 leaves the scene as it
    // is.
    for (int32_t step = 1; step <= scene::kProjectSlots; ++step) {
        const int32_t slot = (current + step) % scene::kProjectSlots;
        if (project->SceneAt(slot) != nullptr) {
            if (slot != current) {
                project->SetActiveScene(slot);
            }
            return;
        }
    }
}

void Aquarium::TransitionTo(int index) {
    m_env.TransitionTo(index);
}

void Aquarium::TransitionBack() {
    m_env.TransitionBack();
}

void Aquarium::SetBackgroundMode(int mode, bool announce) {
    if (m_scene != nullptr) {
        m_env.SetBackgroundMode(*m_scene, mode, announce);
    }
}

void Aquarium::NextBackgroundMode() {
    if (m_scene != nullptr) {
        m_env.NextBackgroundMode(*m_scene);
    }
}

void Aquarium::SetPanZoom(float zoom) {
    if (m_scene != nullptr) {
        m_env.SetPanZoom(*m_scene, zoom);
    }
}

void Aquarium::ToggleMirror() {
    if (m_scene != nullptr) {
        m_env.ToggleMirror(*m_scene);
    }
}

void Aquarium::ToggleHelp() {
    m_env.ToggleHelp();
    // "shlp" is written as 1 on each toggle, whichever way the help goes.
    platform::WriteSettingInt("shlp", 1);
}

void Aquarium::PresetEdited() {
    if (m_scene != nullptr) {
        m_env.PresetEdited(*m_scene, scene::GetSceneRuntime().device);
    }
}

Aquarium* CurrentAquarium() {
    // Null when no aquarium is current or the current object is not an Aquarium.
    return dynamic_cast<Aquarium*>(scene::GetSceneRuntime().currentAquarium);
}

Aquarium* FindAquarium(const scene::Scene& scene) {
    // The first slot holding an aquarium kind decides; a failed cast yields null without searching
    // further.
    for (int32_t slot = 0; slot < scene::Scene::kObjectSlots; ++slot) {
        const scene::SceneObject* object = scene.Object(slot);
        if (object != nullptr && object->KindCode() == scene::KindCode::kAquarium) {
            return dynamic_cast<Aquarium*>(object->Extension());
        }
    }
    return nullptr;
}

void UpdateAquarium(scene::Scene& scene) {
    // Reflections and nested scenes are drawn inside an outer pass, which
    // has updated the aquarium for this frame already.
    if (scene::InScenePass()) {
        return;
    }
    Aquarium* aquarium = FindAquarium(scene);
    if (aquarium == nullptr) {
        return;
    }
    Aquarium* previous = CurrentAquarium();
    // A fade still running on the previous scene's aquarium moves to the new one and is cleared on
    // the old, so the fade continues across a scene change.
    if (previous != nullptr && previous != aquarium &&
        previous->FadeState() != AquariumEnvironment::Fade::Idle) {
        aquarium->Environment().TakeFade(previous->Environment());
        previous->Environment().ClearFade();
    }
    aquarium->FrameUpdate(scene, scene::GetSceneRuntime().device);
}

void RegisterAquariumKinds(AquariumServices services) {
    // Each new aquarium gets its own copy of the captured services; the decorations take none.
    scene::RegisterKind(scene::KindCode::kAquarium,
                        [services] { return std::make_unique<Aquarium>(services); });
    scene::RegisterKind(scene::KindCode::kKupus, [] { return std::make_unique<Kupus>(); });
    scene::RegisterKind(scene::KindCode::kPlant, [] { return std::make_unique<Plant>(); });
    scene::RegisterKind(scene::KindCode::kClam, [] { return std::make_unique<Clam>(); });
    scene::RegisterKind(scene::KindCode::kStarFish, [] { return std::make_unique<StarFish>(); });
}

}  // namespace aquarium
