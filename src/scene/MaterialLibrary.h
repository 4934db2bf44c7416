#pragma once
// Material library files (*.d3M): a scene's materials with the textures they
// use, saved to be merged into other scenes. The file is a compressed keyed
// chunk store block:
//   key 0   the saved texture list (store/TextureLibrary.h)
//   key 1   the material table image (fx/MaterialTable.h: key 100 + n per
//           occupied material slot n)
// Merging puts each library material into the lowest free slot of the scene's
// table and renumbers its stage textures by the ids the texture list got.

#include <cstdint>
#include <string>
#include <vector>

namespace store {
class TextureLibrary;
}

namespace scene {

class Scene;

inline constexpr int32_t kLibraryTextureListKey = 0;
inline constexpr int32_t kLibraryMaterialsKey = 1;
inline constexpr const char* kMaterialLibraryFilter = "Material Library Files (*.d3M)";

// Writes the scene's materials and the library's saved texture list (null
// library: the runtime's; none at all: an empty list). The list holds every
// file texture an enabled stage of the materials names, whether a mesh
// draws with it yet or not, besides the textures marked used. Without a
// path the save dialog "Save" asks for one. False when no path was chosen
// or the file could not be written (that is reported).
bool SaveMaterialLibrary(const Scene& scene, const std::string& path = {},
                         store::TextureLibrary* textures = nullptr);

// Loads the library's textures and adds its materials to the scene. Without a
// path the open dialog "Open" asks for one. A path that does not exist is
// ignored without a message. Materials that find no free slot are not added;
// nothing is overwritten. Returns the slots filled, in the library's order.
std::vector<int32_t> OpenMaterialLibrary(Scene& scene, const std::string& path = {},
                                         store::TextureLibrary* textures = nullptr);

}  // namespace scene
