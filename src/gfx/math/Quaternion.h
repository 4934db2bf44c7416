#pragma once
// Rotation quaternions (x, y, z) = axis × sin(angle/2), w = cos(angle/2), in the
// same sense as the rotations of Matrix.h: Matrix::RotationQuaternion(
// Quaternion::RotationAxis(a, t)) equals Matrix::RotationAxis(a, t).

#include "gfx/math/Vector.h"

namespace gfx {

struct Matrix;

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion Identity() { return {0, 0, 0, 1}; }
    // About an axis (normalised here; a zero axis gives identity).
    static Quaternion RotationAxis(const Vec3& axis, float angle);
    // The rotation part of a matrix whose upper 3×3 is a rotation (no scale).
    static Quaternion RotationMatrix(const Matrix& m);
    // The same order as Matrix::RotationYawPitchRoll.
    static Quaternion RotationYawPitchRoll(float yaw, float pitch, float roll);

    constexpr Quaternion operator+(const Quaternion& o) const {
        return {x + o.x, y + o.y, z + o.z, w + o.w};
    }
    constexpr Quaternion operator-(const Quaternion& o) const {
        return {x - o.x, y - o.y, z - o.z, w - o.w};
    }
    constexpr Quaternion operator-() const { return {-x, -y, -z, -w}; }
    constexpr Quaternion operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr bool operator==(const Quaternion&) const = default;
};

constexpr float Dot(const Quaternion& a, const Quaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
// (−x, −y, −z, w): the inverse rotation of a unit quaternion.
constexpr Quaternion Conjugate(const Quaternion& q) {
    return {-q.x, -q.y, -q.z, q.w};
}
// The rotation a, then b, matching matrix order: RotationQuaternion(Multiply(a, b)) =
// RotationQuaternion(a) × RotationQuaternion(b). As a Hamilton product this is b·a.
Quaternion Multiply(const Quaternion& a, const Quaternion& b);
// q / |q|; a zero quaternion gives identity.
Quaternion Normalize(const Quaternion& q);
// Spherical interpolation from a (t = 0) to b (t = 1) along the shorter arc;
// nearly equal inputs are blended linearly and renormalised.
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
// Unit axis and angle (radians, 0..2π) of a unit quaternion; identity gives (1, 0, 0), 0.
void ToAxisAngle(const Quaternion& q, Vec3* axis, float* angle);

}  // namespace gfx
