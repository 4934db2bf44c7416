#pragma once
// The placement of everything in a scene: objects (every node of a frame
// hierarchy has one), lights and cameras. It holds position, scale and the
// direction/up pair, the constant motion and rotations, and four animated
// channels, and evaluates them into a local matrix once per frame.
//
// Evaluation at scene time t (seconds) with frame step dt (Evaluate):
//   - when t differs from the last evaluated time, the position, scale and
//     direction channels are sampled at t x keys per second; a channel with a
//     current key overrides the value (direction brings up along);
//   - R = the basis of the normalised direction and up (rows right, up, dir);
//   - M = T(centre offset) x R, when the offset is not zero;
//   - own-axis rotation: M = YPR(own.y dt, own.x dt, own.z dt) x M;
//   - world rotation: M = M x YPR(w.y dt, w.x dt, w.z dt), w the speed turned
//     by the reference's rotation when one is set;
//   - the rotated rows are written back into direction and up, so rotations
//     accumulate from frame to frame;
//   - orientation mode 101: M = T(centre offset) x the camera's rotation;
//   - M = Scaling x M; motion moves the position by the motion vector x dt
//     (turned by the motion reference's rotation in space mode 100);
//   - M = M x T(position).
// The translation is thus the position plus the centre offset turned by the
// rotations. The cached matrix is reused when t is the last evaluated time,
// nothing moves or rotates, no setter ran and the orientation mode is 100.

#include <cstdint>
#include <string>
#include <string_view>

#include "anim/AnimChannel.h"
#include "anim/AnimatedParams.h"
#include "gfx/math/Matrix.h"
#include "gfx/math/Vector.h"

namespace scene {

// What an evaluation reads from its scene.
struct EvalContext {
    float time = 0.0f;           // scene seconds
    float keysPerSecond = 6.0f;  // key frame = truncate(time x this)
    float frameStep = 0.0f;      // scene seconds advanced by the last clock tick
    // The current camera's rotation (its local matrix without translation),
    // or null without a current camera. Not owned.
    const gfx::Matrix* cameraRotation = nullptr;
};

class TransformBlock : public anim::AnimatedItem {
public:
    static constexpr uint8_t kParentSpace = 100;
    static constexpr uint8_t kOwnOrientation = 100;
    static constexpr uint8_t kCameraOrientation = 101;
    // The display name is a char[256] field in stored records.
    static constexpr size_t kDisplayNameMax = 255;
    static constexpr float kConstant = 6.0f;

    TransformBlock();
    TransformBlock(const TransformBlock&) = delete;
    TransformBlock& operator=(const TransformBlock&) = delete;

    // Setters used by the editor and loaders. Each marks the block changed.
    // While recording is on and the block is record-enabled, position, scale
    // and direction/up also write a key at the current key frame.
    void SetPosition(const gfx::Vec3& position);
    void SetScale(const gfx::Vec3& scale);
    void SetDirectionUp(const gfx::Vec3& direction, const gfx::Vec3& up);
    // Motion in units per second; reference: another object's matrix whose
    // rotation turns the vector (null: none). Not owned. A zero vector
    // switches the motion off, anything else on.
    void SetMotion(const gfx::Vec3& motion, const gfx::Matrix* reference = nullptr);
    // World rotation speed in radians per second about x, y, z ("Rotation(W)").
    void SetWorldRotation(const gfx::Vec3& speed, const gfx::Matrix* reference = nullptr);
    // Own-axis rotation speed in radians per second ("Rotation(O)").
    void SetOwnRotation(const gfx::Vec3& speed);
    // Rotation centre offset ("Rot.Around").
    void SetCentreOffset(const gfx::Vec3& offset);
    // The point (0, 0, distance) seen through a camera's matrix (its local
    // matrix); with no camera (null) the point itself.
    void PlaceInFrontOf(const gfx::Matrix* cameraMatrix, float distance);
    // Sets the values without writing keys (constructors and loaders); marks
    // the block changed.
    void Assign(const gfx::Vec3& position, const gfx::Vec3& direction, const gfx::Vec3& up);
    void AssignScale(const gfx::Vec3& scale) {
        m_scale = scale;
        m_changed = 1.0f;
    }

    // Evaluates the block at ctx.time into the local matrix and returns it.
    const gfx::Matrix& Evaluate(const EvalContext& ctx);

    const gfx::Vec3& Position() const { return m_position; }
    const gfx::Vec3& Scale() const { return m_scale; }
    const gfx::Vec3& Direction() const { return m_direction; }
    const gfx::Vec3& Up() const { return m_up; }
    const gfx::Vec3& Motion() const { return m_motion; }
    const gfx::Vec3& WorldRotation() const { return m_worldRotation; }
    const gfx::Vec3& OwnRotation() const { return m_ownRotation; }
    const gfx::Vec3& CentreOffset() const { return m_centreOffset; }
    bool MotionActive() const { return m_motionActive != 0; }
    bool WorldRotationActive() const { return m_worldRotationActive != 0; }
    bool OwnRotationActive() const { return m_ownRotationActive != 0; }
    const gfx::Matrix* MotionReference() const { return m_motionReference; }
    const gfx::Matrix* WorldRotationReference() const { return m_worldRotationReference; }
    // Drops references to a matrix that is about to go.
    void ForgetReference(const gfx::Matrix* matrix);

    // The result of the last evaluation (identity before the first).
    const gfx::Matrix& LocalMatrix() const { return m_local; }
    void SetLocalMatrix(const gfx::Matrix& local) { m_local = local; }
    // Local x parent, kept by the hierarchy walk.
    const gfx::Matrix& WorldMatrix() const { return m_world; }
    void SetWorldMatrix(const gfx::Matrix& world) { m_world = world; }

    // 100: in the parent's space; anything else: follows the current camera.
    uint8_t SpaceMode() const { return m_spaceMode; }
    void SetSpaceMode(uint8_t mode) {
        m_spaceMode = mode;
        m_changed = 1.0f;
    }
    // 101: faces as the current camera does.
    uint8_t OrientationMode() const { return m_orientationMode; }
    void SetOrientationMode(uint8_t mode) {
        m_orientationMode = mode;
        m_changed = 1.0f;
    }

    const std::string& DisplayName() const { return m_displayName; }
    // Longer names are cut to kDisplayNameMax characters.
    void SetDisplayName(std::string_view name);

    bool RecordEnabled() const { return m_recordEnabled != 0; }
    int32_t RecordEnabledValue() const { return m_recordEnabled; }
    void SetRecordEnabled(int32_t value) { m_recordEnabled = value; }
    float LastTime() const { return m_lastTime; }
    void SetLastTime(float time) { m_lastTime = time; }
    // 1.0 when the matrix must be recomputed.
    float ChangedMarker() const { return m_changed; }
    void MarkChanged() { m_changed = 1.0f; }
    // Kept with the block and stored; nothing reads it.
    float Constant() const { return m_constant; }
    void SetConstant(float value) { m_constant = value; }

    anim::AnimChannel& PositionChannel() { return m_positionChannel; }
    anim::AnimChannel& ScaleChannel() { return m_scaleChannel; }
    anim::AnimChannel& DirectionChannel() { return m_directionChannel; }
    anim::AnimChannel& UpChannel() { return m_upChannel; }

    // "Transformation": "Position", "Direction", "Scale" (up is keyed with
    // direction and not listed).
    int32_t GetAnimatedParams(anim::AnimatedParamList& list) override;

private:
    void SampleChannels(float keyTime);
    void RecordVec3(anim::AnimChannel& channel, const gfx::Vec3& value);

    float m_lastTime = -1.0f;
    float m_changed = 1.0f;
    float m_constant = kConstant;
    int32_t m_recordEnabled = 1;
    std::string m_displayName;
    gfx::Vec3 m_position;
    gfx::Vec3 m_scale{1.0f, 1.0f, 1.0f};
    gfx::Vec3 m_direction{0.0f, 0.0f, 1.0f};
    gfx::Vec3 m_up{0.0f, 1.0f, 0.0f};
    gfx::Matrix m_local = gfx::Matrix::Identity();
    const gfx::Matrix* m_worldRotationReference = nullptr;  // Not owned.
    const gfx::Matrix* m_motionReference = nullptr;         // Not owned.
    gfx::Matrix m_world = gfx::Matrix::Identity();
    uint8_t m_spaceMode = kParentSpace;
    uint8_t m_orientationMode = kOwnOrientation;
    int32_t m_motionActive = 0;
    int32_t m_worldRotationActive = 0;
    int32_t m_ownRotationActive = 0;
    gfx::Vec3 m_motion;
    gfx::Vec3 m_worldRotation;
    gfx::Vec3 m_ownRotation;
    gfx::Vec3 m_centreOffset;
    anim::AnimChannel m_positionChannel{anim::ValueType::Vec3};
    anim::AnimChannel m_scaleChannel{anim::ValueType::Vec3};
    anim::AnimChannel m_directionChannel{anim::ValueType::Vec3};
    anim::AnimChannel m_upChannel{anim::ValueType::Vec3};
};

// The rotation whose rows are right, up and direction for a direction and up
// (normalised here). A zero direction counts as +z; an up along the
// direction is replaced by the world axis least aligned with it, so the basis
// never collapses.
gfx::Matrix RotationBasis(const gfx::Vec3& direction, const gfx::Vec3& up);

// A matrix's rotation alone: its first three rows normalised, no translation.
gfx::Matrix RotationPart(const gfx::Matrix& matrix);

}  // namespace scene
