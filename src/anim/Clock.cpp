/*
 * Turns absolute time into scene time for a playback clock: Tick reads the time from a source
 * pointer or the runtime, clamps the elapsed step, moves the scene time by it in the current
 * direction and halts at a stop-at time. The menu commands (Play, StopContinue, GoTo and the
 * others) only set direction, mode and stop-at for later ticks to act on. FoldTime maps a showing
 * time into the clock's length by play mode, and the save and load pair copies the fields to and
 * from a fixed byte layout.
 */
#include "anim/Clock.h"

#include <algorithm>
#include <cmath>

#include "platform/ByteIo.h"
#include "platform/Runtime.h"

namespace anim {

float FoldTime(float x, float length, int32_t mode) {
    if (!(length > 0.0f)) {
        return 0.0f;
    }
    // Worked example, length 3: x = 7 gives n = 2 and rest 1, so loop and ping-pong both show 1; x
    // = 4 gives n = 1 and rest 1, so ping-pong shows 3 - 1 = 2.
    float n = std::trunc(x / length);
    float rest = x - length * n;
    switch (static_cast<PlayMode>(mode)) {
        case PlayMode::Loop:
            return rest;
        case PlayMode::PingPong:
            return std::fmod(n, 2.0f) == 0.0f ? rest : length - rest;
        case PlayMode::Once:
            break;
    }
    // Once mode, and any mode value outside the enum, end up here.
    return std::min(x, length);
}

Clock::Clock(const double* source) : m_source(source) {}

void Clock::Tick() {
    platform::Runtime& runtime = platform::GetRuntime();
    double now = m_source != nullptr ? *m_source : runtime.absoluteTime;
    // The first tick, or any tick after the last absolute time was set negative, sees an elapsed
    // time of 0, so the clock does not jump by the whole absolute time.
    if (m_lastAbsolute < 0.0) {
        m_lastAbsolute = now;
    }
    double elapsed = now - m_lastAbsolute;
    // Also catches a time that went backwards or is not a number.
    float step = elapsed > 0.0 ? static_cast<float>(std::min<double>(elapsed, kMaxStep)) : 0.0f;
    // Play and StopContinue clear stop-at, so plain playing runs at speed 1; GoTo and the stepping
    // commands set a stop-at and so get the speed factor.
    if (m_stopAt >= 0.0f || m_stopAt == kSpeedMarker) {
        step *= m_speed;
    }
    // The runtime's frame step receives the scaled step.
    runtime.frameStep = step;

    // Forward motion continues while time <= length, so the time can overshoot the length by at
    // most one step; backward motion stops once the time reaches 0 and is clamped there below.
    if (m_direction == 1 && m_time <= m_length) {
        m_time += step;
    } else if (m_direction == -1 && m_time > 0.0f) {
        m_time -= step;
    }
    if (m_stopAt >= 0.0f) {
        // The time is not snapped to the stop-at value. With stop-at 2.0, time 1.9 and a step of
        // 0.25, the time becomes 2.15 and the direction 0.
        if ((m_direction == 1 && m_stopAt <= m_time) || (m_direction == -1 && m_time <= m_stopAt)) {
            m_direction = 0;
        }
    }
    m_lastAbsolute = now;
    if (m_time < 0.0f) {
        m_time = 0.0f;
    }
}

void Clock::Play(PlayMode mode) {
    m_direction = 1;
    m_mode = static_cast<int32_t>(mode);
    m_stopAt = kNoStopAt;
}

void Clock::StopContinue() {
    if (m_direction != 0) {
        // The saved direction lets the next StopContinue resume the same way.
        m_savedDirection = m_direction;
        m_direction = 0;
    } else if (m_savedDirection != 0) {
        m_direction = m_savedDirection;
    }
    m_stopAt = kNoStopAt;
}

void Clock::GoTo(float t) {
    if (t >= 0.0f && t != m_time) {
        m_stopAt = t;
        m_mode = static_cast<int32_t>(PlayMode::Once);
        m_direction = t > m_time ? 1 : -1;
        return;
    }
    m_direction = 0;
    m_stopAt = kNoStopAt;
}

void Clock::GoToStart() {
    m_time = 0.0f;
    m_direction = 0;
}

void Clock::GoToEnd() {
    m_time = m_length;
    m_direction = 0;
}

void Clock::StepForward(float step) {
    // At the end already, the target equals the current time, so GoTo just stops the clock;
    // StepBack at 0 behaves the same way.
    GoTo(std::min(m_time + step, m_length));
}

void Clock::StepBack(float step) {
    GoTo(std::max(m_time - step, 0.0f));
}

void SaveClockState(const Clock& clock, uint8_t* out) {
    // Offset 0 is written as 0 and skipped by LoadClockState; the source pointer is neither
    // written nor read.
    platform::PutU32(out, 0);
    platform::PutF32(out + 4, clock.Time());
    platform::PutF64(out + 8, clock.LastAbsoluteTime());
    platform::PutF32(out + 16, clock.Length());
    platform::PutI32(out + 20, clock.Mode());
    platform::PutI32(out + 24, clock.Direction());
    platform::PutF32(out + 28, clock.StopAt());
    platform::PutI32(out + 32, clock.SavedDirection());
    platform::PutF32(out + 36, clock.Speed());
}

void LoadClockState(Clock& clock, const uint8_t* in) {
    clock.SetTime(platform::GetF32(in + 4));
    clock.SetLastAbsoluteTime(platform::GetF64(in + 8));
    clock.SetLength(platform::GetF32(in + 16));
    clock.SetMode(platform::GetI32(in + 20));
    clock.SetDirection(platform::GetI32(in + 24));
    clock.SetStopAt(platform::GetF32(in + 28));
    clock.SetSavedDirection(platform::GetI32(in + 32));
    clock.SetSpeed(platform::GetF32(in + 36));
}

}  // namespace anim
