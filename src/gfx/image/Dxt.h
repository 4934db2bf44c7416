#pragma once
// DXT1/3/5 (BC1/2/3) blocks: 4×4 texels, rows top to bottom, texel (x, y) at
// index y·4 + x. Texels are A8R8G8B8 words (0xAARRGGBB).
//
// Colour endpoints are R5G6B5 widened by bit replication; the two middle
// colours are (2·c0 + c1) / 3 and (c0 + 2·c1) / 3 per 8-bit channel, truncated.
// A DXT1 block whose first endpoint is not above the second has one middle
// colour (c0 + c1) / 2 and transparent black for index 3. DXT5 alpha has six
// interpolated steps ((8 − i)·a0 + (i − 1)·a1) / 7 when a0 > a1, else four
// (/5) plus 0 and 255.

#include <cstdint>

#include "gfx/image/Format.h"

namespace gfx {

void DecodeDxt1Block(const uint8_t* block, uint32_t texels[16]);
void DecodeDxt3Block(const uint8_t* block, uint32_t texels[16]);
void DecodeDxt5Block(const uint8_t* block, uint32_t texels[16]);
// Dispatches on DXT1/3/5; other formats leave texels untouched.
void DecodeDxtBlock(Format format, const uint8_t* block, uint32_t texels[16]);

// Compresses one block (for regenerated mip levels). DXT1 texels with alpha
// below 128 become the block's transparent index; DXT3 keeps 4-bit alpha.
void EncodeDxtBlock(Format format, const uint32_t texels[16], uint8_t* block);

}  // namespace gfx
