#pragma once
// How a frame node is drawn through its scene's materials: the material
// number (a slot of the scene's MaterialTable), its "Use" switch, the node's
// own colours, and the node's texture wraps, one per pass row (0 to 19) and
// texture stage (0 to 3). The binding belongs to its node.

#include <array>
#include <cstdint>
#include <memory>

#include "fx/ColourSet.h"
#include "fx/TextureWrap.h"

namespace scene {

class MaterialBinding {
public:
    static constexpr int32_t kPassRows = 20;
    static constexpr int32_t kStages = 4;

    // 0: none; else a slot 1 to 499 of the scene's material table.
    int32_t materialNumber = 0;
    int32_t use = 0;
    // The node's own colours, or null.
    std::unique_ptr<fx::ColourSet> ownColours;

    // The wrap of a pass row and stage, or null (also for indices out of range).
    fx::TextureWrap* Wrap(int32_t row, int32_t stage) const;
    // The wrap, created with its defaults when absent (null out of range).
    fx::TextureWrap* MakeWrap(int32_t row, int32_t stage);
    void DeleteWrap(int32_t row, int32_t stage);
    // Whether the row holds any wrap.
    bool HasRow(int32_t row) const;

private:
    using Row = std::array<std::unique_ptr<fx::TextureWrap>, kStages>;
    static bool InRange(int32_t row, int32_t stage) {
        return row >= 0 && row < kPassRows && stage >= 0 && stage < kStages;
    }

    std::array<std::unique_ptr<Row>, kPassRows> m_rows;
};

}  // namespace scene
