#pragma once
// Process-wide state of the scene model, kept in one place: the current
// scene, the global view offset, the editor's listener and the packs of a
// running screensaver. Tests call Reset() to start from the program's
// start-up state.

#include <cstdint>

#include "scene/PassState.h"
#include "scene/SceneNotifications.h"

namespace gfx {
class Device;
}
namespace store {
class ResourcePacks;
}

namespace scene {

class ObjectExtension;
class Project;
class Scene;

struct SceneRuntime {
    // The scene that is drawn and edited. Not owned (the project owns its scenes).
    Scene* currentScene = nullptr;
    // The process's one project (its scenes, sequence and screensaver
    // settings). Not owned (the application owns it).
    Project* project = nullptr;
    // Horizontal shift of nodes per unit of their depth: each node matrix gets
    // |z translation| x this added to its x translation (the screensaver's pan
    // and the editor's view bend set it; 0 otherwise). The aquarium's fish
    // follow it as their pan offset.
    float viewOffset = 0.0f;
    // The current aquarium (kind 110): the one created last, or the one of
    // the scene drawn last. Null when there is none. Not owned (its scene
    // object owns it).
    ObjectExtension* currentAquarium = nullptr;
    // Set while the editor edits an extension's own box; picking is refused then.
    bool editingExtensionBox = false;
    // Set while the editor shows light gizmos (the "Box" display flag 4).
    bool showLightGizmos = false;
    // Packs of a running screensaver, searched before the disk. Not owned.
    const store::ResourcePacks* packs = nullptr;
    // The device of the render shell while it has one (kinds create their
    // device parts on it). Not owned.
    gfx::Device* device = nullptr;
    // Whether Caps Lock is held (the selection box then frames the node
    // under the cursor instead of the whole object).
    bool capsLock = false;
    PassHooks hooks;
    PassValues pass;

    void Reset() { *this = SceneRuntime{}; }
};

SceneRuntime& GetSceneRuntime();

// The editor's listener, or a null one. Never null.
SceneNotifications& Notifications();
// Installs a listener (null restores the null one) and returns the previous.
// Not owned.
SceneNotifications* SetNotifications(SceneNotifications* notifications);

// The key frame at which setters record while recording is on: truncate(time
// x keys per second) of the current scene; 0 without a current scene.
int32_t CurrentKeyFrame();
// Whether value setters write keys now (the runtime's recording flag).
bool Recording();

}  // namespace scene
