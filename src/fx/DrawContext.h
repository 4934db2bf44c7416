#pragma once
// What a pass needs besides its own state when it sets up the device: the
// device, the texture library, and the scene and screensaver values that
// steer filtering, culling, sorting and texture animation. The frame drawer
// fills one per frame.

#include <cstdint>

#include "gfx/device/Device.h"
#include "gfx/math/Vector.h"
#include "store/TextureLibrary.h"

namespace fx {

// The scene's lights as the vertex-shader passes pick them: by index into
// the scene's light table.
class LightTable {
public:
    virtual ~LightTable() = default;
    // The device record of light index, or null when the slot is empty.
    virtual const gfx::Light* LightAt(int32_t index) const = 0;
};

struct DrawContext {
    gfx::Device* device = nullptr;              // Not owned.
    store::TextureLibrary* textures = nullptr;  // Not owned; null: the process-wide library

    // Key frames per second of pass time: animated material colours are
    // sampled and recorded at truncate(t × this), as the scene's other channels.
    float keysPerSecond = 6.0f;
    // Content-specific behaviour of the aquarium (6 when no aquarium set it).
    int32_t sceneVariant = 6;
    // The aquarium's scene level; above 1 lets noSort materials draw in place.
    int32_t sceneLevel = 0;
    // The configured full-screen width in pixels; with the variant it decides
    // whether passes use their own texture filters.
    uint32_t fullScreenWidth = 0;
    // Set while the scene is drawn mirrored: clockwise and counter-clockwise
    // culling swap.
    bool mirrored = false;
    // The scene's fog switch, restored after every mesh.
    bool sceneFog = false;
    // Scene seconds advanced by the last clock tick.
    float frameStep = 0.0f;
    // Water flow speed (word 3) of the lighting preset last chosen.
    float waterFlowSpeed = 1.36f;
    // Horizontal panning offset of the screensaver view (0 when not panning).
    float panOffset = 0.0f;
    // The scene's lights (null: none) and the current camera's position.
    const LightTable* lights = nullptr;  // Not owned.
    gfx::Vec3 cameraPosition;

    store::TextureLibrary* Textures() const {
        return textures != nullptr ? textures : store::GetTextureLibrary();
    }
    const gfx::Light* LightAt(int32_t index) const {
        return lights != nullptr && index >= 0 ? lights->LightAt(index) : nullptr;
    }
};

}  // namespace fx
