/*
 * Checks two global-state random generators against known sequences and ranges. The exact-value
 * checks reseed first, because earlier draws move the sequence on.
 */
#include "foundation/base/Random.h"

#include <gtest/gtest.h>

TEST(Random, ParkMillerSequenceFromSeedOne)
{
    SetRandomSeed(1);
    EXPECT_EQ(GetRandom(), 16807u);
    EXPECT_EQ(GetRandom(), 282475249u);
    // The 10000th value of the minimal standard generator from seed 1.
    SetRandomSeed(1);
    DWORD value = 0;
    for (int i = 0; i < 10000; ++i)
        value = GetRandom();
    EXPECT_EQ(value, 1043618065u);
}

TEST(Random, NegativeAndExtremeSeedsStayInRange)
{
    // INT32_MIN has no positive counterpart in 32 bits, and INT32_MAX equals the modulus 2^31 - 1,
    // so a plain reduction of it would leave state 0, where a multiplicative generator sticks.
    for (int32_t seed : {-1, INT32_MIN, INT32_MAX, 0x7FFFFFFE})
    {
        SetRandomSeed(seed);
        for (int i = 0; i < 100; ++i)
        {
            const DWORD value = GetRandom();
            EXPECT_GE(value, 1u);
            EXPECT_LE(value, 2147483647u);
        }
    }
}

TEST(Random, IntBoundsAndFullRange)
{
    SetRandomSeed(7);
    for (int i = 0; i < 1000; ++i)
    {
        EXPECT_EQ(GetRandomInt(5, 5), 5u);
        const DWORD value = GetRandomInt(3, 9);
        EXPECT_GE(value, 3u);
        EXPECT_LE(value, 9u);
    }
    // The full 32-bit range has no modulus: the draw is taken whole instead of dividing by zero.
    SetRandomSeed(1);
    EXPECT_EQ(GetRandomInt(0, 0xFFFFFFFFu), 16807u);
    SetRandomSeed(1);
    // 9 - 10 + 1 wraps to a range size of 0 as well, so the whole first draw is added to the
    // minimum.
    EXPECT_EQ(GetRandomInt(10, 9), 10u + 16807u);
}

TEST(Random, FloatFromMinTowardsMax)
{
    SetRandomSeed(1);
    EXPECT_FLOAT_EQ(GetRandomFloat(0.0f, 1.0f), 16807.0f / 2147483648.0f);
    for (int i = 0; i < 1000; ++i)
    {
        const float value = GetRandomFloat(-2.0f, 3.0f);
        // The largest draw, 2147483647, rounds to 2147483648 as a float, so the far bound is
        // checked as inclusive.
        EXPECT_GE(value, -2.0f);
        EXPECT_LE(value, 3.0f);
        const float reversed = GetRandomFloat(3.0f, -2.0f);
        EXPECT_GE(reversed, -2.0f);
        EXPECT_LE(reversed, 3.0f);
    }
}

TEST(Random, MsvcRandSequence)
{
    // The original C runtime: unseeded and seeded with 1 it yields 41, 18467, 6334, 26500.
    msvc_srand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int value : expected)
        EXPECT_EQ(msvc_rand(), value);
    msvc_srand(0);
    // From state 0 one step leaves the increment 2531011, and dropping its low 16 bits gives 38.
    EXPECT_EQ(msvc_rand(), 38);
    for (int i = 0; i < 1000; ++i)
    {
        const int value = msvc_rand();
        EXPECT_GE(value, 0);
        EXPECT_LE(value, MSVC_RAND_MAX);
    }
}
