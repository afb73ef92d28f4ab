/*
 * Checks the vertices BuildCoolTimeFan makes from a centre, a half size and a progress value. They
 * form a triangle fan: the centre first, then points along the rim of a square, with 8 * (1 -
 * progress) rim steps left to cover. The helpers reduce a fan to its positions or its triangle
 * count.
 */
#include "ui/graphic/CoolTimeFan.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
using Points = std::vector<std::pair<float, float>>;

Points Positions(const std::vector<SPDTVertex>& c_rkVertices)
{
    Points points;
    for (const SPDTVertex& v : c_rkVertices)
        points.emplace_back(v.position.x, v.position.y);
    return points;
}

// A fan of n vertices has n - 2 triangles; the guard keeps the unsigned subtraction from wrapping.
size_t Triangles(const std::vector<SPDTVertex>& c_rkVertices)
{
    return c_rkVertices.size() < 3 ? 0 : c_rkVertices.size() - 2;
}

TEST(CoolTimeFanTest, TriangleCountsFollowTheProgress)
{
    const struct
    {
        // A partial step still needs a triangle: 0.3 leaves 5.6 steps and gives 6, as 0.25 does.
        // Values outside 0 to 1 act like the nearer end.
        float t;
        size_t triangles;
    } c_akCases[] = {{0.0f, 8}, {0.5f, 4}, {0.99f, 1}, {1.0f, 0}, {1.5f, 0}, {-0.5f, 8}, {0.25f, 6}, {0.3f, 6}};
    for (const auto& c : c_akCases)
    {
        SCOPED_TRACE(c.t);
        const std::vector<SPDTVertex> fan = BuildCoolTimeFan(100.0f, 50.0f, 16.0f, c.t);
        EXPECT_EQ(Triangles(fan), c.triangles);
        if (c.triangles == 0)
        {
            // Checked separately because Triangles also returns 0 for one or two stray vertices.
            EXPECT_TRUE(fan.empty());
        }
    }
}

TEST(CoolTimeFanTest, FullSquareWalksTheRimFromTheTopMiddle)
{
    // The last point repeats the first rim point to close the square.
    const Points expected = {{100, 50}, {100, 34}, {84, 34},  {84, 50},  {84, 66},
                             {100, 66}, {116, 66}, {116, 50}, {116, 34}, {100, 34}};
    EXPECT_EQ(Positions(BuildCoolTimeFan(100.0f, 50.0f, 16.0f, 0.0f)), expected);
    EXPECT_EQ(Positions(BuildCoolTimeFan(100.0f, 50.0f, 16.0f, -0.5f)), expected);
}

TEST(CoolTimeFanTest, HalfwayCoversTheLeftHalf)
{
    const Points expected = {{100, 50}, {100, 34}, {84, 34}, {84, 50}, {84, 66}, {100, 66}};
    EXPECT_EQ(Positions(BuildCoolTimeFan(100.0f, 50.0f, 16.0f, 0.5f)), expected);
}

TEST(CoolTimeFanTest, NearlyDoneLeavesOneThinTriangleTowardTheTopLeft)
{
    const std::vector<SPDTVertex> fan = BuildCoolTimeFan(100.0f, 50.0f, 16.0f, 0.99f);
    ASSERT_EQ(fan.size(), 3u);
    EXPECT_FLOAT_EQ(fan[2].position.y, 34.0f);
    // Fraction 0.08 of the way from the top middle to the top-left corner.
    EXPECT_NEAR(fan[2].position.x, 100.0f - 0.08f * 16.0f, 1e-3f);
}

TEST(CoolTimeFanTest, PartialStepInterpolatesAlongTheRim)
{
    // Remaining 2.4 steps: rim points 0 and 1, then 0.4 of the way from point 1 to point 2 (down the left side).
    const std::vector<SPDTVertex> fan = BuildCoolTimeFan(0.0f, 0.0f, 10.0f, 0.7f);
    // The centre, three whole rim points and one interpolated point: 0.4 of the way from (-10, 0)
    // to (-10, 10) gives y = 4.
    ASSERT_EQ(fan.size(), 5u);
    EXPECT_NEAR(fan[4].position.x, -10.0f, 1e-4f);
    EXPECT_NEAR(fan[4].position.y, 4.0f, 1e-3f);
}

TEST(CoolTimeFanTest, VerticesAreHalfBlackAtDepthZero)
{
    // Progress 0.3 ends in a partial step, so the interpolated vertex is checked too.
    for (const SPDTVertex& v : BuildCoolTimeFan(10.0f, 10.0f, 16.0f, 0.3f))
    {
        EXPECT_EQ(v.diffuse, 0x80000000u);
        EXPECT_EQ(v.position.z, 0.0f);
        EXPECT_EQ(v.texCoord.x, 0.0f);
        EXPECT_EQ(v.texCoord.y, 0.0f);
    }
}
} // namespace
