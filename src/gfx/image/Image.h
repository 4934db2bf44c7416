#pragma once
// A decoded image as the device receives it: one format (Format.h), a base
// size, a mip chain of one or more levels, and one face or the six faces of a
// cube map. Each (face, level) surface is stored packed in the format's byte
// layout; compressed images keep their DXT blocks.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gfx/image/Format.h"

namespace gfx {

// The largest width or height any reader accepts; larger headers are refused
// before anything is allocated.
inline constexpr uint32_t kMaxImageDimension = 16384;
// The largest width × height (an 8192 × 8192 image), for the same reason.
inline constexpr uint64_t kMaxImagePixels = uint64_t{1} << 26;

// Whether a base size is within both limits.
constexpr bool ImageSizeAllowed(uint64_t width, uint64_t height) {
    return width >= 1 && height >= 1 && width <= kMaxImageDimension &&
           height <= kMaxImageDimension && width * height <= kMaxImagePixels;
}

// Cube faces in their stored order.
enum class CubeFace : uint32_t { PositiveX, NegativeX, PositiveY, NegativeY, PositiveZ, NegativeZ };

class Image {
public:
    Image() = default;

    // A zero-filled image. Fails (nothing) for a format images cannot hold, a
    // size that ImageSizeAllowed refuses, levels outside 1..FullMipCount,
    // or a face count other than 1 or 6.
    static std::optional<Image> Create(Format format, uint32_t width, uint32_t height,
                                       uint32_t levels = 1, uint32_t faces = 1);

    bool Empty() const { return m_surfaces.empty(); }
    Format GetFormat() const { return m_format; }
    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    uint32_t LevelCount() const { return m_levels; }
    uint32_t FaceCount() const { return m_faces; }
    bool IsCube() const { return m_faces == 6; }

    uint32_t LevelWidth(uint32_t level) const { return MipSize(m_width, level); }
    uint32_t LevelHeight(uint32_t level) const { return MipSize(m_height, level); }
    // Bytes per row of texels (per row of blocks when compressed).
    size_t Pitch(uint32_t level) const {
        return static_cast<size_t>(RowPitch(m_format, LevelWidth(level)));
    }

    // The bytes of one surface; face < FaceCount(), level < LevelCount().
    std::span<uint8_t> Surface(uint32_t face, uint32_t level);
    std::span<const uint8_t> Surface(uint32_t face, uint32_t level) const;

    // Drops levels from `levels` on (keeps at least one).
    void TruncateLevels(uint32_t levels);

private:
    Format m_format = Format::Unknown;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_levels = 0;
    uint32_t m_faces = 0;
    // Face-major: surface (face, level) is m_surfaces[face * m_levels + level].
    std::vector<std::vector<uint8_t>> m_surfaces;
};

}  // namespace gfx
