#pragma once
// The list of animated parameters that every animatable item answers (its
// transform block, lights, cameras, the scene, materials, object kinds): a
// group title and up to 20 entries, each a display name and the channel that
// holds the value. The timeline and the property pages read it.

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "anim/AnimChannel.h"

namespace anim {

class AnimatedParamList {
public:
    static constexpr int32_t kMaxEntries = 20;

    struct Entry {
        std::string name;
        AnimChannel* channel = nullptr;  // Not owned.
    };

    void SetTitle(std::string title) { m_title = std::move(title); }
    const std::string& Title() const { return m_title; }

    // Appends an entry; false (nothing added) once the list holds 20.
    bool Add(std::string name, AnimChannel* channel) {
        if (m_count >= kMaxEntries) {
            return false;
        }
        m_entries[static_cast<size_t>(m_count++)] = {std::move(name), channel};
        return true;
    }
    int32_t Count() const { return m_count; }
    const Entry& At(int32_t index) const { return m_entries[static_cast<size_t>(index)]; }
    void Clear() {
        m_title.clear();
        m_entries = {};
        m_count = 0;
    }

private:
    std::string m_title;
    std::array<Entry, kMaxEntries> m_entries{};
    int32_t m_count = 0;
};

// Implemented by every item with animated values.
class AnimatedItem {
public:
    virtual ~AnimatedItem() = default;
    // Fills list with the item's title and entries; returns the entry count
    // (0 for an item without animated parameters).
    virtual int32_t GetAnimatedParams(AnimatedParamList& list) = 0;
};

}  // namespace anim
