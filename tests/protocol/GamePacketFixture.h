#pragma once
// A game-phase stream over the real local player and a fake character manager holding the main character and one
// other character, with the game window recording its calls and module net registered: packets go in, sent bytes
// and window calls come out.
#include "characters/instance/InstanceBase.h"
#include "characters/player/PythonPlayer.h"
#include "platform/Clock.h"
#include "protocol/module/NetModule.h"
#include "tests/characters/FakeCharacterLayers.h"
#include "tests/protocol/ProtocolFixture.h"
#include "tests/support/WireBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport
{
class GamePacketTest : public ProtocolTest
{
protected:
    using Bytes = std::vector<uint8_t>;
    static constexpr uint8_t c_ping = 44;
    static constexpr uint8_t c_pong = 254;
    static constexpr DWORD c_dwMainVID = 100;
    static constexpr DWORD c_dwOtherVID = 200;

    void SetUp() override
    {
        RegisterNetModule();
        ProtocolTest::SetUp();
        platform::SetTimeSource([this] { return m_dwNow; });
        Exec("game = Recorder('game')\n"
             "import net\n");
        stream->SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_GAME, Object("game"));
        player = std::make_unique<CPythonPlayer>();
        for (const char* c_szName : {"Main", "Other"})
        {
            CInstanceBase* pkInst = CInstanceBase::New();
            const DWORD dwVID = kChrMgr.instances.empty() ? c_dwMainVID : c_dwOtherVID;
            pkInst->SetVirtualID(dwVID);
            pkInst->SetNameString(c_szName, int(std::char_traits<char>::length(c_szName)));
            kChrMgr.instances[dwVID] = pkInst;
        }
        kChrMgr.pkMain = kChrMgr.instances[c_dwMainVID];
        stream->SetGamePhase();
        player->SetMainCharacterIndex(c_dwMainVID);
        // The first frame runs the refreshes that entering the phase flagged.
        stream->OnProcess();
        ClearCalls();
    }
    void TearDown() override
    {
        kChrMgr.DeleteInstances();
        CInstanceBase::DestroyPool();
        player.reset();
        ProtocolTest::TearDown();
        platform::SetTimeSource({});
    }

    // The refresh step that is due next: the window calls the flags raised so far give.
    void RunRefresh()
    {
        m_dwNow += CPythonNetworkStream::c_dwRefreshInterval + 1;
        stream->OnProcess();
    }
    bool HasCall(const std::string& c_rCall) { return Calls().find(c_rCall) != std::string::npos; }

    DWORD m_dwNow = 1000;
    chartest::CFakeCharacterManager kChrMgr;
    std::unique_ptr<CPythonPlayer> player;
};
} // namespace testsupport
