/*
 * Each function builds a new ColourF channel by channel from its arguments and returns it. Nothing
 * here keeps state, and only ColourSaturate bounds the result.
 */
#include "gfx/math/ColourMath.h"

#include <algorithm>

namespace gfx {

ColourF ColourAdjustSaturation(const ColourF& c, float s) {
    // The weights sum to 1, so a grey input keeps its value for every s. Example: c = (1, 0, 0)
    // and s = 0.5 give grey 0.2125, and r becomes 0.2125 + 0.5 × 0.7875 = 0.60625.
    float grey = c.r * 0.2125f + c.g * 0.7154f + c.b * 0.0721f;
    return {grey + s * (c.r - grey), grey + s * (c.g - grey), grey + s * (c.b - grey), c.a};
}

ColourF ColourAdjustContrast(const ColourF& c, float s) {
    // Example: a channel of 0.8 with s = 2 becomes 0.5 + 2 × 0.3 = 1.1, and it stays above 1
    // because nothing here clamps.
    return {0.5f + s * (c.r - 0.5f), 0.5f + s * (c.g - 0.5f), 0.5f + s * (c.b - 0.5f), c.a};
}

ColourF ColourModulate(const ColourF& a, const ColourF& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

ColourF ColourScale(const ColourF& c, float s) {
    return {c.r * s, c.g * s, c.b * s, c.a * s};
}

ColourF ColourAdd(const ColourF& a, const ColourF& b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
}

ColourF ColourLerp(const ColourF& a, const ColourF& b, float s) {
    return {a.r + s * (b.r - a.r), a.g + s * (b.g - a.g), a.b + s * (b.b - a.b),
            a.a + s * (b.a - a.a)};
}

ColourF ColourNegative(const ColourF& c) {
    return {1.0f - c.r, 1.0f - c.g, 1.0f - c.b, c.a};
}

ColourF ColourSaturate(const ColourF& c) {
    // std::clamp bounds each of the four channels on its own, alpha included.
    auto clamp = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    return {clamp(c.r), clamp(c.g), clamp(c.b), clamp(c.a)};
}

}  // namespace gfx
