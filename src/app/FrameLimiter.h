#pragma once
// Paces frames below the render tick: with a frame time above 0, a tick draws
// only when more than one frame time has gathered since the last drawn frame.

namespace app {

class FrameLimiter {
public:
    explicit FrameLimiter(float frameTimeMs = 0.0f) : m_frameTimeMs(frameTimeMs) {}

    void SetFrameTime(float frameTimeMs) { m_frameTimeMs = frameTimeMs; }
    float FrameTime() const { return m_frameTimeMs; }
    float Accumulated() const { return m_accumulatedMs; }

    // Called on every tick with the milliseconds since the previous tick;
    // true when this tick draws a frame.
    bool Tick(float millisecondsSinceLastTick);

private:
    float m_frameTimeMs;
    float m_accumulatedMs = 0.0f;
};

}  // namespace app
