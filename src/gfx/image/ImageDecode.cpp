/*
 * Identifies an image file by its leading bytes and routes it to the DDS reader, the JPEG decoder,
 * or stb_image for PNG, BMP, PNM and TGA. GIF, PSD and HDR are recognised only to be refused with
 * a named reason. The stb path reads the header first and checks the size against the image limits
 * before decoding pixels. It then repacks stb's R, G, B[, A] bytes into L8, X8R8G8B8 or A8R8G8B8
 * in B, G, R, A byte order. Errors are written only when an error pointer is given, prefixed by
 * the type name.
 */
#include "gfx/image/ImageDecode.h"

#include <stb_image.h>

#include <climits>
#include <cstring>
#include <memory>

#include "gfx/image/Dds.h"
#include "gfx/image/JpegDecode.h"
#include "platform/Files.h"

namespace gfx {

namespace {

// Input shorter than the magic never matches.
bool StartsWith(std::span<const uint8_t> bytes, const char* magic, size_t length) {
    return bytes.size() >= length && std::memcmp(bytes.data(), magic, length) == 0;
}

void SetError(std::string* error, const std::string& text) {
    if (error != nullptr) {
        *error = text;
    }
}

// Frees stb's pixel buffer through stbi_image_free when the unique_ptr leaves scope, early returns
// included.
struct StbFree {
    void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

std::optional<Image> DecodeWithStb(std::span<const uint8_t> bytes, ImageFileType type,
                                   std::string* error) {
    const std::string prefix = std::string(ImageFileTypeName(type)) + ": ";
    // stb takes the length as an int.
    if (bytes.size() > static_cast<size_t>(INT_MAX)) {
        SetError(error, prefix + "file too large");
        return std::nullopt;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    // The header alone first, so that a lying size is refused before any allocation.
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) {
        const char* reason = stbi_failure_reason();
        SetError(error, prefix + (reason != nullptr ? reason : "cannot decode"));
        return std::nullopt;
    }
    // stb reports a top-down BMP's height as negative here (not when loading).
    const int64_t infoWidth = width < 0 ? -static_cast<int64_t>(width) : width;
    const int64_t infoHeight = height < 0 ? -static_cast<int64_t>(height) : height;
    // For example, a reported 10 × −20 is checked as 10×20.
    if (!ImageSizeAllowed(static_cast<uint64_t>(infoWidth), static_cast<uint64_t>(infoHeight))) {
        SetError(error, prefix + "bad size " + std::to_string(infoWidth) + "x" +
                            std::to_string(infoHeight));
        return std::nullopt;
    }
    // A requested channel count of 0 keeps the file's own channels, from 1 to 4.
    std::unique_ptr<stbi_uc, StbFree> pixels(
        stbi_load_from_memory(data, length, &width, &height, &channels, 0));
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        SetError(error, prefix + (reason != nullptr ? reason : "cannot decode"));
        return std::nullopt;
    }
    // The size is checked again because the full load reports its own values.
    if (width <= 0 || height <= 0 ||
        !ImageSizeAllowed(static_cast<uint64_t>(width), static_cast<uint64_t>(height)) ||
        channels < 1 || channels > 4) {
        SetError(error, prefix + "bad layout");
        return std::nullopt;
    }
    // Grey with alpha (2 channels) also becomes A8R8G8B8, with the grey copied into R, G and B; 3
    // channels get an alpha byte of 255.
    const Format format = channels == 1   ? Format::L8
                          : channels == 3 ? Format::X8R8G8B8
                                          : Format::A8R8G8B8;
    auto image = Image::Create(format, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    if (!image) {
        SetError(error, prefix + "bad layout");
        return std::nullopt;
    }
    std::span<uint8_t> out = image->Surface(0, 0);
    const stbi_uc* in = pixels.get();
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    switch (channels) {
        case 1:
            // L8 is one byte per texel, the same as stb's one-channel output.
            std::memcpy(out.data(), in, count);
            break;
        case 2:
            for (size_t i = 0; i < count; ++i, in += 2) {
                uint8_t* p = &out[i * 4];
                p[0] = p[1] = p[2] = in[0];
                p[3] = in[1];
            }
            break;
        case 3:
            for (size_t i = 0; i < count; ++i, in += 3) {
                uint8_t* p = &out[i * 4];
                // Reorders stb's R, G, B into the B, G, R byte order of X8R8G8B8.
                p[0] = in[2];
                p[1] = in[1];
                p[2] = in[0];
                p[3] = 255;
            }
            break;
        default:
            for (size_t i = 0; i < count; ++i, in += 4) {
                uint8_t* p = &out[i * 4];
                p[0] = in[2];
                p[1] = in[1];
                p[2] = in[0];
                p[3] = in[3];
            }
            break;
    }
    return image;
}

}  // namespace

// The order of the tests matters: DDS is tried first. TGA has no magic, so any input of at least
// 18 bytes that matched nothing else is taken as TGA.
ImageFileType DetectImageType(std::span<const uint8_t> bytes) {
    if (LooksLikeDds(bytes))
        return ImageFileType::Dds;
    if (StartsWith(bytes, "\x89PNG\r\n\x1a\n", 8))
        return ImageFileType::Png;
    if (StartsWith(bytes, "\xff\xd8", 2))
        return ImageFileType::Jpeg;
    if (StartsWith(bytes, "BM", 2))
        return ImageFileType::Bmp;
    if (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7') {
        return ImageFileType::Pnm;
    }
    if (StartsWith(bytes, "GIF8", 4))
        return ImageFileType::Gif;
    if (StartsWith(bytes, "8BPS", 4))
        return ImageFileType::Psd;
    if (StartsWith(bytes, "#?RADIANCE", 10) || StartsWith(bytes, "#?RGBE", 6)) {
        return ImageFileType::Hdr;
    }
    if (bytes.size() < 18)
        return ImageFileType::Unknown;
    return ImageFileType::Tga;
}

const char* ImageFileTypeName(ImageFileType type) {
    switch (type) {
        case ImageFileType::Dds:
            return "DDS";
        case ImageFileType::Png:
            return "PNG";
        case ImageFileType::Jpeg:
            return "JPEG";
        case ImageFileType::Bmp:
            return "BMP";
        case ImageFileType::Pnm:
            return "PPM";
        case ImageFileType::Tga:
            return "TGA";
        case ImageFileType::Gif:
            return "GIF";
        case ImageFileType::Psd:
            return "PSD";
        case ImageFileType::Hdr:
            return "HDR";
        default:
            return "image";
    }
}

std::optional<Image> DecodeImage(std::span<const uint8_t> bytes, std::string* error) {
    const ImageFileType type = DetectImageType(bytes);
    switch (type) {
        case ImageFileType::Dds:
            return ReadDds(bytes, error);
        case ImageFileType::Jpeg:
            // Warnings (damage libjpeg decodes around) are not reported per file.
            return DecodeJpeg(bytes, error);
        case ImageFileType::Png:
        case ImageFileType::Bmp:
        case ImageFileType::Pnm:
        case ImageFileType::Tga:
            return DecodeWithStb(bytes, type, error);
        // These types are recognised but not decoded.
        case ImageFileType::Gif:
        case ImageFileType::Psd:
        case ImageFileType::Hdr:
            SetError(error, std::string(ImageFileTypeName(type)) + ": unsupported image type");
            return std::nullopt;
        default:
            SetError(error, "unknown image type");
            return std::nullopt;
    }
}

// A read failure names the path; decode failures carry DecodeImage's own message.
std::optional<Image> LoadImageFile(const std::string& path, std::string* error) {
    auto bytes = platform::ReadWholeFile(path);
    if (!bytes) {
        SetError(error, "cannot read " + path);
        return std::nullopt;
    }
    return DecodeImage(*bytes, error);
}

}  // namespace gfx
