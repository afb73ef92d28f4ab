// Attacks, combos and hits: the weapon and attack-event tests on a fixed clock, the combo input windows, the hit's
// effects on both actors (hit stop, knock-back, no-hit time, hit effect, reactions) and a seeded combat soak.
#include "actors/motion/MotionEventData.h"
#include "effects/instance/EffectInstance.h"
#include "tests/actors/ActorAttackFixture.h"

#include <cmath>
#include <random>

namespace
{
using namespace attacktest;

constexpr DWORD c_dwRace = 1;
constexpr DWORD c_dwHuge = CActorInstance::c_dwHugeRace;
// The same value as StiffenTime in the swing keys, so a weapon hit and a blow made by Blow() are
// expected to stop the models equally long. Change both together.
constexpr float c_fStiffen = 0.2f;

// The attack keys of the swings: knock-down, hit stop, no-hit time.
const char* const c_szSwingKeys = "HittingType 1\nStiffenTime 0.2\nInvisibleTime 0.5\nExternalForce 0\n";
// The weapon lies along +x of the model, from the hand at the origin to 400 units, at motion time 0.5.
const char* const c_szReach = "0.5 0 0 0 400 0 0";

// D3DX matrices work on row vectors, so the translation is in the fourth row.
D3DXVECTOR3 PositionOf(const CEffectInstance* c_pInstance)
{
    const D3DXMATRIX& c_rMatrix = c_pInstance->GetGlobalMatrix();
    return D3DXVECTOR3(c_rMatrix._41, c_rMatrix._42, c_rMatrix._43);
}

// The turn about z, in degrees from -180 to 180. The first row of such a rotation is (cos, sin,
// 0), so atan2 of its second and first elements gives the angle, and a positive uniform scale
// cancels out.
float RollOf(const CEffectInstance* c_pInstance)
{
    const D3DXMATRIX& c_rMatrix = c_pInstance->GetGlobalMatrix();
    return D3DXToDegree(std::atan2(c_rMatrix._12, c_rMatrix._11));
}

// Two races, one ordinary and one huge, with the same motions except that the huge one lacks the
// back variants and the swing. Actors are given the addresses of m_event and m_recorder; both are
// members here, so they outlive the actors a test body holds.
class AttackTest : public ActorAttackFixture
{
protected:
    AttackTest()
    {
        m_pRace = MakeRace(c_dwRace);
        // The damage motions last half as long as the rest; the normal-attack test counts on this
        // when it goes to 0.49 s of one.
        for (WORD wMotion : {MOTION_DAMAGE, MOTION_DAMAGE_BACK})
            AddMotion(m_pRace, wMotion, 0.5f);
        for (WORD wMotion : {MOTION_WAIT, MOTION_DAMAGE_FLYING, MOTION_DAMAGE_FLYING_BACK, MOTION_STAND_UP,
                             MOTION_STAND_UP_BACK, MOTION_DEAD})
            AddMotion(m_pRace, wMotion, 1.0f);
        AddMotion(m_pRace, MOTION_NORMAL_ATTACK, 1.0f, AttackingData(1, c_szSwingKeys, {c_szReach}));

        // The huge race has no back variants.
        m_pHugeRace = MakeRace(c_dwHuge);
        AddMotion(m_pHugeRace, MOTION_DAMAGE, 0.5f);
        for (WORD wMotion : {MOTION_WAIT, MOTION_DAMAGE_FLYING, MOTION_STAND_UP, MOTION_DEAD})
            AddMotion(m_pHugeRace, wMotion, 1.0f);
    }

    // An attacker at the origin in the middle of its swing.
    std::unique_ptr<AttackProbe> MakeSwinger(WORD wMotion = MOTION_NORMAL_ATTACK, float fRotation = 0.0f)
    {
        // The swing is started before the local time is moved to 0.5, the moment at which
        // c_szReach places the weapon. With MOTION_WAIT the actor has no attacking data, so only
        // an attack event can make it hit.
        auto pAttacker = MakeActor(c_dwRace, {0, 0, 0}, fRotation);
        EXPECT_TRUE(pAttacker->InterceptOnceMotion(wMotion));
        pAttacker->SetLocalTime(0.5f);
        pAttacker->SetEventHandler(&m_recorder);
        return pAttacker;
    }

    // The hit sphere is centred on the actor with a radius of 30, so a victim at distance 260 can
    // be touched from 230 on.
    std::unique_ptr<AttackProbe> MakeVictim(DWORD dwRace, const D3DXVECTOR3& c_rv3World, float fRotation = 0.0f)
    {
        auto pVictim = MakeActor(dwRace, c_rv3World, fRotation);
        pVictim->AddHitSphere(c_rv3World, 30.0f);
        return pVictim;
    }

    // An open attack event of the attacker with one sphere at the point.
    void OpenAttackEvent(AttackProbe& rAttacker, const D3DXVECTOR3& c_rv3Sphere, int iHitLimit)
    {
        // m_event is shared: opening an event for one actor also changes the hitting type and the
        // limit for each other actor whose splash area points at it.
        m_event.AttackData.iHittingType = 2;
        m_event.AttackData.iHitLimitCount = iHitLimit;
        rAttacker.m_kSplashArea.pcAttackEvent = &m_event;
        rAttacker.m_kSplashArea.fEndTime = rAttacker.GetLocalTime() + 1.0f;
        // The recorder reports this number as uType, which is how a test tells an event's hit from
        // others.
        rAttacker.m_kSplashArea.uSkill = 7;
        rAttacker.m_kSplashArea.isEnableSendPacket = FALSE;
        // Both positions of the sphere are the same point, so it covers no path between frames,
        // just its radius of 20.
        rAttacker.m_kSplashArea.SphereVector = {SDynamicSphere{c_rv3Sphere, c_rv3Sphere, 20.0f}};
        // Forgetting the earlier victims lets a reopened event hit them again.
        rAttacker.m_kSplashArea.VictimNextHitTime.clear();
    }

    // Attack data for calling ProcessSucceedingAttacking directly, without a swing or a collision.
    // In these tests type 1 knocks down, type 2 is a plain blow, and 0 and 3 are the odd cases.
    static NRaceData::SAttackingData Blow(int iHittingType, float fExternalForce = 0.0f)
    {
        NRaceData::SAttackingData data;
        data.iHittingType = iHittingType;
        data.fExternalForce = fExternalForce;
        data.fStiffenTime = c_fStiffen;
        return data;
    }

    CRaceData* m_pRace = nullptr;
    CRaceData* m_pHugeRace = nullptr;
    NMotionEvent::SMotionEventDataAttack m_event;
    CAttackRecorder m_recorder;
};
} // namespace

// First the weapon's range, then the reach, end time and victim limit of attack events.
TEST_F(AttackTest, HitsOnAFixedClock)
{
    // Weapon range: 300 units, 500 against the huge race; the weapon itself reaches 400 + 20.
    struct SRangeCase
    {
        DWORD dwRace;
        float fDistance;
        bool isHit;
    };
    // At 350 the victim's sphere starts at 320, well inside the weapon's 420, so against the
    // ordinary race it is the 300-unit range alone that refuses. Against the huge race 420 still
    // hits (the sphere starts at 390), while 500 fails both ways: it is not below the range, and
    // its sphere starts at 470.
    for (const SRangeCase& c :
         {SRangeCase{c_dwRace, 299.0f, true}, SRangeCase{c_dwRace, 300.0f, false}, SRangeCase{c_dwRace, 350.0f, false},
          SRangeCase{c_dwHuge, 350.0f, true}, SRangeCase{c_dwHuge, 420.0f, true}, SRangeCase{c_dwHuge, 500.0f, false}})
    {
        SCOPED_TRACE(testing::Message() << c.dwRace << " at " << c.fDistance);
        // A new pair for each case, so that no remembered hit or leftover delay carries over.
        auto pAttacker = MakeSwinger();
        auto pVictim = MakeVictim(c.dwRace, {c.fDistance, 0, 0});
        EXPECT_EQ(pAttacker->ProcessAttackOn(pVictim.get()), c.isHit);
        // Both models pause for the stiffen time of a hit.
        EXPECT_FLOAT_EQ(pAttacker->GetDelayTime(), c.isHit ? c_fStiffen : 0.0f);
        EXPECT_FLOAT_EQ(pVictim->GetDelayTime(), c.isHit ? c_fStiffen : 0.0f);
    }

    // Attack events reach 999 units and not 1000, hit each victim once and only while open.
    m_recorder.m_hits.clear();
    auto pAttacker = MakeSwinger(MOTION_WAIT);
    auto pNear = MakeVictim(c_dwRace, {999, 0, 0});
    auto pFar = MakeVictim(c_dwRace, {0, 1000, 0});
    OpenAttackEvent(*pAttacker, {999, 0, 0}, 0);
    // A second sphere right on the far victim, so its miss can come from the distance of 1000 only
    // and not from a lack of contact.
    pAttacker->m_kSplashArea.SphereVector.push_back(SDynamicSphere{{0, 1000, 0}, {0, 1000, 0}, 20.0f});
    EXPECT_TRUE(pAttacker->ProcessAttackOn(pNear.get()));
    // The same event has this victim on record now, so the second try fails although nothing has
    // moved.
    EXPECT_FALSE(pAttacker->ProcessAttackOn(pNear.get()));
    EXPECT_FALSE(pAttacker->ProcessAttackOn(pFar.get()));
    ASSERT_EQ(m_recorder.m_hits.size(), 1u);
    EXPECT_EQ(m_recorder.m_hits[0].uType, 7u);
    EXPECT_EQ(m_recorder.m_hits[0].pVictim, pNear.get());
    EXPECT_EQ(m_recorder.m_hits[0].isSendPacket, FALSE);
    // This victim is new and stands where the near one was hit, which leaves the closed event as
    // the reason for the miss.
    auto pLate = MakeVictim(c_dwRace, {999, 0, 0});
    // The end time itself is already outside: an event that ends at t no longer hits at exactly t.
    pAttacker->SetLocalTime(pAttacker->m_kSplashArea.fEndTime);
    EXPECT_FALSE(pAttacker->ProcessAttackOn(pLate.get()));

    // Hit limit 0 means 16: the 17th victim is remembered and never hit by that event.
    for (const auto& [iLimit, iHits] : {std::pair{0, 16}, std::pair{2, 2}})
    {
        // Reopening also sets a new end time one second from now; the clock was moved to the end
        // of the previous event just above.
        OpenAttackEvent(*pAttacker, {100, 0, 0}, iLimit);
        std::vector<std::unique_ptr<AttackProbe>> victims;
        int iHit = 0;
        for (int i = 0; i < 17; ++i)
        {
            victims.push_back(MakeVictim(c_dwRace, {100, 0, 0}));
            iHit += pAttacker->ProcessAttackOn(victims.back().get()) ? 1 : 0;
        }
        EXPECT_EQ(iHit, iHits) << iLimit;
        // Refused victims are entered too: with a limit of 2, two are hit and fifteen refused, yet
        // all 17 are on record.
        EXPECT_EQ(pAttacker->m_kSplashArea.VictimNextHitTime.size(), 17u);
        // The last victim was refused over the limit, and its entry keeps it refused on a second
        // try.
        EXPECT_FALSE(pAttacker->ProcessAttackOn(victims.back().get()));
    }
}

// Checks where the weapon is in space (turn and length), when it is there (the frame's slice of
// time) and where the hit effect goes.
TEST_F(AttackTest, TheWeaponSweepsAlongTheFacingAndScaledLengthInThisFramesSlice)
{
    // Turned to 90 degrees the weapon lies along +y.
    auto pTurned = MakeSwinger(MOTION_NORMAL_ATTACK, 90.0f);
    // One victim on each axis at the same distance of 150, so only the direction of the weapon
    // tells them apart.
    auto pAside = MakeVictim(c_dwRace, {150, 0, 0});
    auto pAhead = MakeVictim(c_dwRace, {0, 150, 0});
    EXPECT_FALSE(pTurned->ProcessAttackOn(pAside.get()));
    EXPECT_TRUE(pTurned->ProcessAttackOn(pAhead.get()));

    // The length scales from the near point (the hand at 50) towards the far one (250): at half length the weapon
    // ends at 150 + 20, short of a sphere that starts at 230.
    AddMotion(m_pRace, MOTION_COMBO_ATTACK_4, 1.0f, AttackingData(1, c_szSwingKeys, {"0.5 50 0 0 250 0 0"}));
    auto pShort = MakeSwinger(MOTION_COMBO_ATTACK_4);
    pShort->SetWeaponLengthScale(0.5f);
    auto pVictim = MakeVictim(c_dwRace, {260, 0, 0});
    EXPECT_FALSE(pShort->ProcessAttackOn(pVictim.get()));
    // At full length the weapon ends at 250 + 20 = 270, past the 230 where the sphere starts.
    // Swinger and victim are the same as before, so the scale alone makes the difference.
    pShort->SetWeaponLengthScale(1.0f);
    EXPECT_TRUE(pShort->ProcessAttackOn(pVictim.get()));

    // Only the positions of the last frame's slice of motion time count.
    Tick(20);
    auto pLater = MakeSwinger();
    // With a frame of 20 ms the slice runs from 0.51 to 0.53 and leaves out the weapon's only
    // position at 0.5. The frame of 40 ms below widens it to 0.49, which takes that position in.
    pLater->SetLocalTime(0.53f);
    EXPECT_FALSE(pLater->ProcessAttackOn(MakeVictim(c_dwRace, {100, 0, 0}).get()));
    Tick(40);
    EXPECT_TRUE(pLater->ProcessAttackOn(MakeVictim(c_dwRace, {100, 0, 0}).get()));

    // Against the huge race the hit lands between the attacker and the hit sphere.
    DWORD dwEffect = 0;
    // The script has to be written before it is registered; registering fills in the id that
    // SetBattleHitEffect takes.
    WriteText("fx/hit.tse", "BoundingSphereRadius 10\n");
    ASSERT_TRUE(m_effects.RegisterEffectWithCRC("fx/hit.tse", &dwEffect));
    auto pHitter = MakeSwinger();
    pHitter->SetBattleHitEffect(dwEffect);
    auto pGiant = MakeActor(c_dwHuge, {450, 0, 0});
    // The sphere is deliberately not at the actor's own position of 450, so the check can tell
    // which of the two is used: halfway to the sphere is (190, 0, 30), halfway to the actor would
    // be x = 225.
    pGiant->AddHitSphere({380, 0, 60}, 30.0f);
    ASSERT_TRUE(pHitter->ProcessAttackOn(pGiant.get()));
    EXPECT_EQ(PositionOf(m_effects.GetSelectedInstance()), D3DXVECTOR3(190, 0, 30));
}

// First how many hit data a swing can land on one victim, then how attacking types 1 and 2 treat a
// repeat of the same hit data.
TEST_F(AttackTest, ASwingRemembersEachHitDataPerVictim)
{
    // 17 hit data, each at its own time: the 17th distinct entry on one victim does not hit.
    std::vector<std::string> positions;
    // The times run from 0.1 to 0.1 + 0.05 * 16 = 0.9, so all 17 entries fit into the one-second
    // motion.
    for (int i = 0; i < 17; ++i)
        positions.push_back(std::to_string(0.1f + 0.05f * float(i)) + " 0 0 0 400 0 0");
    AddMotion(m_pRace, MOTION_COMBO_ATTACK_1, 1.0f, AttackingData(1, c_szSwingKeys, positions));
    auto pAttacker = MakeSwinger(MOTION_COMBO_ATTACK_1);
    auto pVictim = MakeVictim(c_dwRace, {100, 0, 0});
    for (int i = 0; i < 17; ++i)
    {
        // Each step stops 0.005 s after its entry, which puts that entry in the frame's slice
        // while the next one is still 0.045 s ahead.
        pAttacker->SetLocalTime(0.1f + 0.05f * float(i) + 0.005f);
        EXPECT_EQ(pAttacker->ProcessAttackOn(pVictim.get()), i < 16) << i;
    }
    // The 17th is on record although it did not hit, as with the victims of an attack event.
    EXPECT_EQ(pAttacker->m_HitDataMap[pVictim.get()].NextHitTimes.size(), 17u);

    // One hit data over two frames: a normal swing hits again once its no-hit time (0 here) is over, a combo
    // swing hits a victim once per hit data.
    const std::string keys = "HittingType 2\nStiffenTime 0\nInvisibleTime 0\nExternalForce 0\n";
    AddMotion(m_pRace, MOTION_COMBO_ATTACK_2, 1.0f, AttackingData(1, keys, {"0.3 0 0 0 400 0 0 0.5 0 0 0 400 0 0"}));
    // The two scripts differ in the attacking type only, 1 above and 2 here. Both have one hit
    // data with two positions, at 0.3 and 0.5.
    AddMotion(m_pRace, MOTION_COMBO_ATTACK_3, 1.0f, AttackingData(2, keys, {"0.3 0 0 0 400 0 0 0.5 0 0 0 400 0 0"}));
    for (const auto& [wMotion, isHitAgain] :
         {std::pair{MOTION_COMBO_ATTACK_2, true}, std::pair{MOTION_COMBO_ATTACK_3, false}})
    {
        // The motion constants lose their WORD type inside the pair, hence the cast.
        auto pSwinger = MakeSwinger(WORD(wMotion));
        auto pTarget = MakeVictim(c_dwRace, {100, 0, 0});
        pSwinger->SetLocalTime(0.3f);
        EXPECT_TRUE(pSwinger->ProcessAttackOn(pTarget.get()));
        // With a no-hit time of 0 the first hit at 0.3 blocks nothing by now, so a refusal can
        // only come from the rule for combo swings.
        pSwinger->SetLocalTime(0.5f);
        EXPECT_EQ(pSwinger->ProcessAttackOn(pTarget.get()), isHitAgain) << wMotion;
    }
}

// The no-hit time belongs to the victim and so holds against other attackers too, unlike the hit
// memory, which each attacker keeps for itself.
TEST_F(AttackTest, AVictimWithinItsNoHitTimeIsNotHit)
{
    // A blow of the main actor (or of a skill) gives the victim its no-hit time on the frame clock.
    auto pMain = MakeSwinger();
    pMain->SetMainActor();
    auto pVictim = MakeVictim(c_dwRace, {100, 0, 0});
    ASSERT_TRUE(pMain->ProcessAttackOn(pVictim.get()));
    // The 0.5 is InvisibleTime from the swing keys.
    EXPECT_FLOAT_EQ(pVictim->GetNoHitEndTime(), m_timer->GetCurrentSecond() + 0.5f);

    Tick(400);
    // A new attacker has no memory of this victim, so the victim's own no-hit time is what
    // refuses. 0.4 s have passed here; after the next tick it is 0.6 s, more than the 0.5 given.
    EXPECT_FALSE(MakeSwinger()->ProcessAttackOn(pVictim.get()));
    Tick(200);
    EXPECT_TRUE(MakeSwinger()->ProcessAttackOn(pVictim.get()));
    // Another actor's plain blow leaves no no-hit time; a dead victim is never hit.
    auto pOther = MakeVictim(c_dwRace, {100, 0, 0});
    EXPECT_TRUE(MakeSwinger()->ProcessAttackOn(pOther.get()));
    EXPECT_EQ(pOther->GetNoHitEndTime(), 0.0f);
    // The same victim took a hit just before and has no no-hit time, so being dead is the reason
    // for the miss.
    pOther->Die();
    EXPECT_FALSE(MakeSwinger()->ProcessAttackOn(pOther.get()));
}

// Calls ProcessSucceedingAttacking directly, so neither reach nor collision matters and the actors
// need no hit spheres.
TEST_F(AttackTest, DamageAndKnockDownReactionsFollowTheFacing)
{
    struct SCase
    {
        DWORD dwRace;
        int iHittingType;
        float fAttackerRotation;
        float fVictimRotation;
        DWORD dwMotion;
        // The motions expected to wait behind the current one, in playing order.
        std::vector<DWORD> queue;
    };
    // For rotations 30 and 100 the difference is 70, which counts as from behind; 0 and 180 are
    // face to face. The stand-up that follows a knock-down must match the variant of the fall. The
    // huge race has no back variants and uses the front ones.
    const std::vector<SCase> cases = {
        // From behind (same facing, or within 90 degrees of it) the back variant when the race has it.
        {c_dwRace, 2, 0.0f, 0.0f, MOTION_DAMAGE_BACK, {MOTION_WAIT}},
        {c_dwRace, 2, 30.0f, 100.0f, MOTION_DAMAGE_BACK, {MOTION_WAIT}},
        {c_dwRace, 2, 0.0f, 180.0f, MOTION_DAMAGE, {MOTION_WAIT}},
        {c_dwHuge, 2, 0.0f, 0.0f, MOTION_DAMAGE, {MOTION_WAIT}},
        {c_dwRace, 1, 0.0f, 0.0f, MOTION_DAMAGE_FLYING_BACK, {MOTION_STAND_UP_BACK, MOTION_WAIT}},
        {c_dwRace, 1, 0.0f, 180.0f, MOTION_DAMAGE_FLYING, {MOTION_STAND_UP, MOTION_WAIT}},
        {c_dwHuge, 1, 0.0f, 0.0f, MOTION_DAMAGE_FLYING, {MOTION_STAND_UP, MOTION_WAIT}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.iHittingType << " " << c.fAttackerRotation << " on " << c.fVictimRotation
                                        << " race " << c.dwRace);
        auto pAttacker = MakeActor(c_dwRace, {0, 0, 0}, c.fAttackerRotation);
        auto pVictim = MakeActor(c.dwRace, {100, 0, 0}, c.fVictimRotation);
        pAttacker->ProcessSucceedingAttacking(Blow(c.iHittingType), pVictim.get(), {50, 0, 0}, 0, TRUE);
        EXPECT_EQ(pVictim->GetCurrentMotionNumber(), c.dwMotion);
        std::vector<DWORD> queue;
        // Compared by motion number and not by the whole key.
        for (const auto& c_rNode : pVictim->GetMotionQueue())
            queue.push_back(GetMotionKeyNumber(c_rNode.dwMotionKey));
        EXPECT_EQ(queue, c.queue);
        EXPECT_NE(pVictim->GetShakeEndTime(), 0u);

        // Down, it takes no further reaction.
        if (c.iHittingType == 1)
        {
            const DWORD dwShakeEnd = pVictim->GetShakeEndTime();
            // The clock has to move on first: a second shake would then end later, and the
            // unchanged end time proves that there was none.
            m_dwNow += 50;
            pAttacker->ProcessSucceedingAttacking(Blow(2), pVictim.get(), {50, 0, 0}, 0, TRUE);
            EXPECT_EQ(pVictim->GetCurrentMotionNumber(), c.dwMotion);
            EXPECT_EQ(pVictim->GetShakeEndTime(), dwShakeEnd);
        }
    }

    // A knock-down blow on a victim marked to die leaves it dead in the flying motion; it never stands up.
    auto pAttacker = MakeActor(c_dwRace);
    auto pDoomed = MakeActor(c_dwRace, {100, 0, 0}, 0.0f);
    // The mark has to be set before the blow, which is what turns it into a death.
    pDoomed->WillBeDead();
    pAttacker->ProcessSucceedingAttacking(Blow(1), pDoomed.get(), {50, 0, 0}, 0, TRUE);
    EXPECT_TRUE(pDoomed->IsDead());
    EXPECT_EQ(pDoomed->GetCurrentMotionNumber(), DWORD(MOTION_DAMAGE_FLYING_BACK));
    EXPECT_EQ(pDoomed->GetMotionQueueSize(), 0u);
    // Far beyond the one-second flying motion. With nothing queued behind it, the update has no
    // motion to go on to and the body stays down.
    pDoomed->SetLocalTime(5.0f);
    pDoomed->UpdateMotion();
    EXPECT_EQ(pDoomed->GetCurrentMotionNumber(), DWORD(MOTION_DAMAGE_FLYING_BACK));

    // A plain blow on one marked to die kills it at once.
    auto pDoomed2 = MakeActor(c_dwRace, {100, 0, 0});
    pDoomed2->WillBeDead();
    pAttacker->ProcessSucceedingAttacking(Blow(2), pDoomed2.get(), {50, 0, 0}, 0, TRUE);
    EXPECT_TRUE(pDoomed2->IsDead());
    // A plain blow has no fall to show, so here the death motion itself plays.
    EXPECT_EQ(pDoomed2->GetCurrentMotionNumber(), DWORD(MOTION_DEAD));
}

// Every row checks the shake, the motion and the report to the event handler separately, because
// an actor type can suppress one without the others.
TEST_F(AttackTest, ActorTypesDecideTheReactionAndUnknownHittingTypesAreLogged)
{
    auto pAttacker = MakeActor(c_dwRace);
    pAttacker->SetEventHandler(&m_recorder);
    struct SCase
    {
        DWORD dwType;
        bool isWillBeDead;
        int iHittingType;
        bool isShaken;
        DWORD dwMotion;
    };
    // A building ignores the blow even when marked to die. Types 2 and 4 shake but keep waiting,
    // where an ordinary actor would fall or play its damage motion. A type-4 actor marked to die
    // goes straight to the death motion without a shake. Type 3 is an unknown hitting type, so the
    // enemy does not react at all.
    for (const SCase& c : {SCase{CActorInstance::TYPE_BUILDING, true, 1, false, MOTION_WAIT},
                           SCase{CActorInstance::TYPE_2, false, 1, true, MOTION_WAIT},
                           SCase{CActorInstance::TYPE_4, false, 2, true, MOTION_WAIT},
                           SCase{CActorInstance::TYPE_4, true, 2, false, MOTION_DEAD},
                           SCase{CActorInstance::TYPE_ENEMY, false, 3, false, MOTION_WAIT}})
    {
        SCOPED_TRACE(testing::Message() << "type " << c.dwType << " hitting " << c.iHittingType);
        auto pVictim = MakeActor(c_dwRace, {100, 0, 0});
        pVictim->SetActorType(c.dwType);
        if (c.isWillBeDead)
            pVictim->WillBeDead();
        m_recorder.m_hits.clear();
        pAttacker->ProcessSucceedingAttacking(Blow(c.iHittingType), pVictim.get(), {50, 0, 0}, 9, TRUE);
        EXPECT_EQ(pVictim->GetShakeEndTime() != 0, c.isShaken);
        EXPECT_EQ(pVictim->GetCurrentMotionNumber(), c.dwMotion);
        EXPECT_EQ(pVictim->IsDead(), c.dwMotion == MOTION_DEAD);
        // The blow is reported once in each case, even when the victim does not react or the
        // hitting type is unknown.
        ASSERT_EQ(m_recorder.m_hits.size(), 1u);
        EXPECT_EQ(m_recorder.m_hits[0].uType, 9u);
    }
    EXPECT_TRUE(m_log->Has("ProcessSucceedingAttacking: Unknown AttackingData.iHittingType 3"));

    // Hitting type 0 does nothing at all.
    m_recorder.m_hits.clear();
    auto pIdle = MakeActor(c_dwRace);
    pIdle->SetEventHandler(&m_recorder);
    auto pVictim = MakeActor(c_dwRace, {100, 0, 0});
    // Type 0 ends before the report and the hit stop, unlike the unknown type 3, which is still
    // reported.
    pIdle->ProcessSucceedingAttacking(Blow(0), pVictim.get(), {50, 0, 0}, 9, TRUE);
    EXPECT_TRUE(m_recorder.m_hits.empty());
    EXPECT_EQ(pIdle->GetDelayTime(), 0.0f);
    EXPECT_EQ(pVictim->GetShakeEndTime(), 0u);
}

// The attacker has id 7. A victim not marked to die is pushed only by its owner, and only while
// the ownership is recent.
TEST_F(AttackTest, OnlyTheOwnerPushesAVictimNotMarkedToDie)
{
    // The victim stands 100 units up the world's y from where the attacker attacked.
    struct SCase
    {
        DWORD dwRace;
        DWORD dwType;
        bool isWillBeDead;
        DWORD dwOwner;
        float fOwnerAge;
        bool isPushed;
    };
    // Ownership carries a push at 2.9 s and no longer at 3.1 s, and an actor that is not the owner
    // gets none. The enemy marked to die is pushed although 8 owns it. The last three rows have
    // the right owner, a recent ownership and the mark, and still stay: NPCs, type 2 and the huge
    // race are not pushed.
    for (const SCase& c : {SCase{c_dwRace, CActorInstance::TYPE_PC, false, 7, 2.9f, true},
                           SCase{c_dwRace, CActorInstance::TYPE_PC, false, 7, 3.1f, false},
                           SCase{c_dwRace, CActorInstance::TYPE_PC, false, 8, 1.0f, false},
                           SCase{c_dwRace, CActorInstance::TYPE_ENEMY, true, 8, 1.0f, true},
                           SCase{c_dwRace, CActorInstance::TYPE_NPC, true, 7, 1.0f, false},
                           SCase{c_dwRace, CActorInstance::TYPE_2, true, 7, 1.0f, false},
                           SCase{c_dwHuge, CActorInstance::TYPE_PC, true, 7, 1.0f, false}})
    {
        SCOPED_TRACE(testing::Message() << "race " << c.dwRace << " type " << c.dwType << " owner " << c.dwOwner
                                        << " age " << c.fOwnerAge);
        auto pAttacker = MakeActor(c_dwRace, {100, -50, 0});
        pAttacker->SetVirtualID(7);
        // The push is measured from the place of the attack. An attack command would store it;
        // this test gives none, so it is set by hand.
        pAttacker->m_v3AttackPixelPosition = pAttacker->GetPixelPosition();
        auto pVictim = MakeActor(c.dwRace, {100, 50, 0}, 180.0f);
        pVictim->SetActorType(c.dwType);
        if (c.isWillBeDead)
            pVictim->WillBeDead();
        pVictim->SetOwner(c.dwOwner);
        // Set after SetOwner, so the local time now shows how long the ownership has lasted.
        pVictim->SetLocalTime(c.fOwnerAge);
        pAttacker->ProcessSucceedingAttacking(Blow(1, 10.0f), pVictim.get(), {100, 0, 0}, 0, TRUE);
        EXPECT_EQ(pVictim->IsPushing(), c.isPushed);
        // Pixel y is the negated world y: the victim's world y of 50 reads as -50 here. Attacker
        // and victim share x = 100, so a push must leave x alone.
        const D3DXVECTOR3 v3Pushed = pVictim->GetPushedPixelPositionRef();
        EXPECT_FLOAT_EQ(v3Pushed.x, 100.0f);
        // Away from the attacker: further up the world's y, so further down in pixels.
        if (c.isPushed)
            EXPECT_LT(v3Pushed.y, -50.0f);
        else
            EXPECT_FLOAT_EQ(v3Pushed.y, -50.0f);
    }
}

// The selected instance is read after each blow to look at the effect that blow has just shown.
TEST_F(AttackTest, HitEffectsShowAtTheVictimOrInFrontOfTheAttackerOnBuildings)
{
    DWORD dwEffect = 0;
    WriteText("fx/hit.tse", "BoundingSphereRadius 10\n");
    ASSERT_TRUE(m_effects.RegisterEffectWithCRC("fx/hit.tse", &dwEffect));
    auto pAttacker = MakeActor(c_dwRace, {0, 0, 0});
    pAttacker->SetBattleHitEffect(dwEffect);

    // At the victim, turned towards the attacker.
    auto pVictim = MakeActor(c_dwRace, {100, 0, 0});
    pAttacker->ProcessSucceedingAttacking(Blow(2), pVictim.get(), {50, 0, 0}, 0, TRUE);
    ASSERT_NE(m_effects.GetSelectedInstance(), nullptr);
    // The effect sits on the victim itself and not at the blow position (50, 0, 0) passed in.
    EXPECT_EQ(PositionOf(m_effects.GetSelectedInstance()), D3DXVECTOR3(100, 0, 0));
    EXPECT_NEAR(RollOf(m_effects.GetSelectedInstance()), -90.0f, 1e-3f);

    // On a building or a type-4 actor, 30 units in front of the attacker, unturned.
    for (DWORD dwType : {DWORD(CActorInstance::TYPE_BUILDING), DWORD(CActorInstance::TYPE_4)})
    {
        auto pWall = MakeActor(c_dwRace, {0, 200, 0});
        pWall->SetActorType(dwType);
        pAttacker->ProcessSucceedingAttacking(Blow(2), pWall.get(), {0, 100, 0}, 0, TRUE);
        const D3DXVECTOR3 v3Effect = PositionOf(m_effects.GetSelectedInstance());
        EXPECT_NEAR(v3Effect.x, 0.0f, 1e-4f);
        // The wall is 200 units away and the blow position 100, so 30 can come from neither: it is
        // a fixed step from the attacker along +y.
        EXPECT_NEAR(v3Effect.y, 30.0f, 1e-4f);
        EXPECT_NEAR(RollOf(m_effects.GetSelectedInstance()), 0.0f, 1e-3f);
    }
}

// Attacker and victim share one point, so the direction between them has length zero and cannot be
// normalised.
TEST_F(AttackTest, AnAttackerStandingOnItsVictimNeitherPushesNorDividesByZero)
{
    DWORD dwEffect = 0;
    WriteText("fx/hit.tse", "BoundingSphereRadius 10\n");
    ASSERT_TRUE(m_effects.RegisterEffectWithCRC("fx/hit.tse", &dwEffect));
    auto pAttacker = MakeSwinger();
    pAttacker->SetBattleHitEffect(dwEffect);
    pAttacker->m_v3AttackPixelPosition = pAttacker->GetPixelPosition();
    EXPECT_TRUE(pAttacker->ProcessAttackOn(MakeVictim(c_dwRace, {0, 0, 0}).get()));

    auto pVictim = MakeActor(c_dwRace, {0, 0, 0});
    // Marked to die, like the victim in the push test that moved without belonging to the
    // attacker, so a missing owner is not what holds this one back.
    pVictim->WillBeDead();
    pAttacker->ProcessSucceedingAttacking(Blow(1, 50.0f), pVictim.get(), {0, 0, 0}, 0, TRUE);
    EXPECT_FALSE(pVictim->IsPushing());
    EXPECT_TRUE(pVictim->IsDead());
    // This also catches a failed division: a NaN in the position compares unequal to everything.
    EXPECT_EQ(PositionOf(m_effects.GetSelectedInstance()), D3DXVECTOR3(0, 0, 0));

    // On a building the effect has no direction to go and stays at the attacker.
    auto pWall = MakeActor(c_dwRace, {0, 0, 0});
    pWall->SetActorType(CActorInstance::TYPE_BUILDING);
    pAttacker->ProcessSucceedingAttacking(Blow(1, 50.0f), pWall.get(), {0, 0, 0}, 0, TRUE);
    EXPECT_EQ(PositionOf(m_effects.GetSelectedInstance()), D3DXVECTOR3(0, 0, 0));
}

namespace
{
// Adds three combo steps of one second each, all with the same input windows, and lists them for
// three motion modes under combo type 0.
class ComboTest : public AttackTest
{
protected:
    ComboTest()
    {
        // Pre-input opens at 0.3 s, direct input at 0.5 s, and the limit is at 0.8 s. The times in
        // the tests below are chosen around these three values.
        for (WORD wMotion : {MOTION_COMBO_ATTACK_1, MOTION_COMBO_ATTACK_2, MOTION_COMBO_ATTACK_3})
            AddMotion(m_pRace, wMotion, 1.0f, ComboInput(0.3f, 0.5f, 0.8f));
        // Only the general mode gets a normal attack; the archer in the normal-attack test relies
        // on the bow mode having none.
        m_pRace->RegisterNormalAttack(MOTION_MODE_GENERAL, MOTION_NORMAL_ATTACK);
        // Other modes borrow the general motions.
        m_pRace->RegisterMotionMode(MOTION_MODE_BOW);
        m_pRace->RegisterMotionMode(MOTION_MODE_HORSE);
        List(MOTION_MODE_GENERAL, {MOTION_COMBO_ATTACK_1, MOTION_COMBO_ATTACK_2, MOTION_COMBO_ATTACK_3});
        List(MOTION_MODE_BOW, {MOTION_COMBO_ATTACK_1, MOTION_COMBO_ATTACK_2});
        List(MOTION_MODE_HORSE, {MOTION_COMBO_ATTACK_1, MOTION_COMBO_ATTACK_2});
        // Starts a new capture so that messages from the set-up do not count in a test. The old
        // one is released first, because a plain assignment would build the new capture while the
        // old one still existed.
        m_log.reset();
        m_log = std::make_unique<testsupport::SyserrCapture>(true);
    }

    // Makes room for the whole list, then fills it by position from 0. The step with combo index n
    // is therefore at n - 1.
    void List(WORD wMode, const std::vector<WORD>& c_rMotions)
    {
        m_pRace->ReserveComboAttack(wMode, 0, DWORD(c_rMotions.size()));
        for (size_t i = 0; i < c_rMotions.size(); ++i)
            m_pRace->RegisterCombo(wMode, 0, DWORD(i), c_rMotions[i]);
    }

    // The local time at which the current motion has played the seconds.
    static void At(CActorInstance& rActor, float fMotionTime)
    {
        // Counted from the start of the current motion, so the same number means the same point in
        // each step of a combo.
        rActor.SetLocalTime(rActor.GetCurrentMotionNode().fStartTime + fMotionTime);
    }

    std::unique_ptr<AttackProbe> MakeFighter(WORD wMode = MOTION_MODE_GENERAL)
    {
        auto pActor = MakeActor(c_dwRace);
        pActor->SetMotionMode(wMode);
        pActor->SetEventHandler(&m_recorder);
        return pActor;
    }
};
} // namespace

// Walks one combo through the whole list and past its end, with one input in each window.
TEST_F(ComboTest, AComboStepIsIgnoredReservedTakenAtOnceOrDroppedByItsInputWindows)
{
    auto pActor = MakeFighter();
    // With no combo running, the first step starts at once, the index goes from 0 to 1 and the
    // direction is reported.
    EXPECT_TRUE(pActor->InputComboAttackCommand(45.0f));
    EXPECT_EQ(pActor->GetComboIndex(), 1u);
    EXPECT_EQ(pActor->GetCurrentMotionNumber(), DWORD(MOTION_COMBO_ATTACK_1));
    ASSERT_EQ(m_recorder.m_attackRotations.size(), 1u);
    EXPECT_FLOAT_EQ(m_recorder.m_attackRotations[0], 45.0f);

    // 0.1 s before the pre-input time: ignored.
    At(*pActor, 0.2f);
    EXPECT_FALSE(pActor->InputComboAttackCommand(45.0f));
    EXPECT_FALSE(pActor->m_isPreInput);
    // After it: reserved, and run by the frame update once the direct-input time has passed.
    At(*pActor, 0.35f);
    // False means that no step ran now; the reservation shows only in m_isPreInput.
    EXPECT_FALSE(pActor->InputComboAttackCommand(45.0f));
    EXPECT_TRUE(pActor->m_isPreInput);
    EXPECT_FALSE(pActor->InputComboAttackCommand(45.0f)) << "one reservation at a time";
    At(*pActor, 0.45f);
    // 0.45 is past the pre-input time but not yet at 0.5, so the reservation has to wait.
    pActor->UpdateComboAttack();
    EXPECT_EQ(pActor->GetCurrentMotionNumber(), DWORD(MOTION_COMBO_ATTACK_1));
    At(*pActor, 0.55f);
    pActor->UpdateComboAttack();
    EXPECT_EQ(pActor->GetCurrentMotionNumber(), DWORD(MOTION_COMBO_ATTACK_2));
    EXPECT_EQ(pActor->GetComboIndex(), 2u);
    EXPECT_FALSE(pActor->m_isPreInput);

    // Between the direct-input time and the limit: at once.
    At(*pActor, 0.6f);
    EXPECT_TRUE(pActor->InputComboAttackCommand(45.0f));
    EXPECT_EQ(pActor->GetCurrentMotionNumber(), DWORD(MOTION_COMBO_ATTACK_3));

    // Past the list's end the step is refused and logged.
    At(*pActor, 0.6f);
    // Returns true although no step runs: the input was in its window, and the refusal shows only
    // in the log and in the unchanged motion. Index 4 means position 3 in a list of 3.
    EXPECT_TRUE(pActor->InputComboAttackCommand(45.0f));
    EXPECT_EQ(pActor->GetCurrentMotionNumber(), DWORD(MOTION_COMBO_ATTACK_3));
    EXPECT_TRUE(m_log->Has("CActorInstance::__RunNextCombo(wComboType=0, wComboIndex=4) - (dwComboArrayIndex=3) >= "
                           "(pComboData->ComboIndexVector.size()=3)"));

    // After the input limit: dropped.
    At(*pActor, 0.85f);
    EXPECT_FALSE(pActor->InputComboAttackCommand(45.0f));
    EXPECT_FALSE(pActor->m_isPreInput);
    EXPECT_FALSE(pActor->m_isNextPreInput);
    // Only the steps that really ran were reported, and the refused fourth one is not among them.
    EXPECT_EQ(m_recorder.m_attackMotions,
              (std::vector<UINT>{MOTION_COMBO_ATTACK_1, MOTION_COMBO_ATTACK_2, MOTION_COMBO_ATTACK_3}));
}

// The bow differs from the general mode here: an input after the limit is kept in m_isNextPreInput
// instead of being dropped.
TEST_F(ComboTest, ABowInputAfterTheLimitShootsOnceTheComboIsOver)
{
    auto pActor = MakeFighter(MOTION_MODE_BOW);
    ASSERT_TRUE(pActor->InputComboAttackCommand(0.0f));
    At(*pActor, 0.85f);
    EXPECT_FALSE(pActor->InputComboAttackCommand(0.0f));
    EXPECT_TRUE(pActor->m_isNextPreInput);
    // The combo is still running with index 1, so the kept input does not start anything yet.
    pActor->UpdateComboAttack();
    EXPECT_EQ(pActor->GetComboIndex(), 1u);

    // The shot ends into waiting, which ends the combo; the reserved shot then starts a new one.
    At(*pActor, 1.05f);
    // The motion update has to come before the combo update: it ends the one-second shot and sets
    // the index to 0, which the kept input waits for.
    pActor->UpdateMotion();
    ASSERT_EQ(pActor->GetCurrentMotionNumber(), DWORD(MOTION_WAIT));
    EXPECT_EQ(pActor->GetComboIndex(), 0u);
    pActor->UpdateComboAttack();
    EXPECT_EQ(pActor->GetCurrentMotionNumber(), DWORD(MOTION_COMBO_ATTACK_1));
    EXPECT_EQ(pActor->GetComboIndex(), 1u);
    EXPECT_FALSE(pActor->m_isNextPreInput);
}

// The list has two steps. The first input plays step 1; the second plays step 2 and sets the index
// back to 1, so the third input plays step 2 again and not step 1.
TEST_F(ComboTest, AMountedComboGoesRoundFromTheListsSecondStep)
{
    // Declared before the rider and so destroyed after it, which keeps the linked actor alive for
    // as long as the rider is.
    auto pHorse = MakeActor(c_dwRace);
    auto pRider = MakeFighter(MOTION_MODE_HORSE);
    ASSERT_TRUE(pRider->SetLinkedInstance(pHorse.get()));
    ASSERT_TRUE(pRider->InputComboAttackCommand(0.0f));
    for (int i = 0; i < 2; ++i)
    {
        At(*pRider, 0.6f);
        ASSERT_TRUE(pRider->InputComboAttackCommand(0.0f));
        EXPECT_EQ(pRider->GetComboIndex(), 1u);
    }
    EXPECT_EQ(m_recorder.m_attackMotions,
              (std::vector<UINT>{MOTION_COMBO_ATTACK_1, MOTION_COMBO_ATTACK_2, MOTION_COMBO_ATTACK_2}));
}

// Combo type 1 has no list in any mode here. The sword mode asks for it and fails; the general
// mode ignores the type and uses list 0.
TEST_F(ComboTest, TheComboTypeCountsOnlyInWeaponModesAndAMissingListIsLogged)
{
    auto pSword = MakeFighter(MOTION_MODE_ONEHAND_SWORD);
    pSword->SetComboType(1);
    // As with a step past the end of the list, the call returns true although nothing started.
    EXPECT_TRUE(pSword->InputComboAttackCommand(0.0f));
    EXPECT_EQ(pSword->GetCurrentMotionNumber(), DWORD(MOTION_WAIT));
    EXPECT_TRUE(m_log->Has("CActorInstance::__RunNextCombo(wComboType=1, wComboIndex=1) - "
                           "m_pkCurRaceData->GetComboDataPointer(m_wcurMotionMode=2, &pComboData) == NULL"));

    auto pHand = MakeFighter(MOTION_MODE_GENERAL);
    pHand->SetComboType(1);
    EXPECT_TRUE(pHand->InputComboAttackCommand(0.0f));
    EXPECT_EQ(pHand->GetCurrentMotionNumber(), DWORD(MOTION_COMBO_ATTACK_1));

    // A running combo that lost its motion data ends.
    pHand->m_pkCurRaceMotionData = nullptr;
    // A reservation is set as well, to show that the clean-up takes it away together with the
    // combo index.
    pHand->m_isPreInput = TRUE;
    pHand->UpdateComboAttack();
    EXPECT_EQ(pHand->GetComboIndex(), 0u);
    EXPECT_FALSE(pHand->m_isPreInput);
    EXPECT_NE(m_log->LogText().find("Attacking motion data is NULL! : 1"), std::string::npos);
}

// Covers the start from waiting, the repeat near the end of a swing and two refusals. The recorder
// has to stay at two entries.
TEST_F(ComboTest, ANormalAttackStartsFromWaitingOrLateInTheLastOne)
{
    auto pActor = MakeFighter();
    // Any place but the origin, so that the stored attack position cannot match by accident.
    pActor->SetPixelPosition(D3DXVECTOR3(10, 20, 0));
    EXPECT_TRUE(pActor->InputNormalAttackCommand(90.0f));
    EXPECT_EQ(pActor->GetCurrentMotionNumber(), DWORD(MOTION_NORMAL_ATTACK));
    EXPECT_EQ(pActor->GetTargetRotation(), 90.0f);
    EXPECT_EQ(pActor->m_v3AttackPixelPosition, D3DXVECTOR3(10, 20, 0));
    At(*pActor, 0.5f);
    EXPECT_FALSE(pActor->InputNormalAttackCommand(90.0f));
    // 0.5 s into the one-second swing was too early; with 0.05 s left the next attack may start.
    At(*pActor, 0.95f);
    EXPECT_TRUE(pActor->InputNormalAttackCommand(180.0f));
    EXPECT_EQ(m_recorder.m_attackMotions, (std::vector<UINT>{MOTION_NORMAL_ATTACK, MOTION_NORMAL_ATTACK}));
    EXPECT_EQ(m_recorder.m_attackRotations, (std::vector<float>{90.0f, 180.0f}));

    // Neither waiting nor late in a swing: refused; a mode without a normal attack starts and reports nothing.
    ASSERT_TRUE(pActor->InterceptOnceMotion(MOTION_DAMAGE));
    // Only 0.01 s of the damage motion is left, so being close to the end is not enough: the
    // motion has to be an attack.
    At(*pActor, 0.49f);
    EXPECT_FALSE(pActor->InputNormalAttackCommand(0.0f));
    auto pArcher = MakeFighter(MOTION_MODE_BOW);
    EXPECT_FALSE(pArcher->InputNormalAttackCommand(0.0f));
    EXPECT_EQ(m_recorder.m_attackMotions.size(), 2u);
}

// A long random run for what single cases miss. It checks that positions stay finite and that
// enough hits and pushes happened for the run to mean something.
TEST_F(ComboTest, SeededCombatSoakOfFiftyActors)
{
    // Swinging combo steps that knock down and push, with events opened now and then.
    const std::string keys = "HittingType 1\nStiffenTime 0.05\nInvisibleTime 0.1\nExternalForce 20\n";
    // One hit data with three positions, at 0.2, 0.4 and 0.6 s, which swing the weapon to either
    // side.
    const char* const c_szSweep = "0.2 0 0 0 150 0 0 0.4 0 0 0 150 50 0 0.6 0 0 0 150 -50 0";
    for (WORD wMotion : {MOTION_COMBO_ATTACK_1, MOTION_COMBO_ATTACK_2, MOTION_COMBO_ATTACK_3})
        AddMotion(m_pRace, wMotion, 1.0f, AttackingData(2, keys, {c_szSweep}) + ComboInput(0.3f, 0.5f, 0.8f));
    m_event.AttackData = Blow(2, 15.0f);
    m_event.AttackData.fInvisibleTime = 0.1f;
    m_event.AttackData.iHitLimitCount = 3;

    // The fixed seed makes a failure repeatable with the same build. Adding, removing or moving a
    // draw changes everything that comes after it.
    std::mt19937 random(45);
    auto Uniform = [&random](float fMin, float fMax)
    { return std::uniform_real_distribution<float>(fMin, fMax)(random); };
    auto Chance = [&](float fChance) { return Uniform(0.0f, 1.0f) < fChance; };
    // PC is listed twice, so it is drawn with a chance of 2 in 7 and the other types with 1 in 7.
    const DWORD adwTypes[] = {CActorInstance::TYPE_PC,      CActorInstance::TYPE_PC, CActorInstance::TYPE_ENEMY,
                              CActorInstance::TYPE_NPC,     CActorInstance::TYPE_2,  CActorInstance::TYPE_4,
                              CActorInstance::TYPE_BUILDING};

    std::vector<std::unique_ptr<AttackProbe>> actors;
    for (DWORD i = 0; i < 50; ++i)
    {
        const D3DXVECTOR3 v3World(Uniform(-250, 250), Uniform(-250, 250), 0.0f);
        // Actors 9, 19, 29, 39 and 49 are of the huge race: five in fifty.
        auto pActor = MakeVictim(i % 10 == 9 ? c_dwHuge : c_dwRace, v3World, Uniform(0, 360));
        pActor->SetActorType(adwTypes[random() % std::size(adwTypes)]);
        // Ids run from 1 to 50, the same range the random owners below are drawn from, so an owner
        // is always one of these actors.
        pActor->SetVirtualID(i + 1);
        pActor->SetEventHandler(&m_recorder);
        actors.push_back(std::move(pActor));
    }
    actors[0]->SetMainActor();

    size_t uPushedFrames = 0;
    // 300 frames of 20 ms make six seconds of fighting.
    for (int iFrame = 0; iFrame < 300; ++iFrame)
    {
        Tick(20);
        for (auto& pActor : actors)
        {
            pActor->UpdatePhysics();
            pActor->UpdateRotation();
            // Before UpdateMotion, so that a reserved step can still follow a motion which that
            // update would end into waiting, breaking the combo off.
            pActor->UpdateComboAttack();
            pActor->UpdateAdvancingPointInstance();
            pActor->UpdateMotion();
            // At 50 frames a second this comes to about four inputs a second for each actor,
            // enough to fall into the different input windows.
            if (Chance(0.08f))
                pActor->InputComboAttackCommand(Uniform(0, 360));
            if (Chance(0.01f))
                pActor->SetOwner(DWORD(random() % 50 + 1));
            if (Chance(0.005f))
                pActor->WillBeDead();
            // The draw is made for dead actors only. A body stays down for 20 frames on average,
            // so the field does not run out of fighters.
            if (pActor->IsDead() && Chance(0.05f))
            {
                pActor->Revive();
                pActor->Stop();
            }
            if (Chance(0.01f))
            {
                OpenAttackEvent(*pActor, pActor->GetActorPosition(), 3);
                // Has to follow OpenAttackEvent, which replaces the spheres with one of radius 20.
                pActor->m_kSplashArea.SphereVector[0].fRadius = 120.0f;
            }
        }
        // Runs after all actors have been updated, so each pair is tested on the same frame. Every
        // actor meets every other and itself: 2500 calls a frame.
        for (auto& pAttacker : actors)
            for (auto& pVictim : actors)
                pAttacker->ProcessAttackOn(pVictim.get());
        bool isAnyPushed = false;
        for (auto& pActor : actors)
        {
            isAnyPushed = isAnyPushed || pActor->IsPushing();
            pActor->Transform();
            // The hit spheres do not follow the actor by themselves here; without this step they
            // would stay where the actor was created.
            pActor->PlaceHitSpheres(pActor->GetActorPosition());
            const D3DXVECTOR3& c_rv3 = pActor->GetActorPosition();
            // Checked in each frame, so the run stops at the first bad position, before it can
            // spread to other actors through pushes.
            ASSERT_TRUE(std::isfinite(c_rv3.x) && std::isfinite(c_rv3.y) && std::isfinite(c_rv3.z));
        }
        uPushedFrames += isAnyPushed ? 1 : 0;
    }
    // Lower bounds and not exact counts: they fail when the fighters hardly touch each other, and
    // they leave room for changes in the random course.
    EXPECT_GT(m_recorder.m_hits.size(), 100u);
    EXPECT_GT(uPushedFrames, 0u);
}
