#pragma once
// The nodes a pass defers because they blend: drawn after every opaque
// object, farthest from the camera first.
//
// The list holds at most kCapacity entries per pass. A node deferred when the
// list is full is not lost: Add refuses it and the drawer draws it at once,
// in place (it then blends in slot order instead of by distance).

#include <array>
#include <cstdint>

#include "gfx/math/Vector.h"

namespace scene {

class SceneObject;
class MaterialBinding;

struct TransparentEntry {
    SceneObject* node = nullptr;  // Not owned.
    const MaterialBinding* binding = nullptr;
    int32_t textureFlag = 0;
    int32_t materialFlag = 0;
    // The node whose pass the entry was deferred from (itself for a node
    // drawn with its own material). Not owned.
    SceneObject* passNode = nullptr;
    // From the camera to the node's world translation; -1: not drawn.
    float distance = -1.0f;
};

class TransparentList {
public:
    static constexpr int32_t kCapacity = 1000;

    void Clear() { m_count = 0; }
    // False when the list is full (the entry is not kept).
    bool Add(const TransparentEntry& entry);
    int32_t Count() const { return m_count; }
    const TransparentEntry& At(int32_t i) const { return m_entries[static_cast<size_t>(i)]; }

    // Distance of every entry from camera to its node's world translation
    // (negative or not-a-number distances become -1), then a stable exchange
    // sort, farthest first.
    void Sort(const gfx::Vec3& camera);

private:
    std::array<TransparentEntry, kCapacity> m_entries{};
    int32_t m_count = 0;
};

}  // namespace scene
