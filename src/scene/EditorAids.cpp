/*
 * Draws the editor's aids over a scene: a reference grid that follows the current camera, axis
 * lines, a wireframe selection box, and a camera track that switches the scene's current camera by
 * key frame. Settings come from the defaults, from the "Ed" profile section or from
 * ClearForPlayer. The grid lines are rebuilt only when ApplyGridSetup runs, so a change made
 * through Settings() shows only after that call. Draw restores device objects itself when it is
 * given a device other than the one it last used. It draws with white ambient and fog off, then
 * puts back the scene's own ambient and fog.
 */
#include "scene/EditorAids.h"

#include <cmath>

#include "anim/AnimChannel.h"
#include "gfx/mesh/Fvf.h"
#include "gfx/mesh/Mesh.h"
#include "platform/Settings.h"
#include "scene/Scene.h"
#include "scene/SceneRuntime.h"

namespace scene {
namespace {

using gfx::Matrix;
using gfx::RenderState;
using gfx::StageState;
using gfx::Vec3;

// Stage 0 takes its colour from the texture factor alone.
void UseFactorColour(gfx::Device& device, uint32_t colour) {
    // SelectArg1 on the texture factor gives every pixel the factor colour. Unbinding stages 0 and
    // 1 stops earlier textures from being sampled.
    device.SetTextureStageState(0, StageState::ColorOp, gfx::TextureOp::SelectArg1);
    device.SetTextureStageState(0, StageState::ColorArg1, gfx::TextureArg::kTFactor);
    device.SetTexture(0, nullptr);
    device.SetTexture(1, nullptr);
    device.SetRenderState(RenderState::TextureFactor, colour);
}

// What meshes drawn after the aids expect of stage 0.
void RestoreStageColour(gfx::Device& device) {
    // ColorArg2 is set here although UseFactorColour leaves it alone, so stage 0 ends as texture ×
    // current, whatever it held before.
    device.SetTextureStageState(0, StageState::ColorOp, gfx::TextureOp::Modulate);
    device.SetTextureStageState(0, StageState::ColorArg1, gfx::TextureArg::kTexture);
    device.SetTextureStageState(0, StageState::ColorArg2, gfx::TextureArg::kCurrent);
}

void DrawLineList(gfx::Device& device, const std::vector<Vec3>& points) {
    // With fewer than two points nothing is drawn; with an odd count, size / 2 drops the last
    // point.
    if (points.size() < 2) {
        return;
    }
    // Bare positions match the 12-byte Vec3 stride passed to the draw.
    device.SetVertexShader(gfx::Fvf::kXyz);
    device.DrawPrimitiveUP(gfx::PrimitiveType::LineList, static_cast<uint32_t>(points.size() / 2),
                           points.data(), sizeof(Vec3));
}

}  // namespace

// Each call starts from no lines and a zero step, so a refused size or count leaves no grid and
// makes GridOffset return zero.
void ReferenceGrid::Rebuild(float size, int32_t count) {
    m_lines.clear();
    m_axes = {{-kAxisExtent, 0, 0}, {kAxisExtent, 0, 0},  {0, -kAxisExtent, 0},
              {0, kAxisExtent, 0},  {0, 0, -kAxisExtent}, {0, 0, kAxisExtent}};
    m_step = 0.0f;
    // The negated test also refuses a NaN size, for which size > 0 is false.
    if (count < 1 || !(size > 0.0f) || !std::isfinite(size)) {
        return;
    }
    if (count > kMaxCount) {
        count = kMaxCount;
    }
    // Size 100 and count 10 give step 10 and half 50: lines at x = -50, -40, ..., 40, each running
    // from z = -50 to z = 40, so the edges at 50 are not drawn.
    m_step = size / static_cast<float>(count);
    const float half = size * 0.5f;
    // Count lines in each of two directions, two points each: 4 × count positions.
    m_lines.reserve(static_cast<size_t>(count) * 4);
    for (int32_t k = 0; k < count; ++k) {
        const float x = -half + static_cast<float>(k) * m_step;
        m_lines.push_back({x, 0.0f, -half});
        m_lines.push_back({x, 0.0f, half - m_step});
    }
    for (int32_t k = 0; k < count; ++k) {
        const float z = -half + static_cast<float>(k) * m_step;
        m_lines.push_back({-half, 0.0f, z});
        m_lines.push_back({half - m_step, 0.0f, z});
    }
}

// Clearing m_device makes the next Draw restore device objects.
void EditorAids::Reset() {
    m_settings = EditorSettings{};
    m_box.reset();
    m_boxSize = {};
    m_device = nullptr;
    ApplyGridSetup();
}

// These defaults differ from the struct's: 30 lines instead of 10, and a green colour. Of the
// "Box" flags, only the light gizmo bit is copied to the runtime here.
void EditorAids::ReadPreferences() {
    m_settings.displayFlags = platform::GetProfileInt("Ed", "Box", 7);
    m_settings.useGrid = platform::GetProfileInt("Ed", "UseGrid", 0) != 0;
    m_settings.gridSize = static_cast<float>(platform::GetProfileInt("Ed", "GridSize", 100));
    m_settings.gridCount = platform::GetProfileInt("Ed", "GridCount", 30);
    m_settings.gridDistance = static_cast<float>(platform::GetProfileInt("Ed", "GridDist", 15));
    // Bytes become floats from 0 to 1, so 180 gives about 0.706; alpha is 0.
    m_settings.gridColour = {
        static_cast<float>(platform::GetProfileInt("Ed", "GridColorR", 0)) / 255.0f,
        static_cast<float>(platform::GetProfileInt("Ed", "GridColorG", 180)) / 255.0f,
        static_cast<float>(platform::GetProfileInt("Ed", "GridColorB", 0)) / 255.0f, 0.0f};
    GetSceneRuntime().showLightGizmos = (m_settings.displayFlags & DisplayFlag::kLightGizmo) != 0;
    ApplyGridSetup();
}

// The built grid lines are kept. Draw shows neither grid nor box, but it still runs the camera
// track.
void EditorAids::ClearForPlayer() {
    m_settings.displayFlags = 0;
    m_settings.useGrid = false;
    GetSceneRuntime().showLightGizmos = false;
}

void EditorAids::ApplyGridSetup() {
    m_grid.Rebuild(m_settings.gridSize, m_settings.gridCount);
}

// The box starts at 1 × 1 × 1; DrawSelectionBox rebuilds it when the selection needs another size.
void EditorAids::RestoreDeviceObjects(gfx::Device& device) {
    m_device = &device;
    ApplyGridSetup();
    BuildBox(device, {1.0f, 1.0f, 1.0f});
}

void EditorAids::InvalidateDeviceObjects() {
    m_box.reset();
    m_boxSize = {};
    m_device = nullptr;
}

// When CreateBox fails, the box and its size are cleared, so each later selection draw tries again
// and draws no box while creation fails.
void EditorAids::BuildBox(gfx::Device& device, const Vec3& size) {
    std::optional<gfx::Mesh> mesh = gfx::CreateBox(size.x, size.y, size.z);
    if (!mesh) {
        m_box.reset();
        m_boxSize = {};
        return;
    }
    m_box = MeshObject::FromMesh(std::move(*mesh), "Selection Box");
    m_box->RestoreDeviceObjects(device);
    m_boxSize = size;
}

// Snaps toward zero in whole steps: with step 10, x = 37 gives 30 and x = -37 gives -30, so the
// grid moves step by step with the camera.
Vec3 EditorAids::GridOffset(float x, float z) const {
    const float step = m_grid.Step();
    if (!(step > 0.0f)) {
        return {};
    }
    return {std::trunc(x / step) * step, 0.0f, std::trunc(z / step) * step};
}

void EditorAids::Draw(Scene& scene, gfx::Device& device, float t) {
    // The pointer comparison restores objects on the first draw, after InvalidateDeviceObjects,
    // and on a change of device.
    if (m_device != &device) {
        RestoreDeviceObjects(device);
    }
    device.SetRenderState(RenderState::Ambient, 0xffffffffu);
    device.SetRenderState(RenderState::FogEnable, false);
    if (m_settings.useGrid) {
        DrawGrid(scene, device);
    }
    if ((m_settings.displayFlags & DisplayFlag::kSelectionBox) != 0) {
        DrawSelectionBox(scene, device);
    }
    if (t != scene.LastTime()) {
        CameraTrack(scene, t);
    }
    // The scene's ambient and fog are put back once the aids are drawn.
    device.SetRenderState(RenderState::Ambient, platform::PackColour(scene.Ambient()));
    device.SetRenderState(RenderState::FogEnable, scene.FogEnabled());
}

void EditorAids::DrawGrid(Scene& scene, gfx::Device& device) {
    const uint32_t colour = platform::PackColour(m_settings.gridColour);
    UseFactorColour(device, colour);
    float x = 0.0f;
    float z = 0.0f;
    // Without a current camera, the grid sits at the origin.
    if (const Camera* camera = scene.CurrentCamera()) {
        x = camera->LocalMatrix().m[3][0];
        z = camera->LocalMatrix().m[3][2];
    }
    const Vec3 offset = GridOffset(x, z);
    // The grid is drawn three times: at y = 0 and at plus and minus gridDistance.
    for (const float y : {0.0f, -m_settings.gridDistance, m_settings.gridDistance}) {
        device.SetTransform(gfx::TransformState::World, Matrix::Translation(offset.x, y, offset.z));
        DrawLineList(device, m_grid.Lines());
    }
    // The tiny offset on every axis keeps the axes from lying exactly on the y = 0 grid lines.
    device.SetTransform(gfx::TransformState::World,
                        Matrix::Translation(kAxisOffset, kAxisOffset, kAxisOffset));
    DrawLineList(device, m_grid.Axes());
    RestoreStageColour(device);
}

void EditorAids::DrawSelectionBox(Scene& scene, gfx::Device& device) {
    const Selection& selection = scene.CurrentSelection();
    // Object selections, and any kind above kKindBase, get a box; every other selection returns.
    const bool objectSelected =
        selection.kind == SelectionKind::kObject || selection.kind > SelectionKind::kKindBase;
    SceneObject* object = selection.object;
    if (!objectSelected || object == nullptr) {
        return;
    }
    SceneObject* node = object;
    Vec3 bounds = object->BoundsSize();
    // With caps lock on and a node selected, the size and the second box follow the node's mesh
    // box instead of the object's bounds.
    if (GetSceneRuntime().capsLock && selection.node != nullptr) {
        node = selection.node;
        bounds = node->MeshBoxSize();
    }
    // The box is a fixed fraction of the bounds: bounds of (19, 19, 19) give about (10, 10, 10).
    const Vec3 size = bounds * kSelectionBoxRatio;
    // The mesh is rebuilt only when the size changes, so a steady selection reuses one mesh.
    if (m_box == nullptr || !(size == m_boxSize)) {
        BuildBox(device, size);
    }
    if (m_box == nullptr) {
        return;
    }
    device.SetRenderState(RenderState::FillMode, gfx::Fill::Wireframe);
    const TransformBlock& block = object->Block();
    UseFactorColour(device, kSelectionColour);
    // The first box uses only the object's scale and position, not its rotation; the second uses
    // the node's full world matrix.
    device.SetTransform(gfx::TransformState::World,
                        Matrix::Scaling(block.Scale()) * Matrix::Translation(block.Position()));
    m_box->Render(device, {.materials = false, .textures = false});
    UseFactorColour(device, kNodeBoxColour);
    device.SetTransform(gfx::TransformState::World, node->WorldMatrix());
    m_box->Render(device, {.materials = false, .textures = false});
    device.SetRenderState(RenderState::FillMode, gfx::Fill::Solid);
    RestoreStageColour(device);
}

// Keys hold a camera index byte. An index of kCameraSlots or more, or an empty slot, keeps the
// current camera; a frame without a key selects camera 0.
void EditorAids::CameraTrack(Scene& scene, float t) {
    if (scene.EventTrack().KeyCount() == 0) {
        return;  // no camera track: the camera chosen stays current
    }
    const int32_t frame = anim::KeyFrameAt(t, scene.KeysPerSecond());
    const uint8_t* key = scene.EventTrack().Find(frame);
    if (key == nullptr) {
        scene.SetCurrentCameraIndex(0);
        return;
    }
    const int32_t index = *key;
    if (index < Scene::kCameraSlots && scene.CameraAt(index) != nullptr) {
        scene.SetCurrentCameraIndex(index);
    }
}

// Built on first use, with Reset run before any caller gets it; it lives for the rest of the
// process.
EditorAids& SharedEditorAids() {
    static EditorAids aids = [] {
        EditorAids a;
        a.Reset();
        return a;
    }();
    return aids;
}

}  // namespace scene
