/*
 * Builds a node's local matrix from its position, scale and direction/up, plus optional continuous
 * motions. While recording, setter values are also written as keys. Each setter sets m_changed so
 * that Evaluate recomputes, and Evaluate samples the keyed channels only when the time changes.
 * Evaluate writes back the rotated direction and up and the moved position, so continuous motion
 * accumulates from one evaluation to the next. Reference matrices are borrowed pointers, and
 * ForgetReference clears them.
 */
#include "scene/TransformBlock.h"

#include <cmath>

#include "scene/SceneRuntime.h"

namespace scene {
namespace {

using gfx::Matrix;
using gfx::Vec3;

bool IsZero(const Vec3& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

Vec3 FromValue(const std::array<float, 4>& value) {
    return {value[0], value[1], value[2]};
}

}  // namespace

// Rows 0 to 2 are right, up and direction, and a zero direction becomes +z. When up is zero or
// parallel to the direction, the world axis least aligned with d is used instead. For example, d =
// (0,1,0) with up (0,1,0) picks the z axis and gives right = (-1,0,0). u = d x right needs no
// normalising, since both are orthogonal unit vectors.
Matrix RotationBasis(const Vec3& direction, const Vec3& up) {
    Vec3 d = gfx::Normalize(direction);
    if (IsZero(d)) {
        d = {0.0f, 0.0f, 1.0f};
    }
    Vec3 right = gfx::Normalize(gfx::Cross(up, d));
    if (gfx::LengthSq(right) < 0.5f) {
        // Up is zero or runs along the direction: take the world axis that
        // is least aligned with the direction.
        const float ax = std::fabs(d.x);
        const float ay = std::fabs(d.y);
        const float az = std::fabs(d.z);
        Vec3 axis =
            ay <= ax && ay <= az ? Vec3{0, 1, 0} : (az <= ax ? Vec3{0, 0, 1} : Vec3{1, 0, 0});
        right = gfx::Normalize(gfx::Cross(axis, d));
    }
    const Vec3 u = gfx::Cross(d, right);
    Matrix m = Matrix::Identity();
    m.SetRow3(0, right);
    m.SetRow3(1, u);
    m.SetRow3(2, d);
    return m;
}

// Normalising each of the first three rows strips the scale. The translation row stays identity.
Matrix RotationPart(const Matrix& matrix) {
    Matrix m = Matrix::Identity();
    for (int row = 0; row < 3; ++row) {
        m.SetRow3(row, gfx::Normalize(matrix.Row3(row)));
    }
    return m;
}

TransformBlock::TransformBlock() {
    // SampleChannels matches this link by sampling up only when direction gives a value.
    m_directionChannel.SetLinked(&m_upChannel);
}

void TransformBlock::RecordVec3(anim::AnimChannel& channel, const Vec3& value) {
    const float values[3] = {value.x, value.y, value.z};
    // The key is written at the current scene's key frame, which is 0 without a scene.
    channel.SetValueKey(CurrentKeyFrame(), values);
    channel.Invalidate();
}

void TransformBlock::SetPosition(const Vec3& position) {
    m_position = position;
    // The value is always kept, and it becomes a key only with global recording and this block's
    // record flag both on.
    if (Recording() && RecordEnabled()) {
        RecordVec3(m_positionChannel, position);
    }
    m_changed = 1.0f;
}

void TransformBlock::SetScale(const Vec3& scale) {
    m_scale = scale;
    if (Recording() && RecordEnabled()) {
        RecordVec3(m_scaleChannel, scale);
    }
    m_changed = 1.0f;
}

void TransformBlock::SetDirectionUp(const Vec3& direction, const Vec3& up) {
    m_direction = direction;
    m_up = up;
    if (Recording() && RecordEnabled()) {
        RecordVec3(m_directionChannel, direction);
        RecordVec3(m_upChannel, up);
    }
    m_changed = 1.0f;
}

void TransformBlock::SetMotion(const Vec3& motion, const Matrix* reference) {
    m_motion = motion;
    m_motionReference = reference;
    // A zero speed switches the motion off, which lets Evaluate return its cached matrix.
    m_motionActive = IsZero(motion) ? 0 : 1;
    m_changed = 1.0f;
}

void TransformBlock::SetWorldRotation(const Vec3& speed, const Matrix* reference) {
    m_worldRotation = speed;
    m_worldRotationReference = reference;
    m_worldRotationActive = IsZero(speed) ? 0 : 1;
    m_changed = 1.0f;
}

void TransformBlock::SetOwnRotation(const Vec3& speed) {
    m_ownRotation = speed;
    m_ownRotationActive = IsZero(speed) ? 0 : 1;
    m_changed = 1.0f;
}

void TransformBlock::SetCentreOffset(const Vec3& offset) {
    m_centreOffset = offset;
    m_changed = 1.0f;
}

void TransformBlock::PlaceInFrontOf(const Matrix* cameraMatrix, float distance) {
    const Vec3 point{0.0f, 0.0f, distance};
    // The point lies distance along the camera's +z; without a camera it is the world point
    // (0,0,distance). SetPosition may record it.
    SetPosition(cameraMatrix != nullptr ? gfx::TransformCoord(point, *cameraMatrix) : point);
}

void TransformBlock::Assign(const Vec3& position, const Vec3& direction, const Vec3& up) {
    // Unlike the setters above, Assign writes no keys even while recording.
    m_position = position;
    m_direction = direction;
    m_up = up;
    m_changed = 1.0f;
}

void TransformBlock::ForgetReference(const Matrix* matrix) {
    // Only references equal to the given matrix are cleared.
    if (m_motionReference == matrix) {
        m_motionReference = nullptr;
    }
    if (m_worldRotationReference == matrix) {
        m_worldRotationReference = nullptr;
    }
}

void TransformBlock::SetDisplayName(std::string_view name) {
    m_displayName.assign(name.substr(0, kDisplayNameMax));
}

void TransformBlock::SampleChannels(float keyTime) {
    if (m_scaleChannel.Sample(keyTime)) {
        m_scale = FromValue(m_scaleChannel.Value());
        m_changed = 1.0f;
    }
    if (m_positionChannel.Sample(keyTime)) {
        m_position = FromValue(m_positionChannel.Value());
        m_changed = 1.0f;
    }
    if (m_directionChannel.Sample(keyTime)) {
        m_direction = FromValue(m_directionChannel.Value());
        if (m_upChannel.Sample(keyTime)) {
            m_up = FromValue(m_upChannel.Value());
        }
        m_changed = 1.0f;
    }
}

const Matrix& TransformBlock::Evaluate(const EvalContext& ctx) {
    const bool moving =
        m_motionActive != 0 || m_worldRotationActive != 0 || m_ownRotationActive != 0;
    // The cached matrix is reused only when the time is unchanged, nothing moves, no setter has
    // run and the own orientation mode is on. Camera orientation always recomputes.
    if (ctx.time == m_lastTime && !moving && m_changed == 0.0f &&
        m_orientationMode == kOwnOrientation) {
        return m_local;
    }
    if (ctx.time != m_lastTime) {
        // For example, time 2 s at 6 keys per second samples key 12.
        SampleChannels(ctx.time * ctx.keysPerSecond);
        m_lastTime = ctx.time;
    }

    const float dt = ctx.frameStep;
    Matrix m = RotationBasis(m_direction, m_up);
    const bool offset = !IsZero(m_centreOffset);
    if (offset) {
        // Multiplying on the left shifts points by the offset before the rotation.
        m = Matrix::Translation(m_centreOffset) * m;
    }
    if (m_ownRotationActive != 0) {
        // Own rotation speeds are scaled by the frame step, with y as yaw, x as pitch and z as
        // roll. Applied on the left, the rotation turns the node about its own axes.
        m = Matrix::RotationYawPitchRoll(m_ownRotation.y * dt, m_ownRotation.x * dt,
                                         m_ownRotation.z * dt) *
            m;
    }
    if (m_worldRotationActive != 0) {
        Vec3 speed = m_worldRotation;
        if (m_worldRotationReference != nullptr) {
            speed = gfx::TransformNormal(speed, RotationPart(*m_worldRotationReference));
        }
        // Applied on the right, the rotation turns about the world axes. A reference, with its
        // scale stripped, first maps the speed into its frame.
        m = m * Matrix::RotationYawPitchRoll(speed.y * dt, speed.x * dt, speed.z * dt);
    }
    // The write-back lets this frame's rotation carry into the next evaluation.
    m_direction = gfx::Normalize(m.Row3(2));
    m_up = gfx::Normalize(m.Row3(1));
    // Camera mode replaces only the drawn orientation; the stored direction and up keep their
    // rotated values.
    if (m_orientationMode == kCameraOrientation && ctx.cameraRotation != nullptr) {
        m = RotationPart(*ctx.cameraRotation);
        if (offset) {
            m = Matrix::Translation(m_centreOffset) * m;
        }
    }
    m = Matrix::Scaling(m_scale) * m;
    if (m_motionActive != 0) {
        Vec3 step = m_motion;
        if (m_spaceMode == kParentSpace && m_motionReference != nullptr) {
            step = gfx::TransformNormal(step, RotationPart(*m_motionReference));
        }
        // For example, motion (1,0,0) with a frame step of 0.5 adds 0.5 to x on each evaluation.
        // The step is rotated only in parent-space mode with a reference.
        m_position += step * dt;
    }
    m = m * Matrix::Translation(m_position);
    m_local = m;
    m_changed = 0.0f;
    return m_local;
}

int32_t TransformBlock::GetAnimatedParams(anim::AnimatedParamList& list) {
    list.Clear();
    list.SetTitle("Transformation");
    list.Add("Position", &m_positionChannel);
    list.Add("Direction", &m_directionChannel);
    list.Add("Scale", &m_scaleChannel);
    return list.Count();
}

}  // namespace scene
