/*
 * Looks up materials by exact name in the scene's material table, objects by name or by the
 * material their node tree draws with, and the colour set the aquarium writes on an object.
 * FindObject falls back on FindMaterial and then FindObjectUsing, which tests each object's tree
 * with UsesMaterial. ColourSetOf creates a binding's own colours on the first request, seeded from
 * the mesh.
 */
#include "aquarium/SceneBindings.h"

#include <algorithm>
#include <memory>
#include <string>

#include "fx/ColourSet.h"
#include "fx/Material.h"
#include "fx/MaterialTable.h"
#include "fx/TexturePass.h"
#include "platform/Files.h"
#include "scene/MaterialBinding.h"
#include "scene/MeshObject.h"
#include "scene/Scene.h"
#include "scene/SceneObject.h"

namespace aquarium {
namespace {

// The file name of path without its extension.
std::string FileTitle(const std::string& path) {
    std::string name = platform::FileNameOfPath(path);
    // rfind keeps everything before the last dot, so "reef.a.x" gives "reef.a". A name whose only
    // dot comes first is kept whole because the dot must be past position 0.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        name.resize(dot);
    }
    return name;
}

bool Called(const scene::SceneObject& object, std::string_view name) {
    // The three names are tried in order, and the file title is computed only when a source path
    // is set.
    return object.Block().DisplayName() == name || object.Name() == name ||
           (!object.SourcePath().empty() && FileTitle(object.SourcePath()) == name);
}

}  // namespace

int32_t FindMaterial(const scene::Scene& scene, std::string_view name) {
    // Slot 0 is never searched. When names repeat, the lowest slot wins.
    for (int32_t slot = 1; slot < fx::MaterialTable::kSlots; ++slot) {
        const fx::Material* material = scene.Materials().At(slot);
        if (material != nullptr && material->Name() == name) {
            return slot;
        }
    }
    return -1;
}

fx::TexturePass* FirstPass(const scene::Scene& scene, int32_t slot) {
    if (slot < 0) {
        return nullptr;
    }
    const fx::Material* material = scene.Materials().At(slot);
    if (material == nullptr || material->PassCount() == 0) {
        return nullptr;
    }
    fx::ShaderPass* pass = material->Pass(0);
    // Only a texture pass is returned; any other kind of first pass yields null.
    if (pass == nullptr || pass->Kind() != fx::kTexturePassKind) {
        return nullptr;
    }
    return static_cast<fx::TexturePass*>(pass);
}

fx::TexturePass* FirstPassNamed(const scene::Scene& scene, std::string_view name) {
    return FirstPass(scene, FindMaterial(scene, name));
}

bool UsesMaterial(scene::SceneObject& object, int32_t slot) {
    // Slot 0 and negative slots, including FindMaterial's -1, match nothing.
    if (slot <= 0) {
        return false;
    }
    bool uses = false;
    // The walk visits every node even after a hit; uses can only turn true.
    object.ForEachNode([&](scene::SceneObject& node) {
        const scene::MaterialBinding* binding = node.Binding();
        if (binding != nullptr && binding->materialNumber == slot) {
            uses = true;
        }
    });
    return uses;
}

int32_t FindObjectUsing(const scene::Scene& scene, int32_t slot, int32_t from) {
    if (slot <= 0) {
        return -1;
    }
    // A negative from is raised to 0, so a from of -5 searches from slot 0.
    for (int32_t i = std::max(from, 0); i < scene::Scene::kObjectSlots; ++i) {
        scene::SceneObject* object = scene.Object(i);
        if (object != nullptr && UsesMaterial(*object, slot)) {
            return i;
        }
    }
    return -1;
}

int32_t FindObject(const scene::Scene& scene, std::string_view name) {
    for (int32_t i = 0; i < scene::Scene::kObjectSlots; ++i) {
        const scene::SceneObject* object = scene.Object(i);
        if (object != nullptr && Called(*object, name)) {
            return i;
        }
    }
    // Name matches win: an object named after the material is returned before any object that
    // draws with it.
    return FindObjectUsing(scene, FindMaterial(scene, name));
}

fx::ColourSet& ColourSetOf(scene::SceneObject& object) {
    scene::SceneObject* target = nullptr;
    // Only the first mesh node visited is kept.
    object.ForEachMeshNode([&target](scene::SceneObject& node) {
        if (target == nullptr) {
            target = &node;
        }
    });
    if (target == nullptr) {
        target = &object;
    }
    scene::MaterialBinding& binding = target->MakeBinding();
    if (binding.ownColours == nullptr) {
        auto colours = std::make_unique<fx::ColourSet>();
        const scene::MeshObject* mesh = target->Mesh();
        if (mesh != nullptr && !mesh->Materials().empty()) {
            const gfx::Material& material = mesh->Materials().front();
            colours->diffuse = material.diffuse;
            colours->ambient = material.ambient;
            colours->specular = material.specular;
            colours->power = material.power;
        }
        // The set is created once per binding, so later calls return the same set and the
        // aquarium's writes to it persist.
        binding.ownColours = std::move(colours);
    }
    return *binding.ownColours;
}

}  // namespace aquarium
