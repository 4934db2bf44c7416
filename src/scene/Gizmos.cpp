/*
 * Loads the shared gizmo meshes from a folder, scales them, and keeps their device copies in step
 * with the last device given. SharedGizmos holds the single instance, which is created on first
 * use.
 */
#include "scene/Gizmos.h"

#include "platform/Files.h"

namespace scene {
namespace {

std::unique_ptr<MeshObject> LoadGizmo(const std::string& folder, const char* file, float scale) {
    auto mesh = std::make_unique<MeshObject>();
    // A missing or unreadable file gives a null gizmo, which the accessors report as not loaded.
    if (gfx::Failed(mesh->LoadFromFile(platform::JoinPath(folder, file)))) {
        return nullptr;
    }
    mesh->SetUseMaterials(false);
    mesh->ScalePositions({scale, scale, scale});
    return mesh;
}

}  // namespace

Gizmos& SharedGizmos() {
    static Gizmos gizmos;
    return gizmos;
}

void Gizmos::Clear() {
    m_point.reset();
    m_spot.reset();
    m_directional.reset();
    m_camera.reset();
}

bool Gizmos::Rebuild(const std::string& folder, float scale) {
    // Clearing first means a failed rebuild leaves no gizmos rather than the old ones.
    Clear();
    if (folder.empty() || !platform::FileExists(platform::JoinPath(folder, kSpotFile))) {
        return false;
    }
    m_point = LoadGizmo(folder, kPointFile, scale);
    m_spot = LoadGizmo(folder, kSpotFile, scale);
    m_directional = LoadGizmo(folder, kCameraFile, scale);
    m_camera = LoadGizmo(folder, kCameraFile, scale);
    // Freshly loaded meshes get device copies at once when a device has been given and not
    // invalidated since.
    if (m_device != nullptr) {
        RestoreDeviceObjects(*m_device);
    }
    return m_spot != nullptr;
}

void Gizmos::RestoreDeviceObjects(gfx::Device& device) {
    m_device = &device;
    for (MeshObject* mesh : {m_point.get(), m_spot.get(), m_directional.get(), m_camera.get()}) {
        if (mesh != nullptr) {
            mesh->RestoreDeviceObjects(device);
        }
    }
}

void Gizmos::InvalidateDeviceObjects() {
    m_device = nullptr;
    for (MeshObject* mesh : {m_point.get(), m_spot.get(), m_directional.get(), m_camera.get()}) {
        if (mesh != nullptr) {
            mesh->InvalidateDeviceObjects();
        }
    }
}

}  // namespace scene
