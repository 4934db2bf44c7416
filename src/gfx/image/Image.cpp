/*
 * Builds images whose surfaces are zero-filled and sized by SurfaceBytes for each face and level.
 * It hands out spans over single surfaces and can drop trailing levels. All surfaces sit
 * face-major in one vector, so the level count takes part in every index, and removing levels
 * means rebuilding the vector, not shrinking it.
 */
#include "gfx/image/Image.h"

#include <cassert>

namespace gfx {

std::optional<Image> Image::Create(Format format, uint32_t width, uint32_t height, uint32_t levels,
                                   uint32_t faces) {
    // Every check runs before any allocation. Levels beyond the full chain are refused; for
    // example, 4×4 allows at most 3 levels.
    if (!IsImageFormat(format) || !ImageSizeAllowed(width, height) || levels == 0 ||
        levels > FullMipCount(width, height) || (faces != 1 && faces != 6)) {
        return std::nullopt;
    }
    Image image;
    image.m_format = format;
    image.m_width = width;
    image.m_height = height;
    image.m_levels = levels;
    image.m_faces = faces;
    // The resizes value-initialise, which zero-fills each surface.
    image.m_surfaces.resize(static_cast<size_t>(levels) * faces);
    for (uint32_t face = 0; face < faces; ++face) {
        for (uint32_t level = 0; level < levels; ++level) {
            image.m_surfaces[face * levels + level].resize(static_cast<size_t>(
                SurfaceBytes(format, MipSize(width, level), MipSize(height, level))));
        }
    }
    return image;
}

std::span<uint8_t> Image::Surface(uint32_t face, uint32_t level) {
    // The bounds are checked only by assert, which is compiled out under NDEBUG.
    assert(face < m_faces && level < m_levels);
    return m_surfaces[face * m_levels + level];
}

std::span<const uint8_t> Image::Surface(uint32_t face, uint32_t level) const {
    assert(face < m_faces && level < m_levels);
    return m_surfaces[face * m_levels + level];
}

void Image::TruncateLevels(uint32_t levels) {
    // A count of 0, or one not below the current count, changes nothing, so at least one level
    // always remains.
    if (levels == 0 || levels >= m_levels) {
        return;
    }
    std::vector<std::vector<uint8_t>> kept;
    kept.reserve(static_cast<size_t>(levels) * m_faces);
    for (uint32_t face = 0; face < m_faces; ++face) {
        for (uint32_t level = 0; level < levels; ++level) {
            // Indexing uses the old m_levels, so m_levels may only be updated after the copy. For
            // example, 6 faces going from 4 levels to 2 keep old indices 0, 1, 4, 5, 8, 9, and so
            // on.
            kept.push_back(std::move(m_surfaces[face * m_levels + level]));
        }
    }
    m_surfaces = std::move(kept);
    m_levels = levels;
}

}  // namespace gfx
