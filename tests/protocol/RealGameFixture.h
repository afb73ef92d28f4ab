#pragma once
// The game stream against the test server over 127.0.0.1 with the real classes behind it: the character manager,
// the local player, ground items, the safe box, the trade and the dialogue engine, on a loaded map and an injected
// clock. A test adds its races and scripts, then creates the game classes with its game window.
#include "actors/item/ItemManager.h"
#include "characters/manager/PythonCharacterManager.h"
#include "features/event/PythonEventManager.h"
#include "features/exchange/PythonExchange.h"
#include "features/item/PythonItem.h"
#include "features/safebox/PythonSafeBox.h"
#include "foundation/timer/Timer.h"
#include "tests/characters/PlayerInputFixture.h"
#include "tests/protocol/ProtocolFixture.h"
#include "tools/testserver/GamePackets.h"
#include "tools/testserver/Scenario.h"
#include "tools/testserver/TestServer.h"

#include <memory>

namespace protocoltest
{
class CRealGameFixture : public chartest::CharacterWorldFixture
{
protected:
    void SetUp() override
    {
        m_application.lWidth = 1600;
        m_application.lHeight = 900;
        CharacterWorldFixture::SetUp();
        platform::SetTimeSource([this] { return m_dwNow; });
        m_timer = std::make_unique<CTimer>();
        CPythonPlayer::ResetInputThrottles();
        CPythonPlayerEventHandler::GetSingleton().Reset();
        // The server checks everything it can of the client: its sequence bytes too.
        m_server.SetChecks({.isSequence = true});
    }

    void TearDown() override
    {
        EXPECT_EQ(m_server.GetRefusals(), std::vector<std::string>{});
        if (m_stream)
            m_stream->ClearScriptObjects();
        m_stream.reset();
        m_player.reset();
        m_characterManager.reset();
        m_events.Destroy();
        m_launcher.Clear();
        m_timer.reset();
        platform::SetTimeSource({});
        CharacterWorldFixture::TearDown();
    }

    // Once the interpreter runs: the character manager, the local player and the stream, with the game window.
    void CreateGameClasses(PyObject* poGameWindow)
    {
        m_characterManager = std::make_unique<CPythonCharacterManager>();
        m_player = std::make_unique<playertest::CTestPlayer>();
        m_player->SetGameWindow(poGameWindow);
        m_stream = std::make_unique<testsupport::TestStream>();
        m_stream->SetPacketSequenceMode(true);
        m_stream->SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_GAME, poGameWindow);
    }

    // The login into the game with the main character announced behind the game phase.
    static testserver::SGameScenario MainCharacterScenario(DWORD dwVID, LONG lX, LONG lY)
    {
        testserver::SGameScenario kGame;
        kGame.dwMainVID = dwVID;
        kGame.lx = lX;
        kGame.ly = lY;
        kGame.enterScript = {
            testserver::MakeCharacterAdd({.dwVID = dwVID, .lx = lX, .ly = lY, .byType = 6}),
            testserver::MakeCharacterInfo({.dwVID = dwVID, .strName = "Vesk", .byEmpire = 1, .dwLevel = 15}),
        };
        return kGame;
    }

    DWORD m_dwNow = 100000;
    std::unique_ptr<CTimer> m_timer;
    CPythonLauncher m_launcher;
    testsupport::ScriptEval m_eval{m_launcher};
    chartest::CFakePlayerApplication m_application;
    playertest::CFakeSkillTable m_skillTable;
    CItemManager m_itemManager;
    CPythonItem m_groundItems;
    CPythonSafeBox m_safeBox;
    CPythonExchange m_exchange;
    CPythonEventManager m_events;
    std::unique_ptr<CPythonCharacterManager> m_characterManager;
    std::unique_ptr<playertest::CTestPlayer> m_player;
    std::unique_ptr<testsupport::TestStream> m_stream;
    testserver::CTestServer m_server;
};
} // namespace protocoltest
