#pragma once
// A small scene made from the project's own means: meshes written with the
// .x writer, textures generated as PNG files, materials, lights, cameras,
// fog and animated values. `qlxm-tool make-demo` saves it; tests use it as
// their rich scene.
//
// Content (placed at the scene origin, seen by camera 1 from -z):
//   slot 0  "floor.x": a flat textured slab, 40 x 1 x 40, material 1 (two
//           texture stages: the checker texture modulated by the stripes
//           texture, stage 1 through a projected wrap), render group 1
//   slot 1  "tower.x": a red box with a child frame "Top" holding a green
//           box 4 units above; its position is keyed (x from -8 at 0 s to 8
//           at 4 s), its top's own colours keyed from blue to yellow
//   slot 2  "pane.x": a glass pane, material 2 (blending, own colours with
//           diffuse alpha 0.5), render group 2 - the transparent object
//   slot 3  "wall.x": a red wall far behind, beyond the fog's end
//   slot 4  a particle fountain (kind 103) left in front, material "Spray"
//           (the glow texture added, SRCALPHA + ONE)
//   slot 5  a lens flare (kind 104) high up on the right, material "Shine"
//   slot 6  a 3D text (kind 101) "Quillax" on the left, material "Gold"
//   slots 7 to 10  a toon, a fur and a bump object and a skinned, animated
//           model (DemoEffects.h)
//   lights  slot 0 directional (white), slot 1 point (with specular)
//   cameras 0 "Default Cam", 1 "Front" (current), 2 "Top" with render to
//           texture at 128 texels
//   fog     on, 30 .. 90, grey-blue; background and fog colour equal;
//           the ambient colour keyed over 4 s
// The textures are registered with the process's texture library when there
// is one (they then appear in the saved texture list).

#include <string>
#include <vector>

namespace scene {
class Scene;
}

namespace tool {

struct DemoScene {
    std::vector<std::string> meshFiles;
    std::vector<std::string> textureFiles;
};

// Writes the demo's files into folder (which must exist) and fills scene
// (reset first). False with a reason in error when a file cannot be written
// or loaded.
bool BuildDemoScene(scene::Scene& scene, const std::string& folder, DemoScene& files,
                    std::string& error);

// The length of the demo's animation in seconds.
inline constexpr float kDemoLength = 4.0f;

}  // namespace tool
