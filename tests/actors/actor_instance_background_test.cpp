// The actors' background: the blocked attribute of the loaded map at pixel cells, and no block without a map.
#include "actors/background/ActorInstanceBackground.h"
#include "tests/world/MapMakerMap.h"
#include "tests/world/WorldFixture.h"
#include "world/map/MapManager.h"
#include "world/map/MapOutdoor.h"

namespace
{
class ActorInstanceBackgroundTest : public worldtest::WorldFixture
{
public:
    void SetUp() override
    {
        WorldFixture::SetUp();
        CreateWindowed();
        CMapOutdoor::ResetReleaseStamp();
    }
    void TearDown() override
    {
        m_map.reset();
        CMapOutdoor::ResetReleaseStamp();
        WorldFixture::TearDown();
    }

    std::unique_ptr<CMapManager> m_map = std::make_unique<CMapManager>();
};
} // namespace

TEST_F(ActorInstanceBackgroundTest, AsksTheBlockedAttributeOfTheMap)
{
    CActorInstanceBackground background(*m_map);
    EXPECT_EQ(IBackground::InstancePtr(), &background);
    EXPECT_FALSE(background.IsAttributeBlock(12800, 12850));

    worldtest::WriteMapmakerMap("m11", 1, 1,
                                [](mapmaker::TFileMap& files)
                                { files["quor work/environment/m11.tsenv"] = files["environment/m11.tsenv"]; });
    m_map->Create();
    ASSERT_TRUE(m_map->LoadMap("m11", 12800.0f, 12800.0f, 0.0f));
    // The mapmaker blocks some cells near the middle of each terrain.
    int iBlocked = 0, iFree = 0;
    for (int x = 12100; x < 13600; x += 100)
    {
        const bool isBlocked = background.IsAttributeBlock(x, 12850);
        EXPECT_EQ(isBlocked, m_map->isAttrOn(x, 12850, 1)) << x;
        (isBlocked ? iBlocked : iFree)++;
    }
    EXPECT_GT(iBlocked, 0);
    EXPECT_GT(iFree, 0);
}
