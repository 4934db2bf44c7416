#pragma once
// The behaviour of the special object kinds (particles, lens flare, 3D text,
// mirror, skinned mesh, embedded scene, aquarium and its decorations). A kind
// object is the extension of the SceneObject it belongs to; the virtual
// operations below are in their fixed slot order, and the base does nothing.

#include <cstdint>
#include <span>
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
    // objects on first use.
    virtual int32_t Render(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/, int32_t /*d*/) { return 0; }
    // 5: the kind's state as a byte block (empty in the base).
    virtual std::vector<uint8_t> Save() { return {}; }
    // 6: restores the state from such a block.
    virtual void Load(std::span<const uint8_t> /*block*/) {}
    // 7, 8, 9: device objects of the kind.
    virtual void DeleteDeviceParts() {}
    virtual void RestoreDeviceParts() {}
    virtual void InvalidateDeviceParts() {}
};

}  // namespace scene
