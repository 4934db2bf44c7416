#pragma once
// Process-wide values of the scene render pass and the hooks through which
// other parts join a frame. Both live in the SceneRuntime, so that a reset of
// the runtime also empties them.

#include <cstdint>
#include <functional>

#include "gfx/math/Matrix.h"

namespace gfx {
class Device;
}
namespace fx {
class MaterialTable;
}

namespace scene {

class Scene;

// Hooks filled by the parts that join the frame; an empty hook is skipped.
struct PassHooks {
    // The project's tick (scene sequencing): every frame in the editor; in
    // the player from 500 ms after the first frame on.
    std::function<void()> projectTick;
    // The screensaver's overlay texts, drawn after the scene (inside the
    // frame's BeginScene/EndScene).
    std::function<void(gfx::Device&)> overlayTexts;
    // The transient message or the player's frame counter, drawn at the end
    // of every scene pass (nested ones included).
    std::function<void(gfx::Device&)> passMessage;
    // The tank "Loading" overlay, drawn last in a frame while a tank loads.
    std::function<void(gfx::Device&)> loadingOverlay;
    // The aquarium environment updating itself at the start of a pass.
    std::function<void(Scene&)> aquariumUpdate;
    // The material library's per-frame state, advanced before each object.
    std::function<void(fx::MaterialTable&)> materialAdvance;
};

// What one pass leaves for the next parts of the frame.
struct PassValues {
    // The scene time used by the pass being drawn (seconds).
    float sceneTime = 0.0f;
    // The absolute time of the last pass that was not nested.
    double passAbsoluteTime = -1.0;
    // Counts the outer passes (neither a reflection nor nested): what kinds
    // step once per frame compare, so that a second pass of the same frame
    // (a reflection, a pass row of a material) does not step them again.
    uint64_t frameNumber = 0;
    // The device's world transform at the start of the pass.
    gfx::Matrix savedWorld = gfx::Matrix::Identity();
    // The current camera's local matrix, rotation and position as SetUpFrame
    // found them (read by the fade quad, the mirror and the transparent sort).
    gfx::Matrix cameraMatrix = gfx::Matrix::Identity();
    gfx::Matrix cameraRotation = gfx::Matrix::Identity();
    gfx::Vec3 cameraPosition;
    float cameraNear = 1.0f;
    // The device reported a W-buffer when its resources were made.
    bool wBuffer = false;
    // Millisecond clock reading of the player's first frame (-1: none yet).
    int64_t firstFrameMs = -1;
};

}  // namespace scene
