/*
 * Drives a clam's two shell frames from a queue of timed values. Refill reseeds the C library
 * generator and queues five jittered entries. The constructor skips a random number of entries,
 * and Animate turns the front and back frames by opposite angles.
 */
#include "aquarium/Clam.h"

#include <cstdlib>
#include <ctime>

#include "platform/Random.h"
#include "scene/ObjectKinds.h"

namespace aquarium {

int64_t ClamQueue::Now() const {
    return m_clock ? m_clock() : static_cast<int64_t>(std::time(nullptr));
}

void ClamQueue::Refill() {
    for (int i = 0; i < 2; ++i) {
        // Each pass seeds from the clock, which m_clock can replace, plus a draw from 1 up to just
        // under 500.
        const int64_t seed = Now() + static_cast<int64_t>(DecorationR(1.0f, 500.0f, 50));
        std::srand(static_cast<unsigned>(seed));
    }
    struct Entry {
        float value;
        float shortest;
        float longest;
    };
    constexpr Entry kEntries[] = {
        {0.2f, 4.0f, 7.0f},  {0.2f, 6.0f, 20.0f}, {-0.2f, 3.0f, 5.0f},
        {-0.2f, 5.0f, 8.0f}, {0.2f, 7.0f, 12.0f},
    };
    for (const Entry& entry : kEntries) {
        const float e = DecorationR(-0.05f, 0.05f, 50);
        const float seconds = DecorationR(entry.shortest, entry.longest, 50);
        Add(entry.value + e, seconds);
    }
}

Clam::Clam() {
    if (platform::Rand15() % 10 > 0) {
        m_queue.Advance();
        m_preAdvances = 1;
        // There are at most nine advances, since a roll mod 10 never exceeds 9. For example, the
        // rolls 7, 5, 1 give two advances.
        while (platform::Rand15() % 10 > m_preAdvances) {
            m_queue.Advance();
            ++m_preAdvances;
        }
    }
}

int32_t Clam::Kind() const {
    return scene::KindCode::kClam;
}

void Clam::BindFrames() {
    Model().Attach(Model().Find("front"), &m_front);
    Model().Attach(Model().Find("back"), &m_back);
}

void Clam::Animate(float /*t*/, float dt) {
    m_queue.Play(dt);
    const float a = m_queue.Output();
    m_front = gfx::Matrix::RotationX(a);
    m_back = gfx::Matrix::RotationX(-a);
}

}  // namespace aquarium
