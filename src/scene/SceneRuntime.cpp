/*
 * Keeps one function-local SceneRuntime and the installed notification listener. When no listener
 * is set, the file-local null listener answers in its place. The recording key frame is derived
 * from the current scene's clock.
 */
#include "scene/SceneRuntime.h"

#include "anim/AnimChannel.h"
#include "platform/Runtime.h"
#include "scene/Scene.h"

namespace scene {
namespace {

NullSceneNotifications g_nullNotifications;
SceneNotifications* g_notifications = nullptr;

}  // namespace

SceneRuntime& GetSceneRuntime() {
    static SceneRuntime runtime;
    return runtime;
}

SceneNotifications& Notifications() {
    return g_notifications != nullptr ? *g_notifications : g_nullNotifications;
}

SceneNotifications* SetNotifications(SceneNotifications* notifications) {
    SceneNotifications* previous = g_notifications;
    g_notifications = notifications;
    return previous;
}

int32_t CurrentKeyFrame() {
    const Scene* scene = GetSceneRuntime().currentScene;
    if (scene == nullptr) {
        return 0;
    }
    // Sampling converts scene seconds into key units using the scene's own keys per second.
    return anim::KeyFrameAt(scene->Clock().Time(), scene->KeysPerSecond());
}

bool Recording() {
    return platform::GetRuntime().recording;
}

}  // namespace scene
