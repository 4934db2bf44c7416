#pragma once
// Mip chains and resizing with box and triangle filters.
//
// Box: each destination texel is the area-weighted mean of the source texels
// it covers (the 2×2 mean when halving). Triangle: a tent over two
// destination texels, taps 1/8, 3/8, 3/8, 1/8 along each axis when halving;
// taps that fall off the image are taken by the edge mode: wrapped (the
// default of the original loader), mirrored, or clamped. Filtering works on
// the texels as A8R8G8B8 and writes back in the image's own format; DXT levels
// are decoded, filtered and compressed again.

#include <cstdint>
#include <optional>

#include "gfx/image/Image.h"

namespace gfx {

enum class FilterKind { Box, Triangle };
enum class EdgeMode { Wrap, Mirror, Clamp };

struct ImageFilter {
    FilterKind kind = FilterKind::Box;
    EdgeMode edgeU = EdgeMode::Wrap;
    EdgeMode edgeV = EdgeMode::Wrap;
};

// D3DX filter flags: low byte 4 = triangle (5 = box; anything else is taken as
// box), 0x10000 / 0x20000 mirror in u / v. 0x70004 is the mirrored triangle.
ImageFilter ImageFilterFromFlags(uint32_t flags);

// Rebuilds every level below level 0 of each face; the image gets `levels`
// levels (0 = the full chain down to 1×1, larger values are limited to it).
void GenerateMips(Image& image, const ImageFilter& filter, uint32_t levels = 0);

// Level 0 of every face resampled to width × height; one level. Nothing when
// the size is 0 or above kMaxImageDimension.
std::optional<Image> ResizeImage(const Image& image, uint32_t width, uint32_t height,
                                 const ImageFilter& filter);

}  // namespace gfx
