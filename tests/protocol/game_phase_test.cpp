// The game phase loop: packets per frame, the frame-ending headers, the batched window refreshes on an injected
// clock, the hand-over from the loading phase, the leave steps and the headers read and discarded.
#include "actors/item/ItemManager.h"
#include "characters/AbstractCharacterManager.h"
#include "characters/instance/InstanceBase.h"
#include "features/item/PythonItem.h"
#include "platform/Clock.h"
#include "protocol/seams/ProtocolSeams.h"
#include "tests/features/FakePlayer.h"
#include "tests/protocol/ProtocolFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using testsupport::ProtocolTest;

constexpr uint8_t c_ping = 44;

std::vector<uint8_t> Repeat(const std::vector<uint8_t>& c_rPacket, size_t count)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < count; ++i)
        bytes.insert(bytes.end(), c_rPacket.begin(), c_rPacket.end());
    return bytes;
}

// A fixed packet of that size whose body is all ping headers: a reader that does not take it whole dispatches them.
std::vector<uint8_t> PingFilled(uint8_t header, size_t size)
{
    std::vector<uint8_t> packet(size, c_ping);
    packet[0] = header;
    return packet;
}

class GamePhaseTest : public ProtocolTest
{
protected:
    void SetUp() override
    {
        ProtocolTest::SetUp();
        platform::SetTimeSource([this] { return m_dwNow; });
        RecordGameWindow();
    }
    void TearDown() override
    {
        ProtocolTest::TearDown();
        platform::SetTimeSource({});
    }

    // The stream is a singleton: the old one goes first.
    void NewStream()
    {
        stream.reset();
        stream = std::make_unique<testsupport::TestStream>();
        stream->SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_GAME, Object("game"));
    }
    void EnterGame()
    {
        stream->SetGamePhase();
        ClearCalls();
    }

    DWORD m_dwNow = 1000;
};

TEST_F(GamePhaseTest, AFrameHandlesThreePacketsUnlessABacklogWaits)
{
    struct SCase
    {
        const char* c_szName;
        std::vector<uint8_t> bytes;
        int iRemaining;
    };
    const std::vector<uint8_t> discarded = PingFilled(18, 7);
    std::vector<uint8_t> bigFirst = PingFilled(76, 1531);
    const std::vector<uint8_t> small = Repeat(discarded, 953);
    bigFirst.insert(bigFirst.end(), small.begin(), small.end());
    const SCase c_akCases[] = {
        // 100 bytes: three packets.
        {"100 pings", Repeat({c_ping}, 100), 97},
        // 9,002 bytes: until fewer than 8,192 remain (116 packets of 7 leave 8,190).
        {"9,002 bytes", Repeat(discarded, 1286), 8190},
        // 8,202 bytes whose first packet takes the backlog below 8,192: still three packets.
        {"one big packet first", bigFirst, 8202 - 1531 - 2 * 7},
    };
    for (const SCase& c_rkCase : c_akCases)
    {
        SCOPED_TRACE(c_rkCase.c_szName);
        NewStream();
        EnterGame();
        ASSERT_TRUE(stream->Feed(c_rkCase.bytes));
        stream->OnProcess();
        EXPECT_EQ(stream->GetRecvBufferSize(), c_rkCase.iRemaining);
    }
    // The 100 pings: three pongs in the first frame, all of them after enough frames.
    NewStream();
    EnterGame();
    ASSERT_TRUE(stream->Feed(Repeat({c_ping}, 100)));
    stream->OnProcess();
    EXPECT_EQ(Pongs(), 3u);
    for (int i = 0; i < 40; ++i)
        stream->OnProcess();
    EXPECT_EQ(Pongs(), 100u);
}

TEST_F(GamePhaseTest, APhasePacketEndsTheFrameAndTheRefreshWaits)
{
    EnterGame();
    stream->__SetRefreshFlag(CPythonNetworkStream::REFRESH_INVENTORY);
    ASSERT_TRUE(stream->Feed({c_ping, 253, 5, c_ping}));
    stream->OnProcess();
    EXPECT_EQ(Pongs(), 1u);
    EXPECT_EQ(stream->GetRecvBufferSize(), 1);
    EXPECT_EQ(Calls(), "[]");

    // The next frame serves both flags (entering set the status one again), in the window order.
    stream->OnProcess();
    EXPECT_EQ(Pongs(), 2u);
    EXPECT_EQ(Calls(), "[('game', 'RefreshInventory'), ('game', 'RefreshStatus')]");
}

TEST_F(GamePhaseTest, RefreshesRunAtMostEvery300Milliseconds)
{
    // The second start wraps the clock between the refreshes: an ordered comparison would call at once.
    for (const DWORD c_dwStart : {DWORD(1000), DWORD(0xFFFFFF00)})
    {
        SCOPED_TRACE(c_dwStart);
        NewStream();
        m_dwNow = c_dwStart;
        EnterGame();
        stream->OnProcess();
        EXPECT_EQ(Calls(), "[('game', 'RefreshStatus')]") << "entering redraws the status";

        ClearCalls();
        for (const DWORD c_dwAt : {100u, 200u, 299u})
        {
            m_dwNow = c_dwStart + c_dwAt;
            if (c_dwAt != 299)
                stream->__SetRefreshFlag(CPythonNetworkStream::REFRESH_INVENTORY);
            stream->OnProcess();
        }
        EXPECT_EQ(Calls(), "[]");
        m_dwNow = c_dwStart + 300;
        stream->OnProcess();
        m_dwNow = c_dwStart + 700;
        stream->OnProcess();
        EXPECT_EQ(Calls(), "[('game', 'RefreshInventory')]");
    }
}

TEST_F(GamePhaseTest, TheLoadingPhaseHandsUnlistedHeadersToTheGamePhase)
{
    stream->SetLoadingPhase();
    // Outside the game phase the procedure drains the buffer, past three packets.
    std::vector<uint8_t> bytes = Repeat(PingFilled(18, 7), 5);
    bytes.push_back(c_ping);
    ASSERT_TRUE(stream->Feed(bytes));
    stream->OnProcess();
    EXPECT_EQ(stream->GetRecvBufferSize(), 0);
    EXPECT_EQ(Pongs(), 1u);
    EXPECT_EQ(stream->GetPhaseName(), "Loading");
}

class RecordingNetActors : public INetworkActorManagerSeam
{
public:
    explicit RecordingNetActors(std::vector<std::string>* pSteps) : m_pSteps(pSteps) {}
    void Destroy() override
    {
        m_pSteps->push_back(CInstanceBase::FindPVPKey(1, 2) ? "actors (PVP kept)" : "actors (PVP cleared)");
    }

private:
    std::vector<std::string>* m_pSteps;
};

class RecordingCharacters : public IAbstractCharacterManager
{
public:
    explicit RecordingCharacters(std::vector<std::string>* pSteps) : m_pSteps(pSteps) {}
    void Destroy() override { m_pSteps->push_back("characters"); }
    CInstanceBase* GetInstancePtr(DWORD) override { return nullptr; }

private:
    std::vector<std::string>* m_pSteps;
};

TEST_F(GamePhaseTest, LeavingRunsItsStepsInOrderOnce)
{
    std::vector<std::string> steps;
    RecordingNetActors kNetActors(&steps);
    RecordingCharacters kCharacters(&steps);
    CPythonItem kItems;
    NetworkActorManagerSeam::Install(&kNetActors);

    EnterGame();
    CInstanceBase::InsertPVPKey(1, 2);
    // Entering the game phase again leaves nothing.
    stream->SetGamePhase();
    EXPECT_TRUE(steps.empty());
    EXPECT_FALSE(stream->CanMainCharacterAct()) << "no main character";

    stream->SetLoadingPhase();
    EXPECT_EQ(steps, (std::vector<std::string>{"actors (PVP cleared)", "characters"}));
    EXPECT_EQ(kItems.GetGroundItemCount(), 0u);
    // The loading phase's own leave step is not the game one.
    stream->SetGamePhase();
    stream->SetLoadingPhase();
    EXPECT_EQ(steps.size(), 4u);
    stream->SetOffLinePhase();
    EXPECT_EQ(steps.size(), 4u);
    NetworkActorManagerSeam::Install(nullptr);
}

class CComboPlayer : public testsupport::CFakePlayer
{
public:
    void SetComboSkillFlag(BOOL bFlag) override { combos.push_back(bFlag); }
    std::vector<BOOL> combos;
};

// Characters go before the ground items, and the combo skill is not handed to the next main actor.
TEST_F(GamePhaseTest, LeavingDestroysGroundItemsAfterCharactersAndEndsTheCombo)
{
    constexpr DWORD c_dwMain = 5;
    CItemManager kItemManager;
    SItemTable kTable;
    kTable.dwVnum = 27001;
    kItemManager.MakeItemData(27001)->SetItemTableData(&kTable);
    CPythonItem kItems;
    CComboPlayer kPlayer;
    std::vector<std::string> steps;
    class CCountingCharacters : public IAbstractCharacterManager
    {
    public:
        CCountingCharacters(std::vector<std::string>* pSteps, const CPythonItem& c_rkItems)
            : m_pSteps(pSteps), m_rkItems(c_rkItems)
        {
        }
        void Destroy() override
        {
            m_pSteps->push_back("characters with " + std::to_string(m_rkItems.GetGroundItemCount()) + " item");
        }
        CInstanceBase* GetInstancePtr(DWORD) override { return nullptr; }

    private:
        std::vector<std::string>* m_pSteps;
        const CPythonItem& m_rkItems;
    } kCharacters(&steps, kItems);

    // The main character's VID comes with the loading phase.
    stream->SetLoadingPhase();
    std::vector<uint8_t> mainCharacter(45, 0);
    mainCharacter[0] = 15;
    mainCharacter[1] = c_dwMain;
    ASSERT_TRUE(stream->Feed(mainCharacter));
    stream->OnProcess();
    ASSERT_EQ(stream->GetMainActorVID(), c_dwMain);

    std::vector<uint8_t> mainAdd(35, 0); // a type 0 actor is appended at once
    mainAdd[0] = 1;
    mainAdd[1] = c_dwMain;
    std::vector<uint8_t> groundAdd(21, 0);
    groundAdd[0] = 26;
    groundAdd[13] = 77; // VID
    groundAdd[17] = uint8_t(27001 & 0xFF);
    groundAdd[18] = uint8_t(27001 >> 8);
    EnterGame();
    stream->__SetComboSkillFlag(true);
    std::vector<uint8_t> bytes = groundAdd;
    bytes.insert(bytes.end(), mainAdd.begin(), mainAdd.end());
    ASSERT_TRUE(stream->Feed(bytes));
    stream->OnProcess();
    ASSERT_EQ(kItems.GetGroundItemCount(), 1u);
    EXPECT_EQ(kPlayer.combos, std::vector<BOOL>{TRUE});

    stream->SetLoadingPhase();
    EXPECT_EQ(steps, std::vector<std::string>{"characters with 1 item"});
    EXPECT_EQ(kItems.GetGroundItemCount(), 0u);

    EnterGame();
    ASSERT_TRUE(stream->Feed(mainAdd));
    stream->OnProcess();
    EXPECT_EQ(kPlayer.combos, std::vector<BOOL>{TRUE}) << "the combo ended with the game phase";
}

TEST_F(GamePhaseTest, PacketsWithoutAReceiverAreTakenWhole)
{
    struct SCase
    {
        std::vector<uint8_t> packet;
        bool isReported;
    };
    const SCase c_akCases[] = {
        // Read, then discarded.
        {PingFilled(18, 7), false},
        {PingFilled(36, 11), false},
        {PingFilled(43, 6), false},
        {PingFilled(61, 18), false},
        {PingFilled(121, 2), false},
        {{18, 0, 0, 0, 0, 0, 0}, false},
        // No receiver: a header the game phase does not list.
        {PingFilled(73, 2), true},
    };
    for (const SCase& c_rkCase : c_akCases)
    {
        SCOPED_TRACE(int(c_rkCase.packet[0]));
        NewStream();
        EnterGame();
        const int iReportedBefore = CountErrors("state Game");
        std::vector<uint8_t> bytes = c_rkCase.packet;
        bytes.push_back(c_ping);
        ASSERT_TRUE(stream->Feed(bytes));
        stream->OnProcess();
        EXPECT_EQ(Pongs(), 1u);
        EXPECT_EQ(stream->GetRecvBufferSize(), 0);
        EXPECT_EQ(CountErrors("state Game") - iReportedBefore, c_rkCase.isReported ? 1 : 0);
        EXPECT_EQ(CountErrors("does not handle"), 0);
    }
}
} // namespace
