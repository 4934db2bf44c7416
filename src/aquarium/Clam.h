#pragma once
// Clam (kind 114): a shell that opens and closes. Its opening comes from a
// PatternQueue in mode 3 (Catmull-Rom, each segment timed by the duration
// of its later entry); each frame "front" = RotX(a) and "back" = RotX(-a)
// with a the queue's output.
//
// At creation, when rand() mod 10 is above 0, the queue is advanced once and
// then again as long as a fresh rand() mod 10 exceeds the number of advances
// made so far, so that clams made together do not move in step.
//
// Refill: the generator is reseeded twice with now + the integer part of
// R(1, 500, 50); then five entries (value, seconds), each value with its own
// e = R(-0.05, 0.05, 50): (0.2 + e, R(4, 7, 50)), (0.2 + e, R(6, 20, 50)),
// (-0.2 + e, R(3, 5, 50)), (-0.2 + e, R(5, 8, 50)), (0.2 + e, R(7, 12, 50)).

#include <cstdint>
#include <functional>

#include "aquarium/Decoration.h"
#include "aquarium/PatternQueue.h"
#include "gfx/math/Matrix.h"

namespace aquarium {

class ClamQueue final : public PatternQueue {
public:
    ClamQueue() : PatternQueue(kCatmullRomLate) {}
    // Whole seconds since the epoch (time()), or what the installed clock
    // answers.
    int64_t Now() const;
    void SetClock(std::function<int64_t()> clock) { m_clock = std::move(clock); }

protected:
    void Refill() override;

private:
    std::function<int64_t()> m_clock;
};

class Clam : public Decoration {
public:
    // The queue in mode 3 with its random pre-advance.
    Clam();

    int32_t Kind() const override;
    void Animate(float t, float dt) override;

    const ClamQueue& Queue() const { return m_queue; }
    ClamQueue& Queue() { return m_queue; }
    int PreAdvances() const { return m_preAdvances; }
    float Opening() const { return m_queue.Output(); }
    const gfx::Matrix& Front() const { return m_front; }
    const gfx::Matrix& Back() const { return m_back; }

protected:
    void BindFrames() override;

private:
    ClamQueue m_queue;
    int m_preAdvances = 0;
    gfx::Matrix m_front = gfx::Matrix::Identity();
    gfx::Matrix m_back = gfx::Matrix::Identity();
};

}  // namespace aquarium
