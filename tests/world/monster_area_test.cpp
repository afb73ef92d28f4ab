/*
 * Feeds lines of regen.txt to the outdoor map's monster area loader and checks the records it
 * builds. The fixture writes the text under the map's name and then loads it, so each test sees
 * the whole way from file to list. Accepted lines must give the right bounds, direction and
 * points, and refused ones must leave no record.
 */
#include "foundation/base/Random.h"
#include "tests/world/WorldFixture.h"
#include "world/map/MapOutdoor.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
class MonsterAreaTest : public worldtest::WorldFixture
{
protected:
    // The map lives as long as the test, so a second call is a reload over the records of the
    // first.
    bool Load(const std::string& text)
    {
        WriteText("m1/regen.txt", text);
        m_map.SetName("m1");
        return CMapOutdoorAccessor(m_map).LoadMonsterAreaInfo();
    }
    CMapOutdoor m_map;
};

TEST_F(MonsterAreaTest, MonsterLine)
{
    // The points are scattered at random, and a fixed seed makes a failure repeatable.
    SetRandomSeed(7);
    // Eleven tokens: the kind in either case, origin, half extents, a zero, the direction code,
    // two zeros, the number of points and the id. The extents 10 and 20 around (100, 200) give 90
    // to 110 and 180 to 220.
    ASSERT_TRUE(Load("M 100 200 10 20 0 3 0 0 5 101\r\n"));
    ASSERT_EQ(m_map.GetMonsterAreaInfoList().size(), 1u);
    const CMonsterAreaInfo* pInfo = m_map.GetMonsterAreaInfoList()[0];
    EXPECT_EQ(pInfo->GetMonsterAreaInfoType(), CMonsterAreaInfo::MONSTERAREAINFOTYPE_MONSTER);
    int x = 0, y = 0;
    pInfo->GetOrigin(&x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 200);
    EXPECT_EQ(pInfo->GetLeft(), 90);
    EXPECT_EQ(pInfo->GetRight(), 110);
    EXPECT_EQ(pInfo->GetTop(), 180);
    EXPECT_EQ(pInfo->GetBottom(), 220);
    EXPECT_NEAR(pInfo->GetMonsterDirVector().x, 1.0f, 1e-6f);
    EXPECT_NEAR(pInfo->GetMonsterDirVector().y, 0.0f, 1e-6f);
    EXPECT_EQ(pInfo->GetMonsterVID(), 101u);
    EXPECT_EQ(pInfo->GetMonsterGroupID(), 0u);
    EXPECT_EQ(pInfo->GetMonsterName(), CMonsterAreaInfo::c_szNoName);
    ASSERT_EQ(pInfo->GetTempMonsterPos().size(), 5u);
    for (const auto& point : pInfo->GetTempMonsterPos())
    {
        EXPECT_TRUE(point.x >= 90 && point.x <= 110) << point.x;
        EXPECT_TRUE(point.y >= 180 && point.y <= 220) << point.y;
    }
    EXPECT_EQ(Log(), "");
}

TEST_F(MonsterAreaTest, LinesThatAreSkipped)
{
    ASSERT_TRUE(Load("m 1 2 3 4 0 1 0 0 5\r\n"       // ten tokens
                     "g 1 2 3 4 0 1 0 0 10001 7\r\n" // too many points
                     "g 1 2 3 4 0 1 0 0 -1 7\r\n"    // a negative count
                     "x 1 2 3 4 0 1 0 0 1 7\r\n"     // neither kind: silent
                     "\r\n"
                     "g\t1\t2\t3\t4\t0\t9\t0\t0\t0\t7 extra\r\n"
                     "m -2147483648 2147483647 2147483647 2147483647 0 5 0 0 2 9\r\n"));
    // Only the first three lines are logged; the unknown kind and the blank line pass in silence.
    EXPECT_EQ(worldtest::CountOf(Log(), "CMapOutdoorAccessor::LoadMonsterAreaInfo Get MonsterInfo File Format "
                                        "ERROR! continue...."),
              3u);
    // Tabs separate as well as spaces, and a twelfth token does no harm.
    ASSERT_EQ(m_map.GetMonsterAreaInfoList().size(), 2u);
    const CMonsterAreaInfo* pGroup = m_map.GetMonsterAreaInfoList()[0];
    EXPECT_EQ(pGroup->GetMonsterAreaInfoType(), CMonsterAreaInfo::MONSTERAREAINFOTYPE_GROUP);
    EXPECT_EQ(pGroup->GetMonsterGroupID(), 7u);
    EXPECT_TRUE(pGroup->GetTempMonsterPos().empty());
    EXPECT_FLOAT_EQ(pGroup->GetMonsterDirVector().y, 1.0f); // code 9: 0 degrees

    const CMonsterAreaInfo* pEdge = m_map.GetMonsterAreaInfoList()[1];
    // The bounds stop at the limits of int and do not wrap: INT_MIN - INT_MAX stays INT_MIN, while
    // INT_MIN + INT_MAX is -1.
    EXPECT_EQ(pEdge->GetLeft(), INT_MIN);
    EXPECT_EQ(pEdge->GetRight(), -1);
    EXPECT_EQ(pEdge->GetTop(), 0);
    EXPECT_EQ(pEdge->GetBottom(), INT_MAX);
    EXPECT_EQ(pEdge->GetTempMonsterPos().size(), 2u);
    EXPECT_NEAR(pEdge->GetMonsterDirVector().y, -1.0f, 1e-6f);

    // A reload gives the records back to the pool first.
    ASSERT_TRUE(Load("m 0 0 1 1 0 0 0 0 1 1\r\n"));
    EXPECT_EQ(m_map.GetMonsterAreaInfoList().size(), 1u);

    m_map.SetName("m2");
    EXPECT_FALSE(CMapOutdoorAccessor(m_map).LoadMonsterAreaInfo());
    // The failed load still drops the earlier records, so no area of the old map lingers.
    EXPECT_TRUE(m_map.GetMonsterAreaInfoList().empty());
}
} // namespace
