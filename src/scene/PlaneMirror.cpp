/*
 * Implements the mirror kind by drawing the current scene a second time through a reflection
 * matrix. Render builds the owner's flat mesh on first use and derives the mirror plane from its
 * corners in world space. It then limits drawing with four clip planes, each through the camera
 * and one edge, and calls DrawScene with the reflection flag set. Afterwards it restores the
 * device transform, the clip state and the outer pass values. RegisterPassKinds installs the
 * factories for this kind and the embedded scene.
 */
#include "scene/PlaneMirror.h"

#include <cstring>

#include "gfx/math/Plane.h"
#include "gfx/mesh/Mesh.h"
#include "platform/MessageBox.h"
#include "scene/EmbeddedScene.h"
#include "scene/ObjectKinds.h"
#include "scene/Scene.h"
#include "scene/ScenePass.h"
#include "scene/SceneRuntime.h"

namespace scene {
namespace {

using gfx::Matrix;
using gfx::Vec3;

// Bit mask that enables clip planes 0 to 3, the four set in Render.
constexpr uint32_t kAllClipPlanes = 15;

}  // namespace

int32_t PlaneMirror::Kind() const {
    return KindCode::kPlaneMirror;
}

void PlaneMirror::BuildMesh() {
    // Set before the checks, so a failed build is not retried every frame.
    m_built = true;
    if (m_owner == nullptr) {
        return;
    }
    std::optional<gfx::Mesh> box = gfx::CreateBox(2.0f, 2.0f, 0.0f);
    if (!box) {
        platform::ShowMessage("errfdsfds");
        return;
    }
    m_owner->SetMesh(MeshObject::FromMesh(std::move(*box), "Settings"));
    m_owner->ComputeBounds();
    if (gfx::Device* device = GetSceneRuntime().device) {
        m_owner->Mesh()->RestoreDeviceObjects(*device);
    }
}

int32_t PlaneMirror::Render(int32_t /*a*/, int32_t b, int32_t /*c*/, int32_t /*d*/) {
    if (!m_built) {
        BuildMesh();
    }
    SceneRuntime& runtime = GetSceneRuntime();
    Scene* scene = runtime.currentScene;
    // The DrawingReflection and m_drawing checks keep the reflected pass from drawing this mirror
    // or any other one again, which would otherwise recurse.
    if (scene == nullptr || scene->DrawingReflection() || m_drawing) {
        return 0;
    }
    if (b != 0) {
        return 1;
    }
    gfx::Device* device = runtime.device;
    if (device == nullptr || m_owner == nullptr || !InScenePass()) {
        return 0;
    }
    Matrix saved = Matrix::Identity();
    device->GetTransform(gfx::TransformState::World, &saved);
    const Matrix& world = m_owner->WorldMatrix();
    // Corners in the order top-left, top-right, bottom-left, bottom-right; for example, width 1
    // and height 2 give local (-1, 2), (1, 2), (-1, -2), (1, -2).
    const Vec3 corners[4] = {
        gfx::TransformCoord({-m_width, m_height, 0.0f}, world),
        gfx::TransformCoord({m_width, m_height, 0.0f}, world),
        gfx::TransformCoord({-m_width, -m_height, 0.0f}, world),
        gfx::TransformCoord({m_width, -m_height, 0.0f}, world),
    };
    const gfx::Plane plane = gfx::Plane::FromPoints(corners[0], corners[1], corners[2]);
    const Matrix reflection = Matrix::Reflect(plane);

    // Each side plane holds the camera and one edge; its sign is chosen so
    // that the mirror's centre is kept.
    const PassValues outer = runtime.pass;
    const Vec3 eye = outer.cameraPosition;
    const Vec3 centre = (corners[0] + corners[3]) * 0.5f;
    // Corner index pairs that walk the border: top, right, bottom, left.
    const int edges[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
    for (uint32_t i = 0; i < 4; ++i) {
        gfx::Plane side = gfx::Plane::FromPoints(eye, corners[edges[i][0]], corners[edges[i][1]]);
        if (gfx::DotCoord(side, centre) < 0.0f) {
            side = {-side.a, -side.b, -side.c, -side.d};
        }
        const float values[4] = {side.a, side.b, side.c, side.d};
        device->SetClipPlane(i, values);
    }
    device->SetRenderState(gfx::RenderState::ClipPlaneEnable, kAllClipPlanes);

    m_drawing = true;
    scene->SetDrawingReflection(true);
    device->SetTransform(gfx::TransformState::World, reflection);
    DrawScene(*scene, *device, true, false);
    m_drawing = false;

    device->SetRenderState(gfx::RenderState::ClipPlaneEnable, 0u);
    // The outer pass goes on drawing with the objects placed as before.
    scene->UpdateObjects(outer.savedWorld, outer.sceneTime, false);
    // Later objects of the outer pass read the outer camera values, scene time and frame number
    // again.
    runtime.pass = outer;
    device->SetTransform(gfx::TransformState::World, saved);
    return 0;
}

void PlaneMirror::Load(std::span<const uint8_t> block) {
    float values[3] = {m_width, m_height, m_third};
    // Reads up to three floats: an 8-byte block sets width and height and keeps the current third
    // value, and a block under 4 bytes changes nothing.
    const size_t count = std::min<size_t>(block.size() / sizeof(float), 3);
    std::memcpy(values, block.data(), count * sizeof(float));
    m_width = values[0];
    m_height = values[1];
    m_third = values[2];
}

void RegisterPassKinds() {
    RegisterKind(KindCode::kPlaneMirror, [] { return std::make_unique<PlaneMirror>(); });
    RegisterKind(KindCode::kEmbeddedScene, [] { return std::make_unique<EmbeddedScene>(); });
}

}  // namespace scene
