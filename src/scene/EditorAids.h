#pragma once
// The editor's aids drawn with a scene: the reference grid with its axis
// lines, the selection box, and the camera track that picks the current
// camera (a key naming a camera makes it current, a frame without a key
// makes camera 0 current; a scene without any key keeps its camera). In the player the marker check clears every display flag and the
// grid stays off, so nothing of it shows there.
//
// Reference grid, with N = count, step = size / N and half = size / 2: N
// lines parallel to z at x = -half + k x step (k = 0 .. N - 1), each from
// z = -half to z = half - step, then N lines parallel to x at
// z = -half + k x step from x = -half to x = half - step (N lines each way,
// not N + 1). Axis lines: (+-1000, 0, 0), (0, +-1000, 0), (0, 0, +-1000).
// Vertices are bare positions (12 bytes).

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/device/Device.h"
#include "gfx/math/Vector.h"
#include "platform/Colour.h"
#include "scene/MeshObject.h"

namespace scene {

class Scene;

namespace DisplayFlag {
inline constexpr int32_t kSelectionBox = 1;
inline constexpr int32_t kCameraGizmos = 2;
inline constexpr int32_t kLightGizmo = 4;
}  // namespace DisplayFlag

class ReferenceGrid {
public:
    // A count below 1 (or a size that is not a positive number) gives no
    // grid lines; counts above kMaxCount are limited to it.
    static constexpr int32_t kMaxCount = 10000;
    static constexpr float kAxisExtent = 1000.0f;

    void Rebuild(float size, int32_t count);
    // Line list: two positions per line.
    const std::vector<gfx::Vec3>& Lines() const { return m_lines; }
    const std::vector<gfx::Vec3>& Axes() const { return m_axes; }
    float Step() const { return m_step; }

private:
    std::vector<gfx::Vec3> m_lines;
    std::vector<gfx::Vec3> m_axes;
    float m_step = 0.0f;
};

struct EditorSettings {
    int32_t displayFlags = 7;
    bool useGrid = false;
    float gridSize = 100.0f;
    int32_t gridCount = 10;
    float gridDistance = 15.0f;
    platform::ColourF gridColour{0.8666667f, 0.6f, 0.2f, 0.0f};
};

class EditorAids {
public:
    static constexpr float kSelectionBoxRatio = 0.5263158f;
    static constexpr uint32_t kSelectionColour = 0x990088;
    static constexpr uint32_t kNodeBoxColour = 0xffffff;
    static constexpr float kAxisOffset = 0.001f;
    static constexpr float kGizmoGridGrey = 0.4666667f;

    EditorSettings& Settings() { return m_settings; }
    const EditorSettings& Settings() const { return m_settings; }
    const ReferenceGrid& Grid() const { return m_grid; }

    // The settings of a new process (and an empty grid of them).
    void Reset();
    // Profile section "Ed": "Box" (7), "UseGrid" (0), "GridSize" (100),
    // "GridCount" (30), "GridDist" (15), "GridColorR"/"G"/"B" (0, 180, 0,
    // bytes / 255, alpha 0); the grid is rebuilt.
    void ReadPreferences();
    // The built player: no display flag, no grid.
    void ClearForPlayer();
    // Rebuilds the grid lines from the settings.
    void ApplyGridSetup();

    // The grid lines and a 1 x 1 x 1 selection box.
    void RestoreDeviceObjects(gfx::Device& device);
    void InvalidateDeviceObjects();

    // The aids for the current scene at scene time t (device objects are
    // made when missing): white ambient and no fog, the grid following the
    // current camera, the selection box, the camera track (when the time
    // differs from the scene's last drawn time), then the scene's ambient
    // and fog again.
    void Draw(Scene& scene, gfx::Device& device, float t);

    // The grid's placement for a camera at local translation (x, z):
    // (trunc(x / step) x step, 0, trunc(z / step) x step).
    gfx::Vec3 GridOffset(float x, float z) const;
    // The box size last built (0 before any).
    const gfx::Vec3& SelectionBoxSize() const { return m_boxSize; }

private:
    void DrawGrid(Scene& scene, gfx::Device& device);
    void DrawSelectionBox(Scene& scene, gfx::Device& device);
    void BuildBox(gfx::Device& device, const gfx::Vec3& size);
    static void CameraTrack(Scene& scene, float t);

    EditorSettings m_settings;
    ReferenceGrid m_grid;
    std::unique_ptr<MeshObject> m_box;
    gfx::Vec3 m_boxSize;
    gfx::Device* m_device = nullptr;  // Not owned.
};

// The aids of the process.
EditorAids& SharedEditorAids();

}  // namespace scene
