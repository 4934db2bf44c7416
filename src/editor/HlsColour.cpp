/*
 * Converts between a packed colour and hue, lightness and saturation, each in 0 to 1. The hue is a
 * fraction of a full turn, with red at 0.
 */
#include "editor/HlsColour.h"

#include <algorithm>

namespace editor {

namespace {

// The red and blue offsets of hue ±1/3 leave this range by at most one turn, so a single wrap
// brings h back into 0 to 1.
double HueToChannel(double p, double q, double h) {
    if (h < 0.0) {
        h += 1.0;
    }
    if (h > 1.0) {
        h -= 1.0;
    }
    if (h < 1.0 / 6.0) {
        return p + (q - p) * 6.0 * h;
    }
    if (h < 0.5) {
        return q;
    }
    if (h < 2.0 / 3.0) {
        return p + (q - p) * (2.0 / 3.0 - h) * 6.0;
    }
    return p;
}

// Truncated, and kept within a byte (a value a hair outside 0..1 stays in).
uint32_t Byte(double value) {
    // Truncates rather than rounds, so 0.5 becomes 127.
    return static_cast<uint32_t>(std::clamp(value * 255.0, 0.0, 255.0));
}

}  // namespace

uint32_t HlsToColour(double hue, double lightness, double saturation) {
    // With no saturation the hue has no effect, and every channel equals the lightness.
    if (saturation == 0.0) {
        const uint32_t grey = Byte(lightness);
        return WindowsColour(grey, grey, grey);
    }
    const double q = lightness <= 0.5 ? lightness * (1.0 + saturation)
                                      : lightness + saturation - lightness * saturation;
    const double p = 2.0 * lightness - q;
    // Red is read a third of a turn ahead of the hue, and blue a third behind. For hue 0,
    // lightness 0.5 and saturation 1: q = 1 and p = 0. Red gives q (255), green gives p (0), and
    // blue's wrapped 2/3 gives p (0), so the result is pure red.
    return WindowsColour(Byte(HueToChannel(p, q, hue + 1.0 / 3.0)), Byte(HueToChannel(p, q, hue)),
                         Byte(HueToChannel(p, q, hue - 1.0 / 3.0)));
}

Hls ColourToHls(uint32_t colour) {
    const double r = RedOf(colour) / 255.0;
    const double g = GreenOf(colour) / 255.0;
    const double b = BlueOf(colour) / 255.0;
    const double high = std::max({r, g, b});
    const double low = std::min({r, g, b});
    Hls hls;
    hls.lightness = (high + low) / 2.0;
    // For a grey, hue and saturation stay at Hls's defaults.
    if (high == low) {
        return hls;
    }
    const double range = high - low;
    hls.saturation = hls.lightness <= 0.5 ? range / (high + low) : range / (2.0 - high - low);
    double hue;
    // The hue is negative when red is highest and blue exceeds green. (255, 0, 128) gives -0.502 /
    // 6 = -0.084, which wraps to 0.916.
    if (high == r) {
        hue = (g - b) / range;
    } else if (high == g) {
        hue = 2.0 + (b - r) / range;
    } else {
        hue = 4.0 + (r - g) / range;
    }
    hue /= 6.0;
    if (hue < 0.0) {
        hue += 1.0;
    }
    hls.hue = hue;
    return hls;
}

}  // namespace editor
