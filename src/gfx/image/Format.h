#pragma once
// Surface formats by their Direct3D 8 numbers (D3DFMT), which files and
// records store; compressed formats are FOURCC codes. The image layer reads and
// writes the formats below; the device may know more of the list.
//
// Texel byte layouts are little-endian words with the first-named channel in
// the high bits: A8R8G8B8 is the 32-bit word 0xAARRGGBB (bytes B, G, R, A),
// R8G8B8 is bytes B, G, R, R5G6B5 is the 16-bit word rrrrrggggggbbbbb. Rows
// are packed without padding; compressed surfaces are rows of 4×4 blocks.

#include <cstddef>
#include <cstdint>

namespace gfx {

constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

enum class Format : uint32_t {
    Unknown = 0,
    R8G8B8 = 20,
    A8R8G8B8 = 21,
    X8R8G8B8 = 22,
    R5G6B5 = 23,
    X1R5G5B5 = 24,
    A1R5G5B5 = 25,
    A4R4G4B4 = 26,
    R3G3B2 = 27,
    A8 = 28,
    A8R3G3B2 = 29,
    X4R4G4B4 = 30,
    A8P8 = 40,
    P8 = 41,
    L8 = 50,
    A8L8 = 51,
    A4L4 = 52,
    V8U8 = 60,
    L6V5U5 = 61,
    X8L8V8U8 = 62,
    Q8W8V8U8 = 63,
    V16U16 = 64,
    W11V11U11 = 65,
    A2W10V10U10 = 67,
    D16Lockable = 70,
    D32 = 71,
    D15S1 = 73,
    D24S8 = 75,
    D16 = 80,
    D24X8 = 77,
    D24X4S4 = 79,
    VertexData = 100,
    Index16 = 101,
    Index32 = 102,
    Uyvy = MakeFourCC('U', 'Y', 'V', 'Y'),
    Yuy2 = MakeFourCC('Y', 'U', 'Y', '2'),
    Dxt1 = MakeFourCC('D', 'X', 'T', '1'),
    Dxt2 = MakeFourCC('D', 'X', 'T', '2'),
    Dxt3 = MakeFourCC('D', 'X', 'T', '3'),
    Dxt4 = MakeFourCC('D', 'X', 'T', '4'),
    Dxt5 = MakeFourCC('D', 'X', 'T', '5'),
};

// "A8R8G8B8", "DXT5", ...; "UNKNOWN" for anything this layer does not name.
const char* FormatName(Format format);

// True for the formats images can hold: the nine uncompressed formats
// R8G8B8, A8R8G8B8, X8R8G8B8, R5G6B5, X1R5G5B5, A1R5G5B5, A4R4G4B4, A8, L8
// and DXT1, DXT3, DXT5.
bool IsImageFormat(Format format);
constexpr bool IsCompressed(Format format) {
    return format == Format::Dxt1 || format == Format::Dxt2 || format == Format::Dxt3 ||
           format == Format::Dxt4 || format == Format::Dxt5;
}
// Whether texels carry alpha (DXT1 counts: it may hold transparent texels).
bool HasAlpha(Format format);

// Bytes per texel of an uncompressed image format, 0 otherwise.
uint32_t BytesPerTexel(Format format);
// Bytes per 4×4 block of a compressed format (8 for DXT1, 16 for the others), 0 otherwise.
uint32_t BlockBytes(Format format);

// Bytes per row of texels, or per row of blocks for compressed formats.
uint64_t RowPitch(Format format, uint32_t width);
// Rows of texels, or rows of blocks for compressed formats.
uint32_t RowCount(Format format, uint32_t height);
// RowPitch × RowCount; 0 for formats images cannot hold.
uint64_t SurfaceBytes(Format format, uint32_t width, uint32_t height);

// The size of mip level `level` below a base size: max(1, size >> level).
constexpr uint32_t MipSize(uint32_t size, uint32_t level) {
    uint32_t s = level >= 32 ? 0 : size >> level;
    return s == 0 ? 1 : s;
}
// Levels of a full chain down to 1×1: floor(log2(max(width, height))) + 1.
uint32_t FullMipCount(uint32_t width, uint32_t height);

}  // namespace gfx
