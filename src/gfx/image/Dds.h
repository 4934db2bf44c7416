#pragma once
// DirectDraw Surface files: the "DDS " magic, a 124-byte header, then for each
// face (+X, −X, +Y, −Y, +Z, −Z for cube maps) its mip levels from the largest
// down, each packed (rows without padding; DXT rows of 4×4 blocks).
//
// Header fields used (offsets from the start of the file):
//   4 size (124)  8 flags  12 height  16 width  20 pitch or linear size
//   24 depth  28 mip count  76 pixel format: 76 size, 80 flags, 84 FOURCC,
//   88 bit count, 92 R mask, 96 G mask, 100 B mask, 104 A mask
//   108 caps  112 caps2 (cube 0x200 with face bits 0xFC00, volume 0x200000)
// Readable: DXT1, DXT3, DXT5, and by bit masks A8R8G8B8, X8R8G8B8, R8G8B8,
// R5G6B5, X1R5G5B5, A1R5G5B5, A4R4G4B4, A8 and L8. Volume textures, DX10
// headers, partial cube maps and other layouts are refused.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gfx/image/Image.h"

namespace gfx {

inline constexpr size_t kDdsHeaderBytes = 128;  // magic + header

bool LooksLikeDds(std::span<const uint8_t> bytes);

// The image, or nothing with a one-line reason in *error. Every size in the
// header is checked against the bytes present before anything is allocated;
// bytes after the last surface are ignored. A mip count of 0 means one level.
std::optional<Image> ReadDds(std::span<const uint8_t> bytes, std::string* error = nullptr);

// A file ReadDds reads back to the same image.
std::vector<uint8_t> WriteDds(const Image& image);

}  // namespace gfx
