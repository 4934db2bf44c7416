#pragma once
// Colour keys of file textures: texels of level 0 that equal the key colour,
// converted to the image's format, become 0 (transparent black).
//
// The key is 0x00RRGGBB. Its texel value per format: A8R8G8B8 the 32-bit word
// itself (alpha byte included, so only texels that already have alpha 0
// match); A1R5G5B5 (R>>3)<<10 | (G>>3)<<5 | (B>>3) | 0x8000; A4R4G4B4
// (R>>4)<<8 | (G>>4)<<4 | (B>>4) | 0xF000. Other formats have no key.

#include <cstdint>
#include <optional>

#include "gfx/image/Image.h"

namespace gfx {

std::optional<uint32_t> ColourKeyTexel(Format format, uint32_t key);

// Keys level 0 of every face; returns the number of texels cleared.
uint32_t ApplyColourKey(Image& image, uint32_t key);

}  // namespace gfx
