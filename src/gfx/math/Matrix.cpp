/*
 * Builds and combines row-major 4×4 matrices. The rotation, view, projection and reflection
 * factories fill the 16 entries directly, and operator* and Transpose loop over rows and columns.
 * Determinant and Inverse share one pass of 2×2 minors computed in double. The Transform functions
 * multiply row vectors on the left of the matrix: TransformCoord adds a divide by w, and
 * TransformNormal leaves out row 3.
 */
#include "gfx/math/Matrix.h"

#include <cmath>

#include "gfx/math/Plane.h"
#include "gfx/math/Quaternion.h"

namespace gfx {

Matrix Matrix::RotationX(float angle) {
    float c = std::cos(angle);
    float s = std::sin(angle);
    // Check: angle π/2 gives c = 0, s = 1, so row 1 is (0, 0, 1, 0) and +y goes to +z.
    return {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
}

Matrix Matrix::RotationY(float angle) {
    float c = std::cos(angle);
    float s = std::sin(angle);
    return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
}

Matrix Matrix::RotationZ(float angle) {
    float c = std::cos(angle);
    float s = std::sin(angle);
    return {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

Matrix Matrix::RotationAxis(const Vec3& axis, float angle) {
    Vec3 v = Normalize(axis);
    // Normalize returns the zero vector for a zero axis. Without this check the formula would give
    // c times the identity in the upper 3×3.
    if (v == Vec3{}) {
        return Identity();
    }
    float c = std::cos(angle);
    float s = std::sin(angle);
    // t = 1 − cos(angle). The entries follow the axis-angle rotation formula laid out for row
    // vectors, so the s terms sit transposed from the column-vector layout.
    float t = 1.0f - c;
    return {t * v.x * v.x + c,
            t * v.x * v.y + s * v.z,
            t * v.x * v.z - s * v.y,
            0,
            t * v.x * v.y - s * v.z,
            t * v.y * v.y + c,
            t * v.y * v.z + s * v.x,
            0,
            t * v.x * v.z + s * v.y,
            t * v.y * v.z - s * v.x,
            t * v.z * v.z + c,
            0,
            0,
            0,
            0,
            1};
}

Matrix Matrix::RotationYawPitchRoll(float yaw, float pitch, float roll) {
    // Under row vectors the leftmost factor acts first, so roll is applied, then pitch, then yaw.
    return RotationZ(roll) * RotationX(pitch) * RotationY(yaw);
}

Matrix Matrix::RotationQuaternion(const Quaternion& q) {
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float xw = q.x * q.w, yw = q.y * q.w, zw = q.z * q.w;
    // The 1 − 2(…) diagonal entries rely on x² + y² + z² + w² = 1. The quaternion is used as
    // given, without normalising.
    return {1 - 2 * (yy + zz),
            2 * (xy + zw),
            2 * (xz - yw),
            0,
            2 * (xy - zw),
            1 - 2 * (xx + zz),
            2 * (yz + xw),
            0,
            2 * (xz + yw),
            2 * (yz - xw),
            1 - 2 * (xx + yy),
            0,
            0,
            0,
            0,
            1};
}

Matrix Matrix::LookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up) {
    // zAxis points from eye to at. If up is parallel to it, Cross gives zero and xAxis stays zero.
    // yAxis is the cross of two orthogonal unit vectors, so it needs no normalising.
    Vec3 zAxis = Normalize(at - eye);
    Vec3 xAxis = Normalize(Cross(up, zAxis));
    Vec3 yAxis = Cross(zAxis, xAxis);
    // The axes are placed in the columns, so the upper 3×3 is the transpose (the inverse) of the
    // camera rotation. Row 3, −(axis · eye), moves the eye to the origin.
    return {xAxis.x, yAxis.x, zAxis.x, 0, xAxis.y,          yAxis.y,          zAxis.y,          0,
            xAxis.z, yAxis.z, zAxis.z, 0, -Dot(xAxis, eye), -Dot(yAxis, eye), -Dot(zAxis, eye), 1};
}

Matrix Matrix::PerspectiveFovLH(float fovY, float aspect, float nearZ, float farZ) {
    // c = cot(fovY / 2). Example: near = 1 and far = 101 give q = 1.01; z = 101 maps to (101 ×
    // 1.01 − 1.01) / 101 = 1 once divided by w, and m[2][3] = 1 makes w equal to z.
    float c = std::cos(fovY / 2) / std::sin(fovY / 2);
    float q = farZ / (farZ - nearZ);
    return {c / aspect, 0, 0, 0, 0, c, 0, 0, 0, 0, q, 1, 0, 0, -q * nearZ, 0};
}

Matrix Matrix::OrthoLH(float w, float h, float nearZ, float farZ) {
    // x in [−w/2, w/2] and y in [−h/2, h/2] map to [−1, 1], and z maps near → 0, far → 1 with w
    // left at 1.
    float q = 1.0f / (farZ - nearZ);
    return {2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, q, 0, 0, 0, -nearZ * q, 1};
}

Matrix Matrix::Reflect(const Plane& plane) {
    // Normalising first makes d a true distance. The matrix is I − 2nnᵀ, with the translation
    // −2d·n in row 3.
    Plane p = Normalize(plane);
    float a = p.a, b = p.b, c = p.c, d = p.d;
    return {1 - 2 * a * a, -2 * a * b, -2 * a * c,    0, -2 * a * b, 1 - 2 * b * b, -2 * b * c, 0,
            -2 * a * c,    -2 * b * c, 1 - 2 * c * c, 0, -2 * a * d, -2 * b * d,    -2 * c * d, 1};
}

bool Matrix::operator==(const Matrix& o) const {
    // Entries are compared exactly, with no tolerance.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (m[r][c] != o.m[r][c]) {
                return false;
            }
        }
    }
    return true;
}

Matrix operator*(const Matrix& a, const Matrix& b) {
    Matrix out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Row r of a dotted with column c of b.
            out.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] +
                          a.m[r][3] * b.m[3][c];
        }
    }
    return out;
}

Matrix Transpose(const Matrix& a) {
    Matrix out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out.m[r][c] = a.m[c][r];
        }
    }
    return out;
}

namespace {

// 2×2 minors of the top two rows (s) and the bottom two rows (c); the
// determinant and every cofactor are sums of their products (Laplace expansion
// along the first two rows). Double precision keeps near-singular inputs usable.
struct Minors {
    // 2×2 minors of rows 0 and 1 for the column pairs (0,1), (0,2), (0,3), (1,2), (1,3), (2,3), in
    // that order.
    double s[6];
    // Minors of rows 2 and 3, indexed so that c[5 − k] uses the columns that s[k] leaves out.
    double c[6];
    // Determinant, kept in double until the caller casts it.
    double det;
};

Minors ComputeMinors(const Matrix& m) {
    auto at = [&](int r, int c) { return static_cast<double>(m.m[r][c]); };
    Minors n;
    n.s[0] = at(0, 0) * at(1, 1) - at(1, 0) * at(0, 1);
    n.s[1] = at(0, 0) * at(1, 2) - at(1, 0) * at(0, 2);
    n.s[2] = at(0, 0) * at(1, 3) - at(1, 0) * at(0, 3);
    n.s[3] = at(0, 1) * at(1, 2) - at(1, 1) * at(0, 2);
    n.s[4] = at(0, 1) * at(1, 3) - at(1, 1) * at(0, 3);
    n.s[5] = at(0, 2) * at(1, 3) - at(1, 2) * at(0, 3);
    n.c[5] = at(2, 2) * at(3, 3) - at(3, 2) * at(2, 3);
    n.c[4] = at(2, 1) * at(3, 3) - at(3, 1) * at(2, 3);
    n.c[3] = at(2, 1) * at(3, 2) - at(3, 1) * at(2, 2);
    n.c[2] = at(2, 0) * at(3, 3) - at(3, 0) * at(2, 3);
    n.c[1] = at(2, 0) * at(3, 2) - at(3, 0) * at(2, 2);
    n.c[0] = at(2, 0) * at(3, 1) - at(3, 0) * at(2, 1);
    // Each s[k] is paired with its complementary c[5 − k], with a minus sign on the (0,2)/(1,3)
    // and (1,3)/(0,2) pairs. Example: the identity has s[0] = c[5] = 1 and every other minor 0, so
    // det = 1.
    n.det = n.s[0] * n.c[5] - n.s[1] * n.c[4] + n.s[2] * n.c[3] + n.s[3] * n.c[2] -
            n.s[4] * n.c[1] + n.s[5] * n.c[0];
    return n;
}

}  // namespace

float Determinant(const Matrix& a) {
    // All twelve minors are computed even though only det is read.
    return static_cast<float>(ComputeMinors(a).det);
}

std::optional<Matrix> Inverse(const Matrix& a, float* determinant) {
    Minors n = ComputeMinors(a);
    // The determinant is written before the singular check, so a caller gets it even when nothing
    // is returned.
    if (determinant != nullptr) {
        *determinant = static_cast<float>(n.det);
    }
    // The test is for exactly 0. A tiny nonzero determinant still inverts, giving very large
    // entries.
    if (n.det == 0.0 || !std::isfinite(n.det)) {
        return std::nullopt;
    }
    const double* s = n.s;
    const double* c = n.c;
    auto at = [&](int r, int col) { return static_cast<double>(a.m[r][col]); };
    // The adjugate: each entry is the cofactor of the transposed position, built from one row's
    // entries and the minors of the two rows that complement it.
    double inv[4][4] = {
        {at(1, 1) * c[5] - at(1, 2) * c[4] + at(1, 3) * c[3],
         -at(0, 1) * c[5] + at(0, 2) * c[4] - at(0, 3) * c[3],
         at(3, 1) * s[5] - at(3, 2) * s[4] + at(3, 3) * s[3],
         -at(2, 1) * s[5] + at(2, 2) * s[4] - at(2, 3) * s[3]},
        {-at(1, 0) * c[5] + at(1, 2) * c[2] - at(1, 3) * c[1],
         at(0, 0) * c[5] - at(0, 2) * c[2] + at(0, 3) * c[1],
         -at(3, 0) * s[5] + at(3, 2) * s[2] - at(3, 3) * s[1],
         at(2, 0) * s[5] - at(2, 2) * s[2] + at(2, 3) * s[1]},
        {at(1, 0) * c[4] - at(1, 1) * c[2] + at(1, 3) * c[0],
         -at(0, 0) * c[4] + at(0, 1) * c[2] - at(0, 3) * c[0],
         at(3, 0) * s[4] - at(3, 1) * s[2] + at(3, 3) * s[0],
         -at(2, 0) * s[4] + at(2, 1) * s[2] - at(2, 3) * s[0]},
        {-at(1, 0) * c[3] + at(1, 1) * c[1] - at(1, 2) * c[0],
         at(0, 0) * c[3] - at(0, 1) * c[1] + at(0, 2) * c[0],
         -at(3, 0) * s[3] + at(3, 1) * s[1] - at(3, 2) * s[0],
         at(2, 0) * s[3] - at(2, 1) * s[1] + at(2, 2) * s[0]},
    };
    Matrix out;
    // The divide by the determinant happens in double, and each entry is cast to float once.
    double scale = 1.0 / n.det;
    for (int r = 0; r < 4; ++r) {
        for (int col = 0; col < 4; ++col) {
            out.m[r][col] = static_cast<float>(inv[r][col] * scale);
        }
    }
    return out;
}

Vec4 Transform(const Vec4& v, const Matrix& m) {
    // Each output component is v dotted with one column of m.
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2],
            v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3]};
}

Vec4 Transform(const Vec3& v, const Matrix& m) {
    return Transform(Vec4(v, 1.0f), m);
}

Vec3 TransformCoord(const Vec3& v, const Matrix& m) {
    Vec4 r = Transform(Vec4(v, 1.0f), m);
    // A w of 0 (a point on the eye plane of a perspective matrix) would make the divide produce
    // infinities, so x, y, z are returned as they are.
    if (r.w == 0.0f) {
        return r.Xyz();
    }
    return r.Xyz() / r.w;
}

Vec3 TransformNormal(const Vec3& v, const Matrix& m) {
    // Row 3 is ignored, so translation does not move directions.
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

Vec2 TransformCoord(const Vec2& v, const Matrix& m) {
    // The point is lifted to z = 0, w = 1, and the result's z is dropped.
    Vec3 r = TransformCoord(Vec3(v.x, v.y, 0.0f), m);
    return {r.x, r.y};
}

Vec2 TransformNormal(const Vec2& v, const Matrix& m) {
    // Only the upper-left 2×2 is used.
    return {v.x * m.m[0][0] + v.y * m.m[1][0], v.x * m.m[0][1] + v.y * m.m[1][1]};
}

}  // namespace gfx
