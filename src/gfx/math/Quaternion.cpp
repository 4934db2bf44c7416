/*
 * Builds rotation quaternions from an axis, a matrix or yaw–pitch–roll, then composes, normalises,
 * interpolates and decomposes them. RotationYawPitchRoll chains three axis rotations through
 * Multiply, whose order matches matrix products. Slerp falls back on Normalize when its inputs are
 * nearly equal.
 */
#include "gfx/math/Quaternion.h"

#include <cmath>

#include "gfx/math/Matrix.h"

namespace gfx {

Quaternion Quaternion::RotationAxis(const Vec3& axis, float angle) {
    Vec3 v = Normalize(axis);
    // A zero axis is handled as in Matrix::RotationAxis.
    if (v == Vec3{}) {
        return Identity();
    }
    float s = std::sin(angle / 2);
    // Half angles: angle = π gives sin = 1 and w = cos(π/2) = 0, so the result is (axis, 0).
    return {v.x * s, v.y * s, v.z * s, std::cos(angle / 2)};
}

Quaternion Quaternion::RotationMatrix(const Matrix& matrix) {
    const auto& m = matrix.m;
    float trace = m[0][0] + m[1][1] + m[2][2];
    Quaternion q;
    // Divide by the largest of 4w, 4x, 4y, 4z to keep the result accurate.
    if (trace > 0.0f) {
        // Here s = 4w. Example: the identity has trace 3, so s = 4 and w = 1 while x, y, z are 0.
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m[1][2] - m[2][1]) / s, (m[2][0] - m[0][2]) / s, (m[0][1] - m[1][0]) / s, 0.25f * s};
    } else if (m[0][0] >= m[1][1] && m[0][0] >= m[2][2]) {
        float s = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2.0f;
        q = {0.25f * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[1][2] - m[2][1]) / s};
    } else if (m[1][1] >= m[2][2]) {
        float s = std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]) * 2.0f;
        q = {(m[0][1] + m[1][0]) / s, 0.25f * s, (m[1][2] + m[2][1]) / s, (m[2][0] - m[0][2]) / s};
    } else {
        float s = std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]) * 2.0f;
        q = {(m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25f * s, (m[0][1] - m[1][0]) / s};
    }
    return q;
}

Quaternion Quaternion::RotationYawPitchRoll(float yaw, float pitch, float roll) {
    Quaternion r = RotationAxis({0, 0, 1}, roll);
    Quaternion p = RotationAxis({1, 0, 0}, pitch);
    Quaternion y = RotationAxis({0, 1, 0}, yaw);
    // Multiply(a, b) applies a then b, so roll acts first, then pitch, then yaw, as in
    // Matrix::RotationYawPitchRoll.
    return Multiply(Multiply(r, p), y);
}

Quaternion Multiply(const Quaternion& a, const Quaternion& b) {
    // Hamilton product b·a.
    return {b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y,
            b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x,
            b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w,
            b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z};
}

Quaternion Normalize(const Quaternion& q) {
    float length = std::sqrt(Dot(q, q));
    // Written as !(length > 0) so that a NaN length also yields identity.
    if (!(length > 0.0f)) {
        return Quaternion::Identity();
    }
    return q * (1.0f / length);
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
    float cosine = Dot(a, b);
    Quaternion target = b;
    // q and −q are the same rotation. Flipping b when the dot product is negative takes the
    // shorter arc.
    if (cosine < 0.0f) {
        cosine = -cosine;
        target = -b;
    }
    // Near cosine 1, sin(angle) approaches 0 and the weights below would divide by almost nothing,
    // so a renormalised linear blend is used instead.
    if (cosine > 0.9995f) {
        return Normalize(a + (target - a) * t);
    }
    float angle = std::acos(cosine);
    float sine = std::sin(angle);
    float wa = std::sin((1.0f - t) * angle) / sine;
    float wb = std::sin(t * angle) / sine;
    return a * wa + target * wb;
}

void ToAxisAngle(const Quaternion& q, Vec3* axis, float* angle) {
    Vec3 v(q.x, q.y, q.z);
    // For a unit quaternion, sine = sin(angle/2) ≥ 0, so atan2 returns the half angle in [0, π],
    // which doubles to [0, 2π].
    float sine = Length(v);
    if (sine == 0.0f) {
        *axis = {1, 0, 0};
        *angle = 0.0f;
        return;
    }
    *axis = v / sine;
    *angle = 2.0f * std::atan2(sine, q.w);
}

}  // namespace gfx
