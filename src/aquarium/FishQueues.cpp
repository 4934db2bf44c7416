/*
 * Drives the per-frame choreography of a fish from short, randomly chosen stroke patterns.
 * SwimQueue refills a fixed array of strokes from a repertoire and reads one stroke per advance
 * into a four-stroke sliding window. Play turns that window and a phase in [0, 1] into speed, fin
 * tempo and steering. MouthQueue and PectoralQueue only supply refills to their PatternQueue base,
 * and PectoralQueue's ray followers trail its output after each playback. All draws come from the
 * shared aquarium generator, which Refill also reseeds.
 */
#include "aquarium/FishQueues.h"

#include <cmath>

namespace aquarium {

// Resets the redraw timer, so the first speed redraw comes kFirstRedrawLimit seconds of frame
// steps after setup.
void SwimQueue::SetUp(float speedFactor, float minSpeed, float maxSpeed) {
    m_speedFactor = speedFactor;
    m_minSpeed = minSpeed;
    m_maxSpeed = maxSpeed;
    m_redrawTimer = 0.0f;
    m_redrawLimit = kFirstRedrawLimit;
}

// Strokes past kMaxEntries are dropped without notice. The sentinel kDefaultFinTempo is stored as
// 0.8.
void SwimQueue::Add(float turn, float duration, float finTempo) {
    if (m_entries >= kMaxEntries) {
        return;
    }
    if (finTempo == kDefaultFinTempo) {
        finTempo = 0.8f;
    }
    m_strokes[static_cast<size_t>(m_entries++)] = {turn, duration, finTempo};
}

void SwimQueue::Refill(const Fish& fish) {
    if (fish.glance != nullptr) {
        *fish.glance =
            *fish.glance >= 0.0f ? m_random->R(-0.3f, 0.0f, 10) : m_random->R(0.0f, 0.3f, 10);
    }
    // The seed mixes the current time with the product of the fish's x and y, so fish refilling at
    // the same moment in different places usually get different seeds.
    m_random->SeedWith(static_cast<double>(m_random->Now()) * fish.position.y * fish.position.x);
    // Entries start over on each refill, while m_refills keeps counting.
    m_entries = 0;
    ++m_refills;
    if (fish.swimEffort >= 1.0f) {
        // Draws other than 1 and 2 all take the repeating-pair pattern.
        switch (m_random->Ri(1, 4)) {
            case 1:
                Add(0.1f, 0.5f);
                Add(-0.5f, 0.8f);
                Add(0.8f, 0.7f);
                Add(-0.1f, 0.5f);
                break;
            case 2:
                Add(0.4f, 0.4f);
                Add(-0.3f, 0.6f);
                Add(0.3f, 0.6f);
                Add(-0.4f, 0.4f);
                break;
            default: {
                int repetitions = 0;
                // The loop condition redraws R on each pass, so at least one pair is added, and
                // the loop stops at the first pass whose truncated draw is not above the count.
                // Example: draws 3.4 then 1.7 give 2 pairs, four strokes.
                do {
                    Add(0.2f, 0.6f);
                    Add(-0.2f, 0.6f);
                    ++repetitions;
                } while (repetitions < static_cast<int>(m_random->R(1.0f, 4.0f, 100)));
                break;
            }
        }
    } else {
        switch (m_random->Ri(1, 5)) {
            case 1:
                Add(1.1f, 0.7f);
                Add(-1.1f, 0.7f);
                break;
            case 2:
                Add(0.5f, 0.35f);
                Add(-0.9f, 0.5f);
                break;
            case 3:
                Add(0.9f, 0.5f);
                Add(-0.5f, 0.35f);
                break;
            default: {
                int repetitions = 0;
                do {
                    // These lazy strokes carry fin tempo 0.1 instead of the default.
                    Add(0.2f, 0.7f, 0.1f);
                    Add(-0.2f, 0.7f, 0.1f);
                    ++repetitions;
                } while (repetitions < static_cast<int>(m_random->R(1.0f, 3.0f, 100)));
                break;
            }
        }
    }
}

// m_read walks entries 0..m_count, and stepping past m_count triggers a refill. Example: a
// four-stroke refill sets m_count to 3, reads 0, 1, 2 and 3 follow, and the fifth advance refills.
void SwimQueue::Advance(const Fish& fish) {
    if (m_read < m_count) {
        ++m_read;
    } else {
        Refill(fish);
        m_count = m_entries - 1;
        m_read = 0;
    }
    // Shifts the window left so slot 0 holds the oldest stroke and the newly read stroke lands in
    // slot 3.
    for (size_t i = 0; i < 3; ++i) {
        m_window[i] = m_window[i + 1];
    }
    Stroke next = m_strokes[static_cast<size_t>(m_read)];
    // A negative duration enters the window as its absolute value.
    next.duration = std::fabs(next.duration);
    m_window[3] = next;
}

void SwimQueue::Play(float frameStep, const Fish& fish) {
    // Five advances fill all four window slots before any interpolation runs.
    if (!Started()) {
        m_phase = 0.0f;
        for (int i = 0; i < 5; ++i) {
            Advance(fish);
        }
    }
    const float d1 = m_window[1].duration;
    // The phase advances by speedFactor per d1 seconds. Example: step 0.02, d1 0.5 and speedFactor
    // 1 add 0.04 per frame, so a stroke lasts 25 frames.
    if (d1 > 0.0f) {
        m_phase += frameStep / d1 * m_speedFactor;
    }
    // At most one advance per frame, and the fractional remainder is kept.
    if (m_phase > 1.0f) {
        m_phase -= 1.0f;
        if (m_phase < 0.0f) {
            m_phase = 0.0f;
        }
        Advance(fish);
    }

    m_redrawTimer += frameStep;
    // Redraws the speed factor within [min, max] and the next limit within 5 to 12 seconds.
    if (m_redrawTimer > m_redrawLimit) {
        m_redrawTimer = 0.0f;
        m_speedFactor = m_random->R(m_minSpeed, m_maxSpeed, 100);
        m_redrawLimit = m_random->R(5.0f, 12.0f, 100);
    }

    // Example: phase 0.1 gives quarter 0.4 and length 0.6·d0 + 0.4·d1. From phase 0.25 on, the
    // length is d1. A zero length yields speed value 0.
    const float quarter = 4.0f * m_phase;
    const float length =
        quarter < 1.0f ? (1.0f - quarter) * m_window[0].duration + quarter * m_window[1].duration
                       : m_window[1].duration;
    m_speedValue = length > 0.0f ? m_speedFactor / length : 0.0f;

    // Fin tempo and steering both come from the same four-stroke window at the current phase.
    m_finTempo = gfx::CatmullRom(m_window[0].finTempo, m_window[1].finTempo, m_window[2].finTempo,
                                 m_window[3].finTempo, m_phase);
    m_steering = gfx::CatmullRom(m_window[0].turn, m_window[1].turn, m_window[2].turn,
                                 m_window[3].turn, m_phase);
}

void MouthQueue::Refill() {
    // The truncated draw chooses the pattern, and 4 or any other value takes the default.
    switch (static_cast<int>(m_random->R(0.0f, 5.0f, 10))) {
        case 0:
            Add(1.0f, 3.0f);
            Add(0.0f, 2.0f);
            Add(1.0f, 1.0f);
            Add(1.0f, 3.0f);
            break;
        case 1:
            Add(1.0f, 2.0f);
            Add(0.5f, 2.0f);
            Add(1.0f, 2.0f);
            Add(0.5f, 2.0f);
            break;
        case 2:
            Add(1.0f, 1.0f);
            Add(0.8f, 1.0f);
            Add(1.0f, 1.0f);
            Add(0.8f, 1.0f);
            break;
        case 3:
            Add(0.8f, 4.0f);
            break;
        default:
            Add(1.0f, 3.0f);
            Add(0.0f, 2.0f);
            Add(1.0f, 1.0f);
            Add(0.5f, 1.0f);
            Add(1.0f, 3.0f);
            break;
    }
}

void PectoralQueue::AddStroke(float level, float duration) {
    // A fresh k per stroke scales both level and duration. Example: level 1.2, duration 0.6 and k
    // 1.2 store (-0.24, 0.72); a zero duration stores k.
    const float k = m_random->R(1.0f, 1.35f, 10);
    Add(k * (1.0f - level), k * (duration == 0.0f ? 1.0f : duration));
}

void PectoralQueue::Refill() {
    // Without an amplitude pointer the amplitude counts as 0, which picks pattern 1.
    const float amplitude = m_amplitude != nullptr ? *m_amplitude : 0.0f;
    int pattern = 0;
    // Example: amplitude 5 is at least 4 and under 10, so pattern 2 is used.
    if (amplitude < 1.5f) {
        pattern = 1;
    } else if (amplitude < 4.0f) {
        pattern = 0;
    } else if (amplitude < 10.0f) {
        pattern = 2;
    } else {
        // From 10 up the draw decides, and 3 and 4 take the default pattern.
        pattern = static_cast<int>(m_random->R(0.0f, 5.0f, 10));
    }
    switch (pattern) {
        case 0:
            AddStroke(1.2f, 0.6f);
            AddStroke(-0.2f, 0.4f);
            break;
        case 1:
            AddStroke(1.0f, 1.0f);
            AddStroke(0.0f, 0.4f);
            AddStroke(1.0f, 1.0f);
            AddStroke(0.0f, 0.4f);
            break;
        case 2:
            AddStroke(1.0f, 1.0f);
            AddStroke(0.5f, 0.4f);
            AddStroke(1.2f, 0.5f);
            AddStroke(-0.2f, 0.3f);
            break;
        default:
            AddStroke(1.0f, 1.0f);
            AddStroke(0.0f, 0.4f);
            AddStroke(1.2f, 0.6f);
            AddStroke(-0.3f, 0.3f);
            break;
    }
}

void RayFollowers::Follow(float output) {
    // Each follower moves only while its gap exceeds 0.01; inside that band its rate is kept, not
    // decayed. Example from rest with output 1: r1 = 0.1 and x1 = 0.1, then r2 = 0.01 and x2 =
    // 0.01.
    if (std::fabs(output - x1) > 0.01f) {
        r1 = (output - x1) * 0.1f + r1 * 0.6f;
        x1 += r1;
    }
    // Ray 3 follows the value of ray 2 just updated in this call.
    if (std::fabs(x1 - x2) > 0.01f) {
        r2 = (x1 - x2) * 0.1f + r2 * 0.6f;
        x2 += r2;
    }
}

}  // namespace aquarium
