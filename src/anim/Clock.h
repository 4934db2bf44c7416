#pragma once
// A playback clock: turns the absolute time into scene time, once per frame.
// Every scene has one; skinned meshes and embedded scenes run nested ones.
// Times are seconds.
//
// The tick never wraps or reverses: running forward the time passes the
// length by at most one step and stays there, running backward it stops at 0,
// whatever the play mode. The play mode acts only through FoldTime, when a
// project is positioned at a time.

#include <cstdint>

namespace anim {

enum class PlayMode : int32_t { Once = 1, Loop = 2, PingPong = 3 };

// The time shown at showing time x by a clock of this length: once
// min(x, length); loop x - length * n; ping-pong x - length * n for even n and
// length - (x - length * n) for odd n; n = truncate(x / length). A length of 0
// or less shows 0; a mode outside 1..3 folds as once.
float FoldTime(float x, float length, int32_t mode);

class Clock {
public:
    static constexpr float kNoStopAt = -1.0f;
    // A stop-at field holding this marker stops nowhere but lets the speed
    // factor apply (nested clocks use it).
    static constexpr float kSpeedMarker = -123.0f;
    static constexpr float kMaxStep = 0.5f;

    // source: the absolute time this clock reads; null reads the process-wide
    // absolute time of the runtime state. Not owned.
    explicit Clock(const double* source = nullptr);

    // Advances by the absolute time since the previous tick (at most 0.5 s,
    // times the speed factor while a stop-at time or the marker is set),
    // stores that step as the process-wide frame step, and stops at a
    // stop-at time once reached or passed.
    void Tick();

    // Commands of the animation menu and timeline.
    void Play(PlayMode mode);
    // Stops a moving clock, remembering its direction; a stopped clock that
    // has a remembered direction continues in it. Clears the stop-at time.
    void StopContinue();
    // Runs (once mode, with the speed factor) to t and stops there; t equal to
    // the current time, or negative, stops the clock.
    void GoTo(float t);
    void GoToStart();
    void GoToEnd();
    // step: the editor's step setting, in seconds.
    void StepForward(float step);
    void StepBack(float step);

    float Time() const { return m_time; }
    void SetTime(float time) { m_time = time; }
    // -1 when unset (the next tick then advances by 0).
    double LastAbsoluteTime() const { return m_lastAbsolute; }
    void SetLastAbsoluteTime(double time) { m_lastAbsolute = time; }
    float Length() const { return m_length; }
    void SetLength(float length) { m_length = length; }
    // Stored as read: 1 once, 2 loop, 3 ping-pong.
    int32_t Mode() const { return m_mode; }
    void SetMode(int32_t mode) { m_mode = mode; }
    // 0 stopped, 1 forward, -1 backward.
    int32_t Direction() const { return m_direction; }
    void SetDirection(int32_t direction) { m_direction = direction; }
    float StopAt() const { return m_stopAt; }
    void SetStopAt(float stopAt) { m_stopAt = stopAt; }
    int32_t SavedDirection() const { return m_savedDirection; }
    void SetSavedDirection(int32_t direction) { m_savedDirection = direction; }
    float Speed() const { return m_speed; }
    void SetSpeed(float speed) { m_speed = speed; }
    // The time this clock shows when positioned at showing time x.
    float Folded(float x) const { return FoldTime(x, m_length, m_mode); }

    const double* Source() const { return m_source; }
    void SetSource(const double* source) { m_source = source; }

private:
    const double* m_source;
    float m_time = 0.0f;
    double m_lastAbsolute = -1.0;
    float m_length = 30.0f;
    int32_t m_mode = static_cast<int32_t>(PlayMode::Once);
    int32_t m_direction = 0;
    float m_stopAt = kNoStopAt;
    int32_t m_savedDirection = 0;
    float m_speed = 1.0f;
};

// The 40-byte clock state the nested clocks of skinned meshes and embedded
// scenes store with their kind data (little-endian):
//   0  uint32  0 (reserved)
//   4  float   current time
//   8  double  last absolute time
//   16 float   length
//   20 int32   play mode
//   24 int32   direction
//   28 float   stop-at
//   32 int32   saved direction
//   36 float   speed factor
// The source of absolute time is not stored.
inline constexpr uint32_t kClockStateBytes = 40;
void SaveClockState(const Clock& clock, uint8_t* out);
void LoadClockState(Clock& clock, const uint8_t* in);

}  // namespace anim
