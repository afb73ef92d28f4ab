/*
 * Checks the angle helpers and the swept sphere collision against values worked out by hand.
 * Angles are in degrees, with 0 towards negative y and 90 towards positive x. Most cases sit at
 * the wrap past 360 or at exact contact, where a changed comparison would show first.
 */
#include "world/math/GameUtil.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST(GameUtilTest, DirectionAngles)
{
    const std::tuple<float, float, float> cases[] = {
        {0, -5, 0}, {5, 0, 90}, {0, 5, 180}, {-5, 0, 270}, {0, 0, 0}, {0.5f, -0.5f, 0}, {-0.5f, 0, 270},
    };
    for (const auto& [fdx, fdy, fDegree] : cases)
        EXPECT_NEAR(GetDegreeFromPosition(fdx, fdy), fDegree, 0.01f) << fdx << "," << fdy;
    // The offset is the second point minus the first, (10, 10), half way between 90 and 180; the
    // reverse order would give 315.
    EXPECT_NEAR(GetDegreeFromPosition2(10, 10, 20, 20), 135.0f, 0.01f);
    EXPECT_EQ(GetDegreeFromPosition(std::nanf(""), 1.0f), 0.0f);
}

TEST(GameUtilTest, DifferencesAndTurns)
{
    // The shorter way round counts: 20 across zero, not 340.
    EXPECT_FLOAT_EQ(GetDegreeDifference(10, 350), 20);
    EXPECT_FLOAT_EQ(GetDegreeDifference(350, 10), 20);
    EXPECT_FLOAT_EQ(GetDegreeDifference(100, 10), 90);
    EXPECT_EQ(GetRotatingDirection(10, 300), DEGREE_DIRECTION_RIGHT);
    EXPECT_EQ(GetRotatingDirection(300, 10), DEGREE_DIRECTION_LEFT);
    EXPECT_EQ(GetRotatingDirection(90, 90), DEGREE_DIRECTION_LEFT);
    EXPECT_EQ(GetRotatingDirection(200, 200), DEGREE_DIRECTION_RIGHT);

    // Up to 180 the result is 180 - degree, beyond that 540 - degree, with no wrapping afterwards.
    const std::pair<float, float> reflections[] = {{0, 180}, {90, 90}, {180, 0}, {270, 270}};
    for (const auto& [fIn, fOut] : reflections)
        EXPECT_FLOAT_EQ(ReflectDegree(fIn), fOut);
    EXPECT_FLOAT_EQ(ReflectDegree(600), -60); // the sign of 540 - degree

    // The smaller angle is raised by 360 when that shortens the way, so 10 to 350 runs from 370
    // down to 350 and results may exceed 360.
    EXPECT_FLOAT_EQ(InterpolateDegree(10, 350, 0), 370);
    EXPECT_FLOAT_EQ(InterpolateDegree(10, 350, 1), 350);
    EXPECT_FLOAT_EQ(InterpolateDegree(350, 10, 0), 350);
    EXPECT_FLOAT_EQ(InterpolateDegree(350, 10, 1), 370);
    EXPECT_FLOAT_EQ(InterpolateDegree(10, 100, 0.5f), 55);
    EXPECT_FLOAT_EQ(GetSquaredDistance({1, 2, 3}, {4, 6, 3}), 25);
}

// The start of the sweep comes first and becomes v3LastPosition; equal points make a sphere at
// rest.
SDynamicSphere Sphere(D3DXVECTOR3 from, D3DXVECTOR3 to, float fRadius)
{
    SDynamicSphere s;
    s.v3Position = to;
    s.v3LastPosition = from;
    s.fRadius = fRadius;
    return s;
}

TEST(GameUtilTest, SweptSpheres)
{
    // Boxes touch exactly at x = 2: the distance test decides, and the spheres just touch.
    const SDynamicSphere a = Sphere({0, 0, 0}, {0, 0, 0}, 1);
    const SDynamicSphere b = Sphere({2, 0, 0}, {2, 0, 0}, 1);
    EXPECT_TRUE(CheckCollisionSweptSphere(a, b));
    // Touching boxes at a corner, yet the spheres are apart.
    const SDynamicSphere c = Sphere({2, 2, 0}, {2, 2, 0}, 1);
    // The centres are about 2.83 apart, more than the radii's sum of 2.
    EXPECT_FALSE(CheckCollisionSweptSphere(a, c));
    // A sweep through the other sphere.
    EXPECT_TRUE(CheckCollisionSweptSphere(Sphere({-10, 5, 0}, {10, 5, 0}, 1), Sphere({0, 4, 0}, {0, 4, 0}, 0.5f)));
    // Far apart in height only.
    const SDynamicSphere high = Sphere({1, 0, 500}, {1, 0, 500}, 1);
    EXPECT_FALSE(CheckCollisionSweptSphere(a, high));
    // The 2D test ignores z: in the plane the centres are 1 apart, within 2.
    EXPECT_TRUE(CheckCollisionSweptSphere2D(a, high));
}
} // namespace
