#pragma once
// The tanks' own textures: caustic light sequences (tileable in space and
// looping in time), the bubble sprite, plankton specks, sand, coral rock,
// the water surface seen from below, the back wall's fade, and the
// decorations' skins (leaves, growths, clam shell, starfish).

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/image/Image.h"

namespace content {

// Frame f (0 .. frames - 1) of a caustic sequence: bright filaments of
// light on black, size x size, tileable; frame frames equals frame 0.
// Brightness scales the light (1 for the sheets that add light to the
// scene, less for the overlays that add it on top of a textured surface).
gfx::Image CausticFrame(uint32_t size, int frame, int frames, uint32_t seed,
                        float brightness = 1.0f);

struct TankTexture {
    std::string file;  // file name as the scenes name it
    gfx::Image image;  // with its mip chain, in its file's format
};

// Every still texture of the tanks (not the caustic sequences).
std::vector<TankTexture> TankTextures();

// The still textures and four frames of a caustic sequence side by side on
// a dark blue ground, for the docs.
gfx::Image TankTextureSheet();

// Writes the caustic sequence prefix00.dds .. prefix31.dds (32 frames) into
// folder; the names it wrote are appended to files.
bool WriteCausticSequence(const std::string& folder, const std::string& prefix, uint32_t seed,
                          float brightness, std::vector<std::string>& files);

}  // namespace content
