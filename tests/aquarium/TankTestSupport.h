#pragma once
// A tank scene built in code for the environment's tests: materials of one
// texture pass under given names, and box objects under given names,
// optionally drawing with one of those materials.

#include <memory>
#include <string>

#include "fx/Material.h"
#include "fx/MaterialTable.h"
#include "fx/TexturePass.h"
#include "gfx/mesh/Mesh.h"
#include "scene/MaterialBinding.h"
#include "scene/MeshObject.h"
#include "scene/Scene.h"
#include "scene/SceneObject.h"

namespace tanktest {

// A material with one texture pass whose colours are in use; its slot.
inline int32_t AddMaterial(scene::Scene& scene, const std::string& name) {
    const int32_t slot = scene.Materials().LowestFreeSlot();
    fx::Material* material = scene.Materials().CreateMaterial();
    material->SetName(name);
    auto* pass = static_cast<fx::TexturePass*>(material->AddPass(fx::kTexturePassKind));
    pass->colours.use = 1;
    return slot;
}

inline fx::TexturePass* PassOf(const scene::Scene& scene, int32_t slot) {
    return static_cast<fx::TexturePass*>(scene.Materials().At(slot)->Pass(0));
}

// A unit box object called name (its display name), drawing with the
// material in slot when slot > 0; its object slot.
inline int32_t AddObject(scene::Scene& scene, const std::string& name, int32_t material = 0) {
    auto object = std::make_unique<scene::SceneObject>();
    object->Block().SetDisplayName(name);
    object->SetMesh(scene::MeshObject::FromMesh(*gfx::CreateBox(1.0f, 1.0f, 1.0f), name));
    if (material > 0) {
        scene::MaterialBinding& binding = object->MakeBinding();
        binding.use = 1;
        binding.materialNumber = material;
    }
    int32_t slot = 0;
    while (scene.Object(slot) != nullptr) {
        ++slot;
    }
    return scene.SetObject(slot, std::move(object));
}

}  // namespace tanktest
