/*
 * Turns a 0x00RRGGBB colour key into the texel value of an image's format and clears every texel
 * equal to it on the top mip level of each face. Texel values are assembled from bytes in
 * little-endian order, so a 16-bit A4R4G4B4 texel stored as 0x84 0xFF reads as 0xFF84, which is
 * what key 0x00FF8040 becomes: F<<8 | 8<<4 | 4 | 0xF000.
 */
#include "gfx/image/ColourKey.h"

#include <cstring>

namespace gfx {

std::optional<uint32_t> ColourKeyTexel(Format format, uint32_t key) {
    const uint32_t r = (key >> 16) & 255, g = (key >> 8) & 255, b = key & 255;
    switch (format) {
        case Format::A8R8G8B8:
            return key;
        case Format::A1R5G5B5:
            return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3) | 0x8000u;
        case Format::A4R4G4B4:
            return ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4) | 0xf000u;
        default:
            return std::nullopt;
    }
}

uint32_t ApplyColourKey(Image& image, uint32_t key) {
    if (image.Empty()) {
        return 0;
    }
    const auto texel = ColourKeyTexel(image.GetFormat(), key);
    if (!texel) {
        return 0;
    }
    const uint32_t bpp = BytesPerTexel(image.GetFormat());
    uint32_t cleared = 0;
    for (uint32_t face = 0; face < image.FaceCount(); ++face) {
        std::span<uint8_t> surface = image.Surface(face, 0);
        for (size_t i = 0; i + bpp <= surface.size(); i += bpp) {
            uint32_t value = 0;
            for (uint32_t k = 0; k < bpp; ++k) {
                value |= static_cast<uint32_t>(surface[i + k]) << (8 * k);
            }
            if (value == *texel) {
                std::memset(&surface[i], 0, bpp);
                ++cleared;
            }
        }
    }
    return cleared;
}

}  // namespace gfx
