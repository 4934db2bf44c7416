/*
 * Ray tests: a Möller–Trumbore triangle test that returns the distance and barycentric weights, a
 * slab test for axis-aligned boxes, and a closest-approach test for spheres. BoxBoundProbe is
 * BoxSegmentProbe with an infinite limit. Every test takes the ray as origin + t × direction and
 * counts only t ≥ 0.
 */
#include "gfx/math/Intersect.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gfx {

std::optional<TriangleHit> IntersectTriangle(const Vec3& p0, const Vec3& p1, const Vec3& p2,
                                             const Vec3& origin, const Vec3& direction) {
    // Möller–Trumbore: solve origin + t·direction = p0 + u·e1 + v·e2.
    Vec3 e1 = p1 - p0;
    Vec3 e2 = p2 - p0;
    Vec3 p = Cross(direction, e2);
    // det is e1 · (direction × e2). It is 0 when the ray runs parallel to the triangle's plane.
    // Its sign is never checked, so either face is hit.
    float det = Dot(e1, p);
    if (det == 0.0f || !std::isfinite(det)) {
        return std::nullopt;
    }
    float inverse = 1.0f / det;
    Vec3 t = origin - p0;
    float u = Dot(t, p) * inverse;
    // A u outside [0, 1] already puts the hit outside the triangle, so the second cross product is
    // skipped.
    if (u < 0.0f || u > 1.0f) {
        return std::nullopt;
    }
    Vec3 q = Cross(t, e1);
    float v = Dot(direction, q) * inverse;
    if (v < 0.0f || u + v > 1.0f) {
        return std::nullopt;
    }
    float distance = Dot(e2, q) * inverse;
    if (distance < 0.0f) {
        return std::nullopt;
    }
    return TriangleHit{distance, u, v};
}

bool BoxBoundProbe(const Vec3& minimum, const Vec3& maximum, const Vec3& origin,
                   const Vec3& direction) {
    return BoxSegmentProbe(minimum, maximum, origin, direction,
                           std::numeric_limits<float>::infinity());
}

bool BoxSegmentProbe(const Vec3& minimum, const Vec3& maximum, const Vec3& origin,
                     const Vec3& direction, float limit) {
    // near starts at 0 so crossings behind the origin are dropped, and far starts at the caller's
    // limit.
    float near = 0.0f;
    float far = limit;
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    const float lo[3] = {minimum.x, minimum.y, minimum.z};
    const float hi[3] = {maximum.x, maximum.y, maximum.z};
    for (int axis = 0; axis < 3; ++axis) {
        // A ray parallel to this pair of planes never crosses them, so it meets the box only if
        // the origin already lies between them. Taking this branch also avoids a division by zero.
        if (d[axis] == 0.0f) {
            if (o[axis] < lo[axis] || o[axis] > hi[axis]) {
                return false;
            }
            continue;
        }
        float t1 = (lo[axis] - o[axis]) / d[axis];
        float t2 = (hi[axis] - o[axis]) / d[axis];
        // With a negative direction component the far plane comes first. Example: o = 5, lo = 0,
        // hi = 2, d = −1 give t1 = 5, t2 = 3, swapped to the interval [3, 5].
        if (t1 > t2) {
            std::swap(t1, t2);
        }
        near = std::max(near, t1);
        far = std::min(far, t2);
        if (near > far) {
            return false;
        }
    }
    return true;
}

bool SphereBoundProbe(const Vec3& centre, float radius, const Vec3& origin, const Vec3& direction) {
    Vec3 toCentre = centre - origin;
    float r2 = radius * radius;
    // An origin inside or on the sphere is a hit whatever the direction, even a zero one.
    if (LengthSq(toCentre) <= r2) {
        return true;
    }
    float dd = LengthSq(direction);
    if (dd == 0.0f) {
        return false;
    }
    float along = Dot(toCentre, direction);
    // With the origin outside, a centre behind it means the ray only moves away.
    if (along < 0.0f) {
        return false;
    }
    // Squared distance from the centre to the line.
    float distance2 = LengthSq(toCentre) - along * along / dd;
    return distance2 <= r2;
}

}  // namespace gfx
