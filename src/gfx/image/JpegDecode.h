#pragma once
// JPEG files through libjpeg-turbo: baseline, extended, progressive and
// arithmetic-coded, 8-bit samples. Greyscale comes out as L8, everything else
// (YCbCr, RGB, CMYK, YCCK) as X8R8G8B8 with alpha byte 255; one level, rows
// top to bottom.
//
// Damage that libjpeg decodes around (extraneous bytes between markers, as
// some image editors write them; a scan that ends early, whose rest reads
// grey) is a warning, not an error: the image loads and the first warning's
// text goes to *warning. Nothing is ever printed.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "gfx/image/Image.h"

namespace gfx {

// The image, or nothing with a one-line reason in *error ("JPEG: Unsupported
// JPEG data precision 12", "JPEG: bad size 20000x20000"). A header whose size
// ImageSizeAllowed refuses is refused before the image is allocated.
std::optional<Image> DecodeJpeg(std::span<const uint8_t> bytes, std::string* error = nullptr,
                                std::string* warning = nullptr);

// The size the header gives, without decoding the scans; false with a reason
// in *error when the header cannot be read.
bool ReadJpegSize(std::span<const uint8_t> bytes, uint32_t* width, uint32_t* height,
                  std::string* error = nullptr);

}  // namespace gfx
