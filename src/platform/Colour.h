#pragma once
// Colours are RGBA floats in [0, 1]; stored and sent to the device as packed
// A8R8G8B8 (alpha in the top byte).

#include <cstdint>

namespace platform {

struct ColourF {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
    bool operator==(const ColourF&) const = default;
};

// 255 for a channel of at least 1, 0 for at most 0 or NaN, else truncate(c * 255 + 0.5).
uint8_t PackChannel(float channel);
uint32_t PackColour(float r, float g, float b, float a);
inline uint32_t PackColour(const ColourF& c) { return PackColour(c.r, c.g, c.b, c.a); }
// Each byte divided by 255.
ColourF UnpackColour(uint32_t argb);

}  // namespace platform
