/*
 * Computes the side-view outline of each fish body plan and holds the eleven plans themselves. The
 * body's half-height and half-width come from a bulge curve, a peduncle ramp and an optional beak.
 * Fin heights come from a parabolic profile with an optional trailing streamer, and the tail's
 * half-height depends on its shape. Classify combines these, testing a point against each part in
 * a fixed order, and the plan table is built once and looked up by mesh file name.
 */
#include "FishPlan.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "Canvas.h"
#include "platform/Files.h"

namespace content {
namespace {

constexpr float kPi = 3.14159265f;

// The body outline's shape at t (0 snout end, 1 peduncle): highest at peakAt.
float Bulge(float t, float peakAt, float fullness) {
    // Zero at and outside both ends, so the outline closes at the snout end and only the peduncle
    // term remains at t = 1.
    if (t <= 0.0f || t >= 1.0f) {
        return 0.0f;
    }
    // The exponent a maps peakAt to 0.5, where the sine peaks. With peakAt 0.42, a = ln 0.5 / ln
    // 0.42 ≈ 0.80 and 0.42^0.80 ≈ 0.5, so sin(π × 0.5) = 1 there. The clamp keeps both logarithms
    // finite and nonzero.
    const float a = std::log(0.5f) / std::log(std::clamp(peakAt, 0.05f, 0.95f));
    // A fullness below 1 lifts every value between 0 and 1 towards 1, widening the shoulders; the
    // curve stays 0 at both ends.
    return std::pow(std::sin(kPi * std::pow(t, a)), fullness);
}

// Shared by Top and Bottom, which differ only in the largest half-height passed in. It needs
// bodyEnd > bodyStart, and x outside both the body and the beak gives 0.
float BodyHalfHeight(const FishPlan& p, float x, float largest) {
    float h = 0.0f;
    if (x >= p.bodyStart && x <= p.bodyEnd) {
        const float t = (x - p.bodyStart) / (p.bodyEnd - p.bodyStart);
        // The peduncle ramp keeps the body from pinching to nothing near bodyEnd, where the bulge
        // falls to 0: at t = 1 the half-height is exactly peduncle.
        h = std::max(largest * Bulge(t, p.peakAt, p.fullness),
                     p.peduncle * SmoothStep(0.45f, 1.0f, t));
    }
    // A beak runs from the snout at x = 0 and reaches 0.02 past its length so it meets the body.
    // Its height grows from 0.55 × beakHeight at the snout to beakHeight at x = beak.
    if (p.beak > 0.0f && x >= 0.0f && x <= p.beak + 0.02f) {
        h = std::max(h, p.beakHeight * (0.55f + 0.45f * x / p.beak));
    }
    return h;
}

// The fin's height over its base at x, and how high its inner edge lifts
// off the base (a trailing streamer narrows to a point).
void FinHeights(const FinPlan& fin, float x, float& outer, float& inner) {
    outer = 0.0f;
    inner = 0.0f;
    // An absent fin, or x outside start .. end + trail, gives nothing; outer and inner are zeroed
    // first so callers see 0 there.
    if (!fin.Present() || x < fin.start || x > fin.end + fin.trail) {
        return;
    }
    const auto profile = [&](float tau) {
        // reach is the longer side from the peak, so d spans −1..1 and the far end drops to 0.45
        // of height, while SmoothStep over the first 15% raises the leading edge from 0. For the
        // angelfish dorsal (peak 0.85), tau 1 gives d = 0.176 and a profile of 0.98 × height.
        const float reach = std::max(fin.peak, 1.0f - fin.peak);
        const float d = (tau - fin.peak) / reach;
        return fin.height * (1.0f - 0.55f * d * d) * SmoothStep(0.0f, 0.15f, tau);
    };
    if (x <= fin.end) {
        const float tau = (x - fin.start) / (fin.end - fin.start);
        outer = profile(tau);
        // Without a streamer the last 20% is scaled down, ending at 0.15 of the profile at end.
        if (fin.trail <= 0.0f) {
            // The back edge comes down to the body.
            outer *= 1.0f - SmoothStep(0.8f, 1.0f, tau) * 0.85f;
        }
        return;
    }
    // Past end, sigma runs 0..1 over the streamer. The outer edge sinks linearly to 0.75 of the
    // profile at end, and the inner edge rises as sigma^1.3 to meet it at sigma = 1, so the
    // streamer narrows to a point. The angelfish dorsal ends at 0.66 with trail 0.26, so it
    // streams to 0.92.
    const float sigma = (x - fin.end) / fin.trail;
    const float last = profile(1.0f);
    outer = last * (1.0f - 0.25f * sigma);
    inner = outer * std::pow(sigma, 1.3f);
}

}  // namespace

float FishPlan::Top(float x) const {
    return BodyHalfHeight(*this, x, top);
}

float FishPlan::Bottom(float x) const {
    return BodyHalfHeight(*this, x, bottom);
}

// The width has its own bulge: its peak lies no further back than 0.4, its fullness is fixed at
// 0.7 and the peduncle width is 0.35 × peduncle. A beak is 0.8 × beakHeight wide.
float FishPlan::HalfWidth(float x) const {
    float w = 0.0f;
    if (x >= bodyStart && x <= bodyEnd) {
        const float t = (x - bodyStart) / (bodyEnd - bodyStart);
        w = std::max(thickness * Bulge(t, std::min(peakAt, 0.4f), 0.7f),
                     peduncle * 0.35f * SmoothStep(0.45f, 1.0f, t));
    }
    if (beak > 0.0f && x >= 0.0f && x <= beak + 0.02f) {
        w = std::max(w, beakHeight * 0.8f);
    }
    return w;
}

// FinOuter and FinInner each run the full FinHeights calculation and keep one of its two outputs.
float FishPlan::FinOuter(const FinPlan& fin, float x) const {
    float outer = 0.0f;
    float inner = 0.0f;
    FinHeights(fin, x, outer, inner);
    return outer;
}

float FishPlan::FinInner(const FinPlan& fin, float x) const {
    float outer = 0.0f;
    float inner = 0.0f;
    FinHeights(fin, x, outer, inner);
    return inner;
}

float FishPlan::TailHalfHeight(float x, float y) const {
    // Only the stretch from bodyEnd to the tip has a tail. tau is the fraction along it and r is
    // |y| as a fraction of tailHeight; only the lunate shape uses r.
    if (x < bodyEnd || x > 1.0f) {
        return 0.0f;
    }
    const float tau = (x - bodyEnd) / (1.0f - bodyEnd);
    const float r = std::min(std::fabs(y) / tailHeight, 1.0f);
    switch (tail) {
        case TailShape::Rounded: {
            // Rounded rises from the peduncle to tailHeight over the first 60%. From tau 0.55 it
            // is scaled by a quarter ellipse, sqrt(1 − e²), which closes to 0 at the tip.
            float h = peduncle + (tailHeight - peduncle) * SmoothStep(0.0f, 0.6f, tau);
            if (tau > 0.55f) {
                const float e = (tau - 0.55f) / 0.45f;
                h *= std::sqrt(std::max(0.0f, 1.0f - e * e));
            }
            return h;
        }
        case TailShape::Truncate:
            // Truncate reaches full height at 90% and keeps it to the tip, giving a square end.
            return peduncle + (tailHeight - peduncle) * SmoothStep(0.0f, 0.9f, tau);
        case TailShape::Lunate: {
            // A crescent: the middle ends halfway, the lobes reach the tip.
            if (tau > 0.45f + 0.55f * std::pow(r, 1.6f)) {
                return 0.0f;
            }
            return peduncle + (tailHeight - peduncle) * std::pow(tau, 0.7f);
        }
    }
    // Reached only for a TailShape value outside the three cases.
    return 0.0f;
}

// Tests run in a fixed order and the first hit wins: eye, pectoral fan, body, the two dorsal rows,
// anal, tail, pelvic. The eye and the pectoral come before the body because they lie over it.
Region Classify(const FishPlan& p, float x, float y) {
    const float ex = x - p.eyeX;
    const float ey = y - p.eyeY;
    // The eye is a disk of eyeRadius about (eyeX, eyeY).
    if (ex * ex + ey * ey <= p.eyeRadius * p.eyeRadius) {
        return Region::Eye;
    }
    // Pectoral fan (lies on the flank).
    {
        const float dx = x - p.pectoral.x;
        const float dy = y - p.pectoral.y;
        const float d = std::sqrt(dx * dx + dy * dy);
        const float theta = std::atan2(dy, dx);
        const float off = std::fabs(theta - p.pectoral.angle);
        // The fan is a polar sector about the root, covering angles within spread of the middle
        // ray. d > 0.004 skips the root itself, where atan2 has no direction.
        if (off <= p.pectoral.spread && d > 0.004f) {
            // The reach is length along the middle ray and falls to 0.6 × length at the sector's
            // edges, rounding the end of the fan.
            const float reach =
                p.pectoral.length * (0.6f + 0.4f * std::cos(off / p.pectoral.spread * kPi * 0.5f));
            if (d <= reach) {
                return Region::Pectoral;
            }
        }
    }
    const float top = p.Top(x);
    const float bottom = p.Bottom(x);
    // The nonzero test keeps points on y = 0 outside the body and beak, where both half-heights
    // are 0, from counting as body.
    if (x <= p.bodyEnd && y <= top && y >= -bottom && (top > 0.0f || bottom > 0.0f)) {
        return Region::Body;
    }
    // Fin bases sit on the body outline. Behind bodyEnd, where a streamer can reach, they sit on
    // the peduncle half-height.
    const float baseTop = x <= p.bodyEnd ? top : p.peduncle;
    const float baseBottom = x <= p.bodyEnd ? bottom : p.peduncle;
    // dorsal is tested before dorsal2, so where the two rows overlap the point belongs to the main
    // dorsal.
    for (const auto& [fin, region] :
         {std::pair{&p.dorsal, Region::Dorsal}, std::pair{&p.dorsal2, Region::Dorsal2}}) {
        const float outer = p.FinOuter(*fin, x);
        // The 0.004 margin starts the fin just inside the outline so no gap shows between fin and
        // body.
        if (outer > 0.0f && y >= baseTop + p.FinInner(*fin, x) - 0.004f && y <= baseTop + outer) {
            return region;
        }
    }
    {
        // The anal fin mirrors the dorsal test below the body, with −y measured down from the
        // bottom outline.
        const float outer = p.FinOuter(p.anal, x);
        if (outer > 0.0f && -y >= baseBottom + p.FinInner(p.anal, x) - 0.004f &&
            -y <= baseBottom + outer) {
            return Region::Anal;
        }
    }
    if (x >= p.bodyEnd) {
        const float h = p.TailHalfHeight(x, y);
        if (h > 0.0f && std::fabs(y) <= h) {
            return Region::Tail;
        }
    }
    // The pelvic fin is a triangle hanging below the belly: 0.7 × pelvicLength deep at pelvicX,
    // tapering to nothing at pelvicX + pelvicLength.
    if (x >= p.pelvicX && x <= p.pelvicX + p.pelvicLength) {
        const float along = (x - p.pelvicX) / p.pelvicLength;
        const float base = p.Bottom(x);
        if (-y >= base - 0.004f && -y <= base + p.pelvicLength * 0.7f * (1.0f - along)) {
            return Region::Pelvic;
        }
    }
    return Region::None;
}

namespace {

// Each Make function starts from FishPlan's defaults and sets the species' fields. FinPlan braces
// list start, end, height, peak, trail and style; PectoralPlan braces list x, y, length, spread,
// angle and separateRays.
FishPlan MakeAngelfish() {
    FishPlan p;
    p.mesh = "butterfly.x";
    p.span = 1.25f;
    p.bodyEnd = 0.7f;
    p.top = 0.3f;
    p.bottom = 0.29f;
    p.peakAt = 0.42f;
    p.fullness = 0.55f;
    p.peduncle = 0.06f;
    p.thickness = 0.07f;
    p.eyeX = 0.13f;
    p.eyeY = 0.06f;
    p.eyeRadius = 0.035f;
    p.tailHeight = 0.2f;
    p.tail = TailShape::Rounded;
    // The dorsal and anal both trail streamers, 0.26 and 0.22 beyond x 0.66; no other plan sets a
    // trail.
    p.dorsal = {0.22f, 0.66f, 0.13f, 0.85f, 0.26f, FinStyle::Soft};
    p.anal = {0.32f, 0.66f, 0.12f, 0.85f, 0.22f, FinStyle::Soft};
    p.pectoral = {0.27f, -0.02f, 0.13f, 0.5f, -0.2f, false};
    p.pelvicX = 0.24f;
    p.pelvicLength = 0.12f;
    return p;
}

FishPlan MakeButterfly2() {
    FishPlan p;
    p.mesh = "butterfly2.X";
    p.span = 0.95f;
    p.bodyStart = 0.03f;
    p.bodyEnd = 0.8f;
    p.top = 0.25f;
    p.bottom = 0.22f;
    p.peakAt = 0.45f;
    p.fullness = 0.6f;
    p.peduncle = 0.05f;
    p.thickness = 0.065f;
    p.beak = 0.07f;
    p.beakHeight = 0.02f;
    p.eyeX = 0.15f;
    p.eyeY = 0.05f;
    p.eyeRadius = 0.028f;
    p.tailHeight = 0.15f;
    p.tail = TailShape::Truncate;
    p.dorsal = {0.22f, 0.76f, 0.09f, 0.55f, 0.0f, FinStyle::Spiny};
    p.anal = {0.42f, 0.76f, 0.08f, 0.6f, 0.0f, FinStyle::Soft};
    p.pectoral = {0.3f, -0.03f, 0.1f, 0.45f, -0.25f, false};
    p.pelvicX = 0.28f;
    // pelvicLength keeps FishPlan's default.
    return p;
}

FishPlan MakeButterfly3() {
    // Starts from the second butterfly and overrides only what differs. The copperband in turn
    // starts from this plan, so a change to either base carries forward.
    FishPlan p = MakeButterfly2();
    p.mesh = "butterfly3.X";
    p.bodyStart = 0.07f;
    p.top = 0.23f;
    p.bottom = 0.2f;
    p.beak = 0.11f;
    p.beakHeight = 0.017f;
    p.eyeX = 0.19f;
    p.dorsal = {0.26f, 0.77f, 0.12f, 0.85f, 0.0f, FinStyle::Spiny};
    return p;
}

FishPlan MakeCopperband() {
    FishPlan p = MakeButterfly3();
    p.mesh = "Copperband.X";
    p.bodyStart = 0.13f;
    p.beak = 0.17f;
    p.beakHeight = 0.014f;
    p.eyeX = 0.25f;
    p.eyeY = 0.04f;
    p.top = 0.22f;
    p.dorsal = {0.32f, 0.78f, 0.13f, 0.8f, 0.0f, FinStyle::Spiny};
    p.anal = {0.46f, 0.78f, 0.1f, 0.7f, 0.0f, FinStyle::Soft};
    p.pectoral = {0.36f, -0.03f, 0.09f, 0.45f, -0.25f, false};
    p.pelvicX = 0.33f;
    return p;
}

FishPlan MakeTang() {
    FishPlan p;
    p.mesh = "tang.X";
    p.span = 0.85f;
    p.bodyEnd = 0.78f;
    p.top = 0.2f;
    p.bottom = 0.2f;
    p.peakAt = 0.42f;
    p.fullness = 0.65f;
    p.peduncle = 0.045f;
    p.thickness = 0.07f;
    p.eyeX = 0.12f;
    p.eyeY = 0.05f;
    p.eyeRadius = 0.027f;
    p.tailHeight = 0.19f;
    p.tail = TailShape::Lunate;
    p.dorsal = {0.14f, 0.76f, 0.075f, 0.6f, 0.0f, FinStyle::Soft};
    p.anal = {0.36f, 0.76f, 0.07f, 0.6f, 0.0f, FinStyle::Soft};
    p.pectoral = {0.25f, -0.02f, 0.11f, 0.45f, -0.2f, false};
    p.pelvicX = 0.22f;
    return p;
}

FishPlan MakeTriggerfish() {
    FishPlan p;
    p.mesh = "triggerfish.X";
    p.span = 0.75f;
    p.bodyEnd = 0.8f;
    p.top = 0.17f;
    p.bottom = 0.16f;
    p.peakAt = 0.45f;
    p.fullness = 0.9f;
    p.peduncle = 0.045f;
    p.thickness = 0.08f;
    p.eyeX = 0.26f;
    p.eyeY = 0.07f;
    p.eyeRadius = 0.03f;
    p.tailHeight = 0.13f;
    p.tail = TailShape::Truncate;
    p.dorsal = {0.5f, 0.78f, 0.1f, 0.3f, 0.0f, FinStyle::Soft};
    p.dorsal2 = {0.3f, 0.38f, 0.07f, 0.2f, 0.0f, FinStyle::Spines};
    p.anal = {0.5f, 0.78f, 0.1f, 0.3f, 0.0f, FinStyle::Soft};
    p.pectoral = {0.33f, 0.0f, 0.07f, 0.45f, -0.1f, false};
    p.pelvicX = 0.0f;
    p.pelvicLength = 0.0f;
    return p;
}

FishPlan MakeWrasse() {
    FishPlan p;
    p.mesh = "wrasse.X";
    p.span = 0.42f;
    p.bodyEnd = 0.83f;
    p.top = 0.085f;
    p.bottom = 0.075f;
    p.peakAt = 0.38f;
    p.fullness = 0.5f;
    p.peduncle = 0.04f;
    p.thickness = 0.055f;
    p.eyeX = 0.08f;
    p.eyeY = 0.025f;
    p.eyeRadius = 0.018f;
    p.tailHeight = 0.09f;
    p.tail = TailShape::Rounded;
    p.dorsal = {0.2f, 0.8f, 0.045f, 0.5f, 0.0f, FinStyle::Soft};
    p.anal = {0.45f, 0.8f, 0.04f, 0.5f, 0.0f, FinStyle::Soft};
    p.pectoral = {0.2f, -0.01f, 0.07f, 0.4f, -0.15f, false};
    p.pelvicX = 0.22f;
    p.pelvicLength = 0.05f;
    return p;
}

FishPlan MakePercula() {
    FishPlan p;
    p.mesh = "percula.X";
    p.span = 0.6f;
    p.bodyEnd = 0.79f;
    p.top = 0.16f;
    p.bottom = 0.13f;
    p.peakAt = 0.4f;
    p.fullness = 0.5f;
    p.peduncle = 0.06f;
    p.thickness = 0.08f;
    p.eyeX = 0.12f;
    p.eyeY = 0.04f;
    p.eyeRadius = 0.03f;
    p.tailHeight = 0.13f;
    p.tail = TailShape::Rounded;
    p.dorsal = {0.45f, 0.76f, 0.1f, 0.45f, 0.0f, FinStyle::Soft};
    p.dorsal2 = {0.22f, 0.44f, 0.06f, 0.4f, 0.0f, FinStyle::Spiny};
    p.anal = {0.5f, 0.76f, 0.09f, 0.45f, 0.0f, FinStyle::Soft};
    p.pectoral = {0.26f, -0.02f, 0.1f, 0.55f, -0.15f, false};
    p.pelvicX = 0.25f;
    p.pelvicLength = 0.09f;
    return p;
}

FishPlan MakeMandarin() {
    FishPlan p;
    p.mesh = "mandarin.X";
    p.span = 0.45f;
    p.bodyEnd = 0.8f;
    p.top = 0.11f;
    p.bottom = 0.06f;
    p.peakAt = 0.3f;
    p.fullness = 0.45f;
    p.peduncle = 0.035f;
    p.thickness = 0.08f;
    p.eyeX = 0.1f;
    p.eyeY = 0.055f;
    p.eyeRadius = 0.026f;
    p.tailHeight = 0.1f;
    p.tail = TailShape::Rounded;
    p.dorsal = {0.4f, 0.78f, 0.06f, 0.5f, 0.0f, FinStyle::Soft};
    p.dorsal2 = {0.26f, 0.36f, 0.05f, 0.4f, 0.0f, FinStyle::Spiny};
    p.anal = {0.42f, 0.78f, 0.05f, 0.5f, 0.0f, FinStyle::Soft};
    p.pectoral = {0.24f, 0.0f, 0.13f, 0.75f, -0.05f, false};
    p.pelvicX = 0.18f;
    p.pelvicLength = 0.09f;
    return p;
}

FishPlan MakeDragonet() {
    // Same as the mandarin apart from a larger texture span and a tall soft first dorsal (height
    // 0.2 instead of 0.05).
    FishPlan p = MakeMandarin();
    p.mesh = "dragonet.X";
    p.span = 0.6f;
    p.dorsal2 = {0.24f, 0.38f, 0.2f, 0.45f, 0.0f, FinStyle::Soft};
    return p;
}

FishPlan MakeLionfish() {
    FishPlan p;
    p.mesh = "lionfish.X";
    p.span = 1.0f;
    p.bodyEnd = 0.8f;
    p.top = 0.13f;
    p.bottom = 0.1f;
    p.peakAt = 0.35f;
    p.fullness = 0.55f;
    p.peduncle = 0.045f;
    p.thickness = 0.07f;
    p.eyeX = 0.12f;
    p.eyeY = 0.05f;
    p.eyeRadius = 0.028f;
    p.tailHeight = 0.12f;
    p.tail = TailShape::Rounded;
    p.dorsal = {0.56f, 0.78f, 0.1f, 0.4f, 0.0f, FinStyle::Soft};
    p.dorsal2 = {0.16f, 0.54f, 0.3f, 0.3f, 0.0f, FinStyle::Spines};
    p.anal = {0.56f, 0.78f, 0.1f, 0.4f, 0.0f, FinStyle::Soft};
    // The only plan with separateRays set, and the longest pectoral, at 0.42.
    p.pectoral = {0.26f, -0.03f, 0.42f, 0.95f, -0.35f, true};
    p.pelvicX = 0.25f;
    p.pelvicLength = 0.12f;
    return p;
}

// Built during static initialization in this order. FindFishPlan and FishPlans return pointers
// into this array, which stay valid for the whole program.
const FishPlan kPlans[] = {MakeAngelfish(), MakeButterfly2(),  MakeButterfly3(), MakeCopperband(),
                           MakeTang(),      MakeTriggerfish(), MakeWrasse(),     MakePercula(),
                           MakeMandarin(),  MakeDragonet(),    MakeLionfish()};

}  // namespace

// A linear scan that returns the first plan whose mesh name matches, ignoring case, and null when
// none does.
const FishPlan* FindFishPlan(const std::string& meshFile) {
    for (const FishPlan& plan : kPlans) {
        if (platform::EqualsNoCase(plan.mesh, meshFile)) {
            return &plan;
        }
    }
    return nullptr;
}

// count must not be null; it receives the number of plans, eleven.
const FishPlan* FishPlans(int* count) {
    *count = static_cast<int>(std::size(kPlans));
    return kPlans;
}

}  // namespace content
