/*
 * Generates the toon pass's shading-ramp and edge textures in memory and writes them to disk as a
 * BMP and a DDS. Both images come from Strip, which fills every row of a 64 × 4 ARGB image with
 * the same colour for each column, so only u matters.
 */
#include "fx/ToonTextures.h"

#include <algorithm>

#include "gfx/image/Dds.h"
#include "gfx/image/PixelConvert.h"
#include "gfx/image/PngWriter.h"
#include "platform/Files.h"

namespace fx {
namespace {

uint32_t Grey(uint8_t value) {
    return 0xff000000u | (uint32_t{value} << 16) | (uint32_t{value} << 8) | value;
}

// Writes four bytes per texel into surface 0 of level 0, row by row.
gfx::Image Strip(uint32_t (*colourAt)(uint32_t u)) {
    gfx::Image image =
        *gfx::Image::Create(gfx::Format::A8R8G8B8, kToonTextureWidth, kToonTextureHeight);
    for (uint32_t y = 0; y < kToonTextureHeight; ++y) {
        for (uint32_t x = 0; x < kToonTextureWidth; ++x) {
            gfx::WriteTexel(gfx::Format::A8R8G8B8, colourAt(x),
                            &image.Surface(0, 0)[(y * kToonTextureWidth + x) * 4]);
        }
    }
    return image;
}

}  // namespace

gfx::Image MakeToonShadeImage() {
    return Strip([](uint32_t u) {
        // Columns 0–21 take the darkest grey and 22–43 the middle grey; 44–63 take the lightest,
        // since 63 / 22 = 2.
        return Grey(kToonShadeSteps[std::min<uint32_t>(u / kToonShadeStepWidth, 2)]);
    });
}

gfx::Image MakeToonEdgeImage() {
    // Columns 0–18 are dark, and the remaining 45 are white.
    return Strip([](uint32_t u) { return Grey(u < kToonEdgeTexels ? kToonEdgeDark : 0xff); });
}

// Stops at the first failed write, so a failure on the shade file leaves the edge file unwritten.
bool WriteToonTextures(const std::string& folder, std::string& error) {
    const std::string shade = platform::JoinPath(folder, kToonShadeFile);
    const std::string edge = platform::JoinPath(folder, kToonEdgeFile);
    if (!platform::WriteWholeFile(shade, gfx::EncodeBmp(MakeToonShadeImage()))) {
        error = "cannot write " + shade;
        return false;
    }
    if (!platform::WriteWholeFile(edge, gfx::WriteDds(MakeToonEdgeImage()))) {
        error = "cannot write " + edge;
        return false;
    }
    return true;
}

}  // namespace fx
