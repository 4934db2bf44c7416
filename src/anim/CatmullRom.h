#pragma once
// The uniform Catmull-Rom spline through four points, component by component:
// p1 at s = 0, p2 at s = 1, with the tangents (p2 - p0) / 2 and (p3 - p1) / 2.
//   out = 0.5 * (2 p1 + (p2 - p0) s + (2 p0 - 5 p1 + 4 p2 - p3) s^2
//                + (3 p1 - p0 - 3 p2 + p3) s^3)
// Kept to one small header so that channels can take the graphics maths'
// vector version once it is there.

#include <cstddef>

namespace anim {

inline float CatmullRom(float p0, float p1, float p2, float p3, float s) {
    float s2 = s * s;
    float s3 = s2 * s;
    return 0.5f * (2.0f * p1 + (p2 - p0) * s + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * s2 +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * s3);
}

// count components of each point (2 for 2-vectors, 3 for 3-vectors).
inline void CatmullRom(float* out, const float* p0, const float* p1, const float* p2,
                       const float* p3, float s, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        out[i] = CatmullRom(p0[i], p1[i], p2[i], p3[i], s);
    }
}

}  // namespace anim
