#include "characters/player/PlayerApplication.h"
#include "characters/player/PlayerEventHandler.h"
#include "characters/player/PlayerSkillTable.h"
#include "characters/player/PythonPlayer.h"
#include "protocol/stream/PythonNetworkStream.h"
#include "tests/app/ApplicationFixture.h"

#include <gtest/gtest.h>

namespace
{
// The bytes the stream has queued; the accessor is protected, a derived class may name it.
struct SPendingBytes : CNetworkStream
{
    static std::vector<uint8_t> Of(const CNetworkStream& c_rkStream)
    {
        const auto data = (c_rkStream.*&SPendingBytes::GetPendingSendData)();
        return {data.begin(), data.end()};
    }
};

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

    // The game pass runs the player's frame: the queued push-back leaves through the application's stream (one
    // head, one element), and the stamina drains.
    CPythonNetworkStream& rStream = m_app->GetNetworkStream();
    EXPECT_EQ(IPlayerPacketSender::InstancePtr(), &rStream);
    const size_t c_uBefore = SPendingBytes::Of(rStream).size();
    CPythonPlayerEventHandler::GetSingleton().AppendSyncPosition(9, 1, 2);
    rPlayer.StartStaminaConsume(0, 40);
    ExpectNone({"app.UpdateGame()"});
    const std::vector<uint8_t> c_abSent = SPendingBytes::Of(rStream);
    ASSERT_EQ(c_abSent.size(), c_uBefore + 15);
    EXPECT_EQ(c_abSent[c_uBefore], 8);
    EXPECT_EQ(c_abSent[c_uBefore + 3], 9);
    EXPECT_EQ(rPlayer.GetStatus(CPythonPlayer::POINT_STAMINA), 40);
    rPlayer.StopStaminaConsume(0);

    // Held keys reach the player through the application's keyboard.
    IPlayerApplication& rApp = *IPlayerApplication::InstancePtr();
    m_app->KeyDown(DIK_LCONTROL);
    EXPECT_TRUE(rApp.IsKeyPressed(DIK_LCONTROL));
    m_app->KeyUp(DIK_LCONTROL);
    EXPECT_FALSE(rApp.IsKeyPressed(DIK_LCONTROL));
    EXPECT_FALSE(rApp.IsKeyPressed(-1));
}
} // namespace
