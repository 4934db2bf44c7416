#pragma once
// The timer service: one process-wide timer driven by numbered commands, as
// the render shell and the scene clock use it. Times are seconds.

#include <functional>

namespace platform {

enum class TimerCommand : int {
    Reset = 0,
    Start = 1,
    Stop = 2,
    Advance = 3,  // a stopped timer moves on by 0.1 s
    AbsoluteTime = 4,
    AppTime = 5,      // since reset, excluding stopped periods
    ElapsedTime = 6,  // since the previous ElapsedTime command
};

// Seconds on the monotonic clock since the process started.
double MonotonicSeconds();

class TimerService {
public:
    using Clock = std::function<double()>;
    explicit TimerService(Clock clock = MonotonicSeconds);

    // Returns the command's time, 0 for commands that only act, -1 for an
    // unknown command.
    double Command(int command);
    double Command(TimerCommand command) { return Command(static_cast<int>(command)); }
    bool Stopped() const { return m_stopped; }

private:
    double Now() const;

    Clock m_clock;
    bool m_stopped = false;
    double m_stopTime = 0.0;
    double m_lastElapsedTime = 0.0;
    double m_baseTime = 0.0;
};

// The process-wide timer.
double Timer(TimerCommand command);
TimerService& ProcessTimer();

}  // namespace platform
