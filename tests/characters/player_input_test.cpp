// The local player's mouse and key input: what a press and a release do with what lies under the cursor, the
// pick-up and click requests, the ground click distance, the target's hold times, the key direction on a wide
// screen, the emotion command, and the pending actions the input step finishes.
#include "actors/item/ItemManager.h"
#include "actors/item/ItemTable.h"
#include "characters/modules/PlayerModule.h"
#include "foundation/python/PythonModules.h"
#include "platform/input/DirectInput.h"
#include "tests/characters/PlayerFramesFixture.h"
#include "tests/characters/PlayerInputFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
using playertest::PlayerInputFixture;

class PlayerInputTest : public PlayerInputFixture
{
public:
    void SetUp() override
    {
        PlayerInputFixture::SetUp();
        m_items = std::make_unique<CItemManager>();
    }
    void TearDown() override
    {
        m_items.reset();
        PlayerInputFixture::TearDown();
    }

    void AddItemKind(DWORD dwVnum, DWORD dwAntiFlags)
    {
        SItemTable kTable;
        kTable.dwVnum = dwVnum;
        kTable.dwAntiFlags = dwAntiFlags;
        m_items->MakeItemData(dwVnum)->SetItemTableData(&kTable);
    }
    void DropItem(DWORD dwIID, DWORD dwVnum, const char* c_szOwner, float fx = c_lX + 50.0f, float fy = c_lY)
    {
        m_groundItems.items[dwIID] = {D3DXVECTOR3(fx, fy, 0.0f), c_szOwner, dwVnum};
    }
    void PickGround(float fx, float fy)
    {
        m_player->hasPickedGround = true;
        m_player->v3PickedGround = D3DXVECTOR3(fx, fy, m_pkMain->GetPixelPositionRef().z);
    }
    void PickActor(DWORD dwVID)
    {
        m_player->hasPickedActor = true;
        m_player->dwPickedActor = dwVID;
    }

    std::unique_ptr<CItemManager> m_items;
};

TEST_F(PlayerInputTest, PressOnTheMainCharacterFallsToTheGroundAndReleaseClicksIt)
{
    PickActor(c_dwMainVID);
    PickGround(c_lX + 300.0f, c_lY);
    m_player->SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_PRESS);
    EXPECT_TRUE(m_pkMain->IsGoing()) << "the press walks to the ground under the main character";
    EXPECT_FLOAT_EQ(m_pkMain->GetDestinationPixelPositionRef().x, c_lX + 300.0f);
    Packets();

    // The release is the instance click on the main character: near, and no NPC, so the walk ends with its stop
    // packet and no click request.
    m_player->SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_CLICK);
    EXPECT_EQ(Packets().rfind("CharacterState 0 0", 0), 0u);
    EXPECT_EQ(m_player->PendingType(), DWORD(CPythonPlayer::MODE_NONE));

    // Releasing over a ground item does nothing at all.
    PickGround(c_lX + 300.0f, c_lY);
    m_player->SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_PRESS);
    m_groundItems.hasPicked = true;
    m_groundItems.dwPicked = 7;
    m_player->SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_CLICK);
    EXPECT_TRUE(m_pkMain->IsGoing());
}

// A walk with the button held whose pointer crosses an item and comes back onto the ground: the item has the press of
// that frame only, the walk goes on to the ground under the pointer, and the release clicks that ground.
TEST_F(PlayerInputTest, AHeldWalkThatCrossesAnItemKeepsToTheGroundUnderThePointer)
{
    AddItemKind(27001, 0);
    DropItem(5, 27001, "", c_lX + 400.0f, c_lY + 300.0f);
    PickGround(c_lX + 600.0f, c_lY);
    m_player->SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_PRESS);
    m_player->__ProcessInput();

    m_groundItems.hasPicked = true;
    m_groundItems.dwPicked = 5;
    m_player->__ProcessInput();
    EXPECT_EQ(m_player->PendingType(), DWORD(CPythonPlayer::MODE_CLICK_ITEM)) << "the item under the pointer";

    m_groundItems.hasPicked = false;
    PickGround(c_lX + 700.0f, c_lY - 100.0f);
    for (int i = 0; i < 3; ++i)
        m_player->__ProcessInput();
    EXPECT_EQ(m_player->PendingType(), DWORD(CPythonPlayer::MODE_NONE));
    EXPECT_FLOAT_EQ(m_pkMain->GetDestinationPixelPositionRef().x, c_lX + 700.0f);
    EXPECT_FLOAT_EQ(m_pkMain->GetDestinationPixelPositionRef().y, c_lY - 100.0f);

    PickGround(c_lX + 800.0f, c_lY);
    m_player->SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_CLICK);
    EXPECT_FLOAT_EQ(m_pkMain->GetDestinationPixelPositionRef().x, c_lX + 800.0f) << "the release clicks the ground";
}

// Every stop goes to the server: the same stop again in the same millisecond, and the stop of a new main character
// where the last one stopped, facing the same way (a character chosen again, or the same one after a reconnection).
TEST_F(PlayerInputTest, EveryStopIsSentTheSameOneAgainAndANewMainCharactersToo)
{
    // A release over nothing stops the main character where it stands.
    const auto StopByARelease = [this] { m_player->SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_CLICK); };
    m_pkMain->EndWalkingWithoutBlend();
    Packets();
    StopByARelease();
    StopByARelease();
    const std::string c_strStop = "CharacterState 0 0";
    EXPECT_EQ(Packets(), c_strStop + "|" + c_strStop);

    constexpr DWORD c_dwNewVID = 7;
    m_others.push_back(std::move(m_pkMain));
    m_pkMain = Make(c_dwNewVID, CInstanceBase::INSTANCE_TYPE_PLAYER, c_dwPlayerRace, c_lX, c_lY);
    ASSERT_TRUE(m_pkMain);
    ASSERT_EQ(m_pkMain->GetPixelPositionRef(), m_others.back()->GetPixelPositionRef());
    m_characters.SetMainInstance(c_dwNewVID);
    m_player->SetMainCharacterIndex(c_dwNewVID);
    Step(1000);
    StopByARelease();
    EXPECT_EQ(Packets(), c_strStop);

    // Walking: the key's release stops the walk, and a release over nothing in the same millisecond stops it again.
    m_player->SetSingleDIKKeyState(DIK_UP, true);
    Step(50);
    m_player->SetSingleDIKKeyState(DIK_UP, false);
    Packets();
    StopByARelease();
    EXPECT_EQ(Packets(), c_strStop);
}

TEST_F(PlayerInputTest, GroundClickNeedsTheMinimumDistance)
{
    struct SCase
    {
        float fDistance;
        bool isWalking;
    } cases[] = {{39.0f, false}, {40.0f, true}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.fDistance);
        m_pkMain->EndWalkingWithoutBlend();
        PickGround(c_lX + c.fDistance, c_lY);
        m_player->SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_PRESS);
        m_player->SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_CLICK);
        EXPECT_EQ(m_pkMain->IsGoing(), c.isWalking);
    }
}

TEST_F(PlayerInputTest, PickUpRequestsAreThrottledAndRespectOwnership)
{
    constexpr DWORD c_dwFree = 27001;
    constexpr DWORD c_dwBound = 27002;
    AddItemKind(c_dwFree, 0);
    AddItemKind(c_dwBound, 0x2000); // cannot be given
    m_player->AppendPartyMember(9, "friend");

    DropItem(1, c_dwFree, "");
    DropItem(2, c_dwFree, "");
    m_player->SendClickItemPacket(1);
    Step(499);
    m_player->SendClickItemPacket(2);
    EXPECT_EQ(Packets(), "ItemPickUp 1") << "a second request within 500 ms is not sent";
    Step(1);
    m_player->SendClickItemPacket(2);
    EXPECT_EQ(Packets(), "ItemPickUp 2");

    struct SCase
    {
        const char* c_szOwner;
        DWORD dwVnum;
        bool isSent;
    } cases[] = {
        {"hero", c_dwBound, true},    // the player's own
        {"friend", c_dwFree, true},   // a party member's, free to give
        {"friend", c_dwBound, false}, // a party member's that cannot be given
        {"stranger", c_dwFree, false},
    };
    DWORD dwIID = 10;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.c_szOwner);
        Step(500);
        DropItem(dwIID, c.dwVnum, c.c_szOwner);
        m_player->SendClickItemPacket(dwIID);
        EXPECT_EQ(Packets(), c.isSent ? "ItemPickUp " + std::to_string(dwIID) : "");
        EXPECT_EQ(Calls(), c.isSent ? "" : "OnCannotPickItem()");
        ++dwIID;
    }
}

TEST_F(PlayerInputTest, PressingAnItemFarAwayWalksThereAndPicksItUpOnArrival)
{
    AddItemKind(27001, 0);
    DropItem(5, 27001, "", c_lX + 400.0f, c_lY);
    m_groundItems.hasPicked = true;
    m_groundItems.dwPicked = 5;
    m_player->SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_PRESS);
    m_player->SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_CLICK);
    EXPECT_EQ(m_player->PendingType(), DWORD(CPythonPlayer::MODE_CLICK_ITEM));
    EXPECT_EQ(Packets().find("ItemPickUp"), std::string::npos);

    m_player->__ProcessInput();
    EXPECT_TRUE(m_pkMain->IsGoing()) << "still far: the main character walks to the item";
    EXPECT_EQ(m_player->PendingType(), DWORD(CPythonPlayer::MODE_CLICK_ITEM));

    // Within 20 units: the place, then the request; the action ends.
    m_groundItems.items[5].v3Position = m_pkMain->GetPixelPositionRef();
    Packets();
    m_player->__ProcessInput();
    const std::string strPackets = Packets();
    EXPECT_EQ(strPackets.rfind("CharacterState 0 0|ItemPickUp 5", 0), 0u) << strPackets;
    EXPECT_EQ(m_player->PendingType(), DWORD(CPythonPlayer::MODE_NONE));

    // The item gone meanwhile: the action is dropped.
    m_player->SendClickItemPacket(0);
    m_groundItems.items[6] = {D3DXVECTOR3(c_lX + 400.0f, c_lY, 0.0f), "", 27001};
    m_groundItems.dwPicked = 6;
    m_player->SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_PRESS);
    m_groundItems.items.erase(6);
    m_player->__ProcessInput();
    EXPECT_EQ(m_player->PendingType(), DWORD(CPythonPlayer::MODE_NONE));
}

TEST_F(PlayerInputTest, TargetChangesHoldForTheirTime)
{
    Monster(20, c_lX + 100, c_lY);
    Monster(21, c_lX - 100, c_lY);

    m_player->SetTarget(20, TRUE);
    EXPECT_EQ(m_player->GetTargetVID(), 20u);
    EXPECT_EQ(Packets(), "Target 20");

    Step(500);
    m_player->SetTarget(21, FALSE);
    EXPECT_EQ(m_player->GetTargetVID(), 20u) << "a forced change holds 2000 ms against a hit's";
    EXPECT_EQ(Packets(), "");

    Step(1500);
    m_player->SetTarget(21, FALSE);
    EXPECT_EQ(m_player->GetTargetVID(), 21u);

    // The same target again only pushes the hold on; the main character as the target drops it.
    m_player->SetTarget(21, TRUE);
    Step(999);
    m_player->SetTarget(20, FALSE);
    EXPECT_EQ(m_player->GetTargetVID(), 21u);
    Packets();
    m_player->SetTarget(c_dwMainVID, TRUE);
    m_player->SetTarget(c_dwMainVID, TRUE);
    EXPECT_EQ(m_player->GetTargetVID(), 0u);

    // A dead character cannot be chosen.
    CInstanceBase& rkDead = Monster(22, c_lX, c_lY + 100);
    rkDead.Die();
    Packets();
    m_player->SetTarget(22, TRUE);
    EXPECT_EQ(m_player->GetTargetVID(), 0u);
    EXPECT_EQ(Packets(), "Target 0");
}

TEST_F(PlayerInputTest, TargetHoldSurvivesTheClockWrap)
{
    Monster(20, c_lX + 100, c_lY);
    Monster(21, c_lX - 100, c_lY);
    Step(DWORD(0u - m_dwNow - 300)); // 300 ms before the wrap
    m_player->SetTarget(20, TRUE);
    Step(1000); // across the wrap, 1000 ms after the forced change
    m_player->SetTarget(21, FALSE);
    EXPECT_EQ(m_player->GetTargetVID(), 20u);
    Step(1000);
    m_player->SetTarget(21, FALSE);
    EXPECT_EQ(m_player->GetTargetVID(), 21u);
}

TEST_F(PlayerInputTest, KeyDirectionFollowsTheScreensAspect)
{
    struct SCase
    {
        bool isLeft, isRight, isUp, isDown;
        long lWidth, lHeight;
        float fDirection;
    } cases[] = {
        {false, false, true, false, 1600, 900, 0.0f},
        {true, false, false, false, 1600, 900, 90.0f},
        {false, false, false, true, 1600, 900, 180.0f},
        {false, true, false, false, 1600, 900, 270.0f},
        {true, false, true, false, 900, 900, 45.0f},
        // Towards the upper-left corner of a wide screen, not 45 degrees.
        {true, false, true, false, 1600, 900, 60.64f},
        {true, true, true, true, 1600, 900, 60.64f}, // left and up win
    };
    for (const SCase& c : cases)
    {
        m_application.lWidth = c.lWidth;
        m_application.lHeight = c.lHeight;
        EXPECT_NEAR(m_player->KeyDirection(c.isLeft, c.isRight, c.isUp, c.isDown), c.fDirection, 0.01f);
    }
}

TEST_F(PlayerInputTest, DirectionKeysWalkAndTheirReleaseStops)
{
    const TPixelPosition kPPosStart = m_pkMain->GetPixelPositionRef();
    m_player->SetSingleDIKKeyState(DIK_A, true); // not a direction key: ignored
    EXPECT_EQ(m_pkMain->GetDestinationPixelPositionRef(), m_pkMain->GetMovementSourceRef());
    m_player->SetSingleDIKKeyState(DIK_UP, true);
    const D3DXVECTOR3 v3Way = m_pkMain->GetDestinationPixelPositionRef() - kPPosStart;
    EXPECT_GT(D3DXVec3Length(&v3Way), 100.0f);
    Packets();
    m_player->SetSingleDIKKeyState(DIK_UP, false);
    EXPECT_EQ(Packets().rfind("CharacterState 0 0", 0), 0u);
}

TEST_F(PlayerInputTest, ClickingAnNPCSendsOneClickPerSecond)
{
    Other(30, CInstanceBase::INSTANCE_TYPE_NPC, c_dwNPCRace, c_lX + 100, c_lY);
    PickActor(30);
    m_player->SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_CLICK);
    Step(999);
    m_player->SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_CLICK);
    EXPECT_EQ(m_sender.Count("OnClick"), 1u);
    Step(1);
    m_player->SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_CLICK);
    EXPECT_EQ(m_sender.Count("OnClick"), 2u);
    Packets();

    // Out of its 500 units: walk there first, then click.
    Other(31, CInstanceBase::INSTANCE_TYPE_NPC, c_dwNPCRace, c_lX + 2000, c_lY);
    PickActor(31);
    Step(1000);
    m_player->SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_CLICK);
    EXPECT_EQ(m_player->PendingType(), DWORD(CPythonPlayer::MODE_CLICK_ACTOR));
    EXPECT_EQ(Packets(), "");
    m_player->__ProcessInput();
    EXPECT_TRUE(m_pkMain->IsGoing());
}

TEST_F(PlayerInputTest, ControlTurnsTheSmartButtonIntoAnAttack)
{
    Monster(20, c_lX + 100, c_lY);
    PickActor(20);
    m_player->pressedKeys = {DIK_LCONTROL};
    m_player->SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_PRESS);
    EXPECT_EQ(m_player->GetTargetVID(), 0u) << "an attack, not the smart press that targets";
    m_player->pressedKeys.clear();
    m_player->SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_PRESS);
    EXPECT_EQ(m_player->GetTargetVID(), 20u);
}

TEST_F(PlayerInputTest, EmotionSendsTheKissCommandOnlyForAOneWordName)
{
    m_player->ActEmotion(1);
    EXPECT_EQ(Calls(), "OnCannotShotError(1, 'NEED_TARGET')");

    Other(40, CInstanceBase::INSTANCE_TYPE_PLAYER, c_dwPlayerRace, c_lX + 100, c_lY, "Juliet");
    m_player->SetTarget(40, TRUE);
    Packets();
    m_player->ActEmotion(1);
    m_player->ActEmotion(53);
    EXPECT_EQ(Packets(), "Chat 0 /kiss Juliet|Chat 0 /kiss Juliet");

    for (const char* c_szName : {"Romeo /quit", "Tab\tName", "Line\nName"})
    {
        SCOPED_TRACE(c_szName);
        Step(3000);
        const DWORD dwVID = 41 + DWORD(m_others.size());
        Other(dwVID, CInstanceBase::INSTANCE_TYPE_PLAYER, c_dwPlayerRace, c_lX - 100, c_lY, c_szName);
        m_player->SetTarget(dwVID, TRUE);
        ASSERT_EQ(m_player->GetTargetVID(), dwVID);
        Packets();
        m_player->ActEmotion(1);
        EXPECT_EQ(Packets(), "");
    }
    EXPECT_TRUE(m_log->Has("CPythonPlayer::ActEmotion"));
}

TEST_F(PlayerInputTest, AMonsterClickedFarAwayIsAttackedOnceNear)
{
    Monster(20, c_lX + 3000, c_lY);
    PickActor(20);
    m_player->SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_PRESS);
    EXPECT_EQ(m_player->PendingType(), DWORD(CPythonPlayer::MODE_CLICK_ACTOR));
    EXPECT_EQ(m_player->ReservedVID(), 20u);

    m_player->SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_CLICK);
    m_player->__ProcessInput();
    EXPECT_EQ(m_player->PendingType(), DWORD(CPythonPlayer::MODE_CLICK_ACTOR)) << "walking there meanwhile";

    // The monster comes close (its server-side twin): the main character attacks it and the action ends.
    ASSERT_TRUE(m_pkMain->IsInAttackRange(Monster(20, c_lX + 100, c_lY)));
    m_player->__ProcessInput();
    EXPECT_EQ(m_player->PendingType(), DWORD(CPythonPlayer::MODE_NONE));
    EXPECT_EQ(m_player->GetTargetVID(), 20u);
}

TEST_F(PlayerInputTest, AutoAttackReservesEachFrameUntilTheTargetDies)
{
    CInstanceBase& rkMonster = Monster(20, c_lX + 100, c_lY);
    PickActor(20);
    m_player->SetMouseFunc(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBF_AUTO);
    m_player->SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_PRESS);
    EXPECT_EQ(m_player->AutoAttackVID(), 20u);
    m_player->ClearPendingAction();
    m_player->__Update_AutoAttack();
    EXPECT_EQ(m_player->PendingType(), DWORD(CPythonPlayer::MODE_CLICK_ACTOR));

    rkMonster.Die();
    m_player->ClearPendingAction();
    m_player->__Update_AutoAttack();
    EXPECT_EQ(m_player->AutoAttackVID(), 0u);
    EXPECT_EQ(m_player->PendingType(), DWORD(CPythonPlayer::MODE_NONE));
}

TEST_F(PlayerInputTest, ACameraClickWithoutDragTargetsAndOpensThePlayersMenu)
{
    Other(40, CInstanceBase::INSTANCE_TYPE_PLAYER, c_dwPlayerRace, c_lX + 100, c_lY, "Juliet");
    PickActor(40);
    m_player->SetMouseMiddleButtonState(CPythonPlayer::MBS_PRESS);
    EXPECT_EQ(m_application.cursors, std::vector<int>{11});
    EXPECT_EQ(m_application.visibility, std::vector<bool>{false});
    m_player->SetMouseMiddleButtonState(CPythonPlayer::MBS_CLICK);
    EXPECT_EQ(m_application.cursors, (std::vector<int>{11, 0}));
    EXPECT_EQ(m_application.visibility, (std::vector<bool>{false, true}));
    EXPECT_EQ(m_player->GetTargetVID(), 40u);
    EXPECT_EQ(Calls(), "SetPCTargetBoard(40, 'Juliet')");

    // A monster gets the target but no menu.
    Monster(20, c_lX - 100, c_lY);
    PickActor(20);
    Step(3000);
    m_player->SetMouseMiddleButtonState(CPythonPlayer::MBS_PRESS);
    m_player->SetMouseMiddleButtonState(CPythonPlayer::MBS_CLICK);
    EXPECT_EQ(m_player->GetTargetVID(), 20u);
    EXPECT_EQ(Calls(), "");
}

TEST_F(PlayerInputTest, MouseFunctionsRefuseAButtonOutOfRange)
{
    EXPECT_FALSE(m_player->SetMouseFunc(3, CPythonPlayer::MBF_ATTACK));
    EXPECT_FALSE(m_player->SetMouseFunc(-1, CPythonPlayer::MBF_ATTACK));
    EXPECT_EQ(m_player->GetMouseFunc(3), 0);
    EXPECT_FALSE(m_player->SetMouseState(3, CPythonPlayer::MBS_PRESS));
    EXPECT_TRUE(m_player->SetMouseFunc(CPythonPlayer::MBT_MIDDLE, CPythonPlayer::MBF_SKILL));
    EXPECT_EQ(m_player->GetMouseFunc(CPythonPlayer::MBT_MIDDLE), int(CPythonPlayer::MBF_SKILL));
}
} // namespace

namespace
{
// The main character walks by the keys, attacks and uses a skill over real frames: the actor's events reach the
// recording sender through the player's event handler, throttled and in order.
class PlayerPacketsTest : public playertest::PlayerFramesFixture
{
};

// The moving report of a walk tells the server where the character goes: the destination, at most 1,000 units ahead,
// and the rotation it advances in.
TEST_F(PlayerPacketsTest, MovingUpdatesCarryTheDestinationAtMostAThousandUnitsAhead)
{
    const TPixelPosition kStart = m_pkMain->GetPixelPositionRef();
    for (const float c_fDistance : {400.0f, 5000.0f})
    {
        SCOPED_TRACE(c_fDistance);
        CPythonPlayerEventHandler::GetSingleton().Reset();
        m_pkMain->SetPixelPosition(kStart);
        const TPixelPosition kDst(kStart.x + c_fDistance, kStart.y, kStart.z);
        ASSERT_TRUE(m_pkMain->MoveToDestPixelPosition(kDst));
        Frame(); // the start goes out at once
        m_sender.Reset();
        std::vector<testsupport::CRecordingPlayerSender::SCall> moving;
        for (int i = 0; i < 8 && moving.empty(); ++i)
        {
            const TPixelPosition kBefore = m_pkMain->GetPixelPositionRef();
            Frame();
            for (const auto& c_rkCall : m_sender.calls)
                if (c_rkCall.strName == "CharacterState" && c_rkCall.alArgs[0] == 1)
                {
                    moving.push_back(c_rkCall);
                    EXPECT_FLOAT_EQ(c_rkCall.afArgs[0], std::min(kDst.x, kBefore.x + 1000.0f));
                }
            m_sender.Reset();
        }
        ASSERT_EQ(moving.size(), 1u);
        EXPECT_FLOAT_EQ(moving[0].afArgs[1], kStart.y);
        EXPECT_FLOAT_EQ(moving[0].afArgs[3], 90.0f);
        m_pkMain->EndWalking();
    }
}

TEST_F(PlayerPacketsTest, WalkAttackAndSkillLeaveThrottledAndInOrder)
{
    // Walking: one start packet, then at most one moving update every 300 ms, then the stop.
    m_player->SetSingleDIKKeyState(DIK_RIGHT, true);
    for (int i = 0; i < 20; ++i) // one second
        Frame();
    std::vector<std::string> names = Names();
    // The start, then moving updates at 300, 600 and 900 ms.
    EXPECT_EQ(names, std::vector<std::string>(4, "CharacterState 1"));
    m_player->SetSingleDIKKeyState(DIK_RIGHT, false);
    names = Names();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "CharacterState 0");
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_TRUE(Names().empty()) << "standing still sends nothing more";

    // The attack key held for a frame: one swing, reported as function 3.
    m_player->SetAttackKeyState(true);
    Frame();
    m_player->SetAttackKeyState(false);
    EXPECT_EQ(Names(), std::vector<std::string>{"CharacterState 3"});
    for (int i = 0; i < 20; ++i)
        Frame();
    Names();

    // Targeting a monster, then a skill on it: the target, the skill motion's state, then the use.
    m_skillTable.skills[40].kProperties.byType = 1;
    m_skillTable.skills[40].kProperties.canUse = true;
    m_skillTable.skills[40].kProperties.needTarget = true;
    m_skillTable.skills[40].kProperties.isAttack = true;
    m_skillTable.skills[40].kProperties.dwTargetRange = 500;
    m_player->MapSkill(5, 40, 1);
    m_player->SetPoint(CPythonPlayer::POINT_SP, 100);
    m_player->SetPoint(CPythonPlayer::POINT_CASTING_SPEED, 100);
    TPixelPosition kPPosMain = m_pkMain->GetPixelPositionRef();
    Monster(20, LONG(kPPosMain.x) + 100, LONG(kPPosMain.y));
    m_player->SetTarget(20, TRUE);
    ASSERT_TRUE(m_player->ClickSkillSlot(5));
    names = Names();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "Target 20");
    EXPECT_EQ(names[1], "CharacterState 129");
    EXPECT_EQ(names[2], "UseSkill 40");
}

// The buttons as the interface reports them, through the script module, over real frames.
class PlayerButtonsTest : public playertest::PlayerButtonsFixture
{
};

// Whatever keeps a release from acting (a stun, Control turning the click into an attack, an emotion or an attack
// that keeps the walk from ending), it lets go of the button: the main character no longer follows the pointer.
TEST_F(PlayerButtonsTest, AReleaseThatCannotActStillLetsGoOfTheButton)
{
    struct SCase
    {
        const char* c_szName;
        const char* c_szFunction;
        std::function<void()> fnBefore; // just before the release
        std::function<void()> fnAfter;  // just after it
    };
    const std::vector<SCase> cases = {
        // The stun holds the character where it stands.
        {"stunned", "MBF_SMART",
         [this]
         {
             m_pkMain->SetAffect(CInstanceBase::AFFECT_STUN, true);
             m_pkMain->EndWalking();
         },
         [this] { m_pkMain->SetAffect(CInstanceBase::AFFECT_STUN, false); }},
        {"control", "MBF_SMART", [this] { m_player->pressedKeys = {DIK_RCONTROL}; },
         [this] { m_player->pressedKeys.clear(); }},
        // The emotion's motion holds the character where it stands.
        {"emotion", "MBF_MOVE",
         [this]
         {
             m_player->StartEmotionProcess();
             m_pkMain->EndWalking();
         },
         [this] { m_player->EndEmotionProcess(); }},
        {"attack", "MBF_MOVE",
         [this]
         {
             m_player->SetAttackKeyState(true);
             Frame();
             ASSERT_FALSE(m_pkMain->CanMove()) << "swinging";
         },
         [this] { m_player->SetAttackKeyState(false); }},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.c_szName);
        Script(std::string("player.SetMouseFunc(0, player.") + c.c_szFunction + ")");
        const TPixelPosition kStart = m_pkMain->GetPixelPositionRef();
        Point(kStart.x + c_fFar, kStart.y);
        LeftButton("MBS_PRESS");
        Frame();
        ASSERT_TRUE(m_pkMain->IsWalking()) << "the held button walks";

        c.fnBefore();
        LeftButton("MBS_CLICK");
        c.fnAfter();
        // A swing ends within these frames; the pointer goes elsewhere meanwhile.
        Point(kStart.x - c_fFar, kStart.y - c_fFar);
        for (int i = 0; i < 20; ++i)
            Frame();
        EXPECT_FALSE(m_pkMain->IsWalking());
        EXPECT_FALSE(IsHeadingFor(kStart.x - c_fFar, kStart.y - c_fFar));

        // A release nothing keeps from acting, should the one above have left the button held.
        LeftButton("MBS_CLICK");
        m_pkMain->EndWalking();
        Frame();
    }
}

// A press on an item far away walks there holding on to it; another picks it up meanwhile. The held button goes on
// as one pressed on the ground, and its release clicks the ground.
TEST_F(PlayerButtonsTest, AHeldPressWhoseItemIsGoneFollowsTheGround)
{
    const TPixelPosition kStart = m_pkMain->GetPixelPositionRef();
    m_groundItems.items[5] = {D3DXVECTOR3(kStart.x + 400.0f, kStart.y, kStart.z), "", 27001};
    m_groundItems.hasPicked = true;
    m_groundItems.dwPicked = 5;
    LeftButton("MBS_PRESS");
    EXPECT_EQ(m_player->PendingType(), DWORD(CPythonPlayer::MODE_CLICK_ITEM));
    Frame();
    ASSERT_TRUE(IsHeadingFor(kStart.x + 400.0f, kStart.y));

    m_groundItems.items.erase(5);
    m_groundItems.hasPicked = false;
    Point(kStart.x - c_fFar, kStart.y + c_fFar);
    Frame();
    EXPECT_TRUE(IsHeadingFor(kStart.x - c_fFar, kStart.y + c_fFar)) << "the hold follows the ground";
    Point(kStart.x, kStart.y - c_fFar);
    Frame();
    EXPECT_TRUE(IsHeadingFor(kStart.x, kStart.y - c_fFar));

    Point(kStart.x + c_fFar, kStart.y - c_fFar);
    LeftButton("MBS_CLICK");
    EXPECT_TRUE(IsHeadingFor(kStart.x + c_fFar, kStart.y - c_fFar)) << "the release clicks the ground";
    Point(kStart.x - c_fFar, kStart.y);
    Frame();
    EXPECT_TRUE(IsHeadingFor(kStart.x + c_fFar, kStart.y - c_fFar)) << "and lets go";

    // Gone before the next frame: the release itself clicks the ground.
    const TPixelPosition kHere = m_pkMain->GetPixelPositionRef();
    m_groundItems.items[6] = {D3DXVECTOR3(kHere.x + 400.0f, kHere.y, kHere.z), "", 27001};
    m_groundItems.hasPicked = true;
    m_groundItems.dwPicked = 6;
    LeftButton("MBS_PRESS");
    m_groundItems.items.erase(6);
    m_groundItems.hasPicked = false;
    Point(kHere.x - c_fFar, kHere.y);
    LeftButton("MBS_CLICK");
    EXPECT_TRUE(IsHeadingFor(kHere.x - c_fFar, kHere.y));
}
} // namespace

namespace
{
// Script handlers that delete the main character, or every character, from inside a callback.
class PlayerScriptsOwnProcess : public PlayerInputFixture
{
public:
    void LoadWorld() override { LoadMapWithSafeArea(); } // safe from pixel x 13000 on

    void SetUp() override
    {
        PlayerInputFixture::SetUp();
        ms_pkTest = this;
        static PyMethodDef s_akMethods[] = {
            {"delete_main", [](PyObject*, PyObject*) -> PyObject* { return ms_pkTest->DeleteMain(), Py_BuildNone(); },
             METH_VARARGS, nullptr},
            {"destroy_all", [](PyObject*, PyObject*) -> PyObject* { return ms_pkTest->DestroyAll(), Py_BuildNone(); },
             METH_VARARGS, nullptr},
        };
        for (PyMethodDef& rkMethod : s_akMethods)
        {
            python::PyObjectPtr poFunction(PyCFunction_New(&rkMethod, nullptr));
            PyDict_SetItemString(m_launcher.GetMainDictionary(), rkMethod.ml_name, poFunction.get());
        }
    }
    void TearDown() override
    {
        ms_pkTest = nullptr;
        PlayerInputFixture::TearDown();
    }

    void DeleteMain()
    {
        m_characters.instances.erase(c_dwMainVID);
        m_characters.pkMain = nullptr;
        m_pkMain.reset();
    }
    void DestroyAll()
    {
        DeleteMain();
        m_characters.instances.clear();
        m_others.clear();
    }
    // The main character again, at x.
    void MoveMain(LONG lx)
    {
        m_pkMain = Make(c_dwMainVID, CInstanceBase::INSTANCE_TYPE_PLAYER, c_dwPlayerRace, lx, c_lY);
        m_characters.SetMainInstance(c_dwMainVID);
        m_player->SetMainCharacterIndex(c_dwMainVID);
    }
    void Handle(const char* c_szMethod, const char* c_szAction)
    {
        ASSERT_TRUE(
            m_launcher.RunLine((std::string("window.") + c_szMethod + " = lambda *args: (window.calls.append('" +
                                c_szMethod + "' + repr(args)), " + c_szAction + "())\n")
                                   .c_str()));
    }
    // Frames of the player and of whoever is left.
    void Frames(int iCount)
    {
        for (int i = 0; i < iCount; ++i)
        {
            Step(50);
            if (CInstanceBase* pkInstMain = m_player->GetMainCharacterPtr())
                pkInstMain->Update();
            m_player->Update();
        }
    }

    static inline PlayerScriptsOwnProcess* ms_pkTest = nullptr;
};

TEST_F(PlayerScriptsOwnProcess, HandlersThatDeleteCharactersCrashNothing)
{
    for (const char* c_szAction : {"delete_main", "destroy_all"})
    {
        SCOPED_TRACE(c_szAction);
        // A reserved attack on a monster inside the safe area is refused to the scripts, which delete.
        MoveMain(12900);
        Monster(20, 13010, c_lY);
        Handle("OnCannotAttack", c_szAction);
        // Held buttons and keys repeat their actions in the same frame, after the refusal.
        m_player->SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_PRESS);
        m_player->SetSingleDIKKeyState(DIK_UP, true);
        m_player->SetAttackKeyState(true);
        m_player->ReserveClickActor(20);
        Frames(3);
        EXPECT_EQ(Calls().rfind("OnCannotAttack(1, 'DEST_IN_SAFE')", 0), 0u);
        EXPECT_EQ(m_player->GetMainCharacterPtr(), nullptr);
        m_player->SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_CLICK);
        m_player->SetSingleDIKKeyState(DIK_UP, false);
        m_player->SetAttackKeyState(false);

        // An affect's callback deletes; the skill slot mark still follows it.
        MoveMain(12800);
        m_skillTable.skills[3].kProperties.isToggle = true;
        m_player->MapSkill(9, 3, 1);
        Handle("SetAffect", c_szAction);
        m_pkMain->GetEventHandler()->OnSetAffect(14);
        EXPECT_TRUE(m_player->IsSkillActive(9));
        EXPECT_EQ(m_player->GetMainCharacterPtr(), nullptr);
        Frames(2);

        // A skill refused to the scripts, which delete: nothing after the refusal touches the main character.
        MoveMain(12800);
        m_skillTable.skills[40].kProperties = {};
        m_skillTable.skills[40].kProperties.canUse = true;
        m_skillTable.skills[40].kProperties.needTarget = true;
        m_player->MapSkill(5, 40, 1);
        m_player->SetPoint(CPythonPlayer::POINT_SP, 100);
        Handle("OnCannotUseSkill", c_szAction);
        EXPECT_FALSE(m_player->ClickSkillSlot(5));
        EXPECT_EQ(m_player->GetMainCharacterPtr(), nullptr);
        Frames(2);
        Calls();
    }
}
} // namespace
