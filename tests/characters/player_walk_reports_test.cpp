// Where a walking player says it goes: the demo's figure walks by its own walk motion (the root's travel moves it),
// and every moving report it sends lies on that walk.
#include "actors/item/ItemManager.h"
#include "actors/item/ItemTable.h"
#include "platform/input/DirectInput.h"
#include "tests/characters/PlayerInputFixture.h"
#include "tests/support/RepoPath.h"
#include "tools/modelmaker/ModelDescription.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

namespace
{
using playertest::PlayerInputFixture;

class PlayerWalkReportsTest : public PlayerInputFixture
{
public:
    static constexpr DWORD c_dwFigureRace = 2;

    void SetUp() override
    {
        PlayerInputFixture::SetUp();
        // The main character becomes the demo's figure, running with the figure's walk.
        std::ifstream file(testsupport::RepoPath("data/demo/races/walker.txt"));
        std::stringstream text;
        text << file.rdbuf();
        std::vector<uint8_t> bytes;
        std::string strError;
        ASSERT_TRUE(modelmaker::BuildModelFile(text.str(), &bytes, &strError, "walk")) << strError;
        Write("figure_walk.gr2", testsupport::Bytes(bytes.begin(), bytes.end()));
        WriteText("figure_walk.tsa", "MotionFileName \"figure_walk.gr2\"\nMotionDuration 1.0\n");
        MakeBodyRace(c_dwFigureRace, {MOTION_WAIT, MOTION_SPAWN, MOTION_DEAD});
        CRaceData* pRace = m_races->GetSelectedRaceData();
        for (WORD wMotion : {MOTION_WALK, MOTION_RUN})
            ASSERT_NE(pRace->RegisterMotionData(MOTION_MODE_GENERAL, wMotion, "figure_walk.tsa"), nullptr);
        m_pkMain.reset();
        m_pkMain = Make(c_dwMainVID, CInstanceBase::INSTANCE_TYPE_PLAYER, c_dwFigureRace, c_lX, c_lY);
        ASSERT_TRUE(m_pkMain);
        m_characters.SetMainInstance(c_dwMainVID);
        m_player->SetMainCharacterIndex(c_dwMainVID);
    }

    // One frame (50 ms unless told) as the game runs it: the model's clock, the instance (its root motion), the
    // reports, the input.
    void Frame(DWORD dwMilliseconds = 50)
    {
        Step(dwMilliseconds);
        m_pkMain->GetActorInstancePtr()->UpdateTime();
        m_pkMain->Update();
        m_pkMain->Transform();
        m_player->Update();
    }

    std::unique_ptr<CItemManager> m_items;
};

float Along(const D3DXVECTOR3& c_rv3, const D3DXVECTOR3& c_rv3Way)
{
    return c_rv3.x * c_rv3Way.x + c_rv3.y * c_rv3Way.y;
}

// Every function-1 report of a walk by the keys and by a click, towards +y and -y, lies on the walk: on its line, not
// behind its start, ahead of the character and at most 1,000 units ahead of it.
TEST_F(PlayerWalkReportsTest, MovingReportsLieOnTheWalk)
{
    struct SCase
    {
        const char* c_szWhat;
        int iKey;
        float fClickY; // the ground clicked, from the start
    } cases[] = {{"key up", DIK_UP, 0.0f},
                 {"key down", DIK_DOWN, 0.0f},
                 {"click far towards +y", 0, 1500.0f},
                 {"click near towards -y", 0, -300.0f}};
    std::set<int> ySigns;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.c_szWhat);
        m_pkMain->EndWalkingWithoutBlend();
        Place(*m_pkMain, float(c_lX), float(c_lY));
        CPythonPlayerEventHandler::GetSingleton().Reset();
        Frame();
        m_sender.Reset();

        const TPixelPosition kStart = m_pkMain->GetPixelPositionRef();
        if (c.iKey)
        {
            m_player->SetSingleDIKKeyState(c.iKey, true);
        }
        else
        {
            m_player->hasPickedGround = true;
            m_player->v3PickedGround = D3DXVECTOR3(kStart.x, kStart.y + c.fClickY, kStart.z);
            m_player->SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_PRESS);
            m_player->SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_CLICK);
            m_player->hasPickedGround = false;
        }
        struct SReport
        {
            D3DXVECTOR3 v3Point;
            D3DXVECTOR3 v3Character;
        };
        std::vector<SReport> reports;
        for (int i = 0; i < 60; ++i) // three seconds
        {
            const TPixelPosition kBefore = m_pkMain->GetPixelPositionRef();
            Frame();
            for (const auto& c_rkCall : m_sender.calls)
                if (c_rkCall.strName == "CharacterState" && c_rkCall.alArgs[0] == 1)
                    reports.push_back(
                        {D3DXVECTOR3(c_rkCall.afArgs[0], c_rkCall.afArgs[1], c_rkCall.afArgs[2]), kBefore});
            m_sender.Reset();
        }
        if (c.iKey)
            m_player->SetSingleDIKKeyState(c.iKey, false);

        const TPixelPosition kEnd = m_pkMain->GetPixelPositionRef();
        D3DXVECTOR3 v3Way(kEnd.x - kStart.x, kEnd.y - kStart.y, 0.0f);
        const float fWalked = std::hypot(v3Way.x, v3Way.y);
        ASSERT_GT(fWalked, 200.0f);
        v3Way /= fWalked;
        EXPECT_NEAR(v3Way.x, 0.0f, 0.01f) << "the walk keeps to its line";
        ySigns.insert(v3Way.y > 0.0f ? 1 : -1);
        if (c.fClickY != 0.0f)
        {
            EXPECT_GT(v3Way.y * c.fClickY, 0.0f) << "the figure walks to the ground clicked";
            if (std::fabs(c.fClickY) < 400.0f)
                EXPECT_NEAR(kEnd.y, kStart.y + c.fClickY, 10.0f) << "and stops there";
        }

        ASSERT_GE(reports.size(), 3u);
        for (const SReport& c_rkReport : reports)
        {
            SCOPED_TRACE(testing::Message()
                         << "report at " << c_rkReport.v3Point.x << " " << c_rkReport.v3Point.y << ", the character at "
                         << c_rkReport.v3Character.x << " " << c_rkReport.v3Character.y);
            const D3DXVECTOR3 v3FromStart = c_rkReport.v3Point - kStart;
            const D3DXVECTOR3 v3Ahead = c_rkReport.v3Point - c_rkReport.v3Character;
            EXPECT_NEAR(v3FromStart.x * v3Way.y - v3FromStart.y * v3Way.x, 0.0f, 0.5f) << "on the walk's line";
            EXPECT_GE(Along(v3FromStart, v3Way), -0.5f) << "not behind the start";
            EXPECT_GE(Along(v3Ahead, v3Way), -0.5f) << "not behind the character";
            EXPECT_LE(std::hypot(v3Ahead.x, v3Ahead.y), 1000.5f) << "at most 1,000 units ahead";
        }
        m_pkMain->EndWalkingWithoutBlend();
    }
    EXPECT_EQ(ySigns.size(), 2u) << "walks both ways";
}

// A walk the server pushes aside on its way (the sync a monster's hit sends, as the network layer applies it) goes on
// reporting its move every 300 ms once the push is over, each repeating the walk's destination, so the server moves
// the figure on from where it put it.
TEST_F(PlayerWalkReportsTest, AWalkTheServerSyncsReportsItsMoveEvery300Milliseconds)
{
    const TPixelPosition kStart = m_pkMain->GetPixelPositionRef();
    m_player->hasPickedGround = true;
    m_player->v3PickedGround = D3DXVECTOR3(kStart.x, kStart.y + 900.0f, kStart.z);
    m_player->SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_PRESS);
    m_player->SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_CLICK);
    m_player->hasPickedGround = false;
    for (int i = 0; i < 10; ++i)
        Frame();

    const TPixelPosition kPushedFrom = m_pkMain->GetPixelPositionRef();
    m_pkMain->SyncPixelPosition(long(kPushedFrom.x + 100.0f), long(kPushedFrom.y));
    // The push takes its second; the walk tells nothing while it is pushed.
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_GT(m_pkMain->GetPixelPositionRef().x, kPushedFrom.x + 90.0f) << "pushed aside";
    m_sender.Reset();
    std::vector<DWORD> times;
    for (DWORD dwTime = 0; dwTime < 2000; dwTime += 50)
    {
        Frame();
        for (const auto& c_rkCall : m_sender.calls)
            if (c_rkCall.strName == "CharacterState")
            {
                EXPECT_EQ(c_rkCall.alArgs[0], 1) << "at " << dwTime << " ms";
                EXPECT_FLOAT_EQ(c_rkCall.afArgs[1], kStart.y + 900.0f) << "the walk's destination";
                times.push_back(dwTime);
            }
        m_sender.Reset();
    }
    ASSERT_TRUE(m_pkMain->IsWalking()) << "still on its way";
    ASSERT_GE(times.size(), 6u);
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_EQ(times[i] - times[i - 1], 300u) << i;
}

// A click on an item a walk away: the figure walks there once and picks it up, whether the frames come quick or slow
// (a slow frame's step is longer than the pick-up reach) and whether the item's model lies low or high above the
// ground. The walk reports its move every 300 ms as it goes, and no more often: a walk started over on the way would
// report each start at once.
TEST_F(PlayerWalkReportsTest, AWalkToAnItemArrivesAndPicksItUpAtAnyFrameRate)
{
    m_items = std::make_unique<CItemManager>();
    SItemTable kTable;
    kTable.dwVnum = 27001;
    m_items->MakeItemData(27001)->SetItemTableData(&kTable);
    struct SCase
    {
        DWORD dwFrame;
        float fHeight; // the model's place above the ground
    } cases[] = {{50, 10.0f}, {50, 24.0f}, {250, 10.0f}};
    DWORD dwIID = 5;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.dwFrame << " ms frames, " << c.fHeight << " above the ground");
        m_pkMain->EndWalkingWithoutBlend();
        Place(*m_pkMain, float(c_lX), float(c_lY));
        Frame();
        Step(1000); // past the last pick-up's hold
        Packets();

        const TPixelPosition kStart = m_pkMain->GetPixelPositionRef();
        m_groundItems.items[dwIID] = {D3DXVECTOR3(kStart.x + 7.0f, kStart.y + 400.0f, kStart.z + c.fHeight), "", 27001};
        m_groundItems.hasPicked = true;
        m_groundItems.dwPicked = dwIID;
        m_player->SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_PRESS);
        m_player->SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_CLICK);
        m_groundItems.hasPicked = false;

        // The packets as "Name args [at x y]", with the places the server reads.
        std::string strPackets;
        DWORD dwElapsed = 0;
        for (int i = 0; i < 200 && strPackets.find("ItemPickUp") == std::string::npos; ++i)
        {
            dwElapsed += c.dwFrame;
            Frame(c.dwFrame);
            for (const auto& c_rkCall : m_sender.calls)
            {
                strPackets += (strPackets.empty() ? "" : "|") + c_rkCall.strName;
                for (long long llArg : c_rkCall.alArgs)
                    strPackets += " " + std::to_string(llArg);
                if (c_rkCall.afArgs.size() >= 2)
                    strPackets += " at " + std::to_string(long(c_rkCall.afArgs[0])) + " " +
                                  std::to_string(long(c_rkCall.afArgs[1]));
            }
            m_sender.Reset();
        }
        EXPECT_NE(strPackets.find("ItemPickUp " + std::to_string(dwIID)), std::string::npos) << strPackets;
        const TPixelPosition kEnd = m_pkMain->GetPixelPositionRef();
        EXPECT_LT(std::hypot(kEnd.x - kStart.x - 7.0f, kEnd.y - kStart.y - 400.0f), 150.0f)
            << "picked up where it lies";
        size_t uMoves = 0;
        std::istringstream packets(strPackets);
        for (std::string strPacket; std::getline(packets, strPacket, '|');)
            uMoves += strPacket.rfind("CharacterState 1 ", 0) == 0;
        // The start, then one each 300 ms on the frame that reaches it.
        EXPECT_LE(uMoves, dwElapsed / 300 + 1) << "in " << dwElapsed << " ms: " << strPackets;
        EXPECT_GE(uMoves + 1, dwElapsed / (300 + c.dwFrame)) << "in " << dwElapsed << " ms: " << strPackets;
        m_groundItems.items.erase(dwIID++);
    }
    m_items.reset();
}

// While the button is held and when it comes up, a click that began on an item keeps to it: the camera following the
// walk puts a monster beside the item, the main character or the ground under the pointer by then.
TEST_F(PlayerWalkReportsTest, AClickThatBeganOnAnItemKeepsToItUntilTheButtonComesUp)
{
    m_items = std::make_unique<CItemManager>();
    SItemTable kTable;
    kTable.dwVnum = 27001;
    m_items->MakeItemData(27001)->SetItemTableData(&kTable);
    Monster(20, c_lX + 60, c_lY + 400);
    const TPixelPosition kStart = m_pkMain->GetPixelPositionRef();
    m_groundItems.items[5] = {D3DXVECTOR3(kStart.x, kStart.y + 400.0f, kStart.z + 10.0f), "", 27001};

    struct SCase
    {
        const char* c_szUnder;
        DWORD dwActor; // 0: the ground
    } cases[] = {{"the monster", 20}, {"the main character", c_dwMainVID}, {"the ground", 0}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.c_szUnder);
        m_groundItems.hasPicked = true;
        m_groundItems.dwPicked = 5;
        m_player->SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_PRESS);
        m_groundItems.hasPicked = false;
        m_player->hasPickedActor = c.dwActor != 0;
        m_player->dwPickedActor = c.dwActor;
        m_player->hasPickedGround = true;
        m_player->v3PickedGround = D3DXVECTOR3(kStart.x + 500.0f, kStart.y, kStart.z);
        Frame();
        Frame();
        m_player->SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_CLICK);
        EXPECT_EQ(m_player->PendingType(), DWORD(CPythonPlayer::MODE_CLICK_ITEM));
        EXPECT_EQ(m_player->GetTargetVID(), 0u) << "no target taken";
        m_player->hasPickedActor = m_player->hasPickedGround = false;
        EXPECT_NEAR(m_pkMain->GetDestinationPixelPositionRef().y, kStart.y + 400.0f, 1.0f) << "walking to the item";
        m_player->ClearPendingAction();
    }
    m_items.reset();
}
} // namespace
