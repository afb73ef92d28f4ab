/*
 * Checks the game timer, the server time and the running clock against a time source that the
 * tests move by hand. The fixture feeds m_now to the platform clock, so each expected value is
 * exact. Server time follows the timer's clock, not the platform clock directly.
 */
#include "foundation/timer/Timer.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace
{
class TimerTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::SetTimeSource([this] { return m_now; }); }
    // The installed lambda holds a pointer to this fixture, so it has to go before the fixture
    // does.
    void TearDown() override { platform::SetTimeSource({}); }
    DWORD m_now = 5000;
};

TEST_F(TimerTest, RealTimeFirstAdvanceHasNoElapsedTime)
{
    CTimer timer;
    m_now += 40;
    timer.Advance();
    EXPECT_EQ(timer.GetElapsedMillisecond(), 0u);
    m_now += 25;
    timer.Advance();
    EXPECT_EQ(timer.GetElapsedMillisecond(), 25u);
    // The current time counts from construction, 40 + 25, although the first step was reported as
    // 0.
    EXPECT_EQ(timer.GetCurrentMillisecond(), 65u);
}

TEST_F(TimerTest, FixedStepAlternates17And16)
{
    CTimer timer;
    timer.UseFixedStepTime();
    const DWORD expectedNow[] = {17, 33, 50, 66};
    const DWORD expectedStep[] = {17, 16, 17, 16};
    for (int i = 0; i < 4; ++i)
    {
        m_now += 1000; // real time does not matter
        timer.Advance();
        EXPECT_EQ(timer.GetCurrentMillisecond(), expectedNow[i]);
        EXPECT_EQ(timer.GetElapsedMillisecond(), expectedStep[i]);
    }
    EXPECT_FLOAT_EQ(timer.GetCurrentSecond(), 0.066f);
}

TEST_F(TimerTest, AdjustMovesTheClockWithoutChangingTheStep)
{
    CTimer timer;
    timer.UseFixedStepTime();
    timer.Advance(); // 17
    timer.Adjust(100);
    EXPECT_EQ(timer.GetCurrentMillisecond(), 117u);
    timer.Advance();
    EXPECT_EQ(timer.GetCurrentMillisecond(), 133u);
    timer.ResetCurrentTime();
    EXPECT_EQ(timer.GetCurrentMillisecond(), 0u);
}

TEST_F(TimerTest, ServerTimeFollowsTheGameClock)
{
    CTimer timer;
    timer.UseFixedStepTime();
    timer.Adjust(500);
    // Ties 1000000 to the game clock at 500. Moving that clock to 1500 then gives 1000000 + 1000.
    SetServerTime(1000000);
    timer.Adjust(1000);
    EXPECT_EQ(GetServerTime(), 1001000u);
    SetServerTime(0); // ignored
    EXPECT_EQ(GetServerTime(), 1001000u);
}

TEST_F(TimerTest, RunningClockWrapsAroundTheBase)
{
    m_now = 0xFFFFFFF0u;
    StartRunningTimer();
    // The clock has passed 32-bit zero: 0x10 - 0xFFFFFFF0 is 0x20 in unsigned arithmetic.
    m_now = 0x10;
    EXPECT_EQ(GetRunningMSec(), 0x20u);
    EXPECT_EQ(UpdateFrameMSec(), 0x20u);
    EXPECT_EQ(GetFrameMSec(), 0x20u);
}
} // namespace
