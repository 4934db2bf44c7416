#pragma once
// The small meshes the editor draws for lights and cameras, shared by all of
// them: "point.x" for point lights, "spot.x" for spot lights, "camera.x" for
// directional lights and, as a second copy, for cameras. They are program
// resources, loaded from the program folder when "spot.x" lies there, with
// their own materials switched off.

#include <memory>
#include <string>

#include "gfx/device/Device.h"
#include "scene/MeshObject.h"

namespace scene {

class Gizmos {
public:
    static constexpr const char* kPointFile = "point.x";
    static constexpr const char* kSpotFile = "spot.x";
    static constexpr const char* kCameraFile = "camera.x";

    // Drops the meshes and loads them again from folder, scaled by scale in
    // x, y and z. Without "spot.x" in the folder there are no gizmos (false).
    bool Rebuild(const std::string& folder, float scale);
    void Clear();

    // Null when not loaded.
    MeshObject* Point() const { return m_point.get(); }
    MeshObject* Spot() const { return m_spot.get(); }
    MeshObject* Directional() const { return m_directional.get(); }
    MeshObject* Camera() const { return m_camera.get(); }

    // Device copies; a rebuild restores them on the device last given.
    void RestoreDeviceObjects(gfx::Device& device);
    void InvalidateDeviceObjects();

private:
    std::unique_ptr<MeshObject> m_point;
    std::unique_ptr<MeshObject> m_spot;
    std::unique_ptr<MeshObject> m_directional;
    std::unique_ptr<MeshObject> m_camera;
    gfx::Device* m_device = nullptr;  // Not owned.
};

// The gizmos of the process.
Gizmos& SharedGizmos();

}  // namespace scene
