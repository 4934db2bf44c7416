#pragma once
// Arithmetic on RGBA float colours (platform::ColourF). No clamping unless
// a function says so: lighting code feeds values above 1 on purpose.

#include "platform/Colour.h"

namespace gfx {

using platform::ColourF;

// grey = 0.2125 r + 0.7154 g + 0.0721 b; each of r, g, b becomes
// grey + s × (channel − grey). s = 0 gives grey, 1 the colour itself, above 1
// oversaturates. Alpha is kept.
ColourF ColourAdjustSaturation(const ColourF& c, float s);
// 0.5 + s × (channel − 0.5) for r, g, b; alpha kept.
ColourF ColourAdjustContrast(const ColourF& c, float s);
// Channel-wise product, alpha included.
ColourF ColourModulate(const ColourF& a, const ColourF& b);
// Every channel, alpha included, times s.
ColourF ColourScale(const ColourF& c, float s);
ColourF ColourAdd(const ColourF& a, const ColourF& b);
// a + s × (b − a) per channel.
ColourF ColourLerp(const ColourF& a, const ColourF& b, float s);
// 1 − channel for r, g, b; alpha kept.
ColourF ColourNegative(const ColourF& c);
// Every channel limited to [0, 1].
ColourF ColourSaturate(const ColourF& c);

}  // namespace gfx
