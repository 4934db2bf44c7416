#pragma once
// PNG (and BMP) output through stb_image_write, for read-back images, thumbnails and
// tests. Files are written safely (platform::WriteWholeFile).

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/image/Image.h"

namespace gfx {

// 8-bit RGBA rows; stride is the distance between rows in bytes. bottomUp
// takes the rows in reverse (as GL reads them back). With keepAlpha false the
// file is RGB. Empty on failure (zero size, stride shorter than a row).
std::vector<uint8_t> EncodePngRgba(const uint8_t* rgba, uint32_t width, uint32_t height,
                                   size_t stride, bool bottomUp = false, bool keepAlpha = true);

// One surface of an image, decoded to 8-bit channels; RGBA when the format
// has alpha, else RGB.
std::vector<uint8_t> EncodePng(const Image& image, uint32_t face = 0, uint32_t level = 0);

// One surface of an image as a 24-bit BMP file (alpha dropped).
std::vector<uint8_t> EncodeBmp(const Image& image, uint32_t face = 0, uint32_t level = 0);

// EncodePng written to path; false with a reason in *error.
bool WritePng(const std::string& path, const Image& image, std::string* error = nullptr);

}  // namespace gfx
