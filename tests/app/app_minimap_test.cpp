// The application's minimap: the single instance the background's warp and the player's guild-area check reach, and
// module miniMap driving it once the window exists.
#include "features/minimap/MiniMapModule.h"
#include "features/minimap/PythonMiniMap.h"
#include "tests/app/ApplicationFixture.h"

#include <gtest/gtest.h>

namespace
{
class AppMiniMapTest : public testsupport::ApplicationTest
{
protected:
    void SetUp() override
    {
        if (!python::IsModuleRegistered("miniMap"))
            initminiMap();
        ApplicationTest::SetUp();
        Run("import miniMap");
    }
};

TEST_F(AppMiniMapTest, OneMiniMapServesTheBackgroundThePlayerAndTheScripts)
{
    ASSERT_TRUE(Create());
    CPythonMiniMap& rMiniMap = CPythonMiniMap::Instance();
    EXPECT_EQ(IBackgroundMiniMap::InstancePtr(), &rMiniMap);
    ASSERT_EQ(IPlayerGuildArea::InstancePtr(), &rMiniMap);
    rMiniMap.RegisterGuildArea(3, 0, 0, 10, 10);
    EXPECT_EQ(IPlayerGuildArea::InstancePtr()->GetGuildAreaID(5, 5), 3u);
    // The dialogue scripts' map signals land on it too.
    ASSERT_EQ(IEventMiniMap::InstancePtr(), &rMiniMap);

    // Without a map the minimap draws nothing and the atlas does not load.
    ExpectNone({"miniMap.Create()", "miniMap.Show()", "miniMap.Update(1.0, 1.0)", "miniMap.Render(0.0, 0.0)",
                "miniMap.LoadAtlas()"});
    EXPECT_EQ(EvalLong("miniMap.isShow()"), 1);
}
} // namespace
