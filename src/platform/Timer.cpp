/*
 * Implements a stoppable clock over a replaceable time source: while stopped, readings freeze at
 * the stop time, which Advance can push forward, and Start moves the base time on by the paused
 * span so application time skips pauses. ElapsedTime reports the gap since its previous call.
 */
#include "platform/Timer.h"

#include <chrono>

namespace platform {

double MonotonicSeconds() {
    using Clock = std::chrono::steady_clock;
    // Fixed on the first call, so the first reading is about 0.
    static const Clock::time_point start = Clock::now();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

TimerService::TimerService(Clock clock) : m_clock(std::move(clock)) {
    double now = m_clock();
    m_lastElapsedTime = now;
    m_baseTime = now;
}

double TimerService::Now() const {
    return m_stopped ? m_stopTime : m_clock();
}

double TimerService::Command(int command) {
    double now = Now();
    switch (static_cast<TimerCommand>(command)) {
        case TimerCommand::Reset:
            m_baseTime = now;
            m_lastElapsedTime = now;
            m_stopTime = 0.0;
            m_stopped = false;
            return 0.0;
        case TimerCommand::Start:
            if (m_stopped) {
                // Stopped at 10, advanced once to 10.1, started at 15: the base moves on by 4.9,
                // so with base 0 AppTime at 16 reads 11.1.
                m_baseTime += m_clock() - m_stopTime;
            }
            m_stopTime = 0.0;
            m_lastElapsedTime = m_clock();
            m_stopped = false;
            return 0.0;
        case TimerCommand::Stop:
            if (!m_stopped) {
                m_stopTime = now;
                m_lastElapsedTime = now;
                m_stopped = true;
            }
            return 0.0;
        case TimerCommand::Advance:
            if (m_stopped) {
                m_stopTime += 0.1;
            }
            return 0.0;
        case TimerCommand::AbsoluteTime:
            return now;
        case TimerCommand::AppTime:
            return now - m_baseTime;
        case TimerCommand::ElapsedTime: {
            double elapsed = now - m_lastElapsedTime;
            m_lastElapsedTime = now;
            return elapsed;
        }
    }
    // Reached only for numbers outside the enumeration.
    return -1.0;
}

TimerService& ProcessTimer() {
    static TimerService timer;
    return timer;
}

double Timer(TimerCommand command) {
    return ProcessTimer().Command(command);
}

}  // namespace platform
