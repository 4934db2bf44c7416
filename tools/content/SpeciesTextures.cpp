/*
 * Paints each fish species' skin texture procedurally from its side-view outline. Paint walks
 * every texel of an oversampled canvas and maps it into fish coordinates. Classify and FinGeometry
 * then fill a Spot (region, relative height, position along the body, fin depth, ray strength),
 * which goes to the species' Recipe. Body shading, the pectoral see-through and a gill line are
 * then added. Recipes combine small soft-edged pattern helpers with Over, which keeps alpha, so
 * fin transparency comes only from FinAlpha. BuildEntries runs once behind Entries(), and the
 * public functions look species up by index.
 */
#include "SpeciesTextures.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "Canvas.h"
#include "FishPlan.h"
#include "gfx/image/PixelConvert.h"
#include "gfx/image/Resample.h"

namespace content {
namespace {

constexpr float kPi = 3.14159265f;
// The final texture size. Painting happens at kOversample times each dimension, which is 512 × 256
// texels.
constexpr uint32_t kWidth = 256;
constexpr uint32_t kHeight = 128;
constexpr uint32_t kOversample = 2;

// What a recipe knows about the point it colours.
struct Spot {
    // x is the canvas u coordinate unchanged. y is the height above the fish's midline in the same
    // units, positive upward.
    float x = 0.0f;
    float y = 0.0f;
    Region region = Region::None;
    const FishPlan* plan = nullptr;
    float rel = 0.0f;    // body: y over the half-height there (+1 top, -1 belly)
    float along = 0.0f;  // body: 0 at its start, 1 at the peduncle
    float depth = 0.0f;  // fins: 0 at the root, 1 at the outer edge
    float ray = 0.0f;    // fins: 1 on a ray, 0 between
    uint32_t seed = 0;

    bool Body() const { return region == Region::Body; }
    // Every region other than Body and Eye counts as a fin. Paint returns before any recipe sees
    // None.
    bool Fin() const { return region != Region::Body && region != Region::Eye; }
};

using Recipe = std::function<Rgba(const Spot&)>;

// Soft-edged shapes: 1 inside, 0 outside.
float Band(float x, float centre, float halfWidth, float soft = 0.006f) {
    // Gives full coverage within halfWidth of centre and ramps to zero over soft on either side of
    // that edge. With centre 0.5 and halfWidth 0.1, the value is 1 at 0.55 and 0 at 0.7.
    return 1.0f - SmoothStep(halfWidth - soft, halfWidth + soft, std::fabs(x - centre));
}
float Disc(float x, float y, float cx, float cy, float r, float soft = 0.004f) {
    const float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
    return 1.0f - SmoothStep(r - soft, r + soft, d);
}
// Dots on a jittered grid of cells (cell size in fish units).
float Dots(float x, float y, float cell, float radius, uint32_t seed, float jitter = 0.35f) {
    // Checks the point's cell and its eight neighbours, because a jittered dot can spill past its
    // own cell. The strongest coverage wins, so overlapping dots do not add up.
    float best = 0.0f;
    const float gx = std::floor(x / cell);
    const float gy = std::floor(y / cell);
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const float cx = gx + static_cast<float>(dx);
            const float cy = gy + static_cast<float>(dy);
            // Two noise lookups at different scales and seeds move the dot centre independently in
            // x and y. A noise value of 0 or 1 moves it by jitter cells either way.
            const float jx = (ValueNoise(cx * 7.1f, cy * 3.3f, seed) - 0.5f) * 2.0f * jitter;
            const float jy = (ValueNoise(cx * 2.7f, cy * 9.1f, seed + 7) - 0.5f) * 2.0f * jitter;
            // The edge softness is 35 % of the radius, so larger dots get softer edges.
            best = std::max(best, Disc(x, y, (cx + 0.5f + jx) * cell, (cy + 0.5f + jy) * cell,
                                       radius, radius * 0.35f));
        }
    }
    return best;
}
Rgba Over(const Rgba& base, const Rgba& top, float coverage) {
    // Mixes toward top by the coverage clamped to 0..1 but keeps base's alpha, so marks painted
    // over a fin never change its transparency.
    Rgba out = Mix(base, top, Clamp01(coverage));
    out.a = base.a;
    return out;
}
// A band across the body that follows its curve a little (bend leans it).
float BodyBand(const Spot& s, float centre, float halfWidth, float bend = 0.0f) {
    // The band is centred where x = centre − rel·bend. With bend 0.09 it sits 0.09 toward smaller
    // x at the top (rel 1) and 0.09 toward larger x at the belly (rel −1).
    return Band(s.x + s.rel * bend, centre, halfWidth);
}
// A stripe along the body at a relative height.
float Stripe(const Spot& s, float rel, float halfWidth) {
    // Works in rel rather than y, so the stripe follows the body outline. Its softer 0.04 edge is
    // in rel units.
    return Band(s.rel, rel, halfWidth, 0.04f);
}

// Fin transparency: rays nearly opaque, the membrane between them lighter.
float FinAlpha(const Spot& s, float membrane = 0.7f) {
    // Only the dorsal, second dorsal and anal fins take a style from the plan; tail, pectoral and
    // pelvic count as Soft. The pectoral's separateRays flag is checked separately. s.plan must be
    // set.
    const FinStyle style = s.region == Region::Dorsal    ? s.plan->dorsal.style
                           : s.region == Region::Dorsal2 ? s.plan->dorsal2.style
                           : s.region == Region::Anal    ? s.plan->anal.style
                                                         : FinStyle::Soft;
    const bool separate = style == FinStyle::Spines ||
                          (s.region == Region::Pectoral && s.plan->pectoral.separateRays);
    if (separate) {
        // Separate spines: membrane only near the root.
        return std::max(s.ray * 0.95f, (1.0f - SmoothStep(0.15f, 0.45f, s.depth)) * 0.45f);
    }
    // The value rises from membrane between rays to 0.95 on a ray. With the default 0.7, a point
    // between rays gets 0.7. The last tenth of the fin's depth then fades by up to 30 %, down to
    // 0.49 at the edge.
    float alpha = membrane + (0.95f - membrane) * s.ray;
    if (style == FinStyle::Spiny) {
        // The membrane is cut back between the spines.
        alpha *= 1.0f - SmoothStep(0.75f, 0.95f, s.depth) * (1.0f - s.ray);
    }
    return alpha * (1.0f - SmoothStep(0.9f, 1.0f, s.depth) * 0.3f);
}

Rgba Fin(const Spot& s, const Rgba& membrane, const Rgba& rim, float rimFrom = 0.8f,
         float alpha = 0.7f) {
    // The colour switches from membrane to rim across depth rimFrom ± 0.05. Rays then shift
    // halfway toward a copy scaled by 0.8, and alpha is passed on to FinAlpha.
    Rgba c = Mix(membrane, rim, SmoothStep(rimFrom - 0.05f, rimFrom + 0.05f, s.depth));
    c = Mix(c, Scale(c, 0.8f), s.ray * 0.5f);
    c.a = FinAlpha(s, alpha);
    return c;
}

Rgba Gradient(const Spot& s, const Rgba& back, const Rgba& belly) {
    // Gives the belly colour at rel −0.9 and below, and the back colour at 0.9 and above.
    return Mix(belly, back, SmoothStep(-0.9f, 0.9f, s.rel));
}

// Shading that makes the flat picture read as a round body: lighter back,
// darker belly edge, a faint darkening towards the outline.
Rgba Shade(const Spot& s, const Rgba& c) {
    if (!s.Body()) {
        return c;
    }
    // Only the outer quarter of relative height (|rel| from 0.75 to 1) counts as edge. For
    // example, rel 0 gives 1.05, rel 1 gives 1.05 + 0.1 − 0.25 = 0.9, and rel −1 gives 0.7.
    const float edge = SmoothStep(0.75f, 1.0f, std::fabs(s.rel));
    const float light = 1.05f + 0.1f * s.rel - 0.25f * edge;
    return Scale(c, light);
}

float Mottle(const Spot& s, float scale, float threshold, uint32_t salt = 0) {
    // Four octaves of noise over the fish coordinates, cut at threshold with a soft edge 0.08
    // wide. salt lets one recipe get several independent patterns from the species seed.
    const float n = FractalNoise(s.x * scale, s.y * scale, s.seed + salt, 4);
    return SmoothStep(threshold - 0.04f, threshold + 0.04f, n);
}

float Swirl(const Spot& s, float scale, float freq, uint32_t salt = 0) {
    const float n = FractalNoise(s.x * scale, s.y * scale, s.seed + salt, 3);
    // |sin(n·freq)| peaks along many noise contours, so the 0.55–0.8 threshold turns smooth noise
    // into wandering lines. A larger freq packs the lines tighter.
    return SmoothStep(0.55f, 0.8f, std::fabs(std::sin(n * freq)));
}

// An eyespot: a dark spot with a light ring.
Rgba Eyespot(const Spot& s, const Rgba& c, float cx, float cy, float r, const Rgba& ring) {
    // The ring disc is 1.45 times the spot's radius and is painted first, so only its outer ring
    // stays visible.
    Rgba out = Over(c, ring, Disc(s.x, s.y, cx, cy, r * 1.45f));
    return Over(out, Hex(0x101018), Disc(s.x, s.y, cx, cy, r));
}

// A dark bar through the eye, from the top of the head down.
float EyeBar(const Spot& s, float halfWidth) {
    // Sits just behind the eye centre and leans slightly with rel. It is multiplied to zero off
    // the body, so fins stay unmarked.
    const float cx = s.plan->eyeX + 0.01f;
    return Band(s.x - s.rel * 0.02f, cx, halfWidth) * (s.Body() ? 1.0f : 0.0f);
}

// One species: its public art record, the colour PaintEye uses for the iris, and the recipe for
// every other texel.
struct Entry {
    SpeciesArt art;
    Rgba iris;
    Recipe recipe;
};

std::vector<Entry> BuildEntries() {
    std::vector<Entry> e;
    // Appends entries in call order, which is also the order of SpeciesArtList and of the contact
    // sheet cells. A duplicate index would only ever paint its first entry.
    const auto add = [&](int index, const char* name, const char* mesh, const char* texture,
                         Rgba iris, Recipe recipe) {
        e.push_back({{index, name, mesh, texture}, iris, std::move(recipe)});
    };

    add(2, "Tricolor Fairy Wrasse", "wrasse.X", "wrasse_Tricolor_Fairy.dds", Hex(0xd04020),
        [](const Spot& s) {
            if (s.Fin()) {
                return Fin(s, Hex(0x8a3cc8), Hex(0xe02828), 0.7f);
            }
            Rgba c = Gradient(s, Hex(0x6a2cb8), Hex(0xf4d230));
            // A soft wash centred just below the midline (rel −0.1), at half strength.
            c = Over(c, Hex(0xff7a30), Band(s.rel, -0.1f, 0.12f, 0.15f) * 0.5f);
            return c;
        });
    add(3, "6 Line Wrasse", "wrasse.X", "wrasse_6line.dds", Hex(0xe08020), [](const Spot& s) {
        if (s.region == Region::Tail) {
            return Fin(s, Hex(0x3aa060), Hex(0x8ad070), 0.7f, 0.8f);
        }
        if (s.Fin()) {
            return Fin(s, Hex(0x5050c0), Hex(0x70c0e0), 0.8f);
        }
        Rgba c = Gradient(s, Hex(0x3c46b8), Hex(0x8c78d8));
        for (int i = 0; i < 6; ++i) {
            // Six stripes from rel 0.8 down to −0.5 in steps of 0.26, faded in over the first 5–15
            // % of the body length.
            const float rel = 0.8f - static_cast<float>(i) * 0.26f;
            c = Over(c, Hex(0xff9a28), Stripe(s, rel, 0.04f) * SmoothStep(0.05f, 0.15f, s.along));
        }
        return c;
    });
    add(4, "Percula Clownfish", "percula.X", "percula.dds", Hex(0xf08010), [](const Spot& s) {
        const Rgba orange = Hex(0xff7a10);
        const auto bands = [&](Rgba c, float x) {
            // Each band is drawn twice: first an outer band 0.014 wider in one colour, then the
            // band itself in another colour, leaving a thin edge of the first colour on both
            // sides.
            for (const auto& [centre, width] :
                 {std::pair{0.19f, 0.035f}, std::pair{0.47f, 0.045f}, std::pair{0.78f, 0.025f}}) {
                c = Over(c, Hex(0x101010), Band(x, centre, width + 0.014f));
                c = Over(c, Hex(0xfafafa), Band(x, centre, width));
            }
            return c;
        };
        if (s.Fin()) {
            Rgba c = Fin(s, orange, Hex(0x101010), 0.78f, 0.9f);
            // On fins the band position slants with y, so the bands run on across the fins.
            c = bands(c, s.x + s.y * 0.25f);
            return c;
        }
        return bands(Gradient(s, Hex(0xff6a00), Hex(0xffa040)), s.x - s.rel * 0.015f);
    });
    add(5, "Mandarin Fish", "mandarin.X", "mandarin.dds", Hex(0xe06010), [](const Spot& s) {
        const Rgba blue = Hex(0x1c5ad8);
        const Rgba orange = Hex(0xf07818);
        Rgba c = Over(blue, orange, Swirl(s, 14.0f, 9.0f));
        if (s.Fin()) {
            c = Over(c, Hex(0x30c060), SmoothStep(0.7f, 0.9f, s.depth));
            c.a = FinAlpha(s, 0.85f);
        }
        return c;
    });
    add(6, "Ocellated Dragonet", "dragonet.X", "dragonet.dds", Hex(0x406040), [](const Spot& s) {
        Rgba c = Over(Hex(0xc8b488), Hex(0xf4f0e4), Mottle(s, 18.0f, 0.5f));
        c = Over(c, Hex(0x7a6444), Dots(s.x, s.y, 0.03f, 0.007f, s.seed) * 0.8f);
        if (s.region == Region::Dorsal2) {
            c = Eyespot(s, c, 0.3f, s.plan->Top(0.3f) + 0.09f, 0.018f, Hex(0x60b0e0));
            c = Eyespot(s, c, 0.34f, s.plan->Top(0.34f) + 0.05f, 0.014f, Hex(0x60b0e0));
        }
        if (s.Fin()) {
            c.a = FinAlpha(s, 0.6f);
        }
        return c;
    });
    add(7, "Lionfish", "lionfish.X", "lionfish.dds", Hex(0xb03020), [](const Spot& s) {
        const Rgba red = Hex(0x9a3020);
        const Rgba white = Hex(0xf4ece0);
        if (s.Fin()) {
            // Banded spines, clear membranes.
            Rgba c = Over(white, red, Band(std::fmod(s.depth * 5.0f, 1.0f), 0.5f, 0.25f, 0.05f));
            c.a = FinAlpha(s, 0.25f);
            return c;
        }
        // sin(x·π·28) repeats every 1/14 unit of x, giving about 14 stripes per unit of length.
        // rel wobbles them so they are not straight.
        const float wave = std::sin((s.x + 0.04f * std::sin(s.rel * 3.0f)) * kPi * 28.0f);
        Rgba c = Over(white, red, SmoothStep(-0.2f, 0.3f, wave));
        return Over(c, Hex(0x5a1a10), SmoothStep(0.6f, 0.9f, wave) * 0.6f);
    });
    add(8, "Blackbar Triggerfish", "triggerfish.X", "Triggerfish1.dds", Hex(0xe0c040),
        [](const Spot& s) {
            if (s.Fin()) {
                return Fin(s, Hex(0xd8c8a0), Hex(0xb0a080), 0.8f, 0.75f);
            }
            Rgba c = Gradient(s, Hex(0xb89c70), Hex(0xf2ecdc));
            // Black and blue bars from the eye to the belly.
            for (int i = 0; i < 3; ++i) {
                // Three narrow bars 0.06 apart, the middle one in its own colour, leaned by bend
                // 0.09 and limited to the lower body by the rel ramp.
                const float centre = 0.36f + static_cast<float>(i) * 0.06f;
                c = Over(c, i == 1 ? Hex(0x3060c0) : Hex(0x181818),
                         BodyBand(s, centre, 0.018f, 0.09f) * SmoothStep(0.3f, -0.2f, s.rel));
            }
            c = Over(c, Hex(0x202020),
                     BodyBand(s, 0.7f, 0.05f, -0.04f) * SmoothStep(0.6f, 0.0f, s.rel) * 0.9f);
            for (int i = 0; i < 3; ++i) {
                // Three thin slanted lines near x 0.2, each 0.02 lower than the last, kept within
                // 0.07 of x 0.2.
                c = Over(
                    c, Hex(0xf0d020),
                    Band(s.y - (s.x - 0.2f) * 0.5f, 0.07f - 0.02f * static_cast<float>(i), 0.004f) *
                        Band(s.x, 0.2f, 0.07f));
            }
            return c;
        });
    // A recipe factory taking the ground colour, dot cell size, how high in rel the white dots
    // reach, and the saddle colour. The two clown triggerfish below differ only in these.
    const auto clownTrigger = [](uint32_t ground, float spot, float spotReach, uint32_t saddle) {
        return [=](const Spot& s) {
            const Rgba black = Hex(ground);
            if (s.Fin()) {
                Rgba c = Fin(s, black, Hex(0xf0d020), 0.75f, 0.85f);
                if (s.region == Region::Tail) {
                    c = Over(c, Hex(0xf0f0f0), Band(s.x, 0.88f, 0.03f) * 0.8f);
                }
                return c;
            }
            Rgba c = black;
            // White spots low on the body (or all over it).
            c = Over(c, Hex(0xf8f8f8),
                     Dots(s.x, s.y, spot, spot * 0.33f, s.seed) *
                         SmoothStep(spotReach, spotReach - 0.4f, s.rel));
            // A saddle with black spots on the back.
            const float back =
                Disc(s.x, s.y, 0.5f, 0.09f, 0.1f, 0.02f) * SmoothStep(-0.2f, 0.3f, s.rel);
            // Gives the saddle its own dots from an offset seed, and blends it in only inside the
            // back disc.
            Rgba y = Over(Hex(saddle), Hex(0x101010), Dots(s.x, s.y, 0.025f, 0.007f, s.seed + 3));
            c = Over(c, y, back);
            // Yellow band before the eye, orange lips.
            c = Over(c, Hex(0xf0d020), Band(s.x, 0.2f, 0.012f) * (s.rel > -0.4f ? 1.0f : 0.0f));
            c = Over(c, Hex(0xff8020), Disc(s.x, s.y, 0.02f, 0.0f, 0.035f));
            return c;
        };
    };
    add(9, "Clown Triggerfish", "triggerfish.X", "Triggerfish2.dds", Hex(0xe0c040),
        clownTrigger(0x1a1a24, 0.075f, 0.1f, 0xe8c830));
    add(10, "Clown Triggerfish 2", "triggerfish.X", "Triggerfish3.dds", Hex(0xe0c040),
        clownTrigger(0x121a38, 0.035f, 1.4f, 0xf07a20));
    add(11, "Flame Angelfish", "butterfly.x", "_flame.dds", Hex(0xe04020), [](const Spot& s) {
        const Rgba flame = Hex(0xf03010);
        if (s.Fin()) {
            Rgba c = Fin(s, Hex(0xe02810), Hex(0x2040d0), 0.82f, 0.85f);
            c = Over(c, Hex(0x101010), Band(s.x + s.y * 0.3f, 0.5f, 0.012f) * 0.8f);
            return c;
        }
        // A second colour is blended in by a soft disc of radius 0.2 with a 0.15 edge, around x
        // 0.35 on the midline.
        Rgba c = Mix(flame, Hex(0xffa020), Disc(s.x, s.y, 0.35f, 0.0f, 0.2f, 0.15f));
        for (float centre : {0.2f, 0.3f, 0.4f, 0.5f}) {
            c = Over(c, Hex(0x101010),
                     BodyBand(s, centre, 0.008f, 0.03f) * SmoothStep(-0.2f, 0.7f, s.rel));
        }
        return c;
    });
    add(12, "Regal Angelfish", "butterfly.x", "pydia5.dds", Hex(0xd0a020), [](const Spot& s) {
        const Rgba base = Hex(0xf0a020);
        if (s.region == Region::Anal) {
            Rgba c =
                Over(Hex(0xf0a020), Hex(0x3060d0), Dots(s.x, s.y, 0.025f, 0.008f, s.seed) + 0.2f);
            c.a = FinAlpha(s, 0.85f);
            return c;
        }
        if (s.Fin()) {
            return Fin(s, Hex(0xf0b020), Hex(0x2040a0), 0.85f, 0.85f);
        }
        Rgba c = base;
        // Seven bars every 0.08 from x 0.16, each 0.02 wide with a 0.012 core in a second colour.
        for (int i = 0; i < 7; ++i) {
            const float centre = 0.16f + static_cast<float>(i) * 0.08f;
            c = Over(c, Hex(0x2050b0), BodyBand(s, centre, 0.02f, -0.05f));
            c = Over(c, Hex(0xf8f8ff), BodyBand(s, centre, 0.012f, -0.05f));
        }
        c = Over(c, Hex(0x3060c0),
                 Dots(s.x, s.y, 0.03f, 0.007f, s.seed) * SmoothStep(-0.2f, -0.6f, s.rel));
        return c;
    });
    add(13, "Semicircle Angelfish", "butterfly.X", "posem.dds", Hex(0x3060d0), [](const Spot& s) {
        const Rgba blue = Hex(0x14287a);
        if (s.Fin()) {
            return Fin(s, Hex(0x18308a), Hex(0x60a0f0), 0.85f, 0.9f);
        }
        Rgba c = blue;
        // Concentric white semicircles around a point behind the tail.
        const float d = std::sqrt((s.x - 0.85f) * (s.x - 0.85f) + s.y * s.y);
        const float ring = std::fabs(std::fmod(d * 22.0f, 1.0f) - 0.5f);
        c = Over(c, Hex(0xe8f0ff), SmoothStep(0.42f, 0.47f, ring) * SmoothStep(0.85f, 0.2f, d));
        c = Over(c, Hex(0x60a0ff), SmoothStep(0.35f, 0.42f, ring) * 0.5f);
        return c;
    });
    add(14, "Emperor Angelfish", "butterfly.X", "poimp2.dds", Hex(0x202020), [](const Spot& s) {
        if (s.region == Region::Tail) {
            return Fin(s, Hex(0xf8d020), Hex(0xf8e060), 0.9f, 0.9f);
        }
        if (s.Fin()) {
            Rgba c = Fin(s, Hex(0x1838a0), Hex(0x80c0ff), 0.85f, 0.88f);
            return c;
        }
        Rgba c = Hex(0x2040b0);
        // sin(y·130) repeats about every 0.048 in y, giving near-horizontal lines tilted slightly
        // with x. They appear only from x 0.2–0.3 onward.
        const float wave = std::sin((s.y + (s.x - 0.4f) * 0.15f) * 130.0f);
        c = Over(c, Hex(0xf8d830), SmoothStep(0.5f, 0.8f, wave) * SmoothStep(0.2f, 0.3f, s.x));
        c = Over(c, Hex(0x101010), EyeBar(s, 0.04f) * SmoothStep(-0.8f, -0.2f, s.rel));
        c = Over(c, Hex(0x70b0ff), Band(s.x, 0.095f, 0.006f) * EyeBar(s, 0.06f));
        c = Over(c, Hex(0x0c0c18),
                 Band(s.x, 0.24f, 0.03f) * SmoothStep(0.9f, 0.3f, s.rel) *
                     SmoothStep(-0.4f, 0.1f, s.rel));
        return c;
    });
    add(15, "Pydia Angelfish", "butterfly.X", "pydia.dds", Hex(0xe0c020), [](const Spot& s) {
        // front is the share of the fore colour, switching across x 0.32–0.42 with a slight lean
        // by rel. Fins blend two Fin results by the same share.
        const float front = SmoothStep(0.42f, 0.32f, s.x + s.rel * 0.06f);
        if (s.Fin()) {
            Rgba c = Mix(Fin(s, Hex(0x202848), Hex(0x3a70d0), 0.85f, 0.85f),
                         Fin(s, Hex(0xf0d020), Hex(0xf8e060), 0.85f, 0.85f), front);
            c = Over(c, Hex(0x60a0ff), Dots(s.x, s.y, 0.03f, 0.006f, s.seed) * (1.0f - front));
            return c;
        }
        Rgba rear = Over(Hex(0x1c2440), Hex(0x4a80e0), Dots(s.x, s.y, 0.028f, 0.007f, s.seed));
        return Mix(rear, Hex(0xf2d028), front);
    });
    add(16, "Purple Tang", "tang.X", "tang_purple.dds", Hex(0x402060), [](const Spot& s) {
        if (s.region == Region::Tail) {
            return Fin(s, Hex(0xf8d820), Hex(0xfff060), 0.9f, 0.95f);
        }
        if (s.Fin()) {
            return Fin(s, Hex(0x4a2a8a), Hex(0x7050b0), 0.85f, 0.85f);
        }
        Rgba c = Gradient(s, Hex(0x3a1e70), Hex(0x6a4ab0));
        c = Over(c, Hex(0x2a1450),
                 Dots(s.x, s.y, 0.012f, 0.003f, s.seed) * SmoothStep(0.3f, 0.05f, s.x) * 0.7f);
        return c;
    });
    add(17, "Guttata Tang", "tang.X", "tang_guttata.dds", Hex(0x808080), [](const Spot& s) {
        if (s.region == Region::Tail) {
            return Fin(s, Hex(0xf0d020), Hex(0xf8e040), 0.9f, 0.95f);
        }
        if (s.Fin()) {
            return Fin(s, Hex(0x3a3a40), Hex(0x606068), 0.85f, 0.85f);
        }
        Rgba c = Gradient(s, Hex(0x383c44), Hex(0x5a5e66));
        c = Over(c, Hex(0xf4f4f4),
                 Dots(s.x, s.y, 0.026f, 0.006f, s.seed) * SmoothStep(0.4f, 0.5f, s.x));
        for (float centre : {0.14f, 0.28f, 0.4f}) {
            c = Over(c, Hex(0xf0f0f0), BodyBand(s, centre, 0.012f, 0.04f));
        }
        return c;
    });
    const auto sailfin = [](uint32_t dark, uint32_t light, float bandCount, float lightShare,
                            bool spottedFace) {
        return [=](const Spot& s) {
            if (spottedFace && s.region == Region::Tail) {
                return Fin(s, Hex(0xf0d040), Hex(0xf8e080), 0.9f, 0.9f);
            }
            // sin(x·π·bandCount) gives bandCount / 2 light bands per unit length. A higher
            // lightShare raises the threshold, so 0.6 gives narrower light bands than 0.2.
            const float wave = std::sin((s.x + s.rel * 0.03f) * kPi * bandCount);
            Rgba c = Over(Hex(dark), Hex(light), SmoothStep(lightShare, lightShare + 0.3f, wave));
            if (s.Fin()) {
                // Six rings at half strength across each fin's depth; this recipe sets alpha
                // directly instead of calling Fin.
                c = Over(c, Hex(0xf0d040),
                         Band(std::fmod(s.depth * 6.0f, 1.0f), 0.5f, 0.2f) * 0.5f);
                c.a = FinAlpha(s, 0.85f);
                return c;
            }
            if (spottedFace) {
                c = Over(c, Hex(0xf8f0d0),
                         Dots(s.x, s.y, 0.016f, 0.005f, s.seed) * SmoothStep(0.3f, 0.2f, s.x));
            }
            return c;
        };
    };
    add(18, "Sailfin Tang", "tang.X", "tang_safilin2.dds", Hex(0x504020),
        sailfin(0x6a4a24, 0xf0d040, 18.0f, 0.2f, false));
    add(19, "Sailfin Tang 2", "tang.X", "safilin3.dds", Hex(0x504020),
        sailfin(0x2e2218, 0xc8b078, 30.0f, 0.6f, true));
    add(20, "Powder Blue Tang", "tang.X", "tang_powder.dds", Hex(0x202020), [](const Spot& s) {
        if (s.region == Region::Dorsal) {
            return Fin(s, Hex(0xf8d820), Hex(0xfff080), 0.85f, 0.9f);
        }
        if (s.Fin()) {
            return Fin(s, Hex(0x70a8e0), Hex(0xf0f8ff), 0.85f, 0.85f);
        }
        Rgba c = Gradient(s, Hex(0x60a8e8), Hex(0x98cdf0));
        c = Over(c, Hex(0x101418), SmoothStep(0.19f, 0.16f, s.x + s.rel * 0.02f));
        c = Over(c, Hex(0xf4f8ff), Disc(s.x, s.y, 0.06f, -0.1f, 0.05f, 0.01f));
        return c;
    });
    add(21, "Regal Tang", "tang.X", "tang_hipo.dds", Hex(0x202030), [](const Spot& s) {
        if (s.region == Region::Tail) {
            return Fin(s, Hex(0xf8d020), Hex(0x101010), 0.92f, 0.95f);
        }
        if (s.Fin()) {
            return Fin(s, Hex(0x1840c0), Hex(0x101010), 0.85f, 0.9f);
        }
        Rgba c = Hex(0x1a50d8);
        // The swept black marking: a loop from the eye to the tail.
        const float centreY = 0.04f - (s.x - 0.2f) * 0.05f;
        const float loop = Band(s.y, centreY, 0.05f + 0.03f * std::sin(s.x * 9.0f), 0.008f) *
                           Band(s.x, 0.48f, 0.3f);
        c = Over(c, Hex(0x0c0c14), loop);
        c = Over(c, Hex(0x1a50d8), Disc(s.x, s.y, 0.5f, centreY, 0.035f, 0.01f));
        return c;
    });
    add(22, "Sohal Tang", "tang.X", "tang_sohal.dds", Hex(0x404040), [](const Spot& s) {
        if (s.Fin()) {
            return Fin(s, Hex(0x30344a), Hex(0x4a7ad0), 0.85f, 0.85f);
        }
        Rgba c = Gradient(s, Hex(0xc0c4cc), Hex(0xe4e6ea));
        // sin(y·260) gives fine horizontal lines about 0.024 apart in y.
        c = Over(c, Hex(0x303440), SmoothStep(0.55f, 0.8f, std::sin(s.y * 260.0f)) * 0.8f);
        c = Over(c, Hex(0xff7a20), Disc(s.x, s.y, 0.74f, 0.0f, 0.025f, 0.008f));
        return c;
    });
    add(23, "Copperband Butterfly Fish", "Copperband.X", "_Copperband.dds", Hex(0x202020),
        [](const Spot& s) {
            // Uses the same double-band drawing as the clownfish: an outer band 0.008 wider, then
            // the band inside it.
            const auto bands = [&](Rgba c, float x) {
                for (float centre : {0.24f, 0.38f, 0.52f, 0.67f}) {
                    c = Over(c, Hex(0x202020), Band(x, centre, 0.034f));
                    c = Over(c, Hex(0xe07a28), Band(x, centre, 0.026f));
                }
                return c;
            };
            if (s.Fin()) {
                Rgba c = bands(Fin(s, Hex(0xf0ece4), Hex(0xf8f8f8), 0.85f, 0.85f), s.x);
                if (s.region == Region::Dorsal) {
                    c = Eyespot(s, c, 0.7f, s.plan->Top(0.7f) + 0.05f, 0.016f, Hex(0xf8f8f8));
                }
                return c;
            }
            return bands(Hex(0xf6f2ea), s.x - s.rel * 0.015f);
        });
    add(24, "Saddle Butterfly Fish", "butterfly3.X", "sadle back.dds", Hex(0x202020),
        [](const Spot& s) {
            if (s.Fin()) {
                return Fin(s, Hex(0xf8d820), Hex(0xf0a020), 0.85f, 0.85f);
            }
            Rgba c = Gradient(s, Hex(0xf0d020), Hex(0xf8e870));
            c = Over(c, Hex(0x141414), Disc(s.x, s.y, 0.62f, 0.16f, 0.16f, 0.015f));
            c = Over(c, Hex(0x141414), EyeBar(s, 0.02f));
            return c;
        });
    add(25, "Blue Band Butterfly Fish", "butterfly3.X", "blue band.dds", Hex(0x202020),
        [](const Spot& s) {
            if (s.Fin()) {
                return Fin(s, Hex(0xf8d020), Hex(0xf8e870), 0.85f, 0.85f);
            }
            Rgba c = Hex(0xf4f4f0);
            c = Over(c, Hex(0x101830), BodyBand(s, 0.42f, 0.05f, 0.05f));
            c = Over(c, Hex(0x2850c0), BodyBand(s, 0.42f, 0.03f, 0.05f));
            c = Over(c, Hex(0x141414), EyeBar(s, 0.018f));
            return c;
        });
    add(26, "Raccoon Butterfly Fish", "butterfly3.X", "Raccoon.dds", Hex(0x202020),
        [](const Spot& s) {
            if (s.Fin()) {
                return Fin(s, Hex(0xf8c820), Hex(0x141414), 0.88f, 0.85f);
            }
            Rgba c = Gradient(s, Hex(0xf0b820), Hex(0xf8d050));
            c = Over(c, Hex(0xc88010),
                     SmoothStep(0.7f, 0.9f, std::sin((s.y - s.x * 0.6f) * 90.0f)) * 0.6f *
                         SmoothStep(0.3f, 0.4f, s.x));
            c = Over(c, Hex(0x141414), EyeBar(s, 0.035f) * SmoothStep(-0.6f, 0.0f, s.rel));
            c = Over(c, Hex(0xf8f8f0),
                     Band(s.x, s.plan->eyeX + 0.06f, 0.012f) * SmoothStep(0.0f, 0.4f, s.rel));
            return c;
        });

    // The butterfly2.X and butterfly3.X butterflyfish: each its own ground,
    // rear colour and marks.
    const auto butterfly = [&](int index, const char* name, const char* mesh, const char* texture,
                               uint32_t ground, uint32_t rear, uint32_t fin, auto marks) {
        // Every entry made here shares this iris colour and recipe shape. marks receives the Spot
        // and the colour so far. It runs on fins after Fin and on the body, but only the body gets
        // the eye bar.
        add(index, name, mesh, texture, Hex(0x202020), [=](const Spot& s) {
            if (s.Fin()) {
                Rgba c = Fin(s, Hex(fin), Scale(Hex(fin), 0.75f), 0.85f, 0.85f);
                if (s.region == Region::Anal || s.region == Region::Dorsal) {
                    // A line just inside the outer edge of the dorsal and anal fins, between depth
                    // 0.83 and 0.88.
                    c = Over(c, Hex(0x141414), SmoothStep(0.83f, 0.88f, s.depth) * 0.8f);
                }
                return marks(s, c);
            }
            // The ground turns into the rear colour as x + 0.08·rel goes from 0.35 to 0.6.
            Rgba c = Mix(Hex(ground), Hex(rear), SmoothStep(0.35f, 0.6f, s.x + s.rel * 0.08f));
            c = Over(c, Scale(c, 1.1f), SmoothStep(-0.2f, -0.9f, s.rel) * 0.5f);
            c = marks(s, c);
            return Over(c, Hex(0x141414), EyeBar(s, 0.017f));
        });
    };
    const auto chevrons = [](const Spot& s, float frequency) {
        // x·1.6 + |y|·2.2 is constant along V shapes mirrored across the midline. Wrapping it at
        // frequency repeats the chevrons, and the 0.38–0.46 threshold keeps thin lines where each
        // wrap falls.
        const float v =
            std::fabs(std::fmod((s.x * 1.6f + std::fabs(s.y) * 2.2f) * frequency, 1.0f) - 0.5f);
        return SmoothStep(0.38f, 0.46f, v);
    };
    const auto scales = [](const Spot& s, float cell) {
        // Cells of size cell, with every second column shifted half a cell in y like brickwork.
        // The +100 keeps fmod's argument positive for coordinates above −100 cells. max(gx, gy)
        // nears 0.5 at cell edges, which draws the outlines.
        const float gx = std::fabs(std::fmod(s.x / cell + 100.0f, 1.0f) - 0.5f);
        const float gy = std::fabs(
            std::fmod(
                (s.y + (std::fmod(std::floor(s.x / cell), 2.0f) * cell * 0.5f)) / cell + 100.0f,
                1.0f) -
            0.5f);
        return SmoothStep(0.36f, 0.46f, std::max(gx, gy));
    };
    butterfly(27, "Blackback Butterfly Fish", "butterfly2.X", "_Blackback.dds", 0xf8f4e8, 0xf8f4e8,
              0xf8d020, [](const Spot& s, Rgba c) {
                  // A black back from the middle of the body to the dorsal's end.
                  return Over(
                      c, Hex(0x181818),
                      SmoothStep(0.0f, 0.4f, s.rel + (s.x - 0.5f)) * SmoothStep(0.3f, 0.45f, s.x));
              });
    butterfly(28, "Peppered Butterfly Fish", "butterfly2.X", "_Peppered.dds", 0xd8dade, 0xc8ccd2,
              0xe8e4d8, [](const Spot& s, Rgba c) {
                  c = Over(c, Hex(0x26262c), Dots(s.x, s.y, 0.018f, 0.0055f, s.seed));
                  return Over(c, Hex(0x202020),
                              Band(s.x, 0.9f, 0.03f) * (s.region == Region::Tail ? 1.0f : 0.0f));
              });
    butterfly(29, "Pearlscale Butterfly Fish", "butterfly2.X", "_Pearlscale.dds", 0xb8bcc4,
              0xb8bcc4, 0xf07a20, [&](const Spot& s, Rgba c) {
                  // Both the scale outlines and the rear wash from x 0.66–0.74 are limited to the
                  // body.
                  c = s.Body() ? Over(c, Hex(0xf4f6fa), scales(s, 0.03f) * 0.9f) : c;
                  return Over(c, Hex(0xf07a20),
                              SmoothStep(0.66f, 0.74f, s.x) * (s.Body() ? 1.0f : 0.0f));
              });
    butterfly(30, "Threadfin Butterfly Fish", "butterfly2.X", "_Threadfin.dds", 0xfaf8f0, 0xf8d028,
              0xf8c818, [&](const Spot& s, Rgba c) {
                  c = Over(c, Hex(0x404040), chevrons(s, 20.0f) * SmoothStep(0.55f, 0.4f, s.x));
                  if (s.region == Region::Dorsal) {
                      c = Eyespot(s, c, 0.7f, s.plan->Top(0.7f) + 0.05f, 0.02f, Hex(0xf8f0c0));
                  }
                  return c;
              });
    butterfly(31, "Eritrean Butterfly Fish", "butterfly2.X", "_Eritrean.dds", 0xe8c060, 0xd8a848,
              0xe0a030, [](const Spot& s, Rgba c) {
                  c = Over(c, Hex(0x8a5a20), Dots(s.x, s.y, 0.014f, 0.004f, s.seed) * 0.8f);
                  for (float centre : {0.45f, 0.6f}) {
                      c = Over(c, Hex(0x6a3a18), BodyBand(s, centre, 0.03f, 0.06f) * 0.85f);
                  }
                  return c;
              });
    butterfly(32, "Bluecheek Butterfly Fish", "butterfly2.X", "_Bluecheek.dds", 0xf8d018, 0xf8c010,
              0xf8b010, [](const Spot& s, Rgba c) {
                  return Over(
                      c, Hex(0x1860d8),
                      Disc(s.x, s.y, 0.2f, -0.03f, 0.07f, 0.01f) * (s.Body() ? 1.0f : 0.0f));
              });
    butterfly(33, "Spot-tail Butterfly Fish", "butterfly2.X", "_Spot-tail.dds", 0xfafaf4, 0xfafaf4,
              0xf8f4e0, [](const Spot& s, Rgba c) {
                  // rel·3 wrapped gives three horizontal rows across the height; the +3 keeps the
                  // argument positive for rel down to −1. Dots with little jitter (0.1) show only
                  // inside these rows.
                  const float rows = Band(std::fmod(s.rel * 3.0f + 3.0f, 1.0f), 0.5f, 0.18f, 0.05f);
                  c = Over(c, Hex(0xf09020), rows * Dots(s.x, s.y, 0.02f, 0.007f, s.seed, 0.1f));
                  return Over(c, Hex(0x101010), Disc(s.x, s.y, 0.76f, 0.0f, 0.03f));
              });
    butterfly(34, "Vagabond Butterfly Fish", "butterfly2.X", "_Vagabond.dds", 0xf6f4ee, 0xf6f4ee,
              0xf8d020, [](const Spot& s, Rgba c) {
                  const float hatch =
                      std::max(SmoothStep(0.8f, 0.95f, std::sin((s.x + s.y) * 110.0f)),
                               SmoothStep(0.8f, 0.95f, std::sin((s.x - s.y) * 110.0f)));
                  c = Over(c, Hex(0x505050), hatch * 0.7f * SmoothStep(0.6f, 0.5f, s.x));
                  c = Over(c, Hex(0x101010), Band(s.x - s.y * 0.5f, 0.68f, 0.05f));
                  return Over(c, Hex(0x101010),
                              Band(s.x, 0.9f, 0.015f) * (s.region == Region::Tail ? 1.0f : 0.0f));
              });
    butterfly(35, "White-face Butterfly Fish", "butterfly2.X", "_White-face.dds", 0xf8f8f8,
              0x4a5470, 0xf0c020, [](const Spot& s, Rgba c) {
                  return Over(
                      c, Hex(0x2a3248),
                      Dots(s.x, s.y, 0.016f, 0.004f, s.seed) * SmoothStep(0.35f, 0.5f, s.x));
              });
    butterfly(36, "Yellow-dotted Butterfly Fish", "butterfly2.X", "_Yellow-dotted.dds", 0xf2f2ee,
              0xf2f2ee, 0xf0e8d8, [](const Spot& s, Rgba c) {
                  c = Over(c, Hex(0xf8c810), Dots(s.x, s.y, 0.024f, 0.0075f, s.seed));
                  return Over(c, Hex(0x1a1a1a), Disc(s.x, s.y, 0.6f, 0.15f, 0.09f, 0.015f));
              });
    butterfly(37, "Chevron Butterfly Fish", "butterfly3.X", "2_Chevron.dds", 0xb8c4dc, 0xa8b4cc,
              0xf08a20, [&](const Spot& s, Rgba c) {
                  return s.Body() ? Over(c, Hex(0x283c70), chevrons(s, 14.0f)) : c;
              });
    butterfly(38, "Mailed Butterfly Fish", "butterfly3.X", "2_Mailed.dds", 0x2a2a30, 0x2a2a30,
              0x30303a, [&](const Spot& s, Rgba c) {
                  c = s.Body() ? Over(c, Hex(0xe8e8e4), scales(s, 0.024f) * 0.8f) : c;
                  return Over(c, Hex(0xf0b020), SmoothStep(0.68f, 0.76f, s.x));
              });
    butterfly(39, "Spotband Butterfly Fish", "butterfly3.X", "2_Spotband.dds", 0xf6f4ec, 0xf6f4ec,
              0xf8d020, [](const Spot& s, Rgba c) {
                  c = Over(c, Hex(0x101010), Disc(s.x, s.y, 0.42f, 0.12f, 0.055f, 0.01f));
                  c = Over(c, Hex(0x101010), Disc(s.x, s.y, 0.62f, 0.08f, 0.05f, 0.01f));
                  return Over(c, Hex(0xc09020), Stripe(s, -0.5f, 0.15f) * 0.5f);
              });
    butterfly(40, "Hooded Butterfly Fish", "butterfly3.X", "2_Hooded.dds", 0x8c9cb4, 0x8c9cb4,
              0x2a3040, [&](const Spot& s, Rgba c) {
                  c = Over(c, Hex(0xf0f4f8), chevrons(s, 12.0f) * SmoothStep(0.3f, 0.35f, s.x));
                  c = Over(
                      c, Hex(0xc05a20),
                      SmoothStep(0.32f, 0.28f, s.x + s.rel * 0.03f) * (s.Body() ? 1.0f : 0.0f));
                  return c;
              });
    butterfly(41, "Melon Butterfly Fish", "butterfly3.X", "2_melon.dds", 0xf8ecb0, 0xf8d870,
              0xf0b020, [](const Spot& s, Rgba c) {
                  // sin(rel·28) draws lines that follow the body outline, about nine of them
                  // across rel −1..1.
                  const float lines = SmoothStep(0.55f, 0.85f, std::sin(s.rel * 28.0f));
                  return s.Body() ? Over(c, Hex(0x6a4aa8), lines * SmoothStep(0.24f, 0.3f, s.x))
                                  : c;
              });
    butterfly(42, "Blacktail Butterfly Fish", "butterfly3.X", "2_Blacktail.dds", 0xf0f0ec, 0xe8e8e0,
              0xf0d030, [](const Spot& s, Rgba c) {
                  c = Over(c, Hex(0x909098), Dots(s.x, s.y, 0.022f, 0.006f, s.seed));
                  c = Over(c, Hex(0x101010),
                           SmoothStep(0.6f, 0.75f, s.x + s.y * 0.3f) *
                               SmoothStep(-0.2f, 0.4f, s.rel) * (s.Body() ? 1.0f : 0.0f));
                  if (s.region == Region::Tail || s.region == Region::Anal) {
                      // On tail and anal fins, everything from depth 0.3–0.4 outward is covered.
                      c = Over(c, Hex(0x101010), SmoothStep(0.3f, 0.4f, s.depth));
                  }
                  return c;
              });
    return e;
}

const std::vector<Entry>& Entries() {
    // Built on the first call and kept for the program's life. C++ initialises a function-local
    // static only once, even when first calls run at the same time.
    static const std::vector<Entry> entries = BuildEntries();
    return entries;
}

// Where a side-view point lies on its fin: depth from the root and ray
// strength.
void FinGeometry(const FishPlan& p, Spot& s) {
    // |2·frac − 1| is 1 at each multiple of 1/frequency and 0 halfway between. Raising it to
    // sharpness narrows the peaks, so frequency 70 with sharpness 6 gives thin rays 1/70 apart.
    const auto rays = [](float coordinate, float frequency, float sharpness) {
        const float f = std::fabs(std::fmod(coordinate * frequency, 1.0f) * 2.0f - 1.0f);
        return std::pow(f, sharpness);
    };
    switch (s.region) {
        case Region::Dorsal:
        case Region::Dorsal2:
        case Region::Anal: {
            const FinPlan& fin = s.region == Region::Dorsal    ? p.dorsal
                                 : s.region == Region::Dorsal2 ? p.dorsal2
                                                               : p.anal;
            const bool up = s.region != Region::Anal;
            // Fins are measured from the body outline where the body exists, and from the peduncle
            // height behind bodyEnd.
            const float base = s.x <= p.bodyEnd ? (up ? p.Top(s.x) : p.Bottom(s.x)) : p.peduncle;
            const float outer = p.FinOuter(fin, s.x);
            // Height grows away from the body: upward for the dorsals, downward (−y) for the anal
            // fin.
            const float height = up ? s.y - base : -s.y - base;
            // Depth is the height over the fin's outer extent at this x. A non-positive extent
            // leaves depth 0.
            s.depth = outer > 0.0f ? Clamp01(height / outer) : 0.0f;
            const float spacing = fin.style == FinStyle::Spines ? 22.0f : 70.0f;
            // Adding half the height to x slants the rays backward as they rise. Spine fins use
            // wider spacing (22) and sharper peaks (14).
            s.ray =
                rays(s.x + height * 0.5f, spacing, fin.style == FinStyle::Spines ? 14.0f : 6.0f);
            break;
        }
        case Region::Tail: {
            // Tail rays fan out from a point 0.04 ahead of the body's end. Depth is the fraction
            // of the way from bodyEnd to x = 1.
            const float ox = p.bodyEnd - 0.04f;
            const float angle = std::atan2(s.y, s.x - ox);
            s.depth = Clamp01((s.x - p.bodyEnd) / (1.0f - p.bodyEnd));
            s.ray = rays(angle + 2.0f, 9.0f, 6.0f);
            break;
        }
        case Region::Pectoral: {
            const float dx = s.x - p.pectoral.x;
            const float dy = s.y - p.pectoral.y;
            // Depth is the radial distance from the fin root over the fin length. Rays follow the
            // angle and are fewer and much sharper when separateRays is set.
            s.depth = Clamp01(std::sqrt(dx * dx + dy * dy) / p.pectoral.length);
            s.ray = rays(std::atan2(dy, dx) + 2.0f, p.pectoral.separateRays ? 2.2f : 6.0f,
                         p.pectoral.separateRays ? 18.0f : 6.0f);
            break;
        }
        case Region::Pelvic:
            // Depth below the belly outline, over 70 % of the pelvic length. The 0.001 floor keeps
            // the divisor above zero.
            s.depth = Clamp01((-s.y - p.Bottom(s.x)) / std::max(p.pelvicLength * 0.7f, 0.001f));
            s.ray = rays(s.x, 80.0f, 6.0f);
            break;
        default:
            break;
    }
}

Rgba PaintEye(const FishPlan& p, const Spot& s, const Rgba& iris) {
    // Distance from the eye centre in eye radii. The pupil colour fills up to 0.5, the iris starts
    // by 0.62, and the rim colour runs from 0.88 to the edge.
    const float d =
        std::sqrt((s.x - p.eyeX) * (s.x - p.eyeX) + (s.y - p.eyeY) * (s.y - p.eyeY)) / p.eyeRadius;
    Rgba c = Mix(Hex(0x060608), iris, SmoothStep(0.5f, 0.62f, d));
    c = Mix(c, Hex(0x202020), SmoothStep(0.88f, 1.0f, d));
    // A small highlight up front.
    c = Over(c, Hex(0xf0f0f0),
             Disc(s.x, s.y, p.eyeX - p.eyeRadius * 0.25f, p.eyeY + p.eyeRadius * 0.25f,
                  p.eyeRadius * 0.16f, p.eyeRadius * 0.05f));
    return c;
}

gfx::Image Paint(const Entry& entry) {
    const FishPlan* plan = FindFishPlan(entry.art.mesh);
    // Painted at twice each dimension and reduced by ToImage with the same factor.
    Canvas canvas(kWidth * kOversample, kHeight * kOversample);
    // The seed depends only on the species index, so repainting a species repeats its patterns
    // while different species differ.
    const uint32_t seed = static_cast<uint32_t>(entry.art.index) * 7919u;
    canvas.Paint([&](float u, float v, Rgba& pixel) {
        Spot s;
        s.plan = plan;
        s.seed = seed;
        s.x = u;
        // v = 0 maps to +span/2 and v = 1 to −span/2, so the top of the picture is the fish's
        // back.
        s.y = (0.5f - v) * plan->span;
        s.region = Classify(*plan, s.x, s.y);
        if (s.region == Region::None) {
            // Texels outside the fish are left fully transparent (all channels zero).
            pixel = {0, 0, 0, 0};
            return;
        }
        if (s.region == Region::Eye) {
            // The eye skips the recipe, FinGeometry and shading.
            pixel = PaintEye(*plan, s, entry.iris);
            return;
        }
        const float top = plan->Top(s.x);
        const float bottom = plan->Bottom(s.x);
        s.rel =
            s.y >= 0.0f ? (top > 0.0f ? s.y / top : 1.0f) : (bottom > 0.0f ? s.y / bottom : -1.0f);
        s.rel = std::clamp(s.rel, -1.0f, 1.0f);
        // 0 at bodyStart and 1 at bodyEnd, clamped for the head and tail beyond them.
        s.along = Clamp01((s.x - plan->bodyStart) / (plan->bodyEnd - plan->bodyStart));
        FinGeometry(*plan, s);
        // Shade changes only body texels. It runs on the recipe's result before the pectoral blend
        // and the gill line.
        Rgba c = Shade(s, entry.recipe(s));
        // Marks points inside the body outline, which finds the part of the pectoral fin painted
        // over the flank.
        const bool onBody = s.y <= top && s.y >= -bottom && s.x <= plan->bodyEnd;
        if (s.region == Region::Pectoral && onBody) {
            // The fin lies on the flank: the body shows through it, and the
            // body, which shares these texels, stays opaque.
            Spot body = s;
            body.region = Region::Body;
            const Rgba under = Shade(body, entry.recipe(body));
            // The fin weight is 0.6 of its own alpha, so a fin alpha of 0.7 gives the fin colour a
            // 0.42 share over the body.
            c = Mix(under, c, c.a * 0.6f);
            c.a = 1.0f;
        }
        if (s.Body()) {
            // Body texels always end up opaque, whatever alpha the recipe returned.
            c.a = 1.0f;
            // Gill line and a faint lateral darkening keep the body from
            // looking flat.
            const float gill = plan->eyeX + plan->eyeRadius * 2.6f;
            // The gill line sits 2.6 eye radii behind the eye centre and bows backward by
            // 0.02·rel² toward the back and belly. It pulls toward a copy scaled by 0.7 at 60 %
            // strength.
            c = Over(c, Scale(c, 0.7f), Band(s.x - s.rel * s.rel * 0.02f, gill, 0.003f) * 0.6f);
        }
        pixel = c;
    });
    return canvas.ToImage(kOversample);
}

}  // namespace

const std::vector<SpeciesArt>& SpeciesArtList() {
    // Copied once from the entries, in the same order.
    static const std::vector<SpeciesArt> list = [] {
        std::vector<SpeciesArt> out;
        for (const Entry& entry : Entries()) {
            out.push_back(entry.art);
        }
        return out;
    }();
    return list;
}

gfx::Image PaintSpecies(const SpeciesArt& species) {
    // A linear search by index; the first matching entry is painted at full size.
    for (const Entry& entry : Entries()) {
        if (entry.art.index == species.index) {
            return Paint(entry);
        }
    }
    // An unknown index returns a fresh image of the texture size, with nothing painted on it.
    return *gfx::Image::Create(gfx::Format::A8R8G8B8, kWidth, kHeight);
}

gfx::Image SpeciesContactSheet() {
    constexpr uint32_t kColumns = 6;
    constexpr uint32_t kCellWidth = 192;
    constexpr uint32_t kCellHeight = 96;
    const auto& list = SpeciesArtList();
    // Rows round up, so 13 species need (13 + 5) / 6 = 3 rows.
    const uint32_t rows = (static_cast<uint32_t>(list.size()) + kColumns - 1) / kColumns;
    gfx::Image sheet =
        *gfx::Image::Create(gfx::Format::A8R8G8B8, kColumns * kCellWidth, rows * kCellHeight);
    // The sheet is composed in a separate pixel buffer filled with a constant backdrop, then
    // written into the sheet image in one go.
    std::vector<uint32_t> out(static_cast<size_t>(sheet.Width()) * sheet.Height(), 0xff2a4a68);
    gfx::ImageFilter filter;
    for (size_t i = 0; i < list.size(); ++i) {
        const gfx::Image small =
            *gfx::ResizeImage(PaintSpecies(list[i]), kCellWidth, kCellHeight, filter);
        // Cells fill row by row: entry i goes to column i mod 6 and row i / 6.
        BlendOnto(out, sheet.Width(), small, static_cast<uint32_t>(i % kColumns) * kCellWidth,
                  static_cast<uint32_t>(i / kColumns) * kCellHeight);
    }
    gfx::ArgbToSurface(out, sheet, 0, 0);
    return sheet;
}

}  // namespace content
