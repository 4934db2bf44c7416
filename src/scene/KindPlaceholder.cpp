/*
 * Gives kinds without their own mesh a hidden box as the owner's mesh, so that the owner's bounds
 * come from it. It draws that box in wireframe for the editor and remakes its device copy on the
 * runtime's device.
 */
#include "scene/KindPlaceholder.h"

#include <optional>

#include "gfx/mesh/Mesh.h"
#include "platform/MessageBox.h"
#include "platform/Runtime.h"
#include "scene/EditorAids.h"
#include "scene/SceneObject.h"
#include "scene/ScenePass.h"
#include "scene/SceneRuntime.h"

namespace scene {

void BuildKindPlaceholder(SceneObject& owner) {
    std::optional<gfx::Mesh> box =
        gfx::CreateBox(kPlaceholderSize, kPlaceholderSize, kPlaceholderSize);
    if (!box) {
        platform::ShowMessage("errfdsfds");
        return;
    }
    owner.SetMesh(MeshObject::FromMesh(std::move(*box), "Settings"));
    // Drawing is switched off so that the box is only drawn through DrawKindPlaceholder, which
    // enables it briefly.
    owner.Mesh()->SetDrawEnabled(false);
    owner.ComputeBounds();
    if (gfx::Device* device = GetSceneRuntime().device) {
        owner.Mesh()->RestoreDeviceObjects(*device);
    }
}

void DrawKindPlaceholder(SceneObject* owner) {
    gfx::Device* device = GetSceneRuntime().device;
    MeshObject* mesh = owner != nullptr ? owner->Mesh() : nullptr;
    const bool boxes =
        (SharedEditorAids().Settings().displayFlags & DisplayFlag::kSelectionBox) != 0;
    if (mesh == nullptr || device == nullptr || !InScenePass() || !boxes ||
        platform::GetRuntime().playing) {
        return;
    }
    device->SetRenderState(gfx::RenderState::FillMode, gfx::Fill::Wireframe);
    // Drawing is enabled only around this call and disabled again, so the box stays hidden
    // everywhere else. Afterwards the fill mode is set to solid.
    mesh->SetDrawEnabled(true);
    mesh->Render(*device, {.materials = false, .textures = false});
    mesh->SetDrawEnabled(false);
    device->SetRenderState(gfx::RenderState::FillMode, gfx::Fill::Solid);
}

void RestoreKindPlaceholder(SceneObject* owner) {
    if (owner != nullptr && owner->Mesh() != nullptr) {
        if (gfx::Device* device = GetSceneRuntime().device) {
            owner->Mesh()->RestoreDeviceObjects(*device);
        }
    }
}

}  // namespace scene
