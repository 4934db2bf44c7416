/*
 * Answers questions about formats with switches: names, which formats an image may hold, alpha,
 * and per-texel and per-block byte sizes. From these it derives the row pitch, row count and byte
 * size of one surface, and the length of a full mip chain. Compressed formats count whole 4×4
 * blocks, rounding partial blocks up and never below one. SurfaceBytes returns 0 for any format
 * IsImageFormat refuses.
 */
#include "gfx/image/Format.h"

namespace gfx {

const char* FormatName(Format format) {
    switch (format) {
        case Format::R8G8B8:
            return "R8G8B8";
        case Format::A8R8G8B8:
            return "A8R8G8B8";
        case Format::X8R8G8B8:
            return "X8R8G8B8";
        case Format::R5G6B5:
            return "R5G6B5";
        case Format::X1R5G5B5:
            return "X1R5G5B5";
        case Format::A1R5G5B5:
            return "A1R5G5B5";
        case Format::A4R4G4B4:
            return "A4R4G4B4";
        case Format::A8:
            return "A8";
        case Format::L8:
            return "L8";
        case Format::Dxt1:
            return "DXT1";
        // DXT2 and DXT4 have names, though IsImageFormat refuses them.
        case Format::Dxt2:
            return "DXT2";
        case Format::Dxt3:
            return "DXT3";
        case Format::Dxt4:
            return "DXT4";
        case Format::Dxt5:
            return "DXT5";
        default:
            return "UNKNOWN";
    }
}

bool IsImageFormat(Format format) {
    switch (format) {
        case Format::R8G8B8:
        case Format::A8R8G8B8:
        case Format::X8R8G8B8:
        case Format::R5G6B5:
        case Format::X1R5G5B5:
        case Format::A1R5G5B5:
        case Format::A4R4G4B4:
        case Format::A8:
        case Format::L8:
        case Format::Dxt1:
        case Format::Dxt3:
        case Format::Dxt5:
            return true;
        default:
            return false;
    }
}

bool HasAlpha(Format format) {
    switch (format) {
        case Format::A8R8G8B8:
        case Format::A1R5G5B5:
        case Format::A4R4G4B4:
        case Format::A8:
        // DXT1 counts as having alpha because punch-through blocks can hold transparent texels.
        case Format::Dxt1:
        case Format::Dxt3:
        case Format::Dxt5:
            return true;
        default:
            return false;
    }
}

uint32_t BytesPerTexel(Format format) {
    switch (format) {
        case Format::A8R8G8B8:
        case Format::X8R8G8B8:
            return 4;
        case Format::R8G8B8:
            return 3;
        case Format::R5G6B5:
        case Format::X1R5G5B5:
        case Format::A1R5G5B5:
        case Format::A4R4G4B4:
            return 2;
        case Format::A8:
        case Format::L8:
            return 1;
        default:
            return 0;
    }
}

uint32_t BlockBytes(Format format) {
    switch (format) {
        case Format::Dxt1:
            return 8;
        case Format::Dxt3:
        case Format::Dxt5:
            return 16;
        default:
            return 0;
    }
}

uint64_t RowPitch(Format format, uint32_t width) {
    if (IsCompressed(format)) {
        // The width is widened to 64 bits before adding 3, so a width near the uint32 limit cannot
        // wrap. For example, DXT1 at width 5 gives 2 blocks, 16 bytes; width 0 still gives one
        // block.
        uint64_t blocks = (width + 3ull) / 4;
        return (blocks == 0 ? 1 : blocks) * BlockBytes(format);
    }
    // Formats with no texel size here, BytesPerTexel 0, yield a pitch of 0.
    return static_cast<uint64_t>(width) * BytesPerTexel(format);
}

uint32_t RowCount(Format format, uint32_t height) {
    if (IsCompressed(format)) {
        // Height 1, and also height 0, give one block row; height 9 gives 3.
        uint64_t blocks = (height + 3ull) / 4;
        return static_cast<uint32_t>(blocks == 0 ? 1 : blocks);
    }
    return height;
}

uint64_t SurfaceBytes(Format format, uint32_t width, uint32_t height) {
    if (!IsImageFormat(format)) {
        return 0;
    }
    // For example, DXT5 at 10×6 gives 3 blocks of 16 bytes per row, 48 bytes, over 2 rows, 96
    // bytes in all.
    return RowPitch(format, width) * RowCount(format, height);
}

// Counts halvings of the larger side down to 1. For example, 300×1 goes 300, 150, 75, 37, 18, 9,
// 4, 2, 1, giving 9 levels. Sizes 1×1 and 0×0 both give 1.
uint32_t FullMipCount(uint32_t width, uint32_t height) {
    uint32_t size = width > height ? width : height;
    uint32_t levels = 1;
    while (size > 1) {
        size >>= 1;
        ++levels;
    }
    return levels;
}

}  // namespace gfx
