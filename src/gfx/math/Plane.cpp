/*
 * Builds planes from three points or a point and a normal, rescales them, carries them through a
 * matrix and meets them with lines. FromPoints goes through FromPointNormal, and IntersectLine
 * relies on the inline DotCoord and DotNormal.
 */
#include "gfx/math/Plane.h"

#include <cmath>

#include "gfx/math/Matrix.h"

namespace gfx {

Plane Plane::FromPoints(const Vec3& p1, const Vec3& p2, const Vec3& p3) {
    // Collinear points make Cross zero, and Normalize keeps it zero, so d also comes out 0.
    Vec3 normal = Normalize(Cross(p2 - p1, p3 - p1));
    return FromPointNormal(p1, normal);
}

Plane Plane::FromPointNormal(const Vec3& point, const Vec3& normal) {
    return {normal.x, normal.y, normal.z, -Dot(normal, point)};
}

Plane Normalize(const Plane& p) {
    float length = Length(p.Normal());
    // Written as !(length > 0) so that a NaN length also returns p unchanged.
    if (!(length > 0.0f)) {
        return p;
    }
    float k = 1.0f / length;
    return {p.a * k, p.b * k, p.c * k, p.d * k};
}

Plane TransformPlane(const Plane& p, const Matrix& inverseTranspose) {
    // (a, b, c, d) is treated as a row vector times the inverse transpose.
    Vec4 r = Transform(Vec4(p.a, p.b, p.c, p.d), inverseTranspose);
    return {r.x, r.y, r.z, r.w};
}

std::optional<Vec3> IntersectLine(const Plane& p, const Vec3& p1, const Vec3& p2) {
    Vec3 direction = p2 - p1;
    float denominator = DotNormal(p, direction);
    if (denominator == 0.0f) {
        return std::nullopt;
    }
    // t solves DotCoord(p, p1 + t·direction) = 0. It is not limited to [0, 1], so the point may
    // lie beyond either end.
    float t = -DotCoord(p, p1) / denominator;
    return p1 + direction * t;
}

}  // namespace gfx
