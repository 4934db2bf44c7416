/*
 * Checks how a Clock turns the change in an absolute time into play time. Each Tick reads the time
 * through a pointer, clamps the elapsed seconds to 0..0.5, scales them by the speed only when the
 * stop-at value is the speed marker or not negative, stores the result as the runtime's frame
 * step, and moves by it in the current direction. A forward clock stops just past its length and a
 * backward one at zero. The commands set the direction and the stop-at time. FoldTime maps a time
 * onto what each play mode shows.
 */
#include "anim/Clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/Runtime.h"

namespace {

using anim::Clock;
using anim::PlayMode;

class ClockTest : public testing::Test {
protected:
    // The clock writes the process-wide frame step, so the runtime is reset on both sides of every
    // test.
    void SetUp() override { platform::GetRuntime().Reset(); }
    void TearDown() override { platform::GetRuntime().Reset(); }

    // Sets the absolute time and ticks.
    void TickAt(double now) {
        m_now = now;
        m_clock.Tick();
    }
    float FrameStep() const { return platform::GetRuntime().frameStep; }

    double m_now = 0.0;
    // The clock reads m_now through the pointer, so TickAt changing m_now is how time passes.
    Clock m_clock{&m_now};
};

TEST_F(ClockTest, FirstTickTakesNowAndAdvancesNothing) {
    m_clock.Play(PlayMode::Once);
    TickAt(100.0);
    EXPECT_EQ(m_clock.Time(), 0.0f);
    EXPECT_EQ(m_clock.LastAbsoluteTime(), 100.0);
    TickAt(100.25);
    EXPECT_FLOAT_EQ(m_clock.Time(), 0.25f);
}

TEST_F(ClockTest, StepIsClampedAndScaled) {
    struct Case {
        const char* name;
        double elapsed;
        float stopAt;
        float speed;
        float step;
    };
    // For example, 2 s of elapsed time clamps to 0.5 and, with the speed marker, 0.5 * 3 = 1.5.
    const Case cases[] = {
        {"plain", 0.1, Clock::kNoStopAt, 3.0f, 0.1f},
        {"two seconds give half a second", 2.0, Clock::kNoStopAt, 3.0f, 0.5f},
        {"backwards time gives nothing", -1.0, Clock::kNoStopAt, 3.0f, 0.0f},
        {"speed applies with the marker", 0.1, Clock::kSpeedMarker, 3.0f, 0.3f},
        {"speed applies to the clamped step", 2.0, Clock::kSpeedMarker, 3.0f, 1.5f},
        {"speed applies with a stop-at time", 2.0, 20.0f, 2.0f, 1.0f},
        {"other negative stop-at values leave it out", 0.2, -5.0f, 3.0f, 0.2f},
    };
    for (const Case& c : cases) {
        double now = 10.0;
        Clock clock(&now);
        clock.SetSpeed(c.speed);
        clock.SetStopAt(c.stopAt);
        clock.SetDirection(1);
        // The first tick only records the time; the second measures c.elapsed from it.
        clock.Tick();
        now += c.elapsed;
        clock.Tick();
        EXPECT_FLOAT_EQ(clock.Time(), c.step) << c.name;
        EXPECT_FLOAT_EQ(platform::GetRuntime().frameStep, c.step) << c.name;
        EXPECT_EQ(clock.LastAbsoluteTime(), now) << c.name;
    }
}

TEST_F(ClockTest, StoppedClockStillReportsTheFrameStep) {
    // A new clock is stopped, yet the 0.2 s still reaches the frame step while its time stays 0.
    TickAt(1.0);
    TickAt(1.2);
    EXPECT_EQ(m_clock.Time(), 0.0f);
    EXPECT_FLOAT_EQ(FrameStep(), 0.2f);
}

// With no pointer, the clock reads the runtime's absoluteTime.
TEST_F(ClockTest, ReadsTheProcessWideAbsoluteTimeByDefault) {
    Clock clock;
    clock.SetDirection(1);
    platform::GetRuntime().absoluteTime = 5.0;
    clock.Tick();
    platform::GetRuntime().absoluteTime = 5.125;
    clock.Tick();
    EXPECT_FLOAT_EQ(clock.Time(), 0.125f);
}

// A 10 s scene in loop mode: the tick passes the length by at most one step
// and stays there; the play mode does not wrap it.
TEST_F(ClockTest, ForwardClockStopsJustPastItsLengthInEveryMode) {
    for (PlayMode mode : {PlayMode::Once, PlayMode::Loop, PlayMode::PingPong}) {
        double now = 0.0;
        Clock clock(&now);
        clock.SetLength(10.0f);
        clock.Play(mode);
        clock.Tick();
        for (int frame = 0; frame < 100; ++frame) {
            now += 0.3;
            clock.Tick();
        }
        EXPECT_GE(clock.Time(), 10.0f);
        EXPECT_LE(clock.Time(), 10.3f + 1e-4f);
        EXPECT_EQ(clock.Direction(), 1);
    }
}

TEST_F(ClockTest, BackwardClockStopsAtZero) {
    m_clock.SetTime(0.7f);
    m_clock.SetDirection(-1);
    TickAt(0.0);
    TickAt(0.5);
    // 0.7 - 0.5 = 0.2.
    EXPECT_FLOAT_EQ(m_clock.Time(), 0.2f);
    TickAt(1.0);
    EXPECT_EQ(m_clock.Time(), 0.0f);  // -0.3 becomes 0
    TickAt(1.5);
    EXPECT_EQ(m_clock.Time(), 0.0f);
    EXPECT_EQ(m_clock.Direction(), -1);
}

// GoTo sets a stop-at time and so switches speed scaling on; it also forces Once mode.
TEST_F(ClockTest, GoToRunsToTheTimeAndStops) {
    m_clock.SetSpeed(3.0f);
    m_clock.SetTime(1.0f);
    m_clock.SetMode(static_cast<int32_t>(PlayMode::Loop));
    m_clock.GoTo(2.0f);
    EXPECT_EQ(m_clock.Direction(), 1);
    EXPECT_EQ(m_clock.StopAt(), 2.0f);
    EXPECT_EQ(m_clock.Mode(), static_cast<int32_t>(PlayMode::Once));
    TickAt(0.0);
    TickAt(0.2);  // 0.6 s at speed 3
    EXPECT_FLOAT_EQ(m_clock.Time(), 1.6f);
    EXPECT_EQ(m_clock.Direction(), 1);
    TickAt(0.4);
    // The clock stops only once it passes 2 and keeps the overshoot rather than snapping back to
    // 2.
    EXPECT_FLOAT_EQ(m_clock.Time(), 2.2f);  // stops once passed
    EXPECT_EQ(m_clock.Direction(), 0);
    TickAt(0.6);
    EXPECT_FLOAT_EQ(m_clock.Time(), 2.2f);

    m_clock.GoTo(0.5f);
    EXPECT_EQ(m_clock.Direction(), -1);
    TickAt(1.0);  // 0.4 s -> 1.2 s back
    EXPECT_FLOAT_EQ(m_clock.Time(), 1.0f);
    TickAt(1.2);
    // 1.0 - 0.6 = 0.4 passes the target 0.5, so the clock stops there.
    EXPECT_NEAR(m_clock.Time(), 0.4f, 1e-5f);
    EXPECT_EQ(m_clock.Direction(), 0);
}

// GoTo the current time or a negative time stops the clock and clears the stop-at time to -1,
// while GoToStart and GoToEnd stop it but keep 8; Step commands cap the target at 0 and at the
// length, as 4 + 7 = 11 becoming 10 shows.
TEST_F(ClockTest, Commands) {
    struct Case {
        const char* name;
        void (*command)(Clock&);
        float time;
        int32_t direction;
        float stopAt;
    };
    // Every case starts at time 4 of a 10 s clock, running forward with a stop-at time 8.
    const Case cases[] = {
        {"GoTo the current time stops", [](Clock& c) { c.GoTo(4.0f); }, 4, 0, -1},
        {"GoTo a negative time stops", [](Clock& c) { c.GoTo(-2.0f); }, 4, 0, -1},
        {"GoTo later", [](Clock& c) { c.GoTo(6.0f); }, 4, 1, 6},
        {"GoTo earlier", [](Clock& c) { c.GoTo(0.0f); }, 4, -1, 0},
        {"GoToStart", [](Clock& c) { c.GoToStart(); }, 0, 0, 8},
        {"GoToEnd", [](Clock& c) { c.GoToEnd(); }, 10, 0, 8},
        {"StepForward", [](Clock& c) { c.StepForward(0.5f); }, 4, 1, 4.5f},
        {"StepForward ends at the length", [](Clock& c) { c.StepForward(7.0f); }, 4, 1, 10},
        {"StepBack", [](Clock& c) { c.StepBack(1.0f); }, 4, -1, 3},
        {"StepBack ends at 0", [](Clock& c) { c.StepBack(9.0f); }, 4, -1, 0},
        {"Play", [](Clock& c) { c.Play(PlayMode::PingPong); }, 4, 1, -1},
        {"StopContinue stops", [](Clock& c) { c.StopContinue(); }, 4, 0, -1},
        {"StopContinue twice continues",
         [](Clock& c) {
             // The first call stops the clock and remembers direction 1; the second restores it.
             c.StopContinue();
             c.StopContinue();
         },
         4, 1, -1},
    };
    for (const Case& c : cases) {
        Clock clock(&m_now);
        clock.SetLength(10.0f);
        clock.SetTime(4.0f);
        clock.SetDirection(1);
        clock.SetStopAt(8.0f);
        c.command(clock);
        EXPECT_EQ(clock.Time(), c.time) << c.name;
        EXPECT_EQ(clock.Direction(), c.direction) << c.name;
        EXPECT_EQ(clock.StopAt(), c.stopAt) << c.name;
    }
    Clock clock(&m_now);
    clock.Play(PlayMode::PingPong);
    // PingPong's mode number is 3.
    EXPECT_EQ(clock.Mode(), 3);
    // Stopped with nothing remembered: stays stopped.
    Clock idle(&m_now);
    idle.StopContinue();
    EXPECT_EQ(idle.Direction(), 0);
}

// Once clamps to the length; Loop takes the time modulo the length, so 10 gives 0; PingPong folds
// over twice the length, so 32 becomes 12, shown as 20 - 12 = 8. A length of zero or less shows 0.
TEST(FoldTime, ShowsTheTimeOfEachPlayMode) {
    struct Case {
        float x;
        float length;
        PlayMode mode;
        float shown;
    };
    const Case cases[] = {
        {25, 10, PlayMode::Once, 10},     {25, 10, PlayMode::Loop, 5},
        {25, 10, PlayMode::PingPong, 5},  {15, 10, PlayMode::PingPong, 5},
        {15, 10, PlayMode::Loop, 5},      {15, 10, PlayMode::Once, 10},
        {7, 10, PlayMode::Once, 7},       {7, 10, PlayMode::Loop, 7},
        {7, 10, PlayMode::PingPong, 7},   {10, 10, PlayMode::Loop, 0},
        {10, 10, PlayMode::PingPong, 10}, {12.5f, 10, PlayMode::PingPong, 7.5f},
        {32, 10, PlayMode::PingPong, 8},  {5, 0, PlayMode::Loop, 0},
        {5, 0, PlayMode::Once, 0},        {5, -3, PlayMode::PingPong, 0},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(anim::FoldTime(c.x, c.length, static_cast<int32_t>(c.mode)), c.shown)
            << c.x << " s of " << c.length << " s, mode " << static_cast<int>(c.mode);
    }
    EXPECT_EQ(anim::FoldTime(25, 10, 7), 10.0f);  // unknown modes fold as once
}

}  // namespace
