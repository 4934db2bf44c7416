/*
 * Turns an image surface or a raw RGBA buffer into PNG or BMP bytes through stb_image_write,
 * collecting its output in a vector, and saves PNG files. EncodePng and EncodeBmp decode the
 * surface to A8R8G8B8 words with SurfaceToArgb, reorder the bytes into R, G, B (and A), and hand
 * them on; WritePng encodes face 0, level 0 and writes the bytes to disk.
 */
#include "gfx/image/PngWriter.h"

#include <stb_image_write.h>

#include <climits>

#include "gfx/image/PixelConvert.h"
#include "platform/Files.h"

namespace gfx {

namespace {

// The stb_image_write output callback: context is the output vector, and each chunk the encoder
// emits is appended in order.
void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::vector<uint8_t> EncodePngRgba(const uint8_t* rgba, uint32_t width, uint32_t height,
                                   size_t stride, bool bottomUp, bool keepAlpha) {
    std::vector<uint8_t> out;
    // Refused input gives an empty vector, the same as an encoder failure, so callers test only
    // for empty.
    if (rgba == nullptr || !ImageSizeAllowed(width, height) ||
        stride < static_cast<size_t>(width) * 4) {
        return out;
    }
    const uint32_t channels = keepAlpha ? 4 : 3;
    // Repacked rows, top first, in the channel count wanted.
    std::vector<uint8_t> rows(static_cast<size_t>(width) * height * channels);
    for (uint32_t y = 0; y < height; ++y) {
        // With bottomUp, output row 0 comes from the last source row: height 3 takes source rows
        // 2, 1, 0.
        const uint8_t* src = rgba + stride * (bottomUp ? height - 1 - y : y);
        uint8_t* dst = &rows[static_cast<size_t>(y) * width * channels];
        for (uint32_t x = 0; x < width; ++x) {
            // Copying only the first channels bytes of each 4-byte texel drops alpha for RGB
            // output.
            for (uint32_t c = 0; c < channels; ++c) {
                dst[x * channels + c] = src[x * 4 + c];
            }
        }
    }
    // The repacked rows have no gap between them, so the row length handed to stb is width ×
    // channels.
    const int rowBytes = static_cast<int>(width * channels);
    if (!stbi_write_png_to_func(Append, &out, static_cast<int>(width), static_cast<int>(height),
                                static_cast<int>(channels), rows.data(), rowBytes)) {
        out.clear();
    }
    return out;
}

std::vector<uint8_t> EncodePng(const Image& image, uint32_t face, uint32_t level) {
    if (image.Empty() || face >= image.FaceCount() || level >= image.LevelCount()) {
        return {};
    }
    std::vector<uint32_t> argb = SurfaceToArgb(image, face, level);
    std::vector<uint8_t> rgba(argb.size() * 4);
    for (size_t i = 0; i < argb.size(); ++i) {
        // Words are 0xAARRGGBB; shifts of 16, 8, 0 and 24 put the bytes in R, G, B, A order.
        rgba[i * 4 + 0] = static_cast<uint8_t>(argb[i] >> 16);
        rgba[i * 4 + 1] = static_cast<uint8_t>(argb[i] >> 8);
        rgba[i * 4 + 2] = static_cast<uint8_t>(argb[i]);
        rgba[i * 4 + 3] = static_cast<uint8_t>(argb[i] >> 24);
    }
    const uint32_t width = image.LevelWidth(level);
    return EncodePngRgba(rgba.data(), width, image.LevelHeight(level),
                         static_cast<size_t>(width) * 4, false, HasAlpha(image.GetFormat()));
}

std::vector<uint8_t> EncodeBmp(const Image& image, uint32_t face, uint32_t level) {
    std::vector<uint8_t> out;
    if (image.Empty() || face >= image.FaceCount() || level >= image.LevelCount()) {
        return out;
    }
    const std::vector<uint32_t> argb = SurfaceToArgb(image, face, level);
    std::vector<uint8_t> rgb(argb.size() * 3);
    for (size_t i = 0; i < argb.size(); ++i) {
        rgb[i * 3 + 0] = static_cast<uint8_t>(argb[i] >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(argb[i] >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(argb[i]);
    }
    if (!stbi_write_bmp_to_func(Append, &out, static_cast<int>(image.LevelWidth(level)),
                                static_cast<int>(image.LevelHeight(level)), 3, rgb.data())) {
        out.clear();
    }
    return out;
}

bool WritePng(const std::string& path, const Image& image, std::string* error) {
    // Only face 0, level 0 is written; a failed encode and a failed write give different messages.
    std::vector<uint8_t> png = EncodePng(image);
    if (png.empty()) {
        if (error != nullptr) {
            *error = "PNG: cannot encode the image";
        }
        return false;
    }
    if (!platform::WriteWholeFile(path, png)) {
        if (error != nullptr) {
            *error = "cannot write " + path;
        }
        return false;
    }
    return true;
}

}  // namespace gfx
