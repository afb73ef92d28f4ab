/*
 * Checks that BuildGammaRamp fills three equal channels and keeps entries within 16 bits for
 * large, negative and NaN factors.
 */
#include "ui/graphic/GammaRamp.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
TEST(GammaRampTest, EntriesAtOne)
{
    D3DGAMMARAMP ramp{};
    BuildGammaRamp(1.0f, &ramp);
    EXPECT_EQ(ramp.red[0], 0);
    // This is 128 * 255; entries 129 and 255 are one above the same product.
    EXPECT_EQ(ramp.red[128], 32640);
    EXPECT_EQ(ramp.red[129], 32896);
    EXPECT_EQ(ramp.red[255], 65026);
    for (int i = 0; i < 256; ++i)
    {
        EXPECT_EQ(ramp.green[i], ramp.red[i]);
        EXPECT_EQ(ramp.blue[i], ramp.red[i]);
    }
}

TEST(GammaRampTest, UpperEntriesSaturate)
{
    D3DGAMMARAMP ramp{};
    BuildGammaRamp(1.4f, &ramp);
    EXPECT_EQ(ramp.red[255], 65535);
    EXPECT_EQ(ramp.red[200], 65535);
    EXPECT_LT(ramp.red[100], 65535);
}

TEST(GammaRampTest, WildFactorsStayInRange)
{
    for (float g : {-1.0f, 1e30f, std::numeric_limits<float>::quiet_NaN()})
    {
        D3DGAMMARAMP ramp{};
        BuildGammaRamp(g, &ramp);
        EXPECT_EQ(ramp.red[0], 0);
        // Either end is accepted, but no value in between.
        EXPECT_TRUE(ramp.red[255] == 0 || ramp.red[255] == 65535);
    }
}
} // namespace
