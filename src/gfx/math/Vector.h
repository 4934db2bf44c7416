#pragma once
// Two-, three- and four-component float vectors. Vectors are row vectors: a
// point p is transformed by a matrix M as p × M (see Matrix.h). The space is
// left-handed: x right, y up, z into the screen.

#include <cmath>

namespace gfx {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vec2 operator+(const Vec2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(const Vec2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2& operator+=(const Vec2& o) { return *this = *this + o; }
    constexpr Vec2& operator-=(const Vec2& o) { return *this = *this - o; }
    constexpr Vec2& operator*=(float s) { return *this = *this * s; }
    constexpr bool operator==(const Vec2&) const = default;
};

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3& operator+=(const Vec3& o) { return *this = *this + o; }
    constexpr Vec3& operator-=(const Vec3& o) { return *this = *this - o; }
    constexpr Vec3& operator*=(float s) { return *this = *this * s; }
    constexpr bool operator==(const Vec3&) const = default;
};

struct Vec4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vec4() = default;
    constexpr Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr Vec4(const Vec3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

    constexpr Vec3 Xyz() const { return {x, y, z}; }

    constexpr Vec4 operator+(const Vec4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    constexpr Vec4 operator-(const Vec4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    constexpr Vec4 operator-() const { return {-x, -y, -z, -w}; }
    constexpr Vec4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr Vec4 operator/(float s) const { return {x / s, y / s, z / s, w / s}; }
    constexpr Vec4& operator+=(const Vec4& o) { return *this = *this + o; }
    constexpr Vec4& operator-=(const Vec4& o) { return *this = *this - o; }
    constexpr Vec4& operator*=(float s) { return *this = *this * s; }
    constexpr bool operator==(const Vec4&) const = default;
};

constexpr Vec2 operator*(float s, const Vec2& v) {
    return v * s;
}
constexpr Vec3 operator*(float s, const Vec3& v) {
    return v * s;
}
constexpr Vec4 operator*(float s, const Vec4& v) {
    return v * s;
}

constexpr float Dot(const Vec2& a, const Vec2& b) {
    return a.x * b.x + a.y * b.y;
}
constexpr float Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr float Dot(const Vec4& a, const Vec4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// The z of the 3D cross product of (a, 0) and (b, 0).
constexpr float Ccw(const Vec2& a, const Vec2& b) {
    return a.x * b.y - a.y * b.x;
}
// Left-handed use of the usual formula: Cross(x axis, y axis) = z axis.
constexpr Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

template <typename V>
float LengthSq(const V& v) {
    return Dot(v, v);
}
template <typename V>
float Length(const V& v) {
    return std::sqrt(Dot(v, v));
}

// v / |v|; a zero vector stays zero (no NaN reaches the caller).
template <typename V>
V Normalize(const V& v) {
    float length = Length(v);
    return length > 0.0f ? v * (1.0f / length) : V{};
}

// a + s × (b − a), component-wise.
template <typename V>
constexpr V Lerp(const V& a, const V& b, float s) {
    return a + (b - a) * s;
}

// Component-wise minimum and maximum.
constexpr Vec2 Minimize(const Vec2& a, const Vec2& b) {
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y};
}
constexpr Vec2 Maximize(const Vec2& a, const Vec2& b) {
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y};
}
constexpr Vec3 Minimize(const Vec3& a, const Vec3& b) {
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
}
constexpr Vec3 Maximize(const Vec3& a, const Vec3& b) {
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
}

// Uniform Catmull-Rom spline through v0..v3 at s: v1 at s = 0, v2 at s = 1.
// value = ((−v0 + 3v1 − 3v2 + v3) s³ + (2v0 − 5v1 + 4v2 − v3) s² + (v2 − v0) s + 2v1) / 2.
// Values of s outside [0, 1] extrapolate along the same cubic.
template <typename V>
constexpr V CatmullRom(const V& v0, const V& v1, const V& v2, const V& v3, float s) {
    float s2 = s * s;
    float s3 = s2 * s;
    return (v0 * (-s3 + 2.0f * s2 - s) + v1 * (3.0f * s3 - 5.0f * s2 + 2.0f) +
            v2 * (-3.0f * s3 + 4.0f * s2 + s) + v3 * (s3 - s2)) *
           0.5f;
}

// The scalar form, used where a single channel is played.
constexpr float CatmullRom(float v0, float v1, float v2, float v3, float s) {
    float s2 = s * s;
    float s3 = s2 * s;
    return 0.5f * (v0 * (-s3 + 2.0f * s2 - s) + v1 * (3.0f * s3 - 5.0f * s2 + 2.0f) +
                   v2 * (-3.0f * s3 + 4.0f * s2 + s) + v3 * (s3 - s2));
}

// Hermite spline from p0 (tangent t0) at s = 0 to p1 (tangent t1) at s = 1.
template <typename V>
constexpr V Hermite(const V& p0, const V& t0, const V& p1, const V& t1, float s) {
    float s2 = s * s;
    float s3 = s2 * s;
    return p0 * (2.0f * s3 - 3.0f * s2 + 1.0f) + t0 * (s3 - 2.0f * s2 + s) +
           p1 * (-2.0f * s3 + 3.0f * s2) + t1 * (s3 - s2);
}

}  // namespace gfx
