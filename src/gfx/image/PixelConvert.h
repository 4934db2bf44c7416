#pragma once
// Conversion between the image formats and A8R8G8B8 words (0xAARRGGBB).
//
// Widening replicates high bits (5 → 8: v·8 + v/4; 4 → 8: v·17). Formats
// without alpha read as opaque; L8 reads as grey (L, L, L); A8 reads as
// black with its alpha. Narrowing rounds to the nearest step; unused X bits
// are written as 1, so X formats can be handed on as their A twins.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "gfx/image/Image.h"

namespace gfx {

// One texel of an uncompressed format at `texel`.
uint32_t ReadTexel(Format format, const uint8_t* texel);
void WriteTexel(Format format, uint32_t argb, uint8_t* texel);

// One surface as LevelWidth × LevelHeight words, rows top to bottom; DXT
// surfaces are decoded block by block.
std::vector<uint32_t> SurfaceToArgb(const Image& image, uint32_t face, uint32_t level);
// Replaces one surface from words in the same arrangement (compressing DXT).
// texels.size() must be LevelWidth × LevelHeight.
void ArgbToSurface(std::span<const uint32_t> texels, Image& image, uint32_t face, uint32_t level);

// The same image in another image format, every face and level converted.
std::optional<Image> ConvertImage(const Image& image, Format format);

}  // namespace gfx
