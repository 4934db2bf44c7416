/*
 * Collects the blended entries a pass defers into a fixed array and orders them for drawing,
 * farthest first. Add appends until kCapacity is reached. Sort then measures each entry's distance
 * from the camera to the translation row of its node's world matrix, as that matrix stands when
 * Sort runs. It finishes with a descending exchange sort.
 */
#include "scene/TransparentList.h"

#include <cmath>
#include <utility>

#include "scene/SceneObject.h"

namespace scene {

bool TransparentList::Add(const TransparentEntry& entry) {
    if (m_count >= kCapacity) {
        return false;
    }
    m_entries[static_cast<size_t>(m_count++)] = entry;
    return true;
}

void TransparentList::Sort(const gfx::Vec3& camera) {
    for (int32_t i = 0; i < m_count; ++i) {
        TransparentEntry& entry = m_entries[static_cast<size_t>(i)];
        // An entry without a node keeps -1 and so sorts to the end.
        float distance = -1.0f;
        if (entry.node != nullptr) {
            const gfx::Matrix& world = entry.node->WorldMatrix();
            const gfx::Vec3 at{world.m[3][0], world.m[3][1], world.m[3][2]};
            distance = gfx::Length(at - camera);
        }
        // Written as a negated comparison so that NaN, for which every comparison is false,
        // becomes -1 along with negative values.
        if (!(distance >= 0.0f)) {
            distance = -1.0f;
        }
        entry.distance = distance;
    }
    // Exchange sort of adjacent entries: equal distances keep their order.
    for (int32_t end = m_count - 1; end > 0; --end) {
        bool swapped = false;
        for (int32_t i = 0; i < end; ++i) {
            auto& a = m_entries[static_cast<size_t>(i)];
            auto& b = m_entries[static_cast<size_t>(i + 1)];
            // Swapping only on strictly less keeps equal distances in insertion order.
            if (a.distance < b.distance) {
                std::swap(a, b);
                swapped = true;
            }
        }
        // A pass with no swap means the rest is already ordered.
        if (!swapped) {
            break;
        }
    }
}

}  // namespace scene
