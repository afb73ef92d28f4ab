/*
 * Checks that creating the application leaves one character manager behind three interface
 * pointers, and that a game update and a render pass put its counts into the actor line of
 * app.GetInfo. Create() has to come first, since the manager is reached through Instance().
 */
#include "actors/objects/ObjectManager.h"
#include "characters/manager/PythonCharacterManager.h"
#include "tests/app/ApplicationFixture.h"

#include <gtest/gtest.h>

namespace
{
class AppCharacterTest : public testsupport::ApplicationTest
{
protected:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        Run("import app");
    }
};

TEST_F(AppCharacterTest, TheManagerJoinsTheGamePassesAndTheStateText)
{
    ASSERT_TRUE(Create());
    CPythonCharacterManager& rManager = CPythonCharacterManager::Instance();
    EXPECT_EQ(IObjectManager::GetObjectManager(), &rManager);
    EXPECT_EQ(IAbstractCharacterManager::InstancePtr(), &rManager);
    EXPECT_EQ(IBackgroundCharacterManager::InstancePtr(), &rManager);

    // A bare instance (no race): the game update counts it.
    ASSERT_NE(rManager.RegisterInstance(7), nullptr);
    ExpectNone({"app.UpdateGame()", "app.RenderGame()"});
    const std::string strInfo = EvalText("app.GetInfo(app.INFO_ACTOR)");
    // rfind from position 0 can only match at the start, which makes this a prefix check.
    EXPECT_EQ(strInfo.rfind("Actor: Inst - UC 1, ", 0), 0u) << strInfo;
    EXPECT_NE(strInfo.find("Container - Live 1, Dead 0"), std::string::npos) << strInfo;
    // The instance is still registered when the application shuts down.
}
} // namespace
