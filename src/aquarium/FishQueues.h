#pragma once
// The choreographies of a fish: the swim queue (steering strokes and the
// swimming speed), the mouth queue (breathing) and the pectoral queue (fin
// strokes chosen by how hard the fish swims, with two followers that carry a
// stroke on to the second and third fin ray).
//
// Random draws: R(a, b, n) and Ri(a, b) of the aquarium's generator.

#include <array>
#include <cstdint>

#include "aquarium/AquariumRandom.h"
#include "aquarium/PatternQueue.h"
#include "gfx/math/Vector.h"

namespace aquarium {

// One entry of the swim queue.
struct Stroke {
    float turn = 0.0f;      // steering value, signed
    float duration = 0.0f;  // seconds; only the absolute value is used
    float finTempo = 0.8f;  // speed factor of the tail-fin and fin-row sway
};

// The swim queue. Playback, once per frame with the frame step T:
//   1. not started (phase 123.0): phase 0 and five advances (the turn,
//      duration and fin-tempo windows shift together);
//   2. phase += T / d1 × speedFactor; past 1 it drops by 1 (to 0 when
//      negative) and the queue advances once;
//   3. redraw timer += T; beyond its limit: timer 0, speedFactor :=
//      R(min speed, max speed, 100), limit := R(5, 12, 100);
//   4. speed value b := speedFactor / D with the stroke length D eased from
//      the previous stroke's over the first quarter: (1 - 4 phase) d0 +
//      4 phase d1 while 4 phase < 1, else d1;
//   5. fin tempo and steering: the Catmull-Rom values of the fin-tempo and
//      turn windows at the phase.
// Refill (the repertoire):
//   1. the glance swaps sides: R(-0.3, 0, 10) when it was >= 0, else
//      R(0, 0.3, 10);
//   2. the generator is reseeded with the integer part of now x y x x of the
//      fish's position;
//   3. swim effort >= 1: brisk pattern Ri(1, 4), else lazy pattern Ri(1, 5)
//      (the tables in FishQueues.cpp).
class SwimQueue {
public:
    static constexpr int kMaxEntries = PatternQueue::kMaxEntries;
    // The fin tempo a stroke gets when none is given (stored as 0.8).
    static constexpr float kDefaultFinTempo = 0.7123f;
    static constexpr float kFirstRedrawLimit = 3.0f;

    // What a refill reads and changes on its fish.
    struct Fish {
        float* glance = nullptr;  // Not owned.
        gfx::Vec3 position;
        float swimEffort = 1.0f;  // w29
    };

    explicit SwimQueue(AquariumRandom& random) : m_random(&random) {}

    // Preparation of the fish: first speed factor w29, bounds w27 and w28,
    // redraw timer 0 with the limit 3 s.
    void SetUp(float speedFactor, float minSpeed, float maxSpeed);
    void Play(float frameStep, const Fish& fish);

    float SpeedFactor() const { return m_speedFactor; }
    float RedrawTimer() const { return m_redrawTimer; }
    float RedrawLimit() const { return m_redrawLimit; }
    float SpeedValue() const { return m_speedValue; }
    float FinTempo() const { return m_finTempo; }
    float Steering() const { return m_steering; }
    float Phase() const { return m_phase; }
    bool Started() const { return m_phase != PatternQueue::kNotStarted; }

    // How many refills ran; the entries of the last one.
    int Refills() const { return m_refills; }
    int EntryCount() const { return m_entries; }
    const Stroke& Entry(int i) const { return m_strokes[static_cast<size_t>(i)]; }
    // Window entries 0 (oldest) to 3.
    const Stroke& Window(int i) const { return m_window[static_cast<size_t>(i)]; }

private:
    void Add(float turn, float duration, float finTempo = kDefaultFinTempo);
    void Advance(const Fish& fish);
    void Refill(const Fish& fish);

    AquariumRandom* m_random;  // Not owned.
    std::array<Stroke, kMaxEntries> m_strokes{};
    int m_entries = 0;
    int m_count = 0;
    int m_read = 0;
    int m_refills = 0;
    std::array<Stroke, 4> m_window{};
    float m_phase = PatternQueue::kNotStarted;
    float m_speedFactor = 1.0f;
    float m_minSpeed = 0.5f;
    float m_maxSpeed = 1.7f;
    float m_redrawTimer = 0.0f;
    float m_redrawLimit = kFirstRedrawLimit;
    float m_speedValue = 0.0f;
    float m_finTempo = 0.0f;
    float m_steering = 0.0f;
};

// The breathing rhythm (mode 0): one of five patterns, (int)R(0, 5, 10).
// 1 is the resting mouth, 0 the widest opening.
class MouthQueue final : public PatternQueue {
public:
    explicit MouthQueue(AquariumRandom& random) : PatternQueue(kCatmullRom), m_random(&random) {}

protected:
    void Refill() override;

private:
    AquariumRandom* m_random;  // Not owned.
};

// Two damped followers that carry a pectoral stroke on to the second and
// third fin ray, so the rays move as a travelling wave: ray 2 (x1) follows
// the queue's output, ray 3 (x2) follows ray 2. Each moves only while its gap
// exceeds 0.01, with rate := gap x 0.1 + rate x 0.6.
struct RayFollowers {
    float x1 = 0.0f;
    float x2 = 0.0f;
    float r1 = 0.0f;
    float r2 = 0.0f;

    void Follow(float output);
};

// The pectoral strokes (mode 2). The pattern follows the fish's blended
// tail-beat amplitude: below 1.5 pattern 1, below 4 pattern 0, below 10
// pattern 2, else (int)R(0, 5, 10) with 3 and 4 the fourth pattern. Each
// (level, duration) is stored as (k (1 - level), k duration) with a fresh
// k = R(1, 1.35, 10); a zero duration counts as 1. After every playback the
// ray followers move.
class PectoralQueue final : public PatternQueue {
public:
    // amplitude: the fish's blended amplitude A_b, read at each refill. Not owned.
    PectoralQueue(AquariumRandom& random, const float* amplitude)
        : PatternQueue(kLinearBlended), m_random(&random), m_amplitude(amplitude) {}

    float X1() const { return m_rays.x1; }
    float X2() const { return m_rays.x2; }

protected:
    void Refill() override;
    void AfterPlay() override { m_rays.Follow(Output()); }

private:
    void AddStroke(float level, float duration);

    AquariumRandom* m_random;  // Not owned.
    const float* m_amplitude;  // Not owned.
    RayFollowers m_rays;
};

}  // namespace aquarium
