#pragma once
// Ray tests used by picking. A ray is origin + t × direction; the direction
// need not be normalised, and distances are in units of its length.

#include <optional>

#include "gfx/math/Vector.h"

namespace gfx {

struct TriangleHit {
    float distance = 0.0f;  // t along the ray, ≥ 0
    // Barycentric weights of p1 and p2: hit = p0 + u (p1 − p0) + v (p2 − p0).
    float u = 0.0f;
    float v = 0.0f;
};

// The ray against the triangle p0, p1, p2, hit from either side; hits behind
// the origin (t < 0) and rays in the triangle's plane do not count.
std::optional<TriangleHit> IntersectTriangle(const Vec3& p0, const Vec3& p1, const Vec3& p2,
                                             const Vec3& origin, const Vec3& direction);

// Whether the ray meets the axis-aligned box [minimum, maximum] (origin inside counts).
bool BoxBoundProbe(const Vec3& minimum, const Vec3& maximum, const Vec3& origin,
                   const Vec3& direction);
// The same for the part of the ray with t in [0, limit].
bool BoxSegmentProbe(const Vec3& minimum, const Vec3& maximum, const Vec3& origin,
                     const Vec3& direction, float limit);
// Whether the ray meets the sphere (origin inside counts).
bool SphereBoundProbe(const Vec3& centre, float radius, const Vec3& origin, const Vec3& direction);

}  // namespace gfx
