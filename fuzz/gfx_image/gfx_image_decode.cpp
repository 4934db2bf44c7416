// BMP, JPG, TGA, PNG and PPM files from outside, through type detection,
// libjpeg-turbo (JPEG) and stb_image (the others).
#include <stb_image.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "gfx/image/ImageDecode.h"
#include "gfx/image/JpegDecode.h"
#include "gfx/image/PixelConvert.h"
#include "gfx/image/PngWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    if (gfx::DetectImageType(bytes) == gfx::ImageFileType::Dds) {
        return 0;  // the DDS reader has its own target
    }
    // Huge claimed sizes are refused or decoded by the same code as small
    // ones, only slower; the size limits have their own tests.
    if (gfx::DetectImageType(bytes) == gfx::ImageFileType::Jpeg) {
        uint32_t width = 0, height = 0;
        if (gfx::ReadJpegSize(bytes, &width, &height) &&
            static_cast<uint64_t>(width) * height > 1024 * 1024) {
            return 0;
        }
    } else {
        int width = 0, height = 0, channels = 0;
        if (size <= INT_MAX &&
            stbi_info_from_memory(data, static_cast<int>(size), &width, &height, &channels) &&
            std::llabs(static_cast<long long>(width) * height) > 1024 * 1024) {
            return 0;
        }
    }
    std::string error;
    auto image = gfx::DecodeImage(bytes, &error);
    if (!image) {
        if (error.empty()) {
            __builtin_trap();
        }
        return 0;
    }
    if (image->LevelCount() != 1 || image->FaceCount() != 1 ||
        image->Width() > gfx::kMaxImageDimension || image->Height() > gfx::kMaxImageDimension) {
        __builtin_trap();
    }
    auto texels = gfx::SurfaceToArgb(*image, 0, 0);
    if (texels.size() != static_cast<size_t>(image->Width()) * image->Height()) {
        __builtin_trap();
    }
    // Small images make the round trip through the PNG writer.
    if (texels.size() <= 1024) {
        auto back = gfx::DecodeImage(gfx::EncodePng(*image));
        if (!back || gfx::SurfaceToArgb(*back, 0, 0) != texels) {
            __builtin_trap();
        }
    }
    return 0;
}
