#pragma once
// Reading image files: DDS with the own reader (Dds.h); JPEG through
// libjpeg-turbo (JpegDecode.h); BMP, TGA, PNG and binary PPM/PGM through
// stb_image. The file type is found from the bytes, not the name.
//
// Images come out as: grey → L8; grey with alpha and RGBA → A8R8G8B8;
// RGB → X8R8G8B8 (alpha byte 255). 16-bit samples are reduced to 8 bits.
// Images are one level, one face, rows top to bottom.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "gfx/image/Image.h"

namespace gfx {

enum class ImageFileType { Unknown, Dds, Png, Jpeg, Bmp, Pnm, Tga, Gif, Psd, Hdr };

// From the leading bytes. TGA has no signature: anything unrecognised is
// taken as a TGA candidate, which the decoder then accepts or refuses.
ImageFileType DetectImageType(std::span<const uint8_t> bytes);
const char* ImageFileTypeName(ImageFileType type);

// The image, or nothing with a one-line reason in *error ("PNG: bad ctype",
// "DDS: data truncated: ..."). Types outside the list above are refused.
std::optional<Image> DecodeImage(std::span<const uint8_t> bytes, std::string* error = nullptr);

// The whole file read, then DecodeImage; a missing or unreadable file gives
// "cannot read <path>".
std::optional<Image> LoadImageFile(const std::string& path, std::string* error = nullptr);

}  // namespace gfx
