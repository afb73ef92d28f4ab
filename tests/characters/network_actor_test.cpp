// The network actor manager: interpolation on an injected clock, the show rules, instances made and dropped as the
// records come and go, new views, updates and syncs of actors out of view, and hostile numbers.
#include "characters/AbstractGroundItems.h"
#include "characters/manager/PythonCharacterManager.h"
#include "characters/network/NetworkActorManager.h"
#include "foundation/timer/Timer.h"
#include "platform/Clock.h"
#include "tests/characters/CharacterFixture.h"
#include "tests/features/FakePlayer.h"
#include "tests/support/SyserrCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr DWORD c_dwRace = 101;
constexpr DWORD c_dwActorHorseRace = 20030;
// Starts without race data, so creating its instance fails. One test registers it later to see the
// creation succeed after all.
constexpr DWORD c_dwRaceWithoutData = 999;
constexpr LONG c_lMainX = 12800;
constexpr LONG c_lMainY = 12800;
constexpr LONG c_lMin = std::numeric_limits<int32_t>::min();
constexpr LONG c_lMax = std::numeric_limits<int32_t>::max();

// The running clock the records read, set by the test.
class InjectedClock
{
public:
    // The time source keeps a pointer to this object. That is why it cannot be copied and why the
    // destructor takes the source out again before the object is gone.
    InjectedClock()
    {
        platform::SetTimeSource([this] { return m_dwNow; });
        Set(0);
    }
    ~InjectedClock() { platform::SetTimeSource({}); }
    InjectedClock(const InjectedClock&) = delete;
    InjectedClock& operator=(const InjectedClock&) = delete;

    // The running clock reads dwNow from here on.
    void Set(DWORD dwNow)
    {
        // The timer is started at time 0 and the clock is then moved to dwNow, so the running
        // clock reads exactly dwNow. Starting it at dwNow would make it read 0.
        m_dwNow = 0;
        StartRunningTimer();
        m_dwNow = dwNow;
    }
    // The addition is unsigned and may wrap: 0xFFFFFF80 advanced by 0x100 reads 0x80. Some tests
    // below depend on that.
    void Advance(DWORD dwMilliseconds) { m_dwNow += dwMilliseconds; }

private:
    DWORD m_dwNow = 0;
};

// The name follows from the VID, so VID 2 is "actor2", and the log checks below look for exactly
// that text.
SNetworkActorData Actor(DWORD dwVID, BYTE bType, LONG lx, LONG ly, DWORD dwRace = c_dwRace)
{
    SNetworkActorData kData;
    kData.m_dwVID = dwVID;
    kData.m_bType = bType;
    kData.m_dwRace = dwRace;
    kData.m_dwMovSpd = 100;
    kData.m_dwAtkSpd = 100;
    kData.m_stName = "actor" + std::to_string(dwVID);
    kData.SetPosition(lx, ly);
    return kData;
}

// dwTime is the server's stamp on the move and dwDuration its length in milliseconds. The record
// times the move from the running clock when it arrives, not from the stamp.
SNetworkMoveActorData Move(DWORD dwVID, LONG lx, LONG ly, DWORD dwDuration, DWORD dwTime = 1000)
{
    SNetworkMoveActorData kMove;
    kMove.m_dwVID = dwVID;
    kMove.m_dwTime = dwTime;
    kMove.m_lPosX = lx;
    kMove.m_lPosY = ly;
    kMove.m_fRot = 90.0f;
    kMove.m_dwFunc = CInstanceBase::FUNC_MOVE;
    kMove.m_dwDuration = dwDuration;
    return kMove;
}

TEST(NetworkActorData, InterpolatesAlongTheMoveOnTheRunningClock)
{
    InjectedClock kClock;
    kClock.Set(5000);
    SNetworkActorData kData = Actor(1, 0, 0, 0);
    // A move from 0 to 1000 in 1000 ms, starting when the clock reads 5000, so the expected x
    // equals the milliseconds passed. The stamp of 77 is only stored and does not affect the
    // position.
    kData.StartMoveTo(77, 1000, 0, 1000);
    EXPECT_EQ(kData.m_dwServerSrcTime, 77u);

    struct SCase
    {
        DWORD dwAt;
        LONG lx;
    };
    // 999 and 1000 lie on either side of the end. 60000 shows that the position stays at the
    // target and does not run on past it.
    for (const SCase& c : {SCase{0, 0}, SCase{400, 400}, SCase{999, 999}, SCase{1000, 1000}, SCase{60000, 1000}})
    {
        kClock.Set(5000 + c.dwAt);
        kData.AdvancePosition();
        EXPECT_EQ(kData.m_lCurX, c.lx) << c.dwAt;
        EXPECT_EQ(kData.m_lCurY, 0) << c.dwAt;
    }

    // A move without a duration is at its end at once.
    kData.StartMoveTo(0, -300, 200, 0);
    // The clock has not moved since StartMoveTo. The target is still reached, so a duration of 0
    // must be handled before anything is divided by it.
    kData.AdvancePosition();
    EXPECT_EQ(kData.m_lCurX, -300);
    EXPECT_EQ(kData.m_lCurY, 200);
}

// Hostile values: coordinates at both ends of 32 bits, the longest duration, a clock that wraps. Every result lies
// between the ends of its move, give or take the float rounding near 2^31, saturated (UBSan checks the conversions).
TEST(NetworkActorData, HostileMovesStayWithinTheirEnds)
{
    // A float has 24 significant bits, so between 2^30 and 2^31 neighbouring values are 128 apart.
    // A result may be off by that step without being wrong.
    constexpr int c_iRounding = 128;
    InjectedClock kClock;
    struct SCase
    {
        LONG lSrc, lDst;
        DWORD dwStart, dwDuration;
    };
    const SCase aCases[] = {
        {c_lMin, c_lMax, 0, 0xFFFFFFFF}, {c_lMax, c_lMin, 0xFFFFFF00, 0xFFFFFFFF}, {c_lMax, c_lMax, 0xFFFFFFF0, 1000},
        {c_lMin, c_lMin, 0xFFFFFFFF, 2}, {c_lMax - 1, c_lMin + 1, 0x80000000, 7},  {0, c_lMax, 0xFFFFFFFE, 0},
    };
    for (const SCase& c : aCases)
    {
        kClock.Set(c.dwStart);
        SNetworkActorData kData = Actor(1, 0, c.lSrc, c.lDst);
        // The source is (lSrc, lDst) and the target (lDst, lSrc), so each case runs in both
        // directions at once, one on each axis. From c_lMin to c_lMax the distance is 2^32 - 1,
        // which does not fit a signed 32-bit number.
        kData.StartMoveTo(0xFFFFFFFF, c.lDst, c.lSrc, c.dwDuration);
        // The steps add up: the clock is 0, 1, 4, 0x104 and 0x80000103 past the start, and the
        // last step wraps it round to 0x103. A move may therefore seem to jump back, and only its
        // limits are checked.
        for (DWORD dwStep : {0u, 1u, 3u, 0x100u, 0x7FFFFFFFu, 0x80000000u})
        {
            kClock.Advance(dwStep);
            kData.AdvancePosition();
            for (LONG lCur : {kData.m_lCurX, kData.m_lCurY})
            {
                // Compared in 64 bits, because taking 128 from c_lMin or adding it to c_lMax would
                // overflow 32 bits.
                EXPECT_GE(int64_t(lCur), int64_t(std::min(c.lSrc, c.lDst)) - c_iRounding);
                EXPECT_LE(int64_t(lCur), int64_t(std::max(c.lSrc, c.lDst)) + c_iRounding);
            }
        }
    }
    // Across the wrap of the clock the move goes on: 0x100 ms into a 0x200 ms move.
    kClock.Set(0xFFFFFF80);
    SNetworkActorData kData = Actor(1, 0, 0, 0);
    kData.StartMoveTo(0, 512, 0, 0x200);
    // The clock goes from 0xFFFFFF80 to 0x80, and the unsigned difference is still 0x100. That is
    // 256 of 512 ms, half of the way to 512.
    kClock.Advance(0x100);
    kData.AdvancePosition();
    EXPECT_EQ(kData.m_lCurX, 256);
}

// The show rules without a character manager: records only.
TEST(NetworkActorManagerRecords, ShowRulesAndTheDistanceAtBothEndsOf32Bits)
{
    InjectedClock kClock;
    CNetworkActorManager kManager;
    // There is no record for VID 1 yet, so the main position is (0, 0) and the coordinates below
    // are also the offsets from it.
    kManager.SetMainActor(1);
    EXPECT_EQ(kManager.GetMainPositionX(), 0);

    struct SCase
    {
        LONG lx, ly;
        bool isNear;
    };
    // The limit is a straight distance of 20000, itself excluded. (12000, 16000) is exactly 20000
    // and out, while (19999, 199) gives 399999602 against 400000000 and is in. For c_lMin on both
    // axes the sum of squares is 2^63, one more than a signed 64-bit number holds.
    const SCase aCases[] = {
        {20000, 0, false},       {0, -20000, false},     {12000, 16000, false}, {19999, 0, true},
        {19999, 199, true},      {-14142, -14142, true}, {14143, 14142, false}, {c_lMax, c_lMax, false},
        {c_lMin, c_lMin, false}, {c_lMin, 0, false},     {0, 0, true},
    };
    for (const SCase& c : aCases)
        EXPECT_EQ(kManager.IsNearMainPosition(c.lx, c.ly), c.isNear) << c.lx << ", " << c.ly;

    struct SShowCase
    {
        DWORD dwVID;
        DWORD dwRace;
        bool hasAffect7;
        bool isShown;
    };
    // Every record stands at a far corner, so being near never decides the result. What shows an
    // actor is being the main VID, having the affect, or one of the races 14201, 14202 and 14204;
    // the neighbours 14200 and 14205 stay hidden.
    const SShowCase aShow[] = {
        {2, c_dwRace, false, false}, {1, c_dwRace, false, true}, {2, c_dwRace, true, true}, {2, 14200, false, false},
        {2, 14201, false, true},     {2, 14202, false, true},    {2, 14204, false, true},   {2, 14205, false, false},
    };
    for (const SShowCase& c : aShow)
    {
        SNetworkActorData kData = Actor(c.dwVID, 0, c_lMin, c_lMax, c.dwRace);
        kData.m_kAffectFlags.Set(CInstanceBase::AFFECT_SHOW_ALWAYS, c.hasAffect7);
        EXPECT_EQ(kManager.ShouldShowActor(kData), c.isShown) << c.dwVID << " race " << c.dwRace;
    }

    // No main VID: a record of VID 0 is not the main one.
    kManager.Destroy();
    EXPECT_FALSE(kManager.ShouldShowActor(Actor(0, 0, c_lMax, 0)));

    // Without a character manager the records still take every operation.
    kManager.SetMainActor(1);
    kManager.AppendActor(Actor(2, 0, 100, 100));
    kManager.MoveActor(Move(2, 1100, 100, 1000));
    kClock.Advance(500);
    kManager.Update();
    ASSERT_NE(kManager.FindActor(2), nullptr);
    // Half of the 1000 ms move from 100 to 1100 has passed: 100 + 500 = 600. The record advances
    // even though no instance can be made.
    EXPECT_EQ(kManager.FindActor(2)->m_lCurX, 600);
    kManager.SyncActor(2, 5, 6);
    // The owner comes first and the owned actor second: record 2 gets the owner 9.
    kManager.SetActorOwner(9, 2);
    EXPECT_EQ(kManager.FindActor(2)->m_dwOwnerVID, 9u);
    EXPECT_EQ(kManager.FindActor(2)->m_lCurX, 5);
    kManager.RemoveActor(2);
    EXPECT_EQ(kManager.GetActorCount(), 0u);
}

// Keeps each main index it is told, in order, so a test can see that the player was informed again
// when the main instance was replaced.
class CRecordingPlayer : public testsupport::CFakePlayer
{
public:
    void SetMainCharacterIndex(DWORD dwVID) override { mainIndices.push_back(dwVID); }
    std::vector<DWORD> mainIndices;
};

// The count shows when a new view was built, because the items on the ground are cleared at that
// moment.
class CCountingGroundItems : public IAbstractGroundItems
{
public:
    void DeleteAllItems() override { ++iDeleteAll; }
    int iDeleteAll = 0;
};

class NetworkActorTest : public chartest::CharacterWorldFixture
{
public:
    void SetUp() override
    {
        CharacterWorldFixture::SetUp();
        m_log = std::make_unique<testsupport::SyserrCapture>(true);
        m_clock = std::make_unique<InjectedClock>();
        // Set before the character manager exists and before the first UpdateFrameMSec, so
        // everything from there on runs on the injected clock. The server time of 2000 lies after
        // the stamps of 1000 and 1900 that moves carry below.
        m_clock->Set(100000);
        MakeRace(c_dwRace, {MOTION_WAIT, MOTION_WALK, MOTION_RUN, MOTION_DEAD});
        m_characters = std::make_unique<CPythonCharacterManager>();
        UpdateFrameMSec();
        SetServerTime(2000);
    }
    void TearDown() override
    {
        // The network actors are dropped while the character manager still exists, since their
        // instances live there. Clock and log go after both, so they are still in place while
        // those two are taken down.
        m_actors.Destroy();
        m_characters.reset();
        m_clock.reset();
        m_log.reset();
        CharacterWorldFixture::TearDown();
    }

    // The main character announced at the main position; its instance exists afterwards.
    CInstanceBase* AnnounceMain(DWORD dwVID = 1)
    {
        // The main VID has to be known before the record arrives, otherwise the actor would be
        // added like any other and not become the main instance.
        m_actors.SetMainActor(dwVID);
        m_actors.AppendActor(Actor(dwVID, CInstanceBase::INSTANCE_TYPE_PLAYER, c_lMainX, c_lMainY));
        CInstanceBase* pkMain = m_characters->GetInstancePtr(dwVID);
        EXPECT_NE(pkMain, nullptr);
        EXPECT_EQ(m_characters->GetMainInstancePtr(), pkMain);
        return pkMain;
    }
    static TPixelPosition Pos(CInstanceBase* pkInst)
    {
        TPixelPosition kPos;
        pkInst->GetPixelPosition(&kPos);
        return kPos;
    }
    static void MoveInstance(CInstanceBase* pkInst, float fx, float fy)
    {
        pkInst->SetPixelPosition(TPixelPosition(fx, fy, 0.0f));
    }
    // Frames of the character manager and steps of the network actors.
    void Frames(int iCount, float fElapsed = 1.0f / 60.0f)
    {
        // fElapsed is the frame time the application reports. The injected clock does not move
        // here, so a test that wants records to advance must call Advance itself. The network
        // actors step before the characters, so an instance made in this step gets its first
        // update in the same frame.
        m_app.fElapsed = fElapsed;
        for (int i = 0; i < iCount; ++i)
        {
            UpdateFrameMSec();
            m_actors.Update();
            m_characters->Update();
        }
    }
    // Counts every place where the text occurs in the captured log. The search goes on one
    // character after each hit, so a line logged twice gives 2.
    size_t Count(const std::string& c_rLine) const
    {
        const std::string strText = m_log->Text();
        size_t uCount = 0;
        for (size_t i = strText.find(c_rLine); i != std::string::npos; i = strText.find(c_rLine, i + 1))
            ++uCount;
        return uCount;
    }

    // Held by pointer so that SetUp can create them after the base fixture is ready and TearDown
    // can release them in a fixed order.
    std::unique_ptr<testsupport::SyserrCapture> m_log;
    std::unique_ptr<InjectedClock> m_clock;
    std::unique_ptr<CPythonCharacterManager> m_characters;
    CRecordingPlayer m_player;
    CCountingGroundItems m_groundItems;
    CNetworkActorManager m_actors;
};

TEST_F(NetworkActorTest, AFarMonsterComesIntoViewWhereItsMoveHasBroughtIt)
{
    CInstanceBase* pkMain = AnnounceMain();
    EXPECT_EQ(m_player.mainIndices, std::vector<DWORD>{1});
    EXPECT_EQ(m_actors.GetMainPositionX(), c_lMainX);

    // 25000 away, moving farther still: a record, no instance.
    m_actors.AppendActor(Actor(2, CInstanceBase::INSTANCE_TYPE_ENEMY, c_lMainX + 25000, c_lMainY));
    // The record takes the move although it has no instance. Its position keeps advancing out of
    // view, and that is what decides where the monster appears later.
    m_actors.MoveActor(Move(2, c_lMainX + 26000, c_lMainY, 1000, 1900));
    EXPECT_EQ(m_actors.GetActorCount(), 2u);
    EXPECT_EQ(m_characters->GetInstancePtr(2), nullptr);
    EXPECT_TRUE(m_log->LogText().find("CNetworkActorManager::__AppendCharacterManagerActor(1, actor1)") !=
                std::string::npos);

    // The main character walks towards it; 400 ms into its move the monster is 15400 away.
    MoveInstance(pkMain, float(c_lMainX + 10000), float(c_lMainY));
    m_clock->Advance(400);
    // The step first reads the main position from the main instance, now at +10000, and then tests
    // the distance: 25400 - 10000 = 15400, below 20000.
    m_actors.Update();
    EXPECT_EQ(m_actors.GetMainPositionX(), c_lMainX + 10000);
    CInstanceBase* pkMonster = m_characters->GetInstancePtr(2);
    ASSERT_NE(pkMonster, nullptr);
    // Made at the place reached after 400 of 1000 ms, 25000 + 400, and neither at the start nor at
    // the end of the move.
    EXPECT_EQ(Pos(pkMonster).x, float(c_lMainX + 25400));
    EXPECT_EQ(Pos(pkMonster).y, float(c_lMainY));
    // The rest of the move waits in its state queue, stamped 400 ms after the move's own stamp.
    EXPECT_EQ(pkMonster->GetStateQueueSize(), 1u);

    // The main instance refuses moves; its record takes them all the same.
    m_actors.MoveActor(Move(1, c_lMainX + 500, c_lMainY, 100));
    EXPECT_TRUE(m_log->Has("CInstanceBase::PushTCPState"));
    m_clock->Advance(100);
    m_actors.Update();
    // The 100 ms that passed are the whole duration, so the record has arrived. It now stands
    // somewhere else than the main instance, which did not follow.
    EXPECT_EQ(m_actors.FindActor(1)->m_lCurX, c_lMainX + 500);
}

TEST_F(NetworkActorTest, RacesOfAnchoredObjectsAndAffect7ShowAtAnyDistance)
{
    MakeRace(14202);
    AnnounceMain();
    SNetworkActorData kAnchored = Actor(2, CInstanceBase::INSTANCE_TYPE_OBJECT, c_lMax, c_lMin, 14202);
    SNetworkActorData kAffect = Actor(3, CInstanceBase::INSTANCE_TYPE_ENEMY, c_lMin, c_lMin);
    kAffect.m_kAffectFlags.Set(CInstanceBase::AFFECT_SHOW_ALWAYS, true);
    m_actors.AppendActor(kAnchored);
    m_actors.AppendActor(kAffect);
    // VID 4 is exactly 20000 away and stays out, while VID 5 at (19999, 199) is just inside the
    // limit.
    m_actors.AppendActor(Actor(4, CInstanceBase::INSTANCE_TYPE_ENEMY, c_lMainX + 20000, c_lMainY));
    m_actors.AppendActor(Actor(5, CInstanceBase::INSTANCE_TYPE_ENEMY, c_lMainX + 19999, c_lMainY + 199));
    // Two further steps run before the checks, so the distant instances must also survive the
    // steps and not just be made when they are announced.
    Frames(2);
    EXPECT_NE(m_characters->GetInstancePtr(2), nullptr);
    EXPECT_NE(m_characters->GetInstancePtr(3), nullptr);
    EXPECT_EQ(m_characters->GetInstancePtr(4), nullptr);
    EXPECT_NE(m_characters->GetInstancePtr(5), nullptr);
    // The actor out of view is counted too, since the number is that of records and not of
    // instances.
    EXPECT_EQ(m_actors.GetActorCount(), 5u);
}

TEST_F(NetworkActorTest, TheMainActorReannouncedBuildsANewViewUnlessItMounted)
{
    CInstanceBase* pkMain = AnnounceMain();
    // The first announcement of the main actor already builds a view, so the counting below starts
    // from 1.
    EXPECT_EQ(m_groundItems.iDeleteAll, 1);
    struct SActor
    {
        DWORD dwVID;
        BYTE bType;
        bool isDropped;
    };
    // isDropped says what a new view does to the type: enemies, NPCs and players go, warps and
    // buildings stay. All of them stand within a few hundred units of the main actor, so distance
    // plays no part.
    const SActor aActors[] = {
        {2, CInstanceBase::INSTANCE_TYPE_ENEMY, true},     {3, CInstanceBase::INSTANCE_TYPE_NPC, true},
        {4, CInstanceBase::INSTANCE_TYPE_PLAYER, true},    {5, CInstanceBase::INSTANCE_TYPE_WARP, false},
        {6, CInstanceBase::INSTANCE_TYPE_BUILDING, false},
    };
    for (const SActor& c : aActors)
        m_actors.AppendActor(Actor(c.dwVID, c.bType, c_lMainX + 100 * LONG(c.dwVID), c_lMainY));
    // A script's instance has no record; as an enemy it goes too.
    ASSERT_NE(m_characters->CreateInstance(Record(CInstanceBase::INSTANCE_TYPE_ENEMY, c_dwRace, 7)), nullptr);
    // A fading one goes at once.
    m_actors.AppendActor(Actor(8, CInstanceBase::INSTANCE_TYPE_ENEMY, c_lMainX, c_lMainY + 100));
    m_actors.RemoveActor(8);
    ASSERT_TRUE(m_characters->IsDeadVID(8));
    // Kept to compare the address later: the warp must be the same instance after the new view and
    // not one made again.
    CInstanceBase* pkWarp = m_characters->GetInstancePtr(5);

    // Mounted now: only the main instance is replaced, where the old one stood.
    MakeRace(c_dwActorHorseRace);
    // Moves the instance away from the announced position, so the check can tell whether the new
    // one stands at the old instance's place or at the record's.
    MoveInstance(pkMain, float(c_lMainX + 300), float(c_lMainY - 200));
    SNetworkActorData kMounted = Actor(1, CInstanceBase::INSTANCE_TYPE_PLAYER, c_lMainX, c_lMainY);
    kMounted.m_dwMountVnum = c_dwActorHorseRace;
    m_actors.AppendActor(kMounted);
    pkMain = m_characters->GetMainInstancePtr();
    ASSERT_NE(pkMain, nullptr);
    EXPECT_EQ(pkMain->GetVirtualID(), 1u);
    EXPECT_EQ(Pos(pkMain).x, float(c_lMainX + 300));
    EXPECT_EQ(Pos(pkMain).y, float(c_lMainY - 200));
    // The count is unchanged, so this announcement replaced the main instance without building a
    // new view. The other actors and the one fading out are still there.
    EXPECT_EQ(m_groundItems.iDeleteAll, 1);
    for (const SActor& c : aActors)
        EXPECT_NE(m_characters->GetInstancePtr(c.dwVID), nullptr) << c.dwVID;
    EXPECT_TRUE(m_characters->IsDeadVID(8));
    EXPECT_EQ(m_player.mainIndices, (std::vector<DWORD>{1, 1}));

    // Re-announced as it stands: players, NPCs and enemies go with their records, the main one comes anew.
    const bool isMounted = pkMain->IsMountingHorse();
    SNetworkActorData kAgain = Actor(1, CInstanceBase::INSTANCE_TYPE_PLAYER, c_lMainX, c_lMainY);
    // The mount is copied from the instance's present state. A record with a different mount would
    // count as mounting again and replace only the main instance.
    kAgain.m_dwMountVnum = isMounted ? c_dwActorHorseRace : 0;
    m_actors.AppendActor(kAgain);
    EXPECT_EQ(m_groundItems.iDeleteAll, 2);
    for (const SActor& c : aActors)
    {
        EXPECT_EQ(m_characters->GetInstancePtr(c.dwVID) == nullptr, c.isDropped) << c.dwVID;
        EXPECT_EQ(m_actors.FindActor(c.dwVID) == nullptr, c.isDropped) << c.dwVID;
    }
    EXPECT_EQ(m_characters->GetInstancePtr(5), pkWarp);
    EXPECT_EQ(m_characters->GetInstancePtr(7), nullptr);
    EXPECT_FALSE(m_characters->IsDeadVID(8));
    ASSERT_NE(m_characters->GetMainInstancePtr(), nullptr);
    // This time the record's position counts. The place the mounted instance stood at, 300 to the
    // side, is not carried over.
    EXPECT_EQ(Pos(m_characters->GetMainInstancePtr()).x, float(c_lMainX));
    // The main actor, the warp and the building are left. The script's enemy never had a record,
    // so it does not count here either way.
    EXPECT_EQ(m_actors.GetActorCount(), 3u);
}

TEST_F(NetworkActorTest, DeletingTheMainVIDIsAtOnceAndAnyOtherFades)
{
    AnnounceMain();
    m_actors.AppendActor(Actor(2, CInstanceBase::INSTANCE_TYPE_ENEMY, c_lMainX + 50, c_lMainY));
    m_actors.RemoveActor(2);
    // The record is gone at once, but the instance is only moved to the dead ones, where it fades
    // out.
    EXPECT_TRUE(m_characters->IsDeadVID(2));
    EXPECT_EQ(m_actors.FindActor(2), nullptr);
    m_actors.RemoveActor(1);
    EXPECT_EQ(m_characters->GetInstancePtr(1), nullptr);
    EXPECT_FALSE(m_characters->IsDeadVID(1));
    EXPECT_EQ(m_actors.GetActorCount(), 0u);

    // No record: nothing happens to an instance of the VID.
    ASSERT_NE(m_characters->CreateInstance(Record(CInstanceBase::INSTANCE_TYPE_ENEMY, c_dwRace, 9)), nullptr);
    // Each of these calls looks for the record first and does nothing without one. VID 9 has an
    // instance but no record, so it stays alive and its state queue stays empty.
    m_actors.RemoveActor(9);
    m_actors.SyncActor(9, 0, 0);
    m_actors.MoveActor(Move(9, 0, 0, 10));
    SNetworkUpdateActorData kUpdate;
    kUpdate.m_dwVID = 9;
    m_actors.UpdateActor(kUpdate);
    m_actors.SetActorOwner(1, 9);
    EXPECT_TRUE(m_characters->IsAliveVID(9));
    EXPECT_EQ(m_characters->GetInstancePtr(9)->GetStateQueueSize(), 0u);
}

TEST_F(NetworkActorTest, AnUpdateOutOfViewChangesTheRecordAndTheLaterInstanceWearsIt)
{
    CInstanceBase* pkMain = AnnounceMain();
    m_actors.AppendActor(Actor(2, CInstanceBase::INSTANCE_TYPE_PLAYER, c_lMainX + 30000, c_lMainY));
    SNetworkUpdateActorData kUpdate;
    kUpdate.m_dwVID = 2;
    kUpdate.m_dwArmor = 11209;
    kUpdate.m_dwMovSpd = 150;
    kUpdate.m_dwAtkSpd = 120;
    kUpdate.m_dwGuildID = 44;
    kUpdate.m_sAlignment = -200;
    kUpdate.m_byPKMode = 2;
    kUpdate.m_dwStateFlags = CInstanceBase::STATE_PK;
    kUpdate.m_kAffectFlags.Set(CInstanceBase::AFFECT_POISON, true);
    // Out of view there is no instance to pass the values to, so they are kept in the record until
    // one is made.
    m_actors.UpdateActor(kUpdate);
    EXPECT_EQ(m_characters->GetInstancePtr(2), nullptr);
    EXPECT_EQ(m_actors.FindActor(2)->m_dwArmor, 11209u);

    // Brings the distance from 30000 down to 15000, so the next step creates the instance from the
    // updated record.
    MoveInstance(pkMain, float(c_lMainX + 15000), float(c_lMainY));
    m_actors.Update();
    CInstanceBase* pkInst = m_characters->GetInstancePtr(2);
    ASSERT_NE(pkInst, nullptr);
    EXPECT_EQ(pkInst->GetShape(), 11209u);
    EXPECT_EQ(pkInst->GetMoveSpeed(), 150u);
    EXPECT_EQ(pkInst->GetAttackSpeed(), 120u);
    EXPECT_EQ(pkInst->GetGuildID(), 44u);
    EXPECT_EQ(pkInst->GetAlignment(), -200);
    EXPECT_EQ(pkInst->GetPKMode(), 2);
    EXPECT_TRUE(pkInst->IsPKMarked());
    EXPECT_TRUE(pkInst->IsAffect(CInstanceBase::AFFECT_POISON));
}

TEST_F(NetworkActorTest, ASyncStopsTheRecordsMove)
{
    AnnounceMain();
    m_actors.AppendActor(Actor(2, CInstanceBase::INSTANCE_TYPE_ENEMY, c_lMainX, c_lMainY + 100));
    m_actors.MoveActor(Move(2, c_lMainX + 1000, c_lMainY + 100, 1000));
    m_clock->Advance(200);
    m_actors.SyncActor(2, c_lMainX + 300, c_lMainY + 50);
    // By its old move the record would be at +500 after the first step and at +1000 after the
    // second. It stays at +300, so the sync has ended the move and not just shifted it.
    for (DWORD dwStep : {300u, 2000u})
    {
        m_clock->Advance(dwStep);
        m_actors.Update();
        EXPECT_EQ(m_actors.FindActor(2)->m_lCurX, c_lMainX + 300);
        EXPECT_EQ(m_actors.FindActor(2)->m_lCurY, c_lMainY + 50);
    }
}

TEST_F(NetworkActorTest, ARaceWithoutDataIsTriedEachStepWithOneErrorLine)
{
    CInstanceBase* pkMain = AnnounceMain();
    m_actors.AppendActor(Actor(2, CInstanceBase::INSTANCE_TYPE_ENEMY, c_lMainX + 25000, c_lMainY, c_dwRaceWithoutData));
    MoveInstance(pkMain, float(c_lMainX + 10000), float(c_lMainY));
    Frames(5);
    // The actor came within 15000, so creation was tried in each of the five frames, and the error
    // was still logged a single time.
    EXPECT_EQ(Count("CPythonCharacterManager::CreateInstance VID[2] Race[999]"), 1u);
    EXPECT_EQ(Count("CNetworkActorManager::__AppendCharacterManagerActor(2, actor2)"), 0u);
    EXPECT_EQ(m_characters->GetInstancePtr(2), nullptr);
    // The record outlives the failed attempts, because the actor was out of view when it was
    // announced. That lets a later step succeed once the race has data.
    ASSERT_NE(m_actors.FindActor(2), nullptr);

    // Once the race has data the next step makes it.
    MakeRace(c_dwRaceWithoutData);
    Frames(1);
    EXPECT_NE(m_characters->GetInstancePtr(2), nullptr);

    // Shown when announced and failing, the record goes at once.
    m_actors.AppendActor(Actor(3, CInstanceBase::INSTANCE_TYPE_ENEMY, c_lMainX + 10000, c_lMainY, 998));
    // This actor is already in view when it is announced, and there the failed creation drops the
    // record again, unlike VID 2 above.
    EXPECT_EQ(m_actors.FindActor(3), nullptr);
    EXPECT_EQ(Count("CPythonCharacterManager::CreateInstance VID[3] Race[998]"), 1u);
}

// The receivers' calls without the network: an actor is added, walks, changes armour, and fades out.
TEST_F(NetworkActorTest, TheReceiversSequenceAddsMovesUpdatesAndDeletesCharacters)
{
    AnnounceMain();
    m_actors.AppendActor(Actor(2, CInstanceBase::INSTANCE_TYPE_PLAYER, c_lMainX + 200, c_lMainY));
    CInstanceBase* pkInst = m_characters->GetInstancePtr(2);
    ASSERT_NE(pkInst, nullptr);
    EXPECT_EQ(pkInst->GetNameString(), std::string("actor2"));

    // The stamp lies 10 ms before the present server time, so the move is already due when the
    // frames below run.
    m_actors.MoveActor(Move(2, c_lMainX + 800, c_lMainY, 1000, GetServerTime() - 10));
    Frames(2);
    EXPECT_TRUE(pkInst->IsWalking());
    EXPECT_EQ(pkInst->GetDestinationPixelPositionRef().x, float(c_lMainX + 800));

    SNetworkUpdateActorData kUpdate;
    kUpdate.m_dwVID = 2;
    kUpdate.m_dwArmor = 11309;
    kUpdate.m_dwMovSpd = 100;
    kUpdate.m_dwAtkSpd = 100;
    m_actors.UpdateActor(kUpdate);
    EXPECT_EQ(pkInst->GetShape(), 11309u);

    m_actors.SetActorOwner(1, 2);
    EXPECT_EQ(m_actors.FindActor(2)->m_dwOwnerVID, 1u);

    m_actors.RemoveActor(2);
    EXPECT_TRUE(m_characters->IsDeadVID(2));
    // Three frames of 0.3 seconds give 0.9 seconds, enough for the fading instance to be removed.
    Frames(3, 0.3f);
    EXPECT_FALSE(m_characters->IsDeadVID(2));
}

// Hostile values with instances: actors and the main character at the ends of 32 bits, moves of every length, and a
// clock that wraps while they run.
TEST_F(NetworkActorTest, HostileCoordinatesDurationsAndAWrappingClock)
{
    // The clock is 0x1000 short of its end, so the first Advance in the loop below brings it round
    // to 0 while the moves are running.
    m_clock->Set(0xFFFFF000);
    CInstanceBase* pkMain = AnnounceMain();
    const LONG aCoords[] = {c_lMin, c_lMin + 1, -1, 0, c_lMax - 1, c_lMax};
    const DWORD aDurations[] = {0, 1, 1000, 0x7FFFFFFF, 0xFFFFFFFF};
    DWORD dwVID = 10;
    for (LONG lx : aCoords)
        for (LONG ly : aCoords)
        {
            m_actors.AppendActor(Actor(dwVID, CInstanceBase::INSTANCE_TYPE_ENEMY, lx, ly));
            // Going by the remainder, the actors take the durations in turn: VID 10 gets 0, VID 11
            // gets 1, and VID 15 starts again at 0.
            const DWORD dwDuration = aDurations[dwVID % std::size(aDurations)];
            // -1 - lx mirrors a coordinate without overflow and turns c_lMin into c_lMax, where a
            // plain -lx would overflow. The actors therefore cross the whole range.
            m_actors.MoveActor(Move(dwVID, -1 - lx, -1 - ly, dwDuration, 0xFFFFFFFF - dwVID));
            ++dwVID;
        }
    for (LONG lMain : {c_lMax, c_lMin, LONG(0)})
    {
        // float(c_lMax) rounds up to 2^31, one past c_lMax, so reading the main position back has
        // to limit the value before it becomes an integer again.
        MoveInstance(pkMain, float(lMain), float(lMain));
        for (int i = 0; i < 3; ++i)
        {
            m_clock->Advance(0x1000);
            Frames(1);
        }
        m_actors.SyncActor(10, c_lMax, c_lMin);
    }
    // 6 * 6 = 36 actors and the main one make 37. However far away an actor is, its record must be
    // kept.
    EXPECT_EQ(m_actors.GetActorCount(), 1u + std::size(aCoords) * std::size(aCoords));
}
} // namespace
