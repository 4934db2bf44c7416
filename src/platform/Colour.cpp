/*
 * Converts between float RGBA channels and packed A8R8G8B8 words, clamping each channel to [0, 1]
 * before scaling so out-of-range values saturate instead of wrapping.
 */
#include "platform/Colour.h"

namespace platform {

uint8_t PackChannel(float channel) {
    if (channel >= 1.0f) {
        return 255;
    }
    // Also NaN: converting it to an integer would be undefined.
    if (!(channel > 0.0f)) {
        return 0;
    }
    // Adding 0.5 before truncating rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128.0, packed as
    // 128.
    return static_cast<uint8_t>(channel * 255.0f + 0.5f);
}

uint32_t PackColour(float r, float g, float b, float a) {
    return (static_cast<uint32_t>(PackChannel(a)) << 24) |
           (static_cast<uint32_t>(PackChannel(r)) << 16) |
           (static_cast<uint32_t>(PackChannel(g)) << 8) | PackChannel(b);
}

ColourF UnpackColour(uint32_t argb) {
    // Alpha comes from the top byte, so 0xFF000000 unpacks to opaque black.
    return ColourF{static_cast<float>((argb >> 16) & 0xff) / 255.0f,
                   static_cast<float>((argb >> 8) & 0xff) / 255.0f,
                   static_cast<float>(argb & 0xff) / 255.0f,
                   static_cast<float>(argb >> 24) / 255.0f};
}

}  // namespace platform
