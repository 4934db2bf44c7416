/*
 * Keeps a node's texture wraps in a grid of 20 pass rows by 4 stages, with each row allocated only
 * on first need. MakeWrap creates the row and the wrap lazily, while Wrap and DeleteWrap only read
 * or clear wraps that already exist; InRange checks every index first.
 */
#include "scene/MaterialBinding.h"

namespace scene {

fx::TextureWrap* MaterialBinding::Wrap(int32_t row, int32_t stage) const {
    if (!InRange(row, stage) || m_rows[static_cast<size_t>(row)] == nullptr) {
        return nullptr;
    }
    return (*m_rows[static_cast<size_t>(row)])[static_cast<size_t>(stage)].get();
}

fx::TextureWrap* MaterialBinding::MakeWrap(int32_t row, int32_t stage) {
    if (!InRange(row, stage)) {
        return nullptr;
    }
    std::unique_ptr<Row>& r = m_rows[static_cast<size_t>(row)];
    if (r == nullptr) {
        r = std::make_unique<Row>();
    }
    std::unique_ptr<fx::TextureWrap>& wrap = (*r)[static_cast<size_t>(stage)];
    if (wrap == nullptr) {
        wrap = std::make_unique<fx::TextureWrap>();
    }
    return wrap.get();
}

void MaterialBinding::DeleteWrap(int32_t row, int32_t stage) {
    // Wrap serves as the range and row check, so the reset below runs only on an existing row, and
    // the row itself stays allocated.
    if (Wrap(row, stage) != nullptr) {
        (*m_rows[static_cast<size_t>(row)])[static_cast<size_t>(stage)].reset();
    }
}

bool MaterialBinding::HasRow(int32_t row) const {
    return row >= 0 && row < kPassRows && m_rows[static_cast<size_t>(row)] != nullptr;
}

}  // namespace scene
