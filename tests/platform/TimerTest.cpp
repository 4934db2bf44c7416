/*
 * Drives TimerService through a fake clock that reads the fixture's now, checking its Command
 * interface. AppTime counts only running time, ElapsedTime measures from the previous ElapsedTime,
 * and Advance moves a stopped timer forward by 0.1 s. Unknown command numbers answer -1. The last
 * test calls the process-wide Timer, which runs on the real monotonic clock.
 */
#include "platform/Timer.h"

#include <gtest/gtest.h>

namespace {

using platform::TimerCommand;

class TimerTest : public ::testing::Test {
protected:
    double now = 100.0;
    // The lambda reads now on each call, so a test moves time just by assigning to now.
    platform::TimerService timer{[this] { return now; }};
};

TEST_F(TimerTest, AppTimeExcludesStoppedPeriods) {
    timer.Command(TimerCommand::Reset);
    now = 102.0;
    EXPECT_DOUBLE_EQ(timer.Command(TimerCommand::AppTime), 2.0);
    timer.Command(TimerCommand::Stop);
    now = 110.0;
    // The 8 s spent stopped, from 102 to 110, do not count, so app time stays at 2.
    EXPECT_DOUBLE_EQ(timer.Command(TimerCommand::AppTime), 2.0);
    timer.Command(TimerCommand::Start);
    now = 111.0;
    // After Start, only the one second from 110 to 111 is added, giving 3.
    EXPECT_DOUBLE_EQ(timer.Command(TimerCommand::AppTime), 3.0);
    EXPECT_DOUBLE_EQ(timer.Command(TimerCommand::AbsoluteTime), 111.0);
}

TEST_F(TimerTest, ElapsedTimeIsSinceThePreviousElapsedCommand) {
    timer.Command(TimerCommand::Reset);
    now = 100.25;
    EXPECT_DOUBLE_EQ(timer.Command(TimerCommand::ElapsedTime), 0.25);
    now = 100.5;
    EXPECT_DOUBLE_EQ(timer.Command(TimerCommand::ElapsedTime), 0.25);
    // With no clock movement since the last ElapsedTime, the answer is 0.
    EXPECT_DOUBLE_EQ(timer.Command(TimerCommand::ElapsedTime), 0.0);
}

TEST_F(TimerTest, AdvanceMovesOnlyAStoppedTimerByATenth) {
    timer.Command(TimerCommand::Reset);
    // The timer is running, so Advance has no effect here: a second later AppTime is exactly 1.0.
    timer.Command(TimerCommand::Advance);
    now = 101.0;
    EXPECT_DOUBLE_EQ(timer.Command(TimerCommand::AppTime), 1.0);
    timer.Command(TimerCommand::Stop);
    timer.Command(TimerCommand::ElapsedTime);
    timer.Command(TimerCommand::Advance);
    // Once the timer is stopped, Advance adds 0.1 s both to the elapsed time and to the 1.0 s of
    // app time.
    EXPECT_NEAR(timer.Command(TimerCommand::ElapsedTime), 0.1, 1e-12);
    EXPECT_NEAR(timer.Command(TimerCommand::AppTime), 1.1, 1e-12);
    EXPECT_TRUE(timer.Stopped());
}

TEST_F(TimerTest, UnknownCommandsAnswerMinusOne) {
    EXPECT_EQ(timer.Command(7), -1.0);
    EXPECT_EQ(timer.Command(-1), -1.0);
}

TEST(ProcessTimer, RunsOnTheMonotonicClock) {
    double first = platform::Timer(TimerCommand::AbsoluteTime);
    double second = platform::Timer(TimerCommand::AbsoluteTime);
    EXPECT_GE(second, first);
    EXPECT_GE(first, 0.0);
}

}  // namespace
