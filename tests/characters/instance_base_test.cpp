// The character instance: creation from the record, the pool and the manager's slots, speeds, the render order,
// fading out and the frame counters.
#include "characters/AbstractPlayer.h"
#include "tests/characters/CharacterFixture.h"
#include "tests/features/FakePlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using chartest::CharacterFixture;
using chartest::TInstancePtr;

// Builds character instances from creation records and reads back what creation, the frame passes
// and deletion made of them. A record goes through Create, which needs race data for the record's
// race and may take name, level or colour from the monster table; the results are then read from
// the instance and its actor. Several tests work on state shared by all instances: the pool, the
// effect containers, the frame counters and the manager's main slot. Race data must therefore be
// made before an instance is created, and shared state is reset around its use.
constexpr DWORD c_dwBasePlayerRace = 3;
constexpr DWORD c_dwBaseMonsterRace = 101;
constexpr BYTE c_bBaseEnemy = CInstanceBase::INSTANCE_TYPE_ENEMY;
constexpr BYTE c_bBasePlayer = CInstanceBase::INSTANCE_TYPE_PLAYER;

class InstanceBaseTest : public CharacterFixture
{
public:
    void SetUp() override
    {
        CharacterFixture::SetUp();
        // Both races get race data, but just the monster race gets a row in the monster table, so
        // a test that needs a row for the player race adds its own.
        for (DWORD dwRace : {c_dwBasePlayerRace, c_dwBaseMonsterRace})
            MakeRace(dwRace);
        m_monsters.monsters[c_dwBaseMonsterRace] = {"Wild Dog", 33, 0, 0};
    }
};

// Records who the player is told has died.
class CDeathRecorder : public testsupport::CFakePlayer
{
public:
    // Declaring a recorder is enough to receive the notices: the test does not hand it to anyone.
    void NotifyCharacterDead(DWORD dwVID) override { deaths.push_back(dwVID); }
    std::vector<DWORD> deaths;
};

TEST_F(InstanceBaseTest, AnchoredObjectStandsAtTheHeightOfItsAffectHalvesAndTakesNoAffects)
{
    // The heights compared below come from the map, so it is loaded before the instance is
    // created.
    LoadMap();
    MakeRace(14201);
    CInstanceBase::SCreateData kData = Record(CInstanceBase::INSTANCE_TYPE_OBJECT, 14201, 7, 20000, 5000);
    // For this race the two halves of the affect flags are not affects but a point, x 1000 and y
    // 2000, at which the ground height is sampled.
    kData.m_kAffectFlags.SetParts(1000, 2000);
    const float fAnchorHeight = m_background->GetHeight(1000.0f, 2000.0f);
    // On level ground both samples would agree and the height check further down would prove
    // nothing.
    ASSERT_NE(fAnchorHeight, m_background->GetHeight(20000.0f, 5000.0f)) << "the map needs uneven ground";

    TInstancePtr pkInst = Create(kData);
    ASSERT_TRUE(pkInst);
    TPixelPosition kPos;
    pkInst->GetPixelPosition(&kPos);
    EXPECT_FLOAT_EQ(kPos.x, 20000.0f);
    EXPECT_FLOAT_EQ(kPos.y, 5000.0f);
    // x and y come from the record, z from the ground at the anchor point.
    EXPECT_FLOAT_EQ(kPos.z, fAnchorHeight);
    // The flags were used up as coordinates, so the instance must not show them as affects.
    EXPECT_EQ(pkInst->GetAffectFlags(), CAffectFlagContainer());

    // Any other race stands on the ground at its own point, with its affects.
    CInstanceBase::SCreateData kOther = kData;
    // Type, position and flags stay the same, so the race alone decides between the two
    // behaviours.
    kOther.m_dwRace = c_dwBaseMonsterRace;
    kOther.m_dwVID = 8;
    TInstancePtr pkOther = Create(kOther);
    ASSERT_TRUE(pkOther);
    pkOther->GetPixelPosition(&kPos);
    EXPECT_FLOAT_EQ(kPos.z, m_background->GetHeight(20000.0f, 5000.0f));
    EXPECT_EQ(pkOther->GetAffectFlags(), kData.m_kAffectFlags);
}

TEST_F(InstanceBaseTest, ShownLevelComesFromTheMonsterTableForMonsterTypesAboveRace8)
{
    // Create refuses a race without data, so race 8 needs some although it has no row in the
    // monster table.
    MakeRace(8);
    // Each record carries level 5 and the table says 33, so the shown number tells where it came
    // from. For race 101 the enemy and type 2 take 33, while the NPC keeps 5.
    struct SCase
    {
        BYTE bType;
        DWORD dwRace;
        DWORD dwShown;
    } cases[] = {
        {c_bBaseEnemy, c_dwBaseMonsterRace, 33},
        {CInstanceBase::INSTANCE_TYPE_2, c_dwBaseMonsterRace, 33},
        {CInstanceBase::INSTANCE_TYPE_NPC, c_dwBaseMonsterRace, 5},
        {c_bBasePlayer, c_dwBasePlayerRace, 5},
        {c_bBaseEnemy, 8, 5},
    };
    DWORD dwVID = 1;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << int(c.bType) << " race " << c.dwRace);
        CInstanceBase::SCreateData kData = Record(c.bType, c.dwRace, dwVID++);
        kData.m_dwLevel = 5;
        TInstancePtr pkInst = Create(kData);
        ASSERT_TRUE(pkInst);
        EXPECT_EQ(pkInst->GetLevel(), c.dwShown);
        EXPECT_EQ(pkInst->GetVirtualNumber(), c.dwRace);
    }
}

TEST_F(InstanceBaseTest, ShownNameOfPortalsAndType9)
{
    // A portal's name is cut at its first blank, so this one shows as Gate.
    m_monsters.monsters[c_dwBaseMonsterRace].name = "Gate of the north";
    // A blank in the first place does not cut the name, which would leave nothing of it; the text
    // is shown whole.
    m_monsters.monsters[c_dwBasePlayerRace] = {" Lead blank", 0, 0, 0};
    // The last two rows use the same table row as the first: type 9 shows an empty name, and the
    // enemy shows the name of its record.
    struct SCase
    {
        BYTE bType;
        DWORD dwRace;
        const char* c_szShown;
    } cases[] = {
        {CInstanceBase::INSTANCE_TYPE_WARP, c_dwBaseMonsterRace, "Gate"},
        {CInstanceBase::INSTANCE_TYPE_WARP, c_dwBasePlayerRace, " Lead blank"},
        {CInstanceBase::INSTANCE_TYPE_9, c_dwBaseMonsterRace, ""},
        {c_bBaseEnemy, c_dwBaseMonsterRace, "name"},
    };
    DWORD dwVID = 1;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.c_szShown);
        TInstancePtr pkInst = Create(Record(c.bType, c.dwRace, dwVID++));
        ASSERT_TRUE(pkInst);
        EXPECT_STREQ(pkInst->GetNameString(), c.c_szShown);
    }
    // A portal whose race the table lacks keeps the record's name.
    m_monsters.monsters.clear();
    TInstancePtr pkInst = Create(Record(CInstanceBase::INSTANCE_TYPE_WARP, c_dwBaseMonsterRace, dwVID));
    ASSERT_TRUE(pkInst);
    EXPECT_STREQ(pkInst->GetNameString(), "name");
}

TEST_F(InstanceBaseTest, FirstMotionFollowsTheSpawnAndDeadBits)
{
    // The spawn motion needs both the spawn bit and the monster: a player with the same bit starts
    // waiting, and so does a monster without it. The spawn motion plays once, the wait motion
    // loops.
    struct SCase
    {
        BYTE bType;
        DWORD dwRace;
        DWORD dwStateFlags;
        DWORD dwMotion;
        DWORD dwLoopType;
    } cases[] = {
        {c_bBaseEnemy, c_dwBaseMonsterRace, CInstanceBase::STATE_SPAWN, MOTION_SPAWN, CActorInstance::MOTION_LOOP_ONCE},
        {c_bBasePlayer, c_dwBasePlayerRace, CInstanceBase::STATE_SPAWN, MOTION_WAIT, CActorInstance::MOTION_LOOP_LOOP},
        {c_bBaseEnemy, c_dwBaseMonsterRace, 0, MOTION_WAIT, CActorInstance::MOTION_LOOP_LOOP},
    };
    DWORD dwVID = 1;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << int(c.bType) << " flags " << c.dwStateFlags);
        CInstanceBase::SCreateData kData = Record(c.bType, c.dwRace, dwVID++);
        kData.m_dwStateFlags = c.dwStateFlags;
        TInstancePtr pkInst = Create(kData);
        ASSERT_TRUE(pkInst);
        EXPECT_EQ(pkInst->GetActorInstance().GetCurrentMotionNumber(), c.dwMotion);
        EXPECT_EQ(pkInst->GetActorInstance().GetCurrentMotionNode().iMotionType, c.dwLoopType);
        EXPECT_FALSE(pkInst->IsDead());
    }

    CInstanceBase::SCreateData kDead = Record(c_bBaseEnemy, c_dwBaseMonsterRace, dwVID);
    // Three bits are set together to show that each query reads its own bit.
    kDead.m_dwStateFlags = CInstanceBase::STATE_DEAD | CInstanceBase::STATE_PK | CInstanceBase::STATE_PARTY;
    TInstancePtr pkDead = Create(kDead);
    ASSERT_TRUE(pkDead);
    EXPECT_TRUE(pkDead->IsDead());
    EXPECT_TRUE(pkDead->IsPKMarked());
    EXPECT_TRUE(pkDead->IsPartyMemberFlag());
}

TEST_F(InstanceBaseTest, SpeedsAbove1100CountAsZero)
{
    // The factor is the speed divided by 100, so 150 gives 1.5 and 1100 still gives 11. From 1101
    // on it is 0, which also covers 0xFFFFFFFF, the value a -1 has as a DWORD.
    struct SCase
    {
        DWORD dwSpeed;
        float fFactor;
    } cases[] = {{1101, 0.0f}, {1100, 11.0f}, {100, 1.0f}, {150, 1.5f}, {0xFFFFFFFF, 0.0f}};
    DWORD dwVID = 1;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.dwSpeed);
        CInstanceBase::SCreateData kData = Record(c_bBaseEnemy, c_dwBaseMonsterRace, dwVID++);
        kData.m_dwMovSpd = c.dwSpeed;
        kData.m_dwAtkSpd = c.dwSpeed;
        TInstancePtr pkInst = Create(kData);
        ASSERT_TRUE(pkInst);
        EXPECT_FLOAT_EQ(pkInst->GetActorInstance().GetMoveSpeed(), c.fFactor);
        EXPECT_FLOAT_EQ(pkInst->GetActorInstance().GetAttackSpeed(), c.fFactor);
    }
}

TEST_F(InstanceBaseTest, CreateStepsAroundTheRace)
{
    // A race without data refuses the instance.
    EXPECT_FALSE(Create(Record(c_bBaseEnemy, 999, 1)));
    // Even the refused creation leaves one entry of 300. It is checked here, before the next
    // creations can add their own.
    EXPECT_EQ(m_app.adwFarClipDelays, std::vector<DWORD>{300});

    // The monster colour turns into the modulate mode with the colour's bytes; players keep theirs.
    m_monsters.monsters[c_dwBaseMonsterRace].color = 0x80FF4000;
    // The player race gets the same colour, so the difference below comes from the instance's type
    // and not from a missing row.
    m_monsters.monsters[c_dwBasePlayerRace].color = 0x80FF4000;
    CInstanceBase::SetEffectContainer(CInstanceBase::EFFECT_HIT, "", 0x1234);
    TInstancePtr pkMob = Create(Record(c_bBaseEnemy, c_dwBaseMonsterRace, 2));
    TInstancePtr pkPlayer = Create(Record(c_bBasePlayer, c_dwBasePlayerRace, 3));
    // The container is emptied before the checks. The monster still reports 0x1234 afterwards, so
    // the hit effect is taken over at creation and not looked up at each hit.
    CInstanceBase::SetEffectContainer(CInstanceBase::EFFECT_HIT, "", 0);
    ASSERT_TRUE(pkMob && pkPlayer);
    const CActorInstance& c_rkMob = pkMob->GetActorInstance();
    EXPECT_EQ(c_rkMob.GetRenderMode(), DWORD(CActorInstance::RENDER_MODE_MODULATE));
    // The colour is read as ARGB bytes: in 0x80FF4000 red is FF or 1.0, green is 40 or 64/255, and
    // blue is 00.
    EXPECT_FLOAT_EQ(c_rkMob.GetAddColor().r, 1.0f);
    EXPECT_FLOAT_EQ(c_rkMob.GetAddColor().g, 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(c_rkMob.GetAddColor().b, 0.0f);
    EXPECT_EQ(pkPlayer->GetActorInstance().GetRenderMode(), DWORD(CActorInstance::RENDER_MODE_NORMAL));
    EXPECT_EQ(c_rkMob.GetBattleHitEffect(), 0x1234u);

    // Everything fades in over half a second; the label is registered.
    EXPECT_FLOAT_EQ(c_rkMob.GetAlphaValue(), 0.0f);
    EXPECT_TRUE(c_rkMob.IsAlphaBlending());
    EXPECT_TRUE(pkMob->IsTextTailAttached());
}

TEST_F(InstanceBaseTest, FadingInstancesSortAfterEveryOpaqueOne)
{
    MakeRace(1);
    std::vector<TInstancePtr> instances;
    DWORD dwVID = 1;
    // The races come in as 101, 1 and 3, so the expected order cannot arise from leaving the list
    // alone.
    for (DWORD dwRace : {c_dwBaseMonsterRace, DWORD(1), c_dwBasePlayerRace})
        instances.push_back(Create(Record(c_bBaseEnemy, dwRace, dwVID++)));
    // The fading one has the lowest race.
    instances.push_back(Create(Record(c_bBaseEnemy, 1, dwVID++)));
    for (const TInstancePtr& pkInst : instances)
    {
        ASSERT_TRUE(pkInst);
        // A new instance starts at alpha 0 and would count as fading, so each is made opaque
        // first.
        pkInst->SetAlpha(1.0f);
    }
    CInstanceBase* pkFading = instances.back().get();
    // With race 1 this instance would sort to the front if the race were compared before the
    // fading.
    pkFading->SetAlpha(0.5f);

    std::vector<CInstanceBase*> order;
    for (const TInstancePtr& pkInst : instances)
        order.push_back(pkInst.get());
    // std::sort needs a strict order, so IsRenderedBefore must answer false for an instance
    // against itself or an equal one.
    std::sort(order.begin(), order.end(),
              [](const CInstanceBase* a, const CInstanceBase* b) { return a->IsRenderedBefore(*b); });
    EXPECT_EQ(order.back(), pkFading);
    EXPECT_EQ(order[0]->GetRace(), 1u);
    EXPECT_EQ(order[1]->GetRace(), c_dwBasePlayerRace);
    EXPECT_EQ(order[2]->GetRace(), c_dwBaseMonsterRace);
    // Equal keys are not less.
    EXPECT_FALSE(order[0]->IsRenderedBefore(*order[0]));
}

TEST_F(InstanceBaseTest, PoolReusesInstancesAndTheManagerForgetsThem)
{
    CInstanceBase::SCreateData kData = Record(c_bBasePlayer, c_dwBasePlayerRace, 10);
    kData.m_isMain = true;
    CInstanceBase* pkInst = CInstanceBase::New();
    // The test does the manager's part here: it enters the instance under its VID by hand and
    // erases it again after Delete.
    m_characters.instances[10] = pkInst;
    ASSERT_TRUE(pkInst->Create(kData));
    // Creating from a record marked as main is what fills the manager's main slot.
    EXPECT_EQ(m_characters.pkMain, pkInst);
    EXPECT_TRUE(pkInst->IsMainInstance());
    EXPECT_TRUE(pkInst->GetActorInstance().IsMainActor());

    // Destroying the main instance clears the manager's main slot, and the instance starts over.
    pkInst->Destroy();
    EXPECT_EQ(m_characters.pkMain, nullptr);
    EXPECT_EQ(pkInst->GetRace(), 0u);
    EXPECT_STREQ(pkInst->GetNameString(), "");
    EXPECT_FALSE(pkInst->IsTextTailAttached());

    // Destroy empties the instance but does not give it back, so the same object can be created
    // again.
    ASSERT_TRUE(pkInst->Create(kData));
    // The size is read while the instance is in use. The same size after Delete and New shows that
    // the pool did not grow.
    const size_t uPoolSize = CInstanceBase::GetPoolSize();
    CInstanceBase::Delete(pkInst);
    m_characters.instances.erase(10);
    EXPECT_EQ(m_characters.pkMain, nullptr);
    // One entry means that Delete reports the instance to the manager, while the earlier Destroy
    // did not.
    EXPECT_EQ(m_characters.forgotten, std::vector<CInstanceBase*>{pkInst});

    // The next instance is the one given back, reset.
    CInstanceBase* pkAgain = CInstanceBase::New();
    // The pointer is compared and not read through: after Delete the object belongs to the pool.
    EXPECT_EQ(pkAgain, pkInst);
    EXPECT_EQ(CInstanceBase::GetPoolSize(), uPoolSize);
    EXPECT_EQ(pkAgain->GetVirtualID(), 0u);
    EXPECT_EQ(pkAgain->GetLevel(), 0u);
    CInstanceBase::Delete(pkAgain);
    // Deleting null is allowed and does nothing.
    CInstanceBase::Delete(nullptr);
}

TEST_F(InstanceBaseTest, FadingOutLowersTheAlphaByTheFrameTime)
{
    CDeathRecorder player;
    // Deleted while still fading in: the fade-in must not hold the alpha up.
    TInstancePtr pkInst = Create(Record(c_bBaseEnemy, c_dwBaseMonsterRace, 5));
    ASSERT_TRUE(pkInst);
    // Makes sure that the fade-in is still running, the case this test is about.
    ASSERT_TRUE(pkInst->GetActorInstance().IsAlphaBlending());
    // The player is told at once, and the label goes at once, not when the fade ends.
    pkInst->DeleteBlendOut();
    EXPECT_EQ(player.deaths, std::vector<DWORD>{5});
    EXPECT_FALSE(pkInst->IsTextTailAttached());
    EXPECT_EQ(pkInst->GetActorInstance().GetRenderMode(), DWORD(CActorInstance::RENDER_MODE_BLEND));
    // The fade-out starts from full alpha, even though the fade-in had just begun at 0.
    EXPECT_FLOAT_EQ(pkInst->GetAlpha(), 1.0f);

    // Alpha falls by 1.5 per second: 0.5 seconds take off 0.75 and leave 0.25.
    m_app.fElapsed = 0.5f;
    EXPECT_TRUE(pkInst->UpdateDeleting());
    EXPECT_FLOAT_EQ(pkInst->GetAlpha(), 0.25f);
    // Exactly 0 still counts; below it the fade is over.
    m_app.fElapsed = 0.25f / 1.5f;
    EXPECT_TRUE(pkInst->UpdateDeleting());
    // Another 0.015 brings the alpha below 0, and the false answer reports the end. From full
    // alpha the fade lasts about two thirds of a second.
    m_app.fElapsed = 0.01f;
    EXPECT_FALSE(pkInst->UpdateDeleting());
}

TEST_F(InstanceBaseTest, FrameCountersAndInfoText)
{
    TInstancePtr pkShown = Create(Record(c_bBaseEnemy, c_dwBaseMonsterRace, 1));
    CInstanceBase::SCreateData kHidden = Record(c_bBaseEnemy, c_dwBaseMonsterRace, 2);
    // The affect is part of the record, so the instance is invisible from its creation on.
    kHidden.m_kAffectFlags.Set(CInstanceBase::AFFECT_INVISIBILITY, true);
    TInstancePtr pkHidden = Create(kHidden);
    ASSERT_TRUE(pkShown && pkHidden);

    // The counters are shared by all instances, so what earlier tests counted must be cleared.
    CInstanceBase::ResetPerformanceCounter();
    for (CInstanceBase* pkInst : {pkShown.get(), pkHidden.get()})
    {
        pkInst->Update();
        pkInst->Transform();
        pkInst->Deform();
        pkInst->Render();
    }
    // An invisible instance is still updated and counted as such, but deforming and rendering pass
    // it over.
    EXPECT_EQ(CInstanceBase::GetUpdatedCount(), 2);
    EXPECT_EQ(CInstanceBase::GetDeformedCount(), 1);
    EXPECT_EQ(CInstanceBase::GetRenderedCount(), 1);
    EXPECT_FALSE(pkHidden->IsVisible());
    EXPECT_FALSE(pkHidden->CanPickInstance());
    EXPECT_TRUE(pkShown->CanPickInstance());

    // GetInfo appends to the text it is given, so the leading X must survive.
    std::string stInfo = "X ";
    CInstanceBase::GetInfo(&stInfo);
    EXPECT_EQ(stInfo, "X Inst - UC 2, RC 1 Pool - " + std::to_string(CInstanceBase::GetPoolSize()) + " ");
}

TEST_F(InstanceBaseTest, RaceAndTypeQueries)
{
    // Type 4 is static in each row, but its race decides the rest: 13000 and 30119 can be attacked
    // and show HP, 30120 does neither. The enemy shows HP and is no attackable type 4, because
    // that query asks for the type as well.
    struct SCase
    {
        BYTE bType;
        DWORD dwRace;
        bool isStatic;
        bool showsHP;
        bool isAttackableType4;
    } cases[] = {
        {c_bBaseEnemy, 101, false, true, false},
        {CInstanceBase::INSTANCE_TYPE_4, 13000, true, true, true},
        {CInstanceBase::INSTANCE_TYPE_4, 30119, true, true, true},
        {CInstanceBase::INSTANCE_TYPE_4, 30120, true, false, false},
        {CInstanceBase::INSTANCE_TYPE_BUILDING, 101, true, false, false},
        {CInstanceBase::INSTANCE_TYPE_OBJECT, 101, true, false, false},
        {CInstanceBase::INSTANCE_TYPE_NPC, 101, false, false, false},
    };
    DWORD dwVID = 1;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << int(c.bType) << " race " << c.dwRace);
        // Race 101 already has data from SetUp and is simply made again.
        MakeRace(c.dwRace);
        TInstancePtr pkInst = Create(Record(c.bType, c.dwRace, dwVID++));
        ASSERT_TRUE(pkInst);
        EXPECT_EQ(pkInst->IsStaticInstance(), c.isStatic);
        EXPECT_EQ(pkInst->ShowsHPOnTargetBoard(), c.showsHP);
        EXPECT_EQ(pkInst->IsAttackableType4(), c.isAttackableType4);
    }
    // 14204 is still an anchored race and 14205 no longer is.
    EXPECT_TRUE(CInstanceBase::IsAnchoredObjectRace(14204));
    EXPECT_FALSE(CInstanceBase::IsAnchoredObjectRace(14205));
}
} // namespace

namespace
{
TEST_F(InstanceBaseTest, WithoutRaceDataThePassesRunQuietly)
{
    LoadMap();
    CInstanceBase* pkInst = CInstanceBase::New();
    // A failed Create does not give the instance back, so it can still be run through the passes
    // and has to be deleted below.
    EXPECT_FALSE(pkInst->Create(Record(c_bBaseEnemy, 999, 1)));
    // This one has not been through Create at all.
    CInstanceBase* pkBlank = CInstanceBase::New();
    // Taken after the failed Create, so that whatever it logged does not count against the passes.
    const std::string stBefore = m_log->Text() + m_log->LogText();
    // Three rounds also catch a message that appears only once a pass has left something behind
    // for the next.
    for (int i = 0; i < 3; ++i)
        for (CInstanceBase* pk : {pkInst, pkBlank})
        {
            pk->Update();
            pk->Transform();
            pk->Deform();
            pk->Render();
            pk->RenderTrace();
            pk->RenderToShadowMap();
            pk->RenderCollision();
            pk->UpdateDeleting();
        }
    EXPECT_EQ(m_log->Text() + m_log->LogText(), stBefore);
    CInstanceBase::Delete(pkInst);
    CInstanceBase::Delete(pkBlank);
}
} // namespace
