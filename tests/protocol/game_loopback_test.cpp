// The game phase over 127.0.0.1 against the test server, on the real classes: the character manager, the local
// player, ground items, the safe box, the chat board, friends, shops, trades, the guild and quests. Server and client
// are pumped in the test's own loop on an injected clock; the server frames every client packet by its own size table
// and checks each sequence byte.
#include "actors/item/ItemTable.h"
#include "characters/network/NetworkActorManager.h"
#include "features/chat/PythonChat.h"
#include "features/guild/PythonGuild.h"
#include "features/messenger/PythonMessenger.h"
#include "features/quest/PythonQuest.h"
#include "features/shop/PythonShop.h"
#include "features/shop/ShopItemData.h"
#include "platform/input/DirectInput.h"
#include "tests/features/ChatFixture.h"
#include "tests/protocol/RealGameFixture.h"
#include "tests/support/TempDir.h"
#include "tools/testserver/GamePackets.h"
#include "tools/testserver/TestServer.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using testserver::CServerConnection;
using testserver::SReceived;
using testserver::TPacket;

constexpr DWORD c_dwMainVID = 900001;
constexpr DWORD c_dwPlayerRace = 0;
constexpr DWORD c_dwMonsterRace = 101;
constexpr LONG c_lX = 12800;
constexpr LONG c_lY = 12800;

class GameLoopbackTest : public protocoltest::CRealGameFixture
{
public:
    void SetUp() override
    {
        m_application.iCursorMode = 0;
        CRealGameFixture::SetUp();

        // The chat board's lines need the default font.
        platform::gdi::SetFontRasterizer(&m_rasterizer);
        m_font.AddReference();
        m_italic.AddReference();
        default_font::Reset();
        SetDefaultFontName("arial:12");

        LoadMap();
        MakeBodyRace(c_dwPlayerRace,
                     {MOTION_WAIT, MOTION_WALK, MOTION_RUN, MOTION_SPAWN, MOTION_DEAD, MOTION_COMBO_ATTACK_1});
        CRaceData* pRace = m_races->GetSelectedRaceData();
        pRace->ReserveComboAttack(MOTION_MODE_GENERAL, 0, 1);
        pRace->RegisterCombo(MOTION_MODE_GENERAL, 0, 0, MOTION_COMBO_ATTACK_1);
        MakeBodyRace(c_dwMonsterRace);

        ASSERT_TRUE(m_launcher.Create("vesk.python"));
        python::InitializeModules();
        ASSERT_TRUE(m_launcher.RunLine(chartest::c_szRecordingGameWindow));
        ASSERT_TRUE(m_launcher.RunLine("handler = GameWindow()\n"));
        // The calls of the game phase's batched refresh step.
        ASSERT_TRUE(m_launcher.RunLine(
            "refreshes = {'Refresh%s()' % n for n in ('Character', 'Equipment', 'Inventory', 'Exchange', 'Skill', "
            "'Safebox', 'Mall', 'Status', 'Messenger', 'GuildInfoPage', 'GuildBoardPage', 'GuildMemberPage', "
            "'GuildMemberPageGradeComboBox', 'GuildSkillPage', 'GuildGradePage')}\n"));
        python::PyObjectPtr poWindow(m_eval.Eval("window"));
        python::PyObjectPtr poHandler(m_eval.Eval("handler"));

        CreateGameClasses(poWindow.get());
        m_stream->SetHandler(poHandler.get());
        m_stream->SetPacketSequenceMode(true);
        m_stream->SetLoginInfo("user", "password");

        ASSERT_TRUE(m_server.Listen());
        const testserver::SGameScenario kGame = MainCharacterScenario(c_dwMainVID, c_lX, c_lY);
        m_server.SetOnAccept(
            [kGame](CServerConnection& rkConn)
            {
                rkConn.SetSequenceCheck(true);
                testserver::PlayGameLogin(rkConn, kGame);
            });
        EnterGame();
    }

    void TearDown() override
    {
        m_events.Destroy();
        m_chat.Destroy();
        default_font::Reset();
        m_italic.Release();
        m_font.Release();
        platform::gdi::SetFontRasterizer(nullptr);
        CRealGameFixture::TearDown();
    }

    // Login, character select, the loading phase and the game phase as the scenario plays them, up to the main
    // character's instance.
    void EnterGame()
    {
        ASSERT_TRUE(m_stream->ConnectToHost("127.0.0.1", m_server.GetPort()));
        ASSERT_TRUE(PumpUntil([this] { return m_stream->GetPhaseName() == "Select"; }));
        m_pkConn = &m_server.GetConnection(m_server.GetConnectionCount() - 1);
        ASSERT_TRUE(m_stream->SendSelectCharacterPacket(0));
        ASSERT_TRUE(PumpUntil([this] { return m_pkConn->Count(253) == 1; }));
        ASSERT_TRUE(m_stream->SendEnterGamePacket());
        ASSERT_TRUE(PumpUntil([this] { return m_stream->GetPhaseName() == "Game"; }));
        m_uGameStart = m_pkConn->GetReceived().size();
        ASSERT_TRUE(PumpUntil([this] { return m_player->GetMainCharacterPtr() != nullptr; }));
        // The spawn motion plays out.
        for (int i = 0; i < 30; ++i)
            Frame();
        TakeCalls();
        m_strRefreshes.clear();
    }

    // The character state packets the server framed from index on, as "function at client time".
    std::vector<std::pair<int, uint32_t>> StatesFrom(size_t index) const
    {
        std::vector<std::pair<int, uint32_t>> states;
        const auto& c_rkReceived = m_pkConn->GetReceived();
        for (size_t i = index; i < c_rkReceived.size(); ++i)
            if (c_rkReceived[i].header == 7)
                states.emplace_back(c_rkReceived[i].bytes[1], U32(c_rkReceived[i].bytes, 12));
        return states;
    }

    // The server's packet leaves at the next pump.
    void Send(const TPacket& c_rkPacket) { m_pkConn->Send(c_rkPacket); }

    void Pump()
    {
        m_stream->Process();
        m_server.Pump();
    }
    bool PumpUntil(const std::function<bool()>& fnDone)
    {
        return testserver::PumpUntil([this] { Pump(); }, fnDone);
    }
    // Sends a ping after what the server queued: once its pong arrives, the client has handled everything before.
    bool Sync()
    {
        const int iPongs = m_pkConn->Count(254);
        m_pkConn->SendPing();
        return PumpUntil([&] { return m_pkConn->Count(254) > iPongs; });
    }

    // One 50 ms frame: the characters and the player. A walking main character moves 5 units (the test motions
    // carry no root motion).
    void Frame()
    {
        m_dwNow += 50;
        m_timer->Advance();
        m_app.fElapsed = 0.05f;
        if (CInstanceBase* pkMain = m_player->GetMainCharacterPtr())
        {
            pkMain->Update();
            if (pkMain->IsWalking())
                pkMain->GetActorInstancePtr()->GetMovementVectorRef() = D3DXVECTOR3(5.0f, 0.0f, 0.0f);
            pkMain->Transform();
        }
        m_player->Update();
        Pump();
    }
    // Frames of every character, the main one included, through the manager.
    void ManagerFrames(int iCount)
    {
        for (int i = 0; i < iCount; ++i)
        {
            m_dwNow += 50;
            m_timer->Advance();
            m_app.fElapsed = 0.05f;
            m_characterManager->Update();
            Pump();
        }
    }

    // The game window's callbacks so far but the refreshes, "Name(args)" joined by "|"; the record is emptied and the
    // refreshes, which come whenever the 300 ms step finds their flags, are kept in m_strRefreshes.
    std::string TakeCalls()
    {
        m_strRefreshes += m_eval.EvalText("''.join(c for c in window.calls if c in refreshes)");
        std::string strCalls = m_eval.EvalText("'|'.join(c for c in window.calls if c not in refreshes)");
        m_launcher.RunLine("window.calls.clear()");
        return strCalls;
    }

    // The client packets the server framed from index on, as headers.
    std::vector<int> HeadersFrom(size_t index) const
    {
        std::vector<int> headers;
        const auto& c_rkReceived = m_pkConn->GetReceived();
        for (size_t i = index; i < c_rkReceived.size(); ++i)
            if (c_rkReceived[i].header != 254)
                headers.push_back(c_rkReceived[i].header);
        return headers;
    }
    // Every client packet came framed, and each one of the game phase with its right sequence byte.
    void ExpectAllSequenced() const
    {
        EXPECT_EQ(m_pkConn->GetUnframedCount(), 0u);
        const std::vector<SReceived>& c_rkReceived = m_pkConn->GetReceived();
        for (size_t i = 0; i < c_rkReceived.size(); ++i)
        {
            EXPECT_TRUE(c_rkReceived[i].isSequenceValid) << int(c_rkReceived[i].header);
            if (i >= m_uGameStart)
                EXPECT_TRUE(c_rkReceived[i].hasSequence) << int(c_rkReceived[i].header);
        }
    }

    // The chat board's lines, oldest first.
    std::vector<std::string> ChatLines() const
    {
        std::vector<std::string> lines;
        for (const CPythonChat::SChatLine* pkLine : m_chat.GetHistory())
            lines.push_back(pkLine->Instance.GetValueStringReference());
        return lines;
    }
    // Announces another player beside the main character, of the main character's empire.
    void AddPlayer(DWORD dwVID, const std::string& c_rName)
    {
        Send(testserver::MakeCharacterAdd({.dwVID = dwVID, .lx = c_lX, .ly = c_lY + 300, .byType = 6}));
        Send(testserver::MakeCharacterInfo({.dwVID = dwVID, .strName = c_rName, .byEmpire = 1, .dwLevel = 20}));
    }

    // A little-endian field of a received packet; 0 past its end.
    static uint32_t U32(const std::vector<uint8_t>& c_rBytes, size_t at)
    {
        if (at + 4 > c_rBytes.size())
            return 0;
        return uint32_t(c_rBytes[at]) | uint32_t(c_rBytes[at + 1]) << 8 | uint32_t(c_rBytes[at + 2]) << 16 |
               uint32_t(c_rBytes[at + 3]) << 24;
    }

    platform::gdi::CFixedMetricsRasterizer m_rasterizer;
    CGraphicText m_font{"arial:12.fnt"};
    CGraphicText m_italic{"arial:12i.fnt"};
    testsupport::CTestFontSource m_fontSource{m_font, m_italic};
    CPythonChat m_chat;
    CPythonMessenger m_messenger;
    CPythonShop m_shop;
    CPythonGuild m_guild;
    CPythonQuest m_quest;
    CServerConnection* m_pkConn = nullptr;
    size_t m_uGameStart = 0;
    std::string m_strRefreshes;
};

TEST_F(GameLoopbackTest, AServerScriptOfAddsMovesItemsAndStatusReachesTheClassesBehindTheStream)
{
    CNetworkActorManager& rkActors = m_stream->GetNetworkActorManager();
    ASSERT_NE(rkActors.FindActor(c_dwMainVID), nullptr);
    EXPECT_EQ(m_characterManager->GetMainInstancePtr(), m_player->GetMainCharacterPtr());
    EXPECT_EQ(m_player->GetMainCharacterIndex(), c_dwMainVID);
    EXPECT_STREQ(m_player->GetName(), "Vesk");

    // A monster near the main character appears at once; a player waits for its additional information.
    Send(testserver::MakeCharacterAdd(
        {.dwVID = 20, .lx = c_lX + 300, .ly = c_lY, .byType = 0, .wRace = uint16_t(c_dwMonsterRace)}));
    Send(testserver::MakeCharacterAdd({.dwVID = 30, .lx = c_lX, .ly = c_lY + 300, .byType = 6}));
    ASSERT_TRUE(Sync());
    EXPECT_NE(m_characterManager->GetInstancePtr(20), nullptr);
    EXPECT_EQ(m_characterManager->GetInstancePtr(30), nullptr);
    Send(testserver::MakeCharacterInfo({.dwVID = 30, .strName = "Other", .byEmpire = 2, .dwLevel = 20}));
    ASSERT_TRUE(Sync());
    CInstanceBase* pkOther = m_characterManager->GetInstancePtr(30);
    ASSERT_NE(pkOther, nullptr);
    EXPECT_STREQ(pkOther->GetNameString(), "Other");

    // The monster walks 200 units east in 400 ms of server time; its record follows the move to its end (the test
    // motions carry no root motion, so the instance itself stays).
    Send(testserver::MakeCharacterMove({.byFunc = 1,
                                        .byRotation = 18,
                                        .dwVID = 20,
                                        .lx = c_lX + 500,
                                        .ly = c_lY,
                                        .dwTime = GetServerTime(),
                                        .dwDuration = 400}));
    ASSERT_TRUE(Sync());
    const SNetworkActorData* pkMonster = rkActors.FindActor(20);
    ASSERT_NE(pkMonster, nullptr);
    EXPECT_EQ(pkMonster->m_lDstX, c_lX + 500);
    ManagerFrames(12);
    EXPECT_EQ(rkActors.FindActor(20)->m_lCurX, c_lX + 500);

    // Items: an inventory item with its highlight, a ground item, and the gold of the main character.
    testserver::SItemRecord kItem;
    kItem.dwVnum = 27001;
    kItem.byCount = 3;
    SItemTable kTable{};
    kTable.dwVnum = 27001;
    m_itemManager.MakeItemData(27001)->SetItemTableData(&kTable);
    Send(testserver::MakeItemSet(1, 7, kItem, 1));
    Send(testserver::MakeItemGroundAdd(c_lX + 50, c_lY + 60, 0, 500, 27001));
    Send(testserver::MakePointChange(c_dwMainVID, 11, 500, 1500));
    Send(testserver::MakePointChange(30, 11, 500, 9999));
    ASSERT_TRUE(Sync());
    EXPECT_EQ(m_player->GetItemIndex(TItemPos{1, 7}), 27001u);
    EXPECT_EQ(m_player->GetItemCount(TItemPos{1, 7}), 3u);
    // The ground item falls to rest where the server put it.
    EXPECT_EQ(m_groundItems.GetGroundItemVnum(500), 27001u);
    DWORD dwClose = 0;
    EXPECT_TRUE(m_groundItems.GetCloseItem(c_lX + 50, c_lY + 60, &dwClose, 1));
    EXPECT_EQ(dwClose, 500u);
    EXPECT_EQ(m_player->GetStatus(11), 1500);
    EXPECT_EQ(TakeCalls(), "BINARY_Highlight_Item(1, 7)|OnPickMoney(500,)");

    // Combat news on the monster: its target board, then its death.
    Send(testserver::MakeTarget(20, 80));
    Send(testserver::MakeDead(20));
    ASSERT_TRUE(Sync());
    EXPECT_EQ(TakeCalls(), "SetHPTargetBoard(20, 80)");
    ASSERT_NE(m_characterManager->GetInstancePtr(20), nullptr);
    EXPECT_TRUE(m_characterManager->GetInstancePtr(20)->IsDead());

    // Removals: the ground item and the other player.
    Send(testserver::MakeItemGroundDel(500));
    Send(testserver::MakeCharacterDelete(30));
    ASSERT_TRUE(Sync());
    EXPECT_EQ(m_groundItems.GetGroundItemVnum(500), 0u);
    EXPECT_EQ(rkActors.FindActor(30), nullptr);
    EXPECT_FALSE(m_characterManager->IsAliveVID(30));
    EXPECT_EQ(TakeCalls(), "BINARY_PrivateShop_Disappear(30,)");

    // The refresh step batched what the packets flagged.
    m_dwNow += 300;
    Pump();
    TakeCalls();
    EXPECT_NE(m_strRefreshes.find("RefreshInventory()"), std::string::npos) << m_strRefreshes;
    EXPECT_NE(m_strRefreshes.find("RefreshStatus()"), std::string::npos) << m_strRefreshes;

    ExpectAllSequenced();
}

TEST_F(GameLoopbackTest, TheMainCharacterWalksAttacksAndUsesASkillAndTheServerSeesThrottledPacketsInOrder)
{
    const size_t c_uStart = m_pkConn->GetReceived().size();

    // Walking right for a second: the start, then moving updates at 300, 600 and 900 ms; the stop.
    m_player->SetSingleDIKKeyState(DIK_RIGHT, true);
    for (int i = 0; i < 20; ++i)
        Frame();
    m_player->SetSingleDIKKeyState(DIK_RIGHT, false);
    for (int i = 0; i < 10; ++i)
        Frame();
    // The attack key held for a frame: one swing.
    m_player->SetAttackKeyState(true);
    Frame();
    m_player->SetAttackKeyState(false);
    for (int i = 0; i < 20; ++i)
        Frame();

    // A monster from the server, targeted, then a skill on it.
    Send(testserver::MakeCharacterAdd(
        {.dwVID = 20, .lx = c_lX + 150, .ly = c_lY, .byType = 0, .wRace = uint16_t(c_dwMonsterRace)}));
    ASSERT_TRUE(Sync());
    ManagerFrames(2);
    playertest::CFakeSkillTable::SSkill& rkSkill = m_skillTable.skills[40];
    rkSkill.kProperties.byType = 1;
    rkSkill.kProperties.canUse = true;
    rkSkill.kProperties.needTarget = true;
    rkSkill.kProperties.isAttack = true;
    rkSkill.kProperties.dwTargetRange = 500;
    m_player->MapSkill(5, 40, 1);
    m_player->SetPoint(CPythonPlayer::POINT_SP, 100);
    m_player->SetPoint(CPythonPlayer::POINT_CASTING_SPEED, 100);
    m_player->SetTarget(20, TRUE);
    ASSERT_TRUE(m_player->ClickSkillSlot(5));
    ASSERT_TRUE(Sync());

    const std::vector<SReceived>& c_rkReceived = m_pkConn->GetReceived();
    std::vector<std::string> packets;
    std::vector<uint32_t> moveTimes;
    for (size_t i = c_uStart; i < c_rkReceived.size(); ++i)
    {
        const SReceived& c_rkPacket = c_rkReceived[i];
        if (c_rkPacket.header == 7 && c_rkPacket.bytes[1] == 1)
            moveTimes.push_back(U32(c_rkPacket.bytes, 12));
        if (c_rkPacket.header == 7)
            packets.push_back("state " + std::to_string(c_rkPacket.bytes[1]));
        else if (c_rkPacket.header != 254)
            packets.push_back(std::to_string(c_rkPacket.header) + " " + std::to_string(U32(c_rkPacket.bytes, 1)));
    }
    // The stop sends function 0, and the next waiting update once more: it remembers only what it sent itself.
    EXPECT_EQ(packets, (std::vector<std::string>{"state 1", "state 1", "state 1", "state 1", "state 0", "state 0",
                                                 "state 3", "61 20", "state 129", "52 40"}));
    // The moving updates are 300 ms apart in the server time the client stamps them with.
    ASSERT_EQ(moveTimes.size(), 4u);
    for (size_t i = 1; i < moveTimes.size(); ++i)
        EXPECT_EQ(moveTimes[i] - moveTimes[i - 1], 300u) << i;
    ExpectAllSequenced();
}

// After a reconnection the main character stands where it stood and stops as it stopped: the new connection hears
// the stop all the same.
TEST_F(GameLoopbackTest, AStopAfterAReconnectionReachesTheNewConnection)
{
    // A release over nothing stops the main character where it stands: the functions of the states it sends.
    const auto Stop = [this]
    {
        const size_t c_uFrom = m_pkConn->GetReceived().size();
        m_player->SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_CLICK);
        EXPECT_TRUE(Sync());
        std::vector<int> functions;
        for (const auto& [iFunction, dwTime] : StatesFrom(c_uFrom))
            functions.push_back(iFunction);
        return functions;
    };
    EXPECT_EQ(Stop(), std::vector<int>{0});

    m_stream->DisconnectFromScript();
    m_stream->SetLoginInfo("user", "password");
    ASSERT_NO_FATAL_FAILURE(EnterGame());
    ASSERT_EQ(m_server.GetConnectionCount(), 2u);
    EXPECT_EQ(Stop(), std::vector<int>{0});
    ExpectAllSequenced();
}

// Every game-phase request the client has: one after the other, the server frames each by its own size and finds
// its sequence byte right behind it; a size that differs on the two sides would shift every packet after it.
TEST_F(GameLoopbackTest, EveryGameRequestFramesOnTheServerWithItsSequenceByte)
{
    const size_t c_uStart = m_pkConn->GetReceived().size();
    const TItemPos kCell{1, 10}, kOther{1, 11};
    const D3DXVECTOR3 v3Target(float(c_lX + 10), float(c_lY + 10), 0.0f);
    CPythonNetworkStream& rkStream = *m_stream;
    const std::vector<std::pair<int, std::function<bool()>>> c_akRequests = {
        {7, [&] { return rkStream.SendCharacterStatePacket(v3Target, 90.0f, 1, 0); }},
        {2, [&] { return rkStream.SendBattleAttackPacket(0, 20); }},
        {52, [&] { return rkStream.SendUseSkillPacket(40, 20); }},
        {51, [&] { return rkStream.SendFlyTargetingPacket(20, v3Target); }},
        {53, [&] { return rkStream.SendSkillFlyTargetingPacket(20, v3Target); }},
        {54, [&] { return rkStream.SendShootPacket(1); }},
        {61, [&] { return rkStream.SendTargetPacket(20); }},
        {26, [&] { return rkStream.SendOnClickPacket(20); }},
        {28, [&] { return rkStream.SendCharacterPositionPacket(1); }},
        {11, [&] { return rkStream.SendItemUsePacket(kCell); }},
        {60, [&] { return rkStream.SendItemUseToItemPacket(kCell, kOther); }},
        {12, [&] { return rkStream.SendItemDropPacket(kCell, 0); }},
        {20, [&] { return rkStream.SendItemDropPacketNew(kCell, 0, 1); }},
        {13, [&] { return rkStream.SendItemMovePacket(kCell, kOther, 1); }},
        {15, [&] { return rkStream.SendItemPickUpPacket(500); }},
        {16, [&] { return rkStream.SendQuickSlotAddPacket(1, 1, 10); }},
        {17, [&] { return rkStream.SendQuickSlotDelPacket(1); }},
        {18, [&] { return rkStream.SendQuickSlotSwapPacket(1, 2); }},
        {70, [&] { return rkStream.SendSafeboxCheckinPacket(kCell, 3); }},
        {71, [&] { return rkStream.SendSafeboxCheckoutPacket(3, kCell); }},
        {77, [&] { return rkStream.SendSafeboxItemMovePacket(3, 4, 1); }},
        {69, [&] { return rkStream.SendMallCheckoutPacket(2, kCell); }},
        {83, [&] { return rkStream.SendGiveItemPacket(20, kCell, 1); }},
        {82, [&] { return rkStream.SendFishingPacket(90); }},
        {205,
         [&]
         {
             const std::array<TItemPos, IPlayerPacketSender::DRAGON_SOUL_REFINE_GRID_SIZE> aPositions{};
             return rkStream.SendDragonSoulRefinePacket(1, aPositions);
         }},
        {29, [&] { return rkStream.SendScriptAnswerPacket(1); }},
        {66, [&] { return rkStream.SendScriptButtonPacket(7); }},
        {55,
         [&]
         {
             const SPrivateShopItem c_akItems[2] = {{.pos = kCell, .price = 100, .display_pos = 0},
                                                    {.pos = kOther, .price = 200, .display_pos = 1}};
             return rkStream.SendPrivateShopOpenPacket("sign", c_akItems);
         }},
        // Chat, whispers and friends.
        {3, [&] { return rkStream.SendChatPacket("hello", 0); }},
        {19, [&] { return rkStream.SendWhisperPacket("Ann", "hi"); }},
        {107, [&] { return rkStream.SendMobileMessagePacket("Ann", "call me"); }},
        {67, [&] { return rkStream.SendMessengerAddByVIDPacket(20); }},
        {67, [&] { return rkStream.SendMessengerAddByNamePacket("Ann"); }},
        {67, [&] { return rkStream.SendMessengerRemovePacket("Ann", "Ann"); }},
        // Shop and exchange.
        {50, [&] { return rkStream.SendShopBuyPacket(7); }},
        {50, [&] { return rkStream.SendShopSellPacket(10); }},
        {50, [&] { return rkStream.SendShopSellPacketNew(10, 2); }},
        {50, [&] { return rkStream.SendShopEndPacket(); }},
        {27, [&] { return rkStream.SendExchangeStartPacket(20); }},
        {27, [&] { return rkStream.SendExchangeItemAddPacket(kCell, 0); }},
        {27, [&] { return rkStream.SendExchangeElkAddPacket(1000); }},
        {27, [&] { return rkStream.SendExchangeAcceptPacket(); }},
        {27, [&] { return rkStream.SendExchangeExitPacket(); }},
        // Party.
        {72, [&] { return rkStream.SendPartyInvitePacket(20); }},
        {73, [&] { return rkStream.SendPartyInviteAnswerPacket(20, 1); }},
        {74, [&] { return rkStream.SendPartyRemovePacket(5); }},
        {75, [&] { return rkStream.SendPartySetStatePacket(5, 1, 1); }},
        {76, [&] { return rkStream.SendPartyUseSkillPacket(1, 20); }},
        {78, [&] { return rkStream.SendPartyParameterPacket(1); }},
        // Guild: every sub-header, the comment with its own length.
        {80, [&] { return rkStream.SendGuildAddMemberPacket(20); }},
        {80, [&] { return rkStream.SendGuildRemoveMemberPacket(5); }},
        {80, [&] { return rkStream.SendGuildChangeGradeNamePacket(2, "Elder"); }},
        {80, [&] { return rkStream.SendGuildChangeGradeAuthorityPacket(2, 7); }},
        {80, [&] { return rkStream.SendGuildOfferPacket(100); }},
        {80, [&] { return rkStream.SendGuildPostCommentPacket("meet at the gate"); }},
        {80, [&] { return rkStream.SendGuildDeleteCommentPacket(3); }},
        {80, [&] { return rkStream.SendGuildRefreshCommentPacket(0); }},
        {80, [&] { return rkStream.SendGuildChangeMemberGradePacket(5, 2); }},
        {80, [&] { return rkStream.SendGuildUseSkillPacket(152, 20); }},
        {80, [&] { return rkStream.SendGuildChangeMemberGeneralFlagPacket(5, 1); }},
        {80, [&] { return rkStream.SendGuildInviteAnswerPacket(9, 1); }},
        {80, [&] { return rkStream.SendGuildChargeGSPPacket(10); }},
        {80, [&] { return rkStream.SendGuildDepositMoneyPacket(10); }},
        {80, [&] { return rkStream.SendGuildWithdrawMoneyPacket(10); }},
        {81, [&] { return rkStream.SendAnswerMakeGuildPacket("Wolves"); }},
        // Quest answers, refine and the item selection.
        {31, [&] { return rkStream.SendQuestConfirmPacket(1, 5); }},
        {30, [&] { return rkStream.SendQuestInputStringPacket("answer"); }},
        {96, [&] { return rkStream.SendRefinePacket(10, 1); }},
        {114, [&] { return rkStream.SendSelectItemPacket(10); }},
    };
    std::vector<int> expected;
    for (const auto& [iHeader, fnSend] : c_akRequests)
    {
        EXPECT_TRUE(fnSend()) << iHeader;
        expected.push_back(iHeader);
    }
    ASSERT_TRUE(Sync());
    EXPECT_EQ(HeadersFrom(c_uStart), expected);
    EXPECT_EQ(m_pkConn->Last(55)->bytes.size(), 35u + 2 * 13u);
    // Dynamic requests carry their whole size; the comment's length byte counts its terminator.
    EXPECT_EQ(m_pkConn->Last(3)->bytes, (std::vector<uint8_t>{3, 10, 0, 0, 'h', 'e', 'l', 'l', 'o', 0}));
    EXPECT_EQ(m_pkConn->Last(19)->bytes.size(), 28u + 3u);
    ExpectAllSequenced();
}

TEST_F(GameLoopbackTest, TheFlushOfThreeVictimsArrivesAsOneLength39PacketAndOneSequenceByte)
{
    CPythonPlayerEventHandler& rkHandler = CPythonPlayerEventHandler::GetSingleton();
    rkHandler.AppendSyncPosition(21, c_lX + 10, c_lY + 20);
    rkHandler.AppendSyncPosition(22, c_lX + 30, c_lY + 40);
    rkHandler.AppendSyncPosition(23, c_lX + 50, c_lY + 60);
    m_player->Update();
    ASSERT_TRUE(Sync());

    ASSERT_EQ(m_pkConn->Count(8), 1);
    const SReceived& c_rkSync = *m_pkConn->Last(8);
    ASSERT_EQ(c_rkSync.bytes.size(), 39u);
    EXPECT_EQ(c_rkSync.bytes[1] | c_rkSync.bytes[2] << 8, 39);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(U32(c_rkSync.bytes, 3 + 12 * i), 21 + i);
        EXPECT_EQ(U32(c_rkSync.bytes, 7 + 12 * i), uint32_t(c_lX + 10 + 20 * i));
        EXPECT_EQ(U32(c_rkSync.bytes, 11 + 12 * i), uint32_t(c_lY + 20 + 20 * i));
    }
    EXPECT_TRUE(c_rkSync.hasSequence);
    ExpectAllSequenced();
    // The queue is empty: the next frame sends nothing.
    m_player->Update();
    ASSERT_TRUE(Sync());
    EXPECT_EQ(m_pkConn->Count(8), 1);
}

TEST_F(GameLoopbackTest, TheSafeBoxOpensItsWindowFillsAndMovesAnItemEndToEnd)
{
    testserver::SItemRecord kItem;
    kItem.dwVnum = 27002;
    kItem.byCount = 1;
    Send(testserver::MakeSafeboxOpen(3));
    Send(testserver::MakeSafeboxMoney(1234));
    Send(testserver::MakeSafeboxSet(3, kItem));
    ASSERT_TRUE(Sync());
    EXPECT_EQ(TakeCalls(), "OpenSafeboxWindow(3,)|RefreshSafeboxMoney()");
    EXPECT_EQ(m_safeBox.GetMoney(), 1234u);
    DWORD dwItem = 0;
    ASSERT_TRUE(m_safeBox.GetSlotItemID(3, &dwItem));
    EXPECT_EQ(dwItem, 27002u);

    ASSERT_TRUE(m_stream->SendSafeboxItemMovePacket(3, 4, 1));
    ASSERT_TRUE(Sync());
    ASSERT_EQ(m_pkConn->Count(77), 1);
    EXPECT_EQ(m_pkConn->Last(77)->bytes, (std::vector<uint8_t>{77, 1, 3, 0, 1, 4, 0, 1}));
    ExpectAllSequenced();

    m_dwNow += 300;
    Pump();
    TakeCalls();
    EXPECT_NE(m_strRefreshes.find("RefreshSafebox()"), std::string::npos) << m_strRefreshes;
}

// The exchange (42) and quest information (81) packets are read to their end: bodies of ping headers (44, ',') show
// any read that stops short, and the ping behind each gives exactly one pong. Each reaches its window call.
TEST_F(GameLoopbackTest, ExchangeStartAndQuestInformationAreReadWholeAndReachTheWindow)
{
    testserver::SItemRecord kPings;
    kPings.adwSockets.fill(0x2C2C2C2C);
    kPings.aAttributes.fill({44, 0x2C2C});
    const struct
    {
        const char* c_szName;
        TPacket packet;
        const char* c_szCall;
    } c_akCases[] = {
        {"exchange start", testserver::MakeExchange(0, false, 0x2C2C2C2C, 44, 0x2C2C, 0x2C2C2C2C, kPings),
         "StartExchange()"},
        {"quest info",
         testserver::MakeQuestInfo({.wIndex = 4,
                                    .iBegin = 1,
                                    .strTitle = std::string(30, ','),
                                    .hasClockValue = true,
                                    .lClockValue = 0x2C2C2C2C}),
         "RefreshQuest()"},
    };
    for (const auto& c_rkCase : c_akCases)
    {
        SCOPED_TRACE(c_rkCase.c_szName);
        const int iPongs = m_pkConn->Count(254);
        Send(c_rkCase.packet);
        ASSERT_TRUE(Sync());
        EXPECT_EQ(m_pkConn->Count(254), iPongs + 1);
        EXPECT_TRUE(m_stream->IsOnline());
        EXPECT_EQ(TakeCalls(), c_rkCase.c_szCall);
    }
    EXPECT_TRUE(m_exchange.isTrading());
    EXPECT_TRUE(m_quest.IsQuest(4));
    ExpectAllSequenced();
}

TEST_F(GameLoopbackTest, ChatAndWhispersReachTheBoardsMaskedWhileTheInsultFilterIsOn)
{
    testsupport::WriteFile("insult.txt", "darn\n");
    ASSERT_TRUE(m_stream->LoadInsultList("insult.txt"));
    AddPlayer(30, "Other");
    ASSERT_TRUE(Sync());
    ASSERT_NE(m_characterManager->GetInstancePtr(30), nullptr);

    // A player's line, once with the filter off and once with it on; the server's shout is masked too.
    Send(testserver::MakeChat(0, 30, 1, "Other : darn it"));
    ASSERT_TRUE(Sync());
    m_stream->EnableChatInsultFilter(true);
    Send(testserver::MakeChat(0, 30, 1, "Other : darn it"));
    Send(testserver::MakeChat(6, 0, 0, "Herald : darn"));
    ASSERT_TRUE(Sync());
    EXPECT_EQ(ChatLines(), (std::vector<std::string>{"Other : darn it", "Other : **** it", "Herald : ****"}));

    // A GM's whisper goes to the window as "name : text".
    Send(testserver::MakeWhisper(5, "Ann", "hi"));
    ASSERT_TRUE(Sync());
    EXPECT_EQ(TakeCalls(), "OnRecvWhisper(5, 'Ann', 'Ann : hi')");

    // The friend list, then a friend coming online.
    Send(testserver::MakeMessengerList({{1, "Ann"}, {0, "Bob"}}));
    Send(testserver::MakeMessengerLogin("Bob", true));
    ASSERT_TRUE(Sync());
    EXPECT_TRUE(m_messenger.IsFriendByName("Ann"));
    EXPECT_TRUE(m_messenger.IsFriendByName("Bob"));
    ExpectAllSequenced();
}

TEST_F(GameLoopbackTest, ShopTradeGuildAndQuestPacketsDriveTheirClassesAndTheRequestsArriveAsSent)
{
    AddPlayer(30, "Other");
    ASSERT_TRUE(Sync());

    // A shop opens with an item in cell 7; buying it sends header, sub-header, count and cell.
    testserver::SShopItem kItem;
    kItem.dwVnum = 27001;
    kItem.dwPrice = 100;
    kItem.byCount = 1;
    Send(testserver::MakeShopStart(30, {{7, kItem}}));
    ASSERT_TRUE(Sync());
    EXPECT_EQ(TakeCalls(), "StartShop(30,)");
    const SShopItemData* pkShopItem = nullptr;
    ASSERT_TRUE(m_shop.GetItemData(7, &pkShopItem));
    // The record is packed: its fields are copied out, never bound.
    EXPECT_EQ(DWORD(pkShopItem->vnum), 27001u);
    EXPECT_EQ(DWORD(pkShopItem->price), 100u);
    ASSERT_TRUE(m_stream->SendShopBuyPacket(7));
    ASSERT_TRUE(Sync());
    EXPECT_EQ(m_pkConn->Last(50)->bytes, (std::vector<uint8_t>{50, 1, 1, 7}));

    // The own private shop's sign, then the empty sign that takes it down.
    Send(testserver::MakePrivateShopSign(c_dwMainVID, "Cheap"));
    Send(testserver::MakePrivateShopSign(c_dwMainVID, ""));
    ASSERT_TRUE(Sync());
    EXPECT_EQ(TakeCalls(), "BINARY_PrivateShop_Appear(900001, 'Cheap')|BINARY_PrivateShop_Disappear(900001,)");

    // A trade with the other player: the partner's item fills the partner's slot.
    testserver::SItemRecord kTraded;
    kTraded.adwSockets = {1, 2, 3};
    Send(testserver::MakeExchange(0, false, 30));
    Send(testserver::MakeExchange(1, false, 27002, 1, 3, 5, kTraded));
    ASSERT_TRUE(Sync());
    EXPECT_EQ(TakeCalls(), "StartExchange()");
    EXPECT_EQ(m_exchange.GetNameFromTarget(), "Other");
    EXPECT_EQ(m_exchange.GetItemVnumFromTarget(3), 27002u);
    EXPECT_EQ(m_exchange.GetItemCountFromTarget(3), 5);
    EXPECT_EQ(m_exchange.GetItemTesraSocketFromTarget(3, 2), 3);

    // The guild's page and its members; the refresh step shows them.
    Send(testserver::MakeGuildInfo({.wMemberCount = 2, .wMaxMemberCount = 10, .dwGuildID = 9, .strName = "Wolves"}));
    Send(testserver::MakeGuildMemberList(
        {{.dwPID = 5, .byLevel = 30, .strName = "Ann"}, {.dwPID = 6, .byLevel = 31, .strName = "Bob"}}));
    ASSERT_TRUE(Sync());
    EXPECT_TRUE(m_guild.IsGuildEnable());
    EXPECT_STREQ(m_guild.GetGuildInfo().szGuildName, "Wolves");
    EXPECT_EQ(m_guild.GetGuildInfo().dwGuildID, 9u);
    const CPythonGuild::SGuildMemberData* pkMember = nullptr;
    ASSERT_TRUE(m_guild.GetMemberDataByPID(6, &pkMember));
    EXPECT_EQ(pkMember->strName, "Bob");
    EXPECT_EQ(m_messenger.GetGuildMemberStates().count("Ann"), 1u);
    m_dwNow += 300;
    Pump();
    TakeCalls();
    EXPECT_NE(m_strRefreshes.find("RefreshGuildMemberPage()"), std::string::npos) << m_strRefreshes;

    // A quest begins, then ends; a dialogue script opens the quest window.
    Send(testserver::MakeQuestInfo({.wIndex = 4, .iBegin = 1, .strTitle = "Hunt"}));
    ASSERT_TRUE(Sync());
    EXPECT_TRUE(m_quest.IsQuest(4));
    Send(testserver::MakeQuestInfo({.wIndex = 4, .iBegin = 0}));
    Send(testserver::MakeScript(1, "[ENTER]Welcome[DONE]"));
    ASSERT_TRUE(Sync());
    EXPECT_FALSE(m_quest.IsQuest(4));
    const std::string c_strCalls = TakeCalls();
    EXPECT_EQ(c_strCalls.rfind("RefreshQuest()|RefreshQuest()|OpenQuestWindow(1, ", 0), 0u) << c_strCalls;
    ExpectAllSequenced();
}
} // namespace
