/*
 * Drives the player event handler directly and checks what leaves it: calls recorded by the
 * fixture's packet sender, calls to the game window, and the player's target. Time is the
 * fixture's clock, moved by hand, so the throttle tests can hit a limit exactly or miss it by one
 * millisecond. Waiting and moving updates are throttled, while starts, stops, warps, attacks and
 * skills go out at once. Positions to sync follow another path: they queue in the handler until
 * the player's update or an explicit flush packs them.
 */
#include "tests/characters/PlayerFixture.h"

#include <gtest/gtest.h>

namespace
{
using playerstatetest::PlayerFixture;
using SEventState = CActorInstance::IEventHandler::SEventState;

class PlayerEventHandlerTest : public PlayerFixture
{
public:
    // The running clock at the value (the time base is the fixture's start).
    void SetRunning(DWORD dwRunning) { m_dwNow = 1000 + dwRunning; }

    // The height is fixed at 5, which is the third float expected in the recorded packets.
    static SEventState State(float fx, float fy = 0.0f, float fRot = 0.0f)
    {
        SEventState kState;
        kState.v3Position = {fx, fy, 5.0f};
        kState.fRot = fRot;
        return kState;
    }

    // The character state packets sent so far, as (function, argument).
    std::vector<std::pair<long long, long long>> States() const
    {
        std::vector<std::pair<long long, long long>> states;
        // Other packets are skipped, so a test can compare the whole sequence of state packets.
        // Both integer arguments are read without a size check, so the recorder must store at
        // least two for this call.
        for (const auto& c_rkCall : m_sender.calls)
            if (c_rkCall.strName == "CharacterState")
                states.emplace_back(c_rkCall.alArgs[0], c_rkCall.alArgs[1]);
        return states;
    }

    CPythonPlayerEventHandler& m_handler = CPythonPlayerEventHandler::GetSingleton();
};

using TStates = std::vector<std::pair<long long, long long>>;

TEST_F(PlayerEventHandlerTest, WaitingUpdatesSendOnlyAfterADriftOfOneUnit)
{
    struct SCase
    {
        float fx, fy;
        size_t uPackets;
    };
    // Drift is a distance, not a per-axis test: 0.6 and 0.8 are each below one, but 0.36 + 0.64
    // reaches 1. The case that sends nothing must stay last, because the assertion after the loop
    // expects an empty sender.
    for (const SCase& c : {SCase{0.9f, 0.0f, 0}, SCase{1.0f, 0.0f, 1}, SCase{0.6f, 0.8f, 1}, SCase{0.0f, 0.0f, 0}})
    {
        SCOPED_TRACE(testing::Message() << c.fx << "," << c.fy);
        // The clock stands still between cases, so without this reset the throttle armed by one
        // case would hold back the next.
        m_handler.Reset();
        m_sender.Reset();
        m_handler.OnInitPosition(State(100.0f, 200.0f));
        m_handler.OnWaitingUpdate(State(100.0f + c.fx, 200.0f + c.fy));
        EXPECT_EQ(m_sender.Count("CharacterState"), c.uPackets);
    }
    // The position sent: the state's, with its rotation.
    ASSERT_EQ(m_sender.calls.size(), 0u);
    m_handler.Reset();
    m_handler.OnInitPosition(State(0.0f));
    m_handler.OnWaitingUpdate(State(3.0f, 4.0f, 90.0f));
    ASSERT_EQ(m_sender.calls.size(), 1u);
    EXPECT_EQ(m_sender.calls[0].alArgs, (std::vector<long long>{0, 0}));
    EXPECT_EQ(m_sender.calls[0].afArgs, (std::vector<float>{3.0f, 4.0f, 5.0f, 90.0f}));
}

TEST_F(PlayerEventHandlerTest, WaitingUpdatesAreThrottledToOneIn100Milliseconds)
{
    m_handler.OnInitPosition(State(0.0f));
    m_handler.OnWaitingUpdate(State(0.5f)); // arms the throttle, drift too small
    Advance(50);
    // The drift is large enough here, so only the throttle can stop it. A held update does not arm
    // the throttle again: the one 50 ms later, at exactly 100 ms, is sent.
    m_handler.OnWaitingUpdate(State(5.0f));
    EXPECT_TRUE(States().empty());
    Advance(50);
    m_handler.OnWaitingUpdate(State(5.0f));
    Advance(100);
    m_handler.OnWaitingUpdate(State(5.0f)); // standing where it was sent
    EXPECT_EQ(States(), (TStates{{0, 0}}));
}

TEST_F(PlayerEventHandlerTest, MovingUpdatesWait300MillisecondsAfterTheStart)
{
    m_handler.OnMoveStart(State(0.0f));
    EXPECT_EQ(States(), (TStates{{1, 0}}));
    Advance(200);
    m_handler.OnMovingUpdate(State(10.0f));
    EXPECT_EQ(States().size(), 1u);
    // 200 + 100 puts the update at exactly 300 ms, which already passes. Sending it arms the
    // throttle again, so the update 299 ms later is held.
    Advance(100);
    m_handler.OnMovingUpdate(State(20.0f));
    Advance(299);
    m_handler.OnMovingUpdate(State(30.0f));
    EXPECT_EQ(States(), (TStates{{1, 0}, {1, 0}}));
    // The start held the waiting updates back as well.
    m_sender.Reset();
    // A start is sent even though the moving throttle is still armed.
    m_handler.OnMoveStart(State(0.0f));
    Advance(99);
    m_handler.OnWaitingUpdate(State(50.0f));
    EXPECT_EQ(States(), (TStates{{1, 0}}));
}

TEST_F(PlayerEventHandlerTest, StopWarpAttackAndSkillAreNeverThrottled)
{
    m_handler.OnMoveStop(State(1.0f));
    m_handler.OnMoveStop(State(1.0f)); // the same stop in the same millisecond
    m_handler.OnWarp(State(1.0f));
    m_handler.OnAttackStart(State(1.0f), 0x12345);
    m_handler.OnAttackStart(State(1.0f), 7);
    m_handler.OnSkillStart(State(1.0f), 5, 0xabcdef);
    // The attack argument is cut to 16 bits, so 0x12345 arrives as 0x2345. A skill's number
    // arrives with the high bit set, 5 as 0x85, and its argument keeps more than 16 bits.
    EXPECT_EQ(States(), (TStates{{0, 0}, {0, 0}, {0, 0}, {3, 0x2345}, {3, 7}, {0x85, 0xabcdef}}));
}

TEST_F(PlayerEventHandlerTest, ThrottlesHoldAcrossTheClockWrapAndNeverHoldBeforeTheyFire)
{
    // A handler that never fired sends at any clock value, even one half the range away.
    SetRunning(0x80000010);
    // Taken as a signed difference from a zero start, this clock value would be negative and look
    // like a time not yet reached.
    m_handler.OnInitPosition(State(0.0f));
    m_handler.OnWaitingUpdate(State(2.0f));
    m_handler.OnMovingUpdate(State(2.0f));
    EXPECT_EQ(States(), (TStates{{0, 0}, {1, 0}}));

    m_sender.Reset();
    // 300 ms after 0xfffffff0 the clock has wrapped to 0x11c. The updates at 0 are only 16 ms
    // after the start and the one at 0x11b is 299 ms after it, so all three are held.
    SetRunning(0xfffffff0);
    m_handler.OnMoveStart(State(0.0f));
    SetRunning(0x00000000);
    m_handler.OnMovingUpdate(State(10.0f));
    m_handler.OnWaitingUpdate(State(10.0f));
    SetRunning(0x0000011b);
    m_handler.OnMovingUpdate(State(15.0f));
    SetRunning(0x0000011c);
    m_handler.OnMovingUpdate(State(20.0f));
    EXPECT_EQ(States(), (TStates{{1, 0}, {1, 0}}));
}

TEST_F(PlayerEventHandlerTest, PushBacksOfAFrameLeaveAsOneSyncPacket)
{
    m_player->Update();
    EXPECT_TRUE(m_sender.calls.empty());

    m_handler.AppendSyncPosition(11, 100, 200);
    m_handler.AppendSyncPosition(12, -1, 300);
    m_handler.AppendSyncPosition(13, 5, 6);
    m_player->Update();
    ASSERT_EQ(m_sender.calls.size(), 5u);
    // The header byte is followed by the packet's whole size, low byte first: 3 + 12 * 3 = 39.
    EXPECT_EQ(m_sender.rawBytes, (std::vector<unsigned char>{8, 39, 0}));
    EXPECT_EQ(m_sender.calls[0].strName, "Send");
    EXPECT_EQ(m_sender.calls[1].alArgs, (std::vector<long long>{11, 100, 200}));
    // The recorder shows the negative coordinate as its unsigned 32-bit pattern.
    EXPECT_EQ(m_sender.calls[2].alArgs, (std::vector<long long>{12, 0xffffffff, 300}));
    EXPECT_EQ(m_sender.calls[3].alArgs, (std::vector<long long>{13, 5, 6}));
    EXPECT_EQ(m_sender.calls[4].strName, "Sequence");
    EXPECT_EQ(m_handler.GetSyncPositionCount(), 0u);

    m_sender.Reset();
    m_player->Update();
    EXPECT_TRUE(m_sender.calls.empty());
}

TEST_F(PlayerEventHandlerTest, MorePushBacksThanOnePacketHoldsLeaveAsSeveral)
{
    // The size field has 16 bits, so 5461 elements fill a packet and 6000 need two.
    for (DWORD i = 0; i < 6000; ++i)
        m_handler.AppendSyncPosition(i, long(i), 0);
    m_handler.FlushSyncPositions();
    // 3 + 12 * 5461 = 65535 and 3 + 12 * 539 = 6471.
    EXPECT_EQ(m_sender.rawBytes, (std::vector<unsigned char>{8, 0xff, 0xff, 8, 6471 & 0xff, 6471 >> 8}));
    EXPECT_EQ(m_sender.Count("SyncPositionElement"), 6000u);
    EXPECT_EQ(m_sender.Count("Sequence"), 2u);
    ASSERT_EQ(m_sender.calls.size(), 6000u + 4u);
    // Index 0 is the first header and 1 to 5461 are its elements, so the sequence byte is at 5462.
    // The second packet opens at 5463 and continues with element 5461, with none lost or repeated
    // at the split.
    EXPECT_EQ(m_sender.calls[5462].strName, "Sequence");
    EXPECT_EQ(m_sender.calls[5463].strName, "Send");
    EXPECT_EQ(m_sender.calls[5464].alArgs[0], 5461);
    EXPECT_EQ(m_sender.calls.back().strName, "Sequence");
}

TEST_F(PlayerEventHandlerTest, AHitTargetsTheVictimAndSendsTheAttackOnlyWhenAsked)
{
    MakeMain();
    CInstanceBase* pkVictim = MakeInstance(200, CInstanceBase::INSTANCE_TYPE_ENEMY);
    // Even without an attack packet, the hit selects the victim as target.
    m_handler.OnHitVictim(4, pkVictim->GetActorInstancePtr(), FALSE);
    EXPECT_EQ(m_player->GetTargetVID(), 200u);
    EXPECT_EQ(m_sender.Count("BattleAttack"), 0u);
    m_handler.OnHitVictim(4, pkVictim->GetActorInstancePtr(), TRUE);
    ASSERT_EQ(m_sender.Count("BattleAttack"), 1u);
    EXPECT_EQ(m_sender.calls.back().alArgs, (std::vector<long long>{4, 200}));
    // A victim that is not pushed adds nothing to sync.
    EXPECT_EQ(m_handler.GetSyncPositionCount(), 0u);
}

TEST_F(PlayerEventHandlerTest, BowShotLooksItsInstancesUpWhenItFires)
{
    CInstanceBase* pkMain = MakeMain();
    CInstanceBase* pkTarget = MakeInstance(200, CInstanceBase::INSTANCE_TYPE_ENEMY);
    auto& rkBow = m_handler.GetNormalBowAttackFlyEventHandler(pkMain, pkTarget);
    EXPECT_EQ(rkBow.GetShooterVID(), c_dwMainVID);
    EXPECT_EQ(rkBow.GetTargetVID(), 200u);
    rkBow.OnSetFlyTarget();
    rkBow.OnShoot(3);
    ASSERT_EQ(m_sender.calls.size(), 2u);
    EXPECT_EQ(m_sender.calls[0].strName, "FlyTargeting");
    EXPECT_EQ(m_sender.calls[0].alArgs, (std::vector<long long>{200}));
    const D3DXVECTOR3 v3Target = pkTarget->GetActorInstancePtr()->GetFlyTargetPosition();
    EXPECT_EQ(m_sender.calls[0].afArgs, (std::vector<float>{v3Target.x, v3Target.y, v3Target.z}));
    EXPECT_EQ(m_sender.calls[1].strName, "Shoot");
    EXPECT_EQ(m_sender.calls[1].alArgs, (std::vector<long long>{3}));

    // The target is deleted at once and goes back to the pool: the next report names nothing.
    m_sender.Reset();
    // The lookup entry goes first, then the owning pointer. From here pkTarget dangles and must
    // not be dereferenced, while rkBow stays usable because it finds its instances by VID.
    m_characters.instances.erase(200);
    std::erase_if(m_instances, [&](const chartest::TInstancePtr& p) { return p.get() == pkTarget; });
    rkBow.OnSetFlyTarget();
    EXPECT_TRUE(m_sender.calls.empty());
    // A shot needs only the shooter, so it is still sent without a target. Once the main character
    // is gone from the lookup too, the count stays at one.
    rkBow.OnShoot(3);
    EXPECT_EQ(m_sender.Count("Shoot"), 1u);
    m_characters.instances.erase(c_dwMainVID);
    rkBow.OnShoot(3);
    EXPECT_EQ(m_sender.Count("Shoot"), 1u);
}

TEST_F(PlayerEventHandlerTest, AffectEventsReachTheGameWindow)
{
    // Drops whatever the window was sent during setup, so the comparison below sees only the three
    // affect events.
    TakeCalls();
    m_handler.OnSetAffect(14);
    m_handler.OnResetAffect(15);
    m_handler.OnClearAffects();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"SetAffect(14,)", "ResetAffect(15,)", "ClearAffects()"}));
}

TEST_F(PlayerEventHandlerTest, TheMainCharacterGetsTheHandlerInstalled)
{
    CInstanceBase* pkMain = MakeMain();
    EXPECT_EQ(pkMain->GetActorInstancePtr()->GetEventHandler(), &m_handler);
    CInstanceBase* pkOther = MakeInstance(200, CInstanceBase::INSTANCE_TYPE_PLAYER);
    EXPECT_NE(pkOther->GetActorInstancePtr()->GetEventHandler(), &m_handler);
    // Without an instance the index is only stored.
    m_player->SetMainCharacterIndex(999);
    EXPECT_EQ(m_player->GetMainCharacterIndex(), 999u);
}
} // namespace
