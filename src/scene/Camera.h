#pragma once
// A camera of a scene: a transform block, the perspective projection built
// from field of view, aspect and clip planes, the view matrix (inverse of
// the local matrix), animated field of view and aspect, and the
// render-to-texture members.
//
// Projection: c = cos(fov / 2) / sin(fov / 2), q = far / (far - near); rows
// (c / aspect, 0, 0, 0), (0, c, 0, 0), (0, 0, q, 1), (0, 0, -q x near, 0).

#include <array>
#include <cstdint>
#include <memory>

#include "anim/AnimChannel.h"
#include "anim/AnimatedParams.h"
#include "gfx/device/Device.h"
#include "scene/TransformBlock.h"

namespace scene {

class Camera : public anim::AnimatedItem {
public:
    static constexpr float kDefaultFieldOfView = 0.7853982f;
    // The float 1.33, not 4 / 3.
    static constexpr float kDefaultAspect = 1.33f;
    static constexpr float kDefaultNear = 0.01f;
    static constexpr float kDefaultFar = 10000.0f;
    static constexpr int32_t kDefaultTextureSize = 512;

    Camera();
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    TransformBlock& Block() { return m_block; }
    const TransformBlock& Block() const { return m_block; }

    int32_t Index() const { return m_index; }
    void SetIndex(int32_t index) { m_index = index; }

    float FieldOfView() const { return m_fov; }
    float Aspect() const { return m_aspect; }
    float NearPlane() const { return m_near; }
    float FarPlane() const { return m_far; }
    // Set the value and rebuild the projection; while recording and the
    // camera is animated, a key is written at the current key frame.
    void SetFieldOfView(float angle);
    void SetAspect(float aspect);
    void SetProjection(float fov, float aspect, float nearPlane, float farPlane);

    // Samples field of view and aspect (animated cameras, new times only),
    // evaluates the placement and derives view and rotation. Returns the
    // local matrix.
    const gfx::Matrix& Update(const EvalContext& ctx);
    // Removes roll: up becomes the part of the world up orthogonal to the
    // direction. A camera looking straight up or down keeps its up.
    void Level();

    const gfx::Matrix& Projection() const { return m_projection; }
    const gfx::Matrix& View() const { return m_view; }
    // The local matrix with its translation cleared.
    const gfx::Matrix& Rotation() const { return m_rotation; }
    const gfx::Matrix& LocalMatrix() const { return m_block.LocalMatrix(); }

    // Gates sampling and recording of field of view and aspect (any non-zero
    // value is on). Scene files keep the stored value as it is.
    bool Animated() const { return m_animated != 0; }
    void SetAnimated(bool animated) { m_animated = animated ? 1 : 0; }
    int32_t AnimatedValue() const { return m_animated; }
    void SetAnimatedValue(int32_t value) { m_animated = value; }

    // Render to texture: up to two targets drawn alternately (any non-zero
    // value is on; the stored value is kept as it is).
    bool RenderToTexture() const { return m_rttEnabled != 0; }
    void SetRenderToTexture(bool enabled) { m_rttEnabled = enabled ? 1 : 0; }
    int32_t RenderToTextureValue() const { return m_rttEnabled; }
    void SetRenderToTextureValue(int32_t value) { m_rttEnabled = value; }
    int32_t TextureSize() const { return m_textureSize; }
    void SetTextureSize(int32_t size) { m_textureSize = size; }
    int32_t TextureCount() const { return m_textureCount; }
    void SetTextureCount(int32_t count) { m_textureCount = count; }
    std::shared_ptr<gfx::Texture>& Target(int i) { return m_targets[static_cast<size_t>(i & 1)]; }
    std::shared_ptr<gfx::Surface>& DepthSurface(int i) {
        return m_depthSurfaces[static_cast<size_t>(i & 1)];
    }
    // Releases both targets and depth surfaces (they are made again on demand).
    void ReleaseTargets();

    // Kept with the camera and stored; nothing here reads them.
    int32_t FlagA() const { return m_flagA; }
    void SetFlagA(int32_t value) { m_flagA = value; }
    int32_t FlagB() const { return m_flagB; }
    void SetFlagB(int32_t value) { m_flagB = value; }
    float Constant() const { return m_constant; }
    void SetConstant(float value) { m_constant = value; }
    float SecondConstant() const { return m_secondConstant; }
    void SetSecondConstant(float value) { m_secondConstant = value; }

    float LastTime() const { return m_lastTime; }
    void SetLastTime(float time) { m_lastTime = time; }

    gfx::Material& GizmoMaterial() { return m_gizmoMaterial; }
    // Ambient = colour (packed RGB), world = the local matrix, "camera.x".
    void DrawGizmo(gfx::Device& device, uint32_t colour);

    anim::AnimChannel& FieldOfViewChannel() { return m_fovChannel; }
    anim::AnimChannel& AspectChannel() { return m_aspectChannel; }

    // "Camera": "Field of View", "Aspect (4:3)".
    int32_t GetAnimatedParams(anim::AnimatedParamList& list) override;

private:
    void RebuildProjection();
    void RecordValue(anim::AnimChannel& channel, float value);

    TransformBlock m_block;
    int32_t m_index = 0;
    float m_fov = kDefaultFieldOfView;
    float m_aspect = kDefaultAspect;
    float m_near = kDefaultNear;
    float m_far = kDefaultFar;
    gfx::Matrix m_projection = gfx::Matrix::Identity();
    gfx::Matrix m_view = gfx::Matrix::Identity();
    gfx::Matrix m_rotation = gfx::Matrix::Identity();
    anim::AnimChannel m_fovChannel{anim::ValueType::Vec2};
    anim::AnimChannel m_aspectChannel{anim::ValueType::Vec2};
    int32_t m_rttEnabled = 0;
    int32_t m_textureSize = kDefaultTextureSize;
    int32_t m_textureCount = 0;
    std::array<std::shared_ptr<gfx::Texture>, 2> m_targets;
    std::array<std::shared_ptr<gfx::Surface>, 2> m_depthSurfaces;
    // New cameras are animated, like the ones loaded from scene files.
    int32_t m_animated = 1;
    int32_t m_flagA = 1;
    int32_t m_flagB = 1;
    float m_constant = 6.0f;
    float m_secondConstant = -2.0f;
    float m_lastTime = -1.0f;
    gfx::Material m_gizmoMaterial;
};

// The projection of the header's formula.
gfx::Matrix CameraProjection(float fov, float aspect, float nearPlane, float farPlane);

}  // namespace scene
