/*
 * Converts texels of every image format to and from A8R8G8B8 words, and whole surfaces to and from
 * arrays of those words. ReadTexel and WriteTexel handle one uncompressed texel; SurfaceToArgb and
 * ArgbToSurface walk a surface with them, or hand 4×4 blocks to DecodeDxtBlock and EncodeDxtBlock
 * for compressed formats. ConvertImage chains the two for each face and level, so any format
 * reaches any other through 32-bit words.
 */
#include "gfx/image/PixelConvert.h"

#include <cassert>

#include "gfx/image/Dxt.h"

namespace gfx {

namespace {

// Replicates the top bits into the low ones so the full range maps to the full range: 31 gives 248
// | 7 = 255, and 16 gives 132.
uint32_t Widen5(uint32_t v) {
    return (v << 3) | (v >> 2);
}
uint32_t Widen6(uint32_t v) {
    return (v << 2) | (v >> 4);
}
// Rounds a byte to the nearest of steps + 1 levels: 128 to 5 bits is (3968 + 127) / 255 = 16, and
// 255 always gives steps itself.
uint32_t Narrow(uint32_t byte, uint32_t steps) {
    return (byte * steps + 127) / 255;
}

// Little-endian, the same byte order Write16 uses.
uint32_t Read16(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | (p[1] << 8));
}
void Write16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

// Memory order is B, G, R, A, so byte 0 lands in the low byte of 0xAARRGGBB. Formats without a
// case here, the compressed ones among them, read as 0.
uint32_t ReadTexel(Format format, const uint8_t* p) {
    switch (format) {
        case Format::A8R8G8B8:
            return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                   (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
        case Format::X8R8G8B8:
        case Format::R8G8B8:
            return 0xff000000u | static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                   (static_cast<uint32_t>(p[2]) << 16);
        case Format::R5G6B5: {
            uint32_t v = Read16(p);
            return 0xff000000u | (Widen5(v >> 11) << 16) | (Widen6((v >> 5) & 63) << 8) |
                   Widen5(v & 31);
        }
        case Format::X1R5G5B5:
        case Format::A1R5G5B5: {
            uint32_t v = Read16(p);
            // A1R5G5B5 takes alpha from the top bit, 0 or 255; X1R5G5B5 ignores that bit and reads
            // opaque.
            uint32_t a = (format == Format::X1R5G5B5 || (v & 0x8000)) ? 0xffu : 0u;
            return (a << 24) | (Widen5((v >> 10) & 31) << 16) | (Widen5((v >> 5) & 31) << 8) |
                   Widen5(v & 31);
        }
        case Format::A4R4G4B4: {
            uint32_t v = Read16(p);
            // Each 4-bit field times 17 spreads 0..15 over 0..255, so 15 becomes 255.
            return (((v >> 12) & 15) * 17 << 24) | (((v >> 8) & 15) * 17 << 16) |
                   (((v >> 4) & 15) * 17 << 8) | ((v & 15) * 17);
        }
        case Format::A8:
            return static_cast<uint32_t>(p[0]) << 24;
        case Format::L8:
            return 0xff000000u | p[0] * 0x010101u;
        default:
            return 0;
    }
}

// The fourth byte of X8R8G8B8 and the top bit of X1R5G5B5 are written as 1s whatever the alpha;
// A1R5G5B5 sets its alpha bit from 128 up. Formats without a case leave the bytes untouched.
void WriteTexel(Format format, uint32_t argb, uint8_t* p) {
    uint32_t a = argb >> 24, r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
    switch (format) {
        case Format::A8R8G8B8:
        case Format::X8R8G8B8:
            p[0] = static_cast<uint8_t>(b);
            p[1] = static_cast<uint8_t>(g);
            p[2] = static_cast<uint8_t>(r);
            p[3] = static_cast<uint8_t>(format == Format::X8R8G8B8 ? 255 : a);
            break;
        case Format::R8G8B8:
            p[0] = static_cast<uint8_t>(b);
            p[1] = static_cast<uint8_t>(g);
            p[2] = static_cast<uint8_t>(r);
            break;
        case Format::R5G6B5:
            Write16(p, (Narrow(r, 31) << 11) | (Narrow(g, 63) << 5) | Narrow(b, 31));
            break;
        case Format::X1R5G5B5:
        case Format::A1R5G5B5: {
            uint32_t top = (format == Format::X1R5G5B5 || a >= 128) ? 0x8000u : 0u;
            Write16(p, top | (Narrow(r, 31) << 10) | (Narrow(g, 31) << 5) | Narrow(b, 31));
            break;
        }
        case Format::A4R4G4B4:
            Write16(p, (Narrow(a, 15) << 12) | (Narrow(r, 15) << 8) | (Narrow(g, 15) << 4) |
                           Narrow(b, 15));
            break;
        case Format::A8:
            p[0] = static_cast<uint8_t>(a);
            break;
        // Pure red gives (76245 + 500) / 1000 = 76; white gives 255.
        case Format::L8:
            // Rec. 601 luma, as grey images are usually made.
            p[0] = static_cast<uint8_t>((r * 299 + g * 587 + b * 114 + 500) / 1000);
            break;
        default:
            break;
    }
}

std::vector<uint32_t> SurfaceToArgb(const Image& image, uint32_t face, uint32_t level) {
    const uint32_t width = image.LevelWidth(level);
    const uint32_t height = image.LevelHeight(level);
    const Format format = image.GetFormat();
    std::span<const uint8_t> bytes = image.Surface(face, level);
    std::vector<uint32_t> out(static_cast<size_t>(width) * height);
    if (IsCompressed(format)) {
        const uint32_t blockBytes = BlockBytes(format);
        // Blocks cover the surface rounded up to multiples of 4 and are stored row of blocks after
        // row of blocks: width 6 gives 2 blocks across.
        const uint32_t blocksX = (width + 3) / 4;
        const uint32_t blocksY = (height + 3) / 4;
        uint32_t texels[16];
        for (uint32_t by = 0; by < blocksY; ++by) {
            for (uint32_t bx = 0; bx < blocksX; ++bx) {
                DecodeDxtBlock(
                    format, &bytes[(static_cast<size_t>(by) * blocksX + bx) * blockBytes], texels);
                // The bounds checks drop the texels of a partial block that fall past the right or
                // bottom edge; for width 6 the second block gives only columns 4 and 5.
                for (uint32_t y = 0; y < 4 && by * 4 + y < height; ++y) {
                    for (uint32_t x = 0; x < 4 && bx * 4 + x < width; ++x) {
                        out[static_cast<size_t>(by * 4 + y) * width + bx * 4 + x] =
                            texels[y * 4 + x];
                    }
                }
            }
        }
        return out;
    }
    const uint32_t bpp = BytesPerTexel(format);
    // Texel i is read at byte i × BytesPerTexel, each row following the previous one directly.
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = ReadTexel(format, &bytes[i * bpp]);
    }
    return out;
}

void ArgbToSurface(std::span<const uint32_t> texels, Image& image, uint32_t face, uint32_t level) {
    const uint32_t width = image.LevelWidth(level);
    const uint32_t height = image.LevelHeight(level);
    assert(texels.size() == static_cast<size_t>(width) * height);
    const Format format = image.GetFormat();
    std::span<uint8_t> bytes = image.Surface(face, level);
    if (IsCompressed(format)) {
        const uint32_t blockBytes = BlockBytes(format);
        const uint32_t blocksX = (width + 3) / 4;
        const uint32_t blocksY = (height + 3) / 4;
        uint32_t block[16];
        for (uint32_t by = 0; by < blocksY; ++by) {
            for (uint32_t bx = 0; bx < blocksX; ++bx) {
                // Texels beyond a partial block repeat the last row and column.
                for (uint32_t y = 0; y < 4; ++y) {
                    // Clamping fills a partial block with copies of edge texels, so the encoder
                    // sees only colours of the image; for width 6, columns 6 and 7 of the second
                    // block copy column 5.
                    uint32_t sy = by * 4 + y < height ? by * 4 + y : height - 1;
                    for (uint32_t x = 0; x < 4; ++x) {
                        uint32_t sx = bx * 4 + x < width ? bx * 4 + x : width - 1;
                        block[y * 4 + x] = texels[static_cast<size_t>(sy) * width + sx];
                    }
                }
                EncodeDxtBlock(format, block,
                               &bytes[(static_cast<size_t>(by) * blocksX + bx) * blockBytes]);
            }
        }
        return;
    }
    const uint32_t bpp = BytesPerTexel(format);
    for (size_t i = 0; i < texels.size(); ++i) {
        WriteTexel(format, texels[i], &bytes[i * bpp]);
    }
}

// The new image has the same size, level count and face count; nothing comes back when
// Image::Create refuses it. Compressed surfaces are decoded on the way in and encoded on the way
// out.
std::optional<Image> ConvertImage(const Image& image, Format format) {
    auto out =
        Image::Create(format, image.Width(), image.Height(), image.LevelCount(), image.FaceCount());
    if (!out) {
        return std::nullopt;
    }
    for (uint32_t face = 0; face < image.FaceCount(); ++face) {
        for (uint32_t level = 0; level < image.LevelCount(); ++level) {
            ArgbToSurface(SurfaceToArgb(image, face, level), *out, face, level);
        }
    }
    return out;
}

}  // namespace gfx
