// Knock-back physics: the ease-out glide.
#include "actors/physics/EaseOutInterpolation.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(EaseOutInterpolationTest, GlidesToTheEndSlowingDown)
{
    CEaseOutInterpolation glide;
    EXPECT_FALSE(glide.IsRunning());
    ASSERT_TRUE(glide.Start(0.0f, 10.0f, 2.0f));
    EXPECT_FLOAT_EQ(glide.GetSpeed(), 10.0f);
    EXPECT_FLOAT_EQ(glide.GetAcceleration(), -5.0f);
    EXPECT_EQ(glide.GetChange(), 0.0f);

    float fPrevious = 0.0f, fLastChange = 1e9f;
    for (int i = 0; i < 15; ++i)
    {
        glide.Update(0.125f);
        EXPECT_GT(glide.GetValue(), fPrevious);
        EXPECT_LT(glide.GetChange(), fLastChange); // slowing down
        fLastChange = glide.GetChange();
        fPrevious = glide.GetValue();
    }
    EXPECT_TRUE(glide.IsRunning());
    EXPECT_FLOAT_EQ(fPrevious, 9.375f); // the last running update stops short of the end

    // The update that spends the time changes nothing and leaves the value at 0.
    glide.Update(0.125f);
    EXPECT_FALSE(glide.IsRunning());
    EXPECT_EQ(glide.GetChange(), 0.0f);
    EXPECT_EQ(glide.GetValue(), 0.0f);
}

TEST(EaseOutInterpolationTest, TinyDurationsBecomeAHundredthOfASecond)
{
    for (float fDuration : {0.0f, 1e-8f, -1e-8f})
    {
        CEaseOutInterpolation glide;
        glide.Start(2.0f, 4.0f, fDuration);
        EXPECT_FLOAT_EQ(glide.GetRemainingTime(), 0.01f);
        EXPECT_TRUE(std::isfinite(glide.GetSpeed()) && std::isfinite(glide.GetAcceleration()));
        EXPECT_FLOAT_EQ(glide.GetSpeed(), 400.0f);
    }
}
