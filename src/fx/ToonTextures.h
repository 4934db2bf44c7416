#pragma once
// The two textures of the toon pass, made by the project itself (no art
// files ship). Both are looked up along u only (the toon program writes one
// coordinate per set) and drawn with clamped u and point filtering:
//
//   "64shade.bmp"   64 x 4, the shading ramp: u is the cosine between the
//                   normal and the light, falling into three steps (dark
//                   below 1/3, middle below 2/3, full light above)
//   "edgeimage.dds" 64 x 4 A8R8G8B8, the silhouette: u is the cosine between
//                   the normal and the view, dark below 0.3 (where the
//                   surface turns away from the eye) and white above
//
// The toon pass names them "textures\64shade.bmp" and
// "textures\edgeimage.dds"; the resource search finds them by file name in
// the scene's folder, the project's folder or the program's folders.

#include <cstdint>
#include <string>

#include "gfx/image/Image.h"

namespace fx {

inline constexpr uint32_t kToonTextureWidth = 64;
inline constexpr uint32_t kToonTextureHeight = 4;
inline constexpr const char* kToonShadeFile = "64shade.bmp";
inline constexpr const char* kToonEdgeFile = "edgeimage.dds";

// The grey of each ramp step, darkest first, and where the steps change (in texels).
inline constexpr uint8_t kToonShadeSteps[3] = {0x70, 0xb8, 0xff};
inline constexpr uint32_t kToonShadeStepWidth = 22;
inline constexpr uint8_t kToonEdgeDark = 0x18;
inline constexpr uint32_t kToonEdgeTexels = 19;

gfx::Image MakeToonShadeImage();
gfx::Image MakeToonEdgeImage();

// Writes both files into folder (which must exist); false with the reason.
bool WriteToonTextures(const std::string& folder, std::string& error);

}  // namespace fx
