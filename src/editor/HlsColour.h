#pragma once
// Hue, lightness and saturation for the colour picker's field. Colours here
// are Windows colour values: red in the low byte, then green, then blue
// (0x00BBGGRR); hue, lightness and saturation run from 0 to 1.

#include <cstdint>

namespace editor {

struct Hls {
    double hue = 0.0;
    double lightness = 0.0;
    double saturation = 0.0;
};

// Red, green and blue bytes as a Windows colour value.
constexpr uint32_t WindowsColour(uint32_t red, uint32_t green, uint32_t blue) {
    return (red & 0xFF) | (green & 0xFF) << 8 | (blue & 0xFF) << 16;
}
constexpr uint32_t RedOf(uint32_t colour) {
    return colour & 0xFF;
}
constexpr uint32_t GreenOf(uint32_t colour) {
    return colour >> 8 & 0xFF;
}
constexpr uint32_t BlueOf(uint32_t colour) {
    return colour >> 16 & 0xFF;
}

// The colour of hue, lightness and saturation, each channel truncated from
// its value x 255. Saturation 0 gives the grey lightness x 255; otherwise
// q = l(1 + s) for l <= 0.5, else l + s - ls; p = 2l - q; red, green and
// blue take the hue-to-channel rule at hue + 1/3, hue and hue - 1/3
// (wrapped into 0..1).
uint32_t HlsToColour(double hue, double lightness, double saturation);

// The standard conversion back; a grey has hue 0 and saturation 0.
Hls ColourToHls(uint32_t colour);

}  // namespace editor
