#pragma once
// How the aquarium finds what a scene author named: materials by their exact
// name, objects by their name or by the material they draw with, and the
// colour set the aquarium drives on an object. Every lookup may find nothing;
// the callers then leave that feature out.

#include <cstdint>
#include <string_view>

namespace fx {
class ColourSet;
class TexturePass;
}  // namespace fx
namespace scene {
class Scene;
class SceneObject;
}  // namespace scene

namespace aquarium {

// The slot (1 to 499) of the first material named exactly name, or -1.
int32_t FindMaterial(const scene::Scene& scene, std::string_view name);
// The first pass of the material in slot when it is a texture pass, else null.
fx::TexturePass* FirstPass(const scene::Scene& scene, int32_t slot);
// FindMaterial and FirstPass in one.
fx::TexturePass* FirstPassNamed(const scene::Scene& scene, std::string_view name);

// Whether a node of object's tree draws with the material in slot.
bool UsesMaterial(scene::SceneObject& object, int32_t slot);
// The first object slot at or after from whose tree draws with the material
// in slot, or -1.
int32_t FindObjectUsing(const scene::Scene& scene, int32_t slot, int32_t from = 0);

// The object slot of the object called name: the first whose display name,
// node name or file title (the file name of its source without extension)
// is exactly name; else the first object that draws with a material of that
// name. -1 when there is none.
int32_t FindObject(const scene::Scene& scene, std::string_view name);

// The colour set the aquarium drives on an object: the own colours of the
// first node of its tree that has a mesh (the root when none has one). A
// node without own colours gets a set of its own (use 1) with the colours of
// its mesh's first material, so the aquarium's colours take effect.
fx::ColourSet& ColourSetOf(scene::SceneObject& object);

}  // namespace aquarium
