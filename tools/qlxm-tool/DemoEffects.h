#pragma once
// The demo scene's animated model and its objects drawn through the
// vertex-shader passes, in a row behind the tower (z = 8), left to right:
//   slot 4  "ball.x" (radius 0.4, scaled 6x): material 3 "Toon" (orange,
//           lit by light 0)
//   slot 5  "ball.x": material 4 "Fur" (speckled fur texture "fur.png",
//           lit by light 0)
//   slot 6  "slab.x" (4 x 4 x 1, textured, scaled 1.25x): material 5 "Bump" (normal map
//           "bumps.png" dotted with the light, times the checker), lit by
//           the point light 1
//   slot 7  a skinned mesh showing "walker.x" (scaled 1.3x): a striped
//           stalk of three bones that sways over a 3 s loop; its animation
//           time follows
//           the scene's ("Key" 0 s at 0 s to 4 s at 4 s)
// The toon pass's textures ("64shade.bmp", "edgeimage.dds") are written
// beside the scene, where the resource search finds them.

#include <string>

#include "DemoScene.h"

namespace scene {
class Scene;
}

namespace tool {

// Writes the files into folder and adds the objects and materials to scene
// (materials 3 to 5 and object slots 4 to 7 must be free). False with a
// reason when a file cannot be written or loaded.
bool AddDemoEffects(scene::Scene& scene, const std::string& folder, DemoScene& files,
                    std::string& error);

}  // namespace tool
