#pragma once
// Planes a·x + b·y + c·z + d = 0; (a, b, c) is the normal. A plane made from
// three points has its normal towards the side from which the points appear
// clockwise (in the left-handed space).

#include <optional>

#include "gfx/math/Vector.h"

namespace gfx {

struct Matrix;

struct Plane {
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.0f;

    constexpr Plane() = default;
    constexpr Plane(float a_, float b_, float c_, float d_) : a(a_), b(b_), c(c_), d(d_) {}

    // Normal = normalise(Cross(p2 − p1, p3 − p1)), d = −normal·p1. Collinear
    // points give a zero plane.
    static Plane FromPoints(const Vec3& p1, const Vec3& p2, const Vec3& p3);
    // Through point with the given normal (used as given).
    static Plane FromPointNormal(const Vec3& point, const Vec3& normal);

    constexpr Vec3 Normal() const { return {a, b, c}; }
    constexpr bool operator==(const Plane&) const = default;
};

// a·x + b·y + c·z + d: the signed distance for a normalised plane.
constexpr float DotCoord(const Plane& p, const Vec3& v) {
    return p.a * v.x + p.b * v.y + p.c * v.z + p.d;
}
// a·x + b·y + c·z.
constexpr float DotNormal(const Plane& p, const Vec3& v) {
    return p.a * v.x + p.b * v.y + p.c * v.z;
}
// Scaled so that the normal has unit length; a zero normal stays zero.
Plane Normalize(const Plane& p);
// The plane carried by a transform, given the inverse transpose of that transform.
Plane TransformPlane(const Plane& p, const Matrix& inverseTranspose);
// Where the line from p1 through p2 meets the plane; nothing when it runs parallel.
std::optional<Vec3> IntersectLine(const Plane& p, const Vec3& p1, const Vec3& p2);

}  // namespace gfx
