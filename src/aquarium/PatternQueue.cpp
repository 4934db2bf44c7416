/*
 * Plays a queue of (value, duration) entries through a sliding window of four. Play starts the
 * queue on first use, moves the phase on by the frame step over the current segment's duration,
 * and computes the output according to the mode. Advance shifts the window; once the read index
 * has passed the count, it asks the subclass's Refill for the next choreography, which arrives
 * through Add.
 */
#include "aquarium/PatternQueue.h"

#include <cmath>

#include "gfx/math/Vector.h"

namespace aquarium {

void PatternQueue::Add(float value, float duration) {
    // When the buffer is full the entry is dropped without notice, so a Refill that adds 250
    // entries keeps only the first 200.
    if (m_entries >= kMaxEntries) {
        return;
    }
    m_values[static_cast<size_t>(m_entries)] = value;
    m_durations[static_cast<size_t>(m_entries)] = duration;
    ++m_entries;
}

void PatternQueue::Advance() {
    if (m_read < m_count) {
        ++m_read;
    } else {
        m_entries = 0;
        Refill();
        if (m_entries == 0) {
            // A refill that adds nothing leaves one resting entry.
            Add(0.0f, 1.0f);
        }
        // The count is the last valid index: with three entries, reading covers indices 0, 1 and 2
        // before the next refill.
        m_count = m_entries - 1;
        m_read = 0;
    }
    for (size_t i = 0; i < 3; ++i) {
        m_e[i] = m_e[i + 1];
        m_d[i] = m_d[i + 1];
    }
    m_e[3] = m_values[static_cast<size_t>(m_read)];
    m_d[3] = std::fabs(m_durations[static_cast<size_t>(m_read)]);
}

void PatternQueue::Play(float frameStep) {
    if (m_phase == kNotStarted) {
        m_phase = 0.0f;
        for (int i = 0; i < 5; ++i) {
            Advance();
        }
    }
    const float d = m_mode == kCatmullRomLate ? m_d[2] : m_d[1];
    if (d > 0.0f) {
        m_phase += frameStep / d;
        if (m_phase > 1.0f) {
            m_phase -= 1.0f;
            if (m_phase < 0.0f) {
                m_phase = 0.0f;
            }
            Advance();
        }
    } else {
        // Durations enter the window as absolute values, so this branch is a zero-length segment.
        // It is passed in one frame with the phase reset to 0.
        m_phase = 0.0f;
        Advance();
    }
    if (m_mode == kCatmullRom || m_mode == kCatmullRomLate) {
        m_output = gfx::CatmullRom(m_e[0], m_e[1], m_e[2], m_e[3], m_phase);
    } else if (m_mode == kLinear) {
        m_output = (1.0f - m_phase) * m_e[0] + m_phase * m_e[1];
    } else if (m_mode == kLinearBlended) {
        // Example: an old output of 1 with e0 = 0, e1 = 2 and phase 0.5 gives 0.3 x 1 + 0.7 x 1 =
        // 1.
        m_output = ((1.0f - m_phase) * m_e[0] + m_phase * m_e[1]) * 0.3f + m_output * 0.7f;
    }
    AfterPlay();
}

}  // namespace aquarium
