#pragma once
// The behaviour of the special object kinds (particles, lens flare, 3D text,
// mirror, skinned mesh, embedded scene, aquarium and its decorations). A kind
// object is the extension of the SceneObject it belongs to; the virtual
// operations below are in their fixed slot order, and the base does nothing.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "anim/AnimatedParams.h"

namespace scene {

class SceneObject;

class ObjectExtension {
public:
    virtual ~ObjectExtension() = default;

    // 0: the kind's animatable parameters (title and channels); their count.
    virtual int32_t GetAnimatedParams(anim::AnimatedParamList& list) {
        list.Clear();
        return 0;
    }
    // 1: the kind object itself (null in the base).
    virtual ObjectExtension* Self() { return nullptr; }
    // 2: the kind code (0 in the base).
    virtual int32_t Kind() const { return 0; }
    // 3: remembers the owner; most kinds also write their name into the
    // owner's node name. Not owned.
    virtual void Attach(SceneObject* /*owner*/) {}
    // 4: draws or updates the kind for the current frame, creating its device
    // objects on first use. a: the material pass row being drawn (0 outside
    // a multi-pass material); b: set for a pass that only prepares (kinds
    // then do the least they must); c: draw with the kind's own materials;
    // d: draw with the kind's own textures. The scene pass gives (row, 0, 1,
    // 1), c 0 when the node's own colours are set; adding an object (0, 0,
    // 1, 1).
    virtual int32_t Render(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/, int32_t /*d*/) { return 0; }
    // 5: the kind's state as a byte block (empty in the base).
    virtual std::vector<uint8_t> Save() { return {}; }
    // 6: restores the state from such a block.
    virtual void Load(std::span<const uint8_t> /*block*/) {}
    // 7, 8, 9: device objects of the kind.
    virtual void DeleteDeviceParts() {}
    virtual void RestoreDeviceParts() {}
    virtual void InvalidateDeviceParts() {}

    // Not a slot of the table: the files the kind draws from (a model, its
    // textures), handed to the scene file's path collector when the scene is
    // saved, so that a built screensaver packs them too.
    virtual std::vector<std::string> FilesUsed() const { return {}; }
};

}  // namespace scene
