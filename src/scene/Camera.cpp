/*
 * Builds and keeps a camera's projection, view and rotation matrices. The setters and Update
 * rebuild the projection from field of view, aspect and clip planes. Update and Level both derive
 * the view as the inverse of the transform block's local matrix and the rotation as that matrix
 * with its translation row zeroed, so View and Rotation follow the block only after one of them
 * runs. Field of view and aspect are written to and sampled from two animation channels only when
 * the camera is animated.
 */
#include "scene/Camera.h"

#include <cmath>

#include "scene/Gizmos.h"
#include "scene/SceneRuntime.h"

namespace scene {

using gfx::Matrix;
using gfx::Vec3;

// c is the cotangent of half the field of view: at the default of about pi/4, c ≈ 2.414, and with
// aspect 1.33 the first entry is about 1.815. q sends depth near to 0 and far to 1 after the
// divide by w.
Matrix CameraProjection(float fov, float aspect, float nearPlane, float farPlane) {
    const float c = std::cos(fov / 2.0f) / std::sin(fov / 2.0f);
    const float q = farPlane / (farPlane - nearPlane);
    // The 1 in the third row's last column makes w equal the view-space z.
    return {c / aspect, 0, 0, 0, 0, c, 0, 0, 0, 0, q, 1, 0, 0, -q * nearPlane, 0};
}

// The block starts at x = 10, looking along (1, 0.5, 0) with world up. The projection is built at
// once, so Projection is valid before any setter runs.
Camera::Camera() {
    m_block.Assign({10.0f, 0.0f, 0.0f}, {1.0f, 0.5f, 0.0f}, {0.0f, 1.0f, 0.0f});
    m_gizmoMaterial.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    RebuildProjection();
}

void Camera::RebuildProjection() {
    m_projection = CameraProjection(m_fov, m_aspect, m_near, m_far);
}

// The channels hold two floats, so each key carries the value and a 0.
void Camera::RecordValue(anim::AnimChannel& channel, float value) {
    const float values[2] = {value, 0.0f};
    channel.SetValueKey(CurrentKeyFrame(), values);
    channel.Invalidate();
}

void Camera::SetFieldOfView(float angle) {
    m_fov = angle;
    // Without recording, the value stays until the next Update at a new time samples the channel.
    // That sampling happens only on an animated camera.
    if (Recording() && Animated()) {
        RecordValue(m_fovChannel, angle);
    }
    RebuildProjection();
}

void Camera::SetAspect(float aspect) {
    m_aspect = aspect;
    if (Recording() && Animated()) {
        RecordValue(m_aspectChannel, aspect);
    }
    RebuildProjection();
}

// Sets all four values without writing keys, even while recording.
void Camera::SetProjection(float fov, float aspect, float nearPlane, float farPlane) {
    m_fov = fov;
    m_aspect = aspect;
    m_near = nearPlane;
    m_far = farPlane;
    RebuildProjection();
}

const Matrix& Camera::Update(const EvalContext& ctx) {
    // Sampling is skipped when the time equals the last Update's time, so setter changes made at
    // that time stay. m_lastTime starts at -1, so the first call samples.
    if (ctx.time != m_lastTime && Animated()) {
        // Channels run in key frames: at 2 s and 30 keys per second, k = 60.
        const float k = ctx.time * ctx.keysPerSecond;
        bool changed = false;
        if (m_fovChannel.Sample(k)) {
            m_fov = m_fovChannel.Value()[0];
            changed = true;
        }
        if (m_aspectChannel.Sample(k)) {
            m_aspect = m_aspectChannel.Value()[0];
            changed = true;
        }
        // The projection is rebuilt once, however many channels changed.
        if (changed) {
            RebuildProjection();
        }
    }
    const Matrix& local = m_block.Evaluate(ctx);
    m_block.SetWorldMatrix(local);
    // A singular local matrix leaves the previous view in place.
    if (std::optional<Matrix> inverse = gfx::Inverse(local)) {
        m_view = *inverse;
    }
    m_lastTime = ctx.time;
    m_rotation = local;
    m_rotation.SetRow3(3, {0.0f, 0.0f, 0.0f});
    return local;
}

// Up is world up minus its part along the direction: for direction (0, 0.6, 0.8), up = (0, 0.64,
// -0.48), which normalizes to (0, 0.8, -0.6).
void Camera::Level() {
    Matrix local = m_block.LocalMatrix();
    const Vec3 direction = gfx::Normalize(local.Row3(2));
    const Vec3 position = local.TranslationPart();
    const Vec3 up = gfx::Normalize(Vec3{0.0f, 1.0f, 0.0f} - direction * direction.y);
    // Only up and direction of squared length at least 0.5 go on; otherwise the camera keeps its
    // matrix unchanged.
    if (gfx::LengthSq(up) < 0.5f || gfx::LengthSq(direction) < 0.5f) {
        return;
    }
    local = Matrix::Identity();
    // Right = up × direction completes the rows right, up, direction, position.
    local.SetRow3(0, gfx::Cross(up, direction));
    local.SetRow3(1, up);
    local.SetRow3(2, direction);
    local.SetRow3(3, position);
    // The local and world matrices and the block's position, direction and up are all replaced
    // with the levelled values.
    m_block.SetLocalMatrix(local);
    m_block.SetWorldMatrix(local);
    m_block.Assign(position, direction, up);
    if (std::optional<Matrix> inverse = gfx::Inverse(local)) {
        m_view = *inverse;
    }
    m_rotation = local;
    m_rotation.SetRow3(3, {0.0f, 0.0f, 0.0f});
}

void Camera::ReleaseTargets() {
    m_targets = {};
    m_depthSurfaces = {};
}

void Camera::DrawGizmo(gfx::Device& device, uint32_t colour) {
    MeshObject* mesh = SharedGizmos().Camera();
    if (mesh == nullptr) {
        return;
    }
    // The alpha byte is forced full, so a packed RGB colour draws opaque.
    platform::ColourF ambient = platform::UnpackColour(colour | 0xff000000u);
    m_gizmoMaterial.ambient = ambient;
    device.SetMaterial(m_gizmoMaterial);
    device.SetTransform(gfx::TransformState::World, m_block.LocalMatrix());
    // The mesh is drawn without its own materials and textures, so the ambient set above colours
    // it.
    mesh->Render(device, {.materials = false, .textures = false});
}

int32_t Camera::GetAnimatedParams(anim::AnimatedParamList& list) {
    list.Clear();
    list.SetTitle("Camera");
    list.Add("Field of View", &m_fovChannel);
    list.Add("Aspect (4:3)", &m_aspectChannel);
    return list.Count();
}

}  // namespace scene
