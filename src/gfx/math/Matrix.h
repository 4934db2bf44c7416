#pragma once
// Row-major 4×4 float matrices for row vectors in a left-handed space.
//
// m[row][column]; a point p is transformed as p × M, so the translation sits in
// row 3 and "A × B" applies A first, then B (World = Local × Parent). The
// 64-byte layout is the one device constants and stored records use.

#include <optional>

#include "gfx/math/Vector.h"

namespace gfx {

struct Quaternion;
struct Plane;

struct Matrix {
    float m[4][4] = {};

    constexpr Matrix() = default;
    constexpr Matrix(float m11, float m12, float m13, float m14, float m21, float m22, float m23,
                     float m24, float m31, float m32, float m33, float m34, float m41, float m42,
                     float m43, float m44)
        : m{{m11, m12, m13, m14},
            {m21, m22, m23, m24},
            {m31, m32, m33, m34},
            {m41, m42, m43, m44}} {}

    static constexpr Matrix Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }
    static constexpr Matrix Translation(float x, float y, float z) {
        return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    }
    static constexpr Matrix Translation(const Vec3& v) { return Translation(v.x, v.y, v.z); }
    static constexpr Matrix Scaling(float x, float y, float z) {
        return {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1};
    }
    static constexpr Matrix Scaling(const Vec3& v) { return Scaling(v.x, v.y, v.z); }

    // Rotations by angle radians, clockwise when looking from the positive
    // axis towards the origin (the left-handed sense): RotationY(π/2) takes
    // +x to −z, RotationX(π/2) takes +y to +z, RotationZ(π/2) takes +x to +y.
    static Matrix RotationX(float angle);
    static Matrix RotationY(float angle);
    static Matrix RotationZ(float angle);
    // About an axis through the origin (normalised here; a zero axis gives identity).
    static Matrix RotationAxis(const Vec3& axis, float angle);
    // Roll about z first, then pitch about x, then yaw about y:
    // RotationZ(roll) × RotationX(pitch) × RotationY(yaw).
    static Matrix RotationYawPitchRoll(float yaw, float pitch, float roll);
    // The rotation of a unit quaternion.
    static Matrix RotationQuaternion(const Quaternion& q);

    // View matrix of an eye at eye looking at at with the given up direction.
    static Matrix LookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up);
    // c = cos(fov/2) / sin(fov/2), q = far / (far − near); rows
    // (c/aspect, 0, 0, 0), (0, c, 0, 0), (0, 0, q, 1), (0, 0, −q·near, 0).
    // Depth maps near → 0, far → 1.
    static Matrix PerspectiveFovLH(float fovY, float aspect, float nearZ, float farZ);
    // Orthographic projection of a w × h box centred on the view axis.
    static Matrix OrthoLH(float w, float h, float nearZ, float farZ);
    // Mirror image through a plane (the plane is normalised here).
    static Matrix Reflect(const Plane& plane);

    Vec4 Row(int row) const { return {m[row][0], m[row][1], m[row][2], m[row][3]}; }
    Vec3 Row3(int row) const { return {m[row][0], m[row][1], m[row][2]}; }
    void SetRow(int row, const Vec4& v) {
        m[row][0] = v.x;
        m[row][1] = v.y;
        m[row][2] = v.z;
        m[row][3] = v.w;
    }
    void SetRow3(int row, const Vec3& v) {
        m[row][0] = v.x;
        m[row][1] = v.y;
        m[row][2] = v.z;
    }
    Vec3 TranslationPart() const { return Row3(3); }

    bool operator==(const Matrix& o) const;
};

// a × b: the transform that applies a, then b.
Matrix operator*(const Matrix& a, const Matrix& b);
inline Matrix& operator*=(Matrix& a, const Matrix& b) {
    return a = a * b;
}

Matrix Transpose(const Matrix& a);
float Determinant(const Matrix& a);
// The inverse, or nothing when the matrix is singular (determinant exactly 0
// or not finite). determinant, when given, receives the determinant either way.
std::optional<Matrix> Inverse(const Matrix& a, float* determinant = nullptr);

// (v, 1) × M.
Vec4 Transform(const Vec3& v, const Matrix& m);
// v × M.
Vec4 Transform(const Vec4& v, const Matrix& m);
// (v, 1) × M divided by its w; when w is 0 the undivided x, y, z are returned.
Vec3 TransformCoord(const Vec3& v, const Matrix& m);
// (v, 0) × M: rotation and scale without translation.
Vec3 TransformNormal(const Vec3& v, const Matrix& m);
// (v, 0, 1) × M divided by w, and (v, 0, 0) × M.
Vec2 TransformCoord(const Vec2& v, const Matrix& m);
Vec2 TransformNormal(const Vec2& v, const Matrix& m);

}  // namespace gfx
