#pragma once
// The whole default content, written into a folder:
//   fish/       the fish meshes and the species textures
//   Textures/   textures the effects and the player share (toon ramps, ...)
//   music/      one MIDI piece per tank
//   tank/       the tanks' textures (caustics, bubbles, sand, rock, decorations)
// Everything is made from code with fixed seeds: the same program writes
// the same bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace content {

struct ContentReport {
    std::vector<std::string> files;  // every file written, in order
};

// False with a reason when a file cannot be written.
bool WriteContentSet(const std::string& folder, ContentReport& report, std::string& error);

// The music of each tank, by file name ("CoralReef.mid", ...).
struct TankMusic {
    const char* file;
    uint32_t seed;
    int tonic;
    int mode;
    float tempo;
    int bars;
    int melodyProgram;
};
const std::vector<TankMusic>& TankMusicList();

// The effect textures under their stored names: "64shade.bmp" (a 64-wide
// shading ramp in three steps) and "edgeimage.dds" (dark at the silhouette
// end), written into folder.
bool WriteEffectTextures(const std::string& folder, ContentReport& report, std::string& error);

}  // namespace content
