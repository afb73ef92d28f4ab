#include "characters/player/PlayerApplication.h"
#include "characters/player/PlayerEventHandler.h"
#include "characters/player/PlayerSkillTable.h"
#include "characters/player/PythonPlayer.h"
#include "tests/app/ApplicationFixture.h"
#include "tests/characters/RecordingPlayerSender.h"

#include <gtest/gtest.h>

namespace
{
class AppPlayerTest : public testsupport::ApplicationTest
{
protected:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        Run("import app");
    }
};

TEST_F(AppPlayerTest, ThePlayerIsBoundAndUpdatedByTheGamePass)
{
    ASSERT_TRUE(Create());
    CPythonPlayer& rPlayer = CPythonPlayer::Instance();
    EXPECT_EQ(IAbstractPlayer::InstancePtr(), &rPlayer);
    EXPECT_NE(IPlayerApplication::InstancePtr(), nullptr);
    EXPECT_NE(IPlayerSkillTable::InstancePtr(), nullptr);

    // The game pass runs the player's frame: the queued push-back leaves, and the stamina drains.
    testsupport::CRecordingPlayerSender kSender;
    CPythonPlayerEventHandler::GetSingleton().AppendSyncPosition(9, 1, 2);
    rPlayer.StartStaminaConsume(0, 40);
    ExpectNone({"app.UpdateGame()"});
    EXPECT_EQ(kSender.Count("SyncPositionElement"), 1u);
    EXPECT_EQ(kSender.Count("Sequence"), 1u);
    EXPECT_EQ(rPlayer.GetStatus(CPythonPlayer::POINT_STAMINA), 40);
    rPlayer.StopStaminaConsume(0);
}
} // namespace
