#pragma once
// A queue of (value, duration) entries played through a four-entry window:
// the playback unit of every choreography of the aquarium (mouths, pectoral
// fins, clams; the swim queue is a relative with three values per entry).
//
// Playback, once per frame with the frame step T (seconds):
//   1. A queue that has not started (phase 123.0) starts at phase 0 and
//      advances five times, which fills the window.
//   2. phase += T / d, d being d2 in mode 3 and d1 otherwise; past 1 the
//      phase drops by 1 (to 0 when that is negative) and the queue advances.
//      A segment of length 0 is passed at once.
//   3. The output: modes 0 and 3 the Catmull-Rom spline through e0..e3 at the
//      phase (e1 at 0, e2 at 1); mode 1 (1 - phase) e0 + phase e1; mode 2 the
//      same blended with the previous output (0.3 new, 0.7 old); any other
//      mode keeps the output.
//   4. AfterPlay.
// Advancing: the read index moves on while it is below the count, otherwise
// Refill runs and reading starts again at entry 0; the window then shifts by
// one (e0 := e1, e1 := e2, e2 := e3, e3 := the value at the read index; the
// durations likewise, as absolute values).
//
// Refill clears the entries, appends a new choreography (Add) and the count
// becomes the number of entries minus one.

#include <array>
#include <cstddef>
#include <cstdint>

namespace aquarium {

class PatternQueue {
public:
    static constexpr int kMaxEntries = 200;
    static constexpr float kNotStarted = 123.0f;

    // Modes (stored as floats).
    static constexpr float kCatmullRom = 0.0f;      // e1 to e2, timed by d1
    static constexpr float kLinear = 1.0f;          // e0 to e1, timed by d1
    static constexpr float kLinearBlended = 2.0f;   // as kLinear, 0.3 new + 0.7 old output
    static constexpr float kCatmullRomLate = 3.0f;  // as kCatmullRom, timed by d2

    explicit PatternQueue(float mode = kCatmullRom) : m_mode(mode) {}
    virtual ~PatternQueue() = default;

    void Play(float frameStep);
    // Moves the window on by one entry (refilling when the entries are used
    // up) without playing: a queue advanced before its first Play starts
    // that many entries further on.
    void Advance();

    float Output() const { return m_output; }
    float Phase() const { return m_phase; }
    float Mode() const { return m_mode; }
    void SetMode(float mode) { m_mode = mode; }
    // Window values e0 (oldest) to e3 and their durations.
    float WindowValue(int i) const { return m_e[static_cast<size_t>(i)]; }
    float WindowDuration(int i) const { return m_d[static_cast<size_t>(i)]; }
    int ReadIndex() const { return m_read; }
    int Count() const { return m_count; }
    int EntryCount() const { return m_entries; }

protected:
    // Appends an entry; past kMaxEntries entries are dropped.
    void Add(float value, float duration);
    // Called when the read index passes the count: Add the next choreography.
    virtual void Refill() = 0;
    virtual void AfterPlay() {}

private:
    std::array<float, kMaxEntries> m_values{};
    std::array<float, kMaxEntries> m_durations{};
    int m_entries = 0;
    int m_count = 0;
    int m_read = 0;
    std::array<float, 4> m_e{};
    std::array<float, 4> m_d{};
    float m_phase = kNotStarted;
    float m_mode;
    float m_output = 0.0f;
};

}  // namespace aquarium
