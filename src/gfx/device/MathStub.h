/*
 * Defines a three-float vector with member-wise equality and a row-major 4x4 float matrix with
 * identity, translation and scaling builders, byte-wise equality and a matrix product.
 */
#pragma once
// Stand-in for gfx/math until it is available: only the members the device uses.

#include <cstring>

namespace gfx {

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr bool operator==(const Vec3&) const = default;
};

struct Matrix {
    float m[4][4] = {};
    static constexpr Matrix Identity() {
        Matrix r;
        r.m[0][0] = r.m[1][1] = r.m[2][2] = r.m[3][3] = 1.0f;
        return r;
    }
    // The offsets go in the fourth row, which moves a point written as a row vector multiplied on
    // the left (v * M).
    static constexpr Matrix Translation(float x, float y, float z) {
        Matrix r = Identity();
        r.m[3][0] = x;
        r.m[3][1] = y;
        r.m[3][2] = z;
        return r;
    }
    static constexpr Matrix Scaling(float x, float y, float z) {
        Matrix r = Identity();
        r.m[0][0] = x;
        r.m[1][1] = y;
        r.m[2][2] = z;
        return r;
    }
    // Compares bytes, not float values, so 0.0f and -0.0f differ while two NaNs with the same bits
    // compare equal.
    bool operator==(const Matrix& o) const { return std::memcmp(m, o.m, sizeof(m)) == 0; }
};

// Computes r[i][j] as the sum over k of a[i][k] * b[k][j]; with translation in the fourth row,
// Scaling(2, 2, 2) * Translation(1, 0, 0) scales a row vector first and then moves it.
inline Matrix operator*(const Matrix& a, const Matrix& b) {
    Matrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) {
                s += a.m[i][k] * b.m[k][j];
            }
            r.m[i][j] = s;
        }
    }
    return r;
}

}  // namespace gfx
