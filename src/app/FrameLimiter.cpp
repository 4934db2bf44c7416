#include "app/FrameLimiter.h"

namespace app {

bool FrameLimiter::Tick(float millisecondsSinceLastTick) {
    if (m_frameTimeMs <= 0.0f) {
        return true;
    }
    m_accumulatedMs += millisecondsSinceLastTick;
    if (m_accumulatedMs <= m_frameTimeMs) {
        return false;
    }
    // Whole milliseconds come off: a 33.3 ms frame time takes 33 per frame.
    float step = static_cast<float>(static_cast<int>(m_frameTimeMs));
    if (step < 1.0f) {
        step = 1.0f;
    }
    while (m_accumulatedMs > m_frameTimeMs) {
        m_accumulatedMs -= step;
    }
    return true;
}

}  // namespace app
