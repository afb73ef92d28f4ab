// Character battle: who may attack whom, the pair sets, attack reach, the victim searches with their cones, signed
// angles and the advancing check against other characters and blocked ground.
#include "tests/actors/BlockedGround.h"
#include "tests/characters/CharacterFixture.h"
#include "tests/features/FakePlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
using chartest::CharacterFixture;
using chartest::TInstancePtr;

// Places instances at pixel offsets around one origin and checks the battle decisions between
// them: permission to attack, reach, victim searches, blocked movement, hits and fly targets. Make
// creates an instance and puts its collision spheres in place, m_instances owns it, and the
// searches find it through the character manager. Permission depends on both instances and on
// shared state: the pair sets, the party the fake player knows, the observer query and the
// manager's main slot. The pair sets and the query are static, so they are cleared around each
// test.
constexpr DWORD c_dwBattlePlayerRace = 3;
constexpr DWORD c_dwBodyRace = 101; // a body model with a body sphere (radius 20) and a hit sphere (radius 10)
constexpr LONG c_lOrigin = 12800;
constexpr BYTE c_bBattleEnemy = CInstanceBase::INSTANCE_TYPE_ENEMY;
constexpr BYTE c_bBattleNPC = CInstanceBase::INSTANCE_TYPE_NPC;
constexpr BYTE c_bBattlePlayer = CInstanceBase::INSTANCE_TYPE_PLAYER;

// A party of VIDs, as the local player knows it.
class CPartyPlayer : public testsupport::CFakePlayer
{
public:
    bool IsSamePartyMember(DWORD dwVID1, DWORD dwVID2) override
    {
        // Both VIDs must be members, so an empty set means that nobody shares a party.
        return party.contains(dwVID1) && party.contains(dwVID2);
    }
    std::set<DWORD> party;
};

// Kept outside the test so that the observer query can read it without capturing anything.
bool g_isObserving = false;

class InstanceBattleTest : public CharacterFixture
{
public:
    void SetUp() override
    {
        CharacterFixture::SetUp();
        CInstanceBase::ClearPVPKeySystem();
        MakeRace(c_dwBattlePlayerRace);
        MakeBodyRace(c_dwBodyRace);
    }
    void TearDown() override
    {
        // The instances are released before the base fixture is torn down, while the managers they
        // belong to are still set up.
        m_instances.clear();
        CInstanceBase::ClearPVPKeySystem();
        // Null takes the query away again, so later tests run without an observer mode.
        CInstanceBase::SetObserverModeQuery(nullptr);
        g_isObserving = false;
        CharacterFixture::TearDown();
    }

    // An instance at the pixel offset from the origin; its spheres are placed where it stands.
    CInstanceBase& Make(BYTE bType, DWORD dwVID, float fdx = 0.0f, float fdy = 0.0f, DWORD dwRace = c_dwBodyRace)
    {
        // The offsets are rounded to whole pixels, because a record holds its position as LONG.
        // The reference to the pointer is valid until the vector grows, but the instance it points
        // to does not move, so the returned reference stays good after further calls.
        TInstancePtr& rpkInst = m_instances.emplace_back(Create(
            Record(bType, dwRace, dwVID, c_lOrigin + LONG(std::lround(fdx)), c_lOrigin + LONG(std::lround(fdy)))));
        // An ASSERT macro returns without a value and cannot be used here, so a failed creation is
        // reported with EXPECT.
        EXPECT_TRUE(rpkInst);
        rpkInst->Transform();
        rpkInst->GetActorInstancePtr()->UpdateAdvancingPointInstance();
        return *rpkInst;
    }

    // Two players of empire 1 without a guild, in peace mode.
    std::pair<CInstanceBase*, CInstanceBase*> MakePlayers()
    {
        // The VIDs are fixed at 1 for A and 2 for B; the party sets and pair keys of the rule
        // table rely on them.
        CInstanceBase& rkA = Make(c_bBattlePlayer, 1, 0, 0, c_dwBattlePlayerRace);
        CInstanceBase& rkB = Make(c_bBattlePlayer, 2, 50, 0, c_dwBattlePlayerRace);
        rkA.SetEmpireID(1);
        rkB.SetEmpireID(1);
        return {&rkA, &rkB};
    }

    CPartyPlayer m_player;
    std::vector<TInstancePtr> m_instances;
};

TEST_F(InstanceBattleTest, PairKeysIgnoreTheOrderAndTheSetsAreSeparate)
{
    // Equal keys for both orders are what lets the searches below name a pair either way round.
    EXPECT_EQ(CInstanceBase::__GetPVPKey(5, 9), CInstanceBase::__GetPVPKey(9, 5));
    EXPECT_EQ(CInstanceBase::__GetPVPKey(5, 9), 0xBDF9B7F4u); // FNV-1 from 0 over 05 00 00 00 09 00 00 00
    EXPECT_NE(CInstanceBase::__GetPVPKey(5, 9), CInstanceBase::__GetPVPKey(5, 10));

    CInstanceBase::InsertPVPKey(5, 9);
    CInstanceBase::InsertGVGKey(70, 80);
    CInstanceBase::InsertDUELKey(1, 2);
    // The pair was entered as 5 and 9. The same pair is unknown to the guild set, and the duel
    // pair 1 and 2 is unknown to the PVP set.
    EXPECT_TRUE(CInstanceBase::FindPVPKey(9, 5));
    EXPECT_FALSE(CInstanceBase::FindGVGKey(5, 9));
    EXPECT_TRUE(CInstanceBase::FindGVGKey(80, 70));
    EXPECT_TRUE(CInstanceBase::FindDUELKey(2, 1));
    EXPECT_FALSE(CInstanceBase::FindPVPKey(1, 2));

    // Removing also works with the pair turned round.
    CInstanceBase::RemovePVPKey(9, 5);
    CInstanceBase::RemoveGVGKey(70, 80);
    EXPECT_FALSE(CInstanceBase::FindPVPKey(5, 9));
    EXPECT_FALSE(CInstanceBase::FindGVGKey(70, 80));
    // The duel pair was not removed by hand, so its absence afterwards shows that clearing reaches
    // that set too.
    CInstanceBase::ClearPVPKeySystem();
    EXPECT_FALSE(CInstanceBase::FindDUELKey(1, 2));
}

// One player (A) against another (B) of the same empire unless the row says otherwise.
struct SPlayerCase
{
    // A row names just the fields that differ from the defaults: two players at peace, of one
    // empire, without guild, party or pair. Designated initialisers must follow the order of
    // declaration, so a new field has to be placed where the rows can name it in order.
    const char* name;
    // By the names of the rows, 0 is peace, 1 revenge, 2 free, 3 protect and 4 guild mode.
    BYTE byPKModeA = 0;
    BYTE byPKModeB = 0;
    // 0 means no duel, 1 forbids each attack, and 2 allows the duel partner alone.
    DWORD dwDuelModeA = 0;
    DWORD dwGuildA = 0;
    DWORD dwGuildB = 0;
    // A is always of empire 1. An empire of 0 for B counts as the same one, so it gives no right
    // to attack.
    DWORD dwEmpireB = 1;
    // The sign is what counts in revenge mode: below 0 is evil, 0 neutral, above 0 good. A value
    // of -1 is already evil.
    short sAlignmentA = 0;
    short sAlignmentB = 0;
    bool isPKFlagB = false;
    bool isParty = false;
    bool isDuelPair = false;
    bool isPVPPair = false;
    bool isGuildWar = false;
    bool expected = false;
};

TEST_F(InstanceBattleTest, PlayerAgainstPlayerFollowsDuelGuildPKEmpireWarAndAlignmentRules)
{
    // Several rows fix which rule wins. Duel mode 1 refuses even a flagged player of another
    // empire, and a duel partner may be attacked although guild mode would spare the guild. Guild
    // mode in turn spares its own guild even across empires, while protect mode on the attacker
    // does not stop an attack on another empire.
    const SPlayerCase cases[] = {
        {.name = "peace, same empire", .expected = false},
        {.name = "other empire", .dwEmpireB = 2, .expected = true},
        {.name = "empire 0 counts as the same", .dwEmpireB = 0, .expected = false},
        {.name = "other empire, protect mode", .byPKModeA = 3, .dwEmpireB = 2, .expected = true},
        {.name = "guild mode spares its guild", .byPKModeA = 4, .dwGuildA = 7, .dwGuildB = 7, .dwEmpireB = 2},
        {.name = "guild mode: guildless counts as one guild", .byPKModeA = 4, .dwEmpireB = 2, .expected = false},
        {.name = "guild mode, duel partner",
         .byPKModeA = 4,
         .dwDuelModeA = 2,
         .dwGuildA = 7,
         .dwGuildB = 7,
         .isDuelPair = true,
         .expected = true},
        {.name = "guild mode attacks other guilds", .byPKModeA = 4, .dwGuildA = 7, .dwGuildB = 8, .expected = true},
        {.name = "guild mode spares the party",
         .byPKModeA = 4,
         .dwGuildA = 7,
         .dwGuildB = 8,
         .isParty = true,
         .expected = false},
        {.name = "duel mode 1 attacks nobody", .dwDuelModeA = 1, .dwEmpireB = 2, .isPKFlagB = true},
        {.name = "duel mode 2 without the pair", .dwDuelModeA = 2, .dwEmpireB = 2, .expected = false},
        {.name = "duel mode 2 with the pair", .dwDuelModeA = 2, .isDuelPair = true, .expected = true},
        {.name = "PK flag outside the party", .byPKModeA = 3, .isPKFlagB = true, .expected = true},
        {.name = "PK flag inside the party", .isPKFlagB = true, .isParty = true, .expected = false},
        {.name = "free mode", .byPKModeA = 2, .expected = true},
        {.name = "free mode spares the party", .byPKModeA = 2, .isParty = true, .expected = false},
        {.name = "free mode spares protect mode", .byPKModeA = 2, .byPKModeB = 3, .expected = false},
        {.name = "PVP pair", .isPVPPair = true, .expected = true},
        {.name = "guilds at war", .dwGuildA = 7, .dwGuildB = 8, .isGuildWar = true, .expected = true},
        {.name = "revenge: good on evil", .byPKModeA = 1, .sAlignmentA = 1000, .sAlignmentB = -1, .expected = true},
        {.name = "revenge: neutral on evil", .byPKModeA = 1, .sAlignmentB = -1, .expected = true},
        {.name = "revenge: good on neutral", .byPKModeA = 1, .sAlignmentA = 1000, .expected = false},
        {.name = "revenge: evil on neutral", .byPKModeA = 1, .sAlignmentA = -1, .expected = true},
        {.name = "revenge: evil on evil", .byPKModeA = 1, .sAlignmentA = -1, .sAlignmentB = -12000},
        {.name = "revenge spares protect mode", .byPKModeA = 1, .byPKModeB = 3, .sAlignmentB = -1},
        {.name = "revenge spares the party", .byPKModeA = 1, .sAlignmentB = -1, .isParty = true},
    };
    // The same two instances serve each row, so the loop sets every value again, defaults
    // included; a value left out would leak from one row into the next.
    auto [pkA, pkB] = MakePlayers();
    for (const SPlayerCase& c_rCase : cases)
    {
        SCOPED_TRACE(c_rCase.name);
        CInstanceBase::ClearPVPKeySystem();
        pkA->SetPKMode(c_rCase.byPKModeA);
        pkB->SetPKMode(c_rCase.byPKModeB);
        pkA->SetDuelMode(c_rCase.dwDuelModeA);
        pkA->ChangeGuild(c_rCase.dwGuildA);
        pkB->ChangeGuild(c_rCase.dwGuildB);
        pkB->SetEmpireID(c_rCase.dwEmpireB);
        pkA->SetAlignment(c_rCase.sAlignmentA);
        pkB->SetAlignment(c_rCase.sAlignmentB);
        pkB->SetPKFlag(c_rCase.isPKFlagB);
        m_player.party = c_rCase.isParty ? std::set<DWORD>{1, 2} : std::set<DWORD>{};
        // The key is entered as B and A while the question is put as A on B, so the lookup must
        // not depend on the order.
        if (c_rCase.isDuelPair)
            CInstanceBase::InsertDUELKey(2, 1);
        if (c_rCase.isPVPPair)
            CInstanceBase::InsertPVPKey(2, 1);
        // Guild war pairs hold guild ids, not VIDs.
        if (c_rCase.isGuildWar)
            CInstanceBase::InsertGVGKey(c_rCase.dwGuildB, c_rCase.dwGuildA);
        EXPECT_EQ(pkA->CanAttackInstance(*pkB), c_rCase.expected);
    }
}

TEST_F(InstanceBattleTest, KindsDecideWhoAttacksWhomAndTheObserverAttacksNobody)
{
    CInstanceBase& rkPlayer = Make(c_bBattlePlayer, 1, 0, 0, c_dwBattlePlayerRace);
    CInstanceBase& rkMonster = Make(c_bBattleEnemy, 2);
    CInstanceBase& rkNPC = Make(c_bBattleNPC, 3);
    CInstanceBase& rkBuilding = Make(CInstanceBase::INSTANCE_TYPE_BUILDING, 4);
    CInstanceBase& rkStone = Make(CInstanceBase::INSTANCE_TYPE_2, 5);
    CInstanceBase& rkPoly = Make(CInstanceBase::INSTANCE_TYPE_POLY, 6);
    CInstanceBase& rkGate = Make(CInstanceBase::INSTANCE_TYPE_4, 7);
    CInstanceBase& rkMarker = Make(CInstanceBase::INSTANCE_TYPE_4, 8);
    // The virtual number is changed after creation, so no race data is needed for 13000 and 13001.
    // Both are type 4, and the number alone separates the gate that can be attacked from the
    // marker that cannot.
    rkGate.SetVirtualNumber(13000);
    rkMarker.SetVirtualNumber(13001);

    // Each row is attacker, victim and answer, and the direction matters: a monster may attack a
    // building and a player may not. The last row asks about a player attacking itself.
    const std::vector<std::tuple<CInstanceBase*, CInstanceBase*, bool>> cases = {
        {&rkMonster, &rkBuilding, true}, {&rkMonster, &rkPlayer, true}, {&rkMonster, &rkNPC, false},
        {&rkPlayer, &rkNPC, false},      {&rkPlayer, &rkMonster, true}, {&rkPlayer, &rkStone, true},
        {&rkPlayer, &rkGate, true},      {&rkPlayer, &rkMarker, false}, {&rkPlayer, &rkBuilding, false},
        {&rkStone, &rkPlayer, true},     {&rkStone, &rkMonster, false}, {&rkPoly, &rkMonster, true},
        {&rkPoly, &rkPlayer, true},      {&rkPoly, &rkNPC, false},      {&rkNPC, &rkPlayer, false},
        {&rkPlayer, &rkPlayer, false},
    };
    for (const auto& [pkAttacker, pkVictim, expected] : cases)
        EXPECT_EQ(pkAttacker->CanAttackInstance(*pkVictim), expected)
            << pkAttacker->GetVirtualID() << " on " << pkVictim->GetVirtualID();

    CInstanceBase::SetObserverModeQuery([] { return g_isObserving; });
    g_isObserving = true;
    // No main instance is set yet, so observing does not touch this player.
    EXPECT_TRUE(rkPlayer.CanAttackInstance(rkMonster)) << "only the main instance watches";
    m_characters.pkMain = &rkPlayer;
    // The same pair is refused once the player is the main instance, and allowed again when
    // observing ends.
    EXPECT_FALSE(rkPlayer.CanAttackInstance(rkMonster));
    g_isObserving = false;
    EXPECT_TRUE(rkPlayer.CanAttackInstance(rkMonster));
}

TEST_F(InstanceBattleTest, AttackRangeDependsOnTheTargetAndReachesItsHitSpheres)
{
    CInstanceBase& rkAttacker = Make(c_bBattlePlayer, 1);
    // The target's hit sphere has radius 10: a range r reaches a target standing less than r + 10 away.
    const std::vector<std::tuple<BYTE, DWORD, float, bool>> cases = {
        {c_bBattleNPC, 20047, 105.0f, true},    {c_bBattleNPC, 20047, 115.0f, false},
        {c_bBattleEnemy, 30305, 115.0f, false}, {c_bBattleNPC, 20046, 505.0f, true},
        {c_bBattleNPC, 20046, 515.0f, false},   {c_bBattleEnemy, 101, 155.0f, true},
        {c_bBattleEnemy, 101, 165.0f, false},
    };
    DWORD dwVID = 10;
    for (const auto& [bType, dwVnum, fDistance, expected] : cases)
    {
        // Each target gets its own VID and stays in place; the question concerns one pair, so the
        // earlier targets do not disturb it.
        CInstanceBase& rkTarget = Make(bType, dwVID++, fDistance, 0.0f);
        rkTarget.SetVirtualNumber(dwVnum);
        EXPECT_EQ(rkAttacker.IsInAttackRange(rkTarget), expected) << dwVnum << " at " << fDistance;
    }
    // A bare point has no sphere to add: 150 is still within reach and 151 is not.
    EXPECT_TRUE(rkAttacker.IsWithinReach(TPixelPosition(float(c_lOrigin + 150), float(c_lOrigin), 0.0f)));
    EXPECT_FALSE(rkAttacker.IsWithinReach(TPixelPosition(float(c_lOrigin + 151), float(c_lOrigin), 0.0f)));
}

TEST_F(InstanceBattleTest, SignedAnglesPointToPixelYAndNeverAnswerNaN)
{
    // Angles are measured from the positive y axis and grow towards positive x, so (1, 0) is 90
    // and (-1, -1) is -135. The length does not matter. A zero vector has no direction and answers
    // 0.
    const std::vector<std::tuple<float, float, float>> directions = {
        {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 90.0f},     {-1.0f, 0.0f, -90.0f}, {0.0f, -1.0f, 180.0f},
        {0.0f, 0.0f, 0.0f}, {-1.0f, -1.0f, -135.0f}, {3.0f, 3.0f, 45.0f},
    };
    for (const auto& [fx, fy, fDegree] : directions)
        EXPECT_NEAR(CInstanceBase::GetSignedDegreeFromDirection(fx, fy), fDegree, 1e-3f) << fx << ", " << fy;
    // The result is above -180 and at most 180: 350 becomes -10, and -180 becomes 180, so each
    // direction has a single value.
    EXPECT_FLOAT_EQ(CInstanceBase::NormalizeDegree180(350.0f), -10.0f);
    EXPECT_FLOAT_EQ(CInstanceBase::NormalizeDegree180(180.0f), 180.0f);
    EXPECT_FLOAT_EQ(CInstanceBase::NormalizeDegree180(-180.0f), 180.0f);

    CInstanceBase& rkInst = Make(c_bBattlePlayer, 1);
    rkInst.SetRotation(270.0f);
    EXPECT_FLOAT_EQ(rkInst.GetSignedRotation(), -90.0f);
    // The direction to its own position is the zero vector, which must give a plain 0.
    EXPECT_EQ(rkInst.GetSignedDegreeToPosition(rkInst.GetPixelPositionRef()), 0.0f);
}

TEST_F(InstanceBattleTest, NearestVictimInFrontLiesInAConeThatNarrowsWithDistance)
{
    CInstanceBase& rkAttacker = Make(c_bBattlePlayer, 1);
    // (rotation, victim offset, expected): the cone is 50 - 0.04 x distance wide on each side, 10 from 1000 on.
    const std::vector<std::tuple<float, float, float, bool>> cases = {
        {30.0f, 0.0f, 500.0f, true},
        {31.0f, 0.0f, 500.0f, false},
        {-30.0f, 0.0f, 500.0f, true},
        {10.0f, 0.0f, 1500.0f, true},
        {11.0f, 0.0f, 1500.0f, false},
        // Just behind 180: 170 + 46 would reach it across the wrap, which the cone does not take.
        {170.0f, -9.0f, -100.0f, false},
        {170.0f, 9.0f, -100.0f, true},
    };
    DWORD dwVID = 10;
    for (const auto& [fRotation, fdx, fdy, expected] : cases)
    {
        CInstanceBase& rkVictim = Make(c_bBattleEnemy, dwVID, fdx, fdy);
        rkAttacker.SetRotation(fRotation);
        CInstanceBase* pkFound = nullptr;
        EXPECT_EQ(rkAttacker.FindNearestVictimInFront(2000.0f, &pkFound), expected)
            << fRotation << " to (" << fdx << ", " << fdy << ")";
        // When nothing is found, the pointer is still null.
        EXPECT_EQ(pkFound, expected ? &rkVictim : nullptr);
        // The victim leaves the manager, so the next row's search cannot find it. The instance
        // itself lives on in m_instances.
        m_characters.instances.erase(dwVID++);
    }
    Make(c_bBattleEnemy, 20, 0.0f, 300.0f);
    rkAttacker.SetRotation(0.0f);
    CInstanceBase* pkFound = nullptr;
    // The range includes its limit: a victim 300 away is missed with 299 and found with 300.
    EXPECT_FALSE(rkAttacker.FindNearestVictimInFront(299.0f, &pkFound)) << "beyond the range";
    EXPECT_TRUE(rkAttacker.FindNearestVictimInFront(300.0f, &pkFound));
}

TEST_F(InstanceBattleTest, VictimSearchesListAttackableTargetsNearestFirst)
{
    CInstanceBase& rkAttacker = Make(c_bBattlePlayer, 1);
    // The VIDs do not follow the distances: 3 is nearer than 2, and 5 is exactly as far away as 2.
    // A list in plain VID order would therefore fail.
    CInstanceBase& rkFar = Make(c_bBattleEnemy, 2, 0.0f, 200.0f);
    CInstanceBase& rkNear = Make(c_bBattleEnemy, 3, 0.0f, 100.0f);
    CInstanceBase& rkBehind = Make(c_bBattleEnemy, 4, 0.0f, -100.0f);
    CInstanceBase& rkTwin = Make(c_bBattleEnemy, 5, 0.0f, 200.0f);
    // This NPC is closer than any enemy but may not be attacked, so no search may return it.
    Make(c_bBattleNPC, 6, 0.0f, 50.0f);
    Make(c_bBattleEnemy, 7, 0.0f, 400.0f);
    CInstanceBase* pkNearest = nullptr;
    ASSERT_TRUE(rkAttacker.FindNearestVictimInFront(1000.0f, &pkNearest));
    EXPECT_EQ(pkNearest, &rkNear);

    std::vector<CInstanceBase*> kVct_pkInst;
    EXPECT_TRUE(rkAttacker.FindVictimsInFront(250.0f, &kVct_pkInst));
    // The enemy behind is outside the cone and the one at 400 is beyond the range. The two at 200
    // follow in VID order, 2 before 5.
    EXPECT_EQ(kVct_pkInst, (std::vector<CInstanceBase*>{&rkNear, &rkFar, &rkTwin}));
    kVct_pkInst.clear();
    // The search in range looks all round, so the enemy behind now appears, level with the near
    // one at 100.
    EXPECT_TRUE(rkAttacker.FindVictimsInRange(250.0f, &kVct_pkInst));
    // Equal distances keep the order found (VID order).
    EXPECT_EQ(kVct_pkInst, (std::vector<CInstanceBase*>{&rkNear, &rkBehind, &rkFar, &rkTwin}));
    kVct_pkInst.clear();
    // The NPC stands exactly at 50 and does not count, so the search comes back empty.
    EXPECT_FALSE(rkAttacker.FindVictimsInRange(50.0f, &kVct_pkInst));
}

TEST_F(InstanceBattleTest, RandomPointBeyondLies8000AwayWithin10DegreesAtOwnGroundHeight)
{
    LoadMap();
    CInstanceBase& rkSelf = Make(c_bBattlePlayer, 1);
    // The other instance lies along positive x, which is 90 degrees, so the point must fall
    // between 80 and 100.
    CInstanceBase& rkOther = Make(c_bBattleEnemy, 2, 100.0f, 0.0f);
    const TPixelPosition kSelf = rkSelf.GetPixelPositionRef();
    // The direction is random, so the limits are tested on twenty points.
    for (int i = 0; i < 20; ++i)
    {
        TPixelPosition kPoint;
        rkSelf.GetRandomPointBeyond(rkOther, &kPoint);
        EXPECT_NEAR(std::hypot(kPoint.x - kSelf.x, kPoint.y - kSelf.y), 8000.0f, 0.5f);
        const float fDegree = rkSelf.GetSignedDegreeToPosition(kPoint);
        EXPECT_GE(fDegree, 80.0f - 1e-3f);
        EXPECT_LE(fDegree, 100.0f + 1e-3f);
        // The height is taken where the instance stands, not at the point 8000 units away.
        EXPECT_FLOAT_EQ(kPoint.z, CInstanceBase::GetBackgroundHeight(kSelf.x, kSelf.y));
    }
}

TEST_F(InstanceBattleTest, AdvancingTestsEveryTenUnitsOfTheMoveAndItsEndOnTheGround)
{
    CInstanceBase& rkMain = Make(c_bBattlePlayer, 1);
    m_characters.pkMain = &rkMain;
    actortest::Ground kGround;
    CActorInstance& rkActor = *rkMain.GetActorInstancePtr();
    // The ground is asked in absolute scene coordinates, so the offsets in the table are taken
    // from this start.
    const float fx = rkActor.GetActorPosition().x;

    // (move, blocked from, asked points, answer, move left)
    const std::vector<std::tuple<float, float, std::vector<float>, bool, float>> cases = {
        {35.0f, 1e9f, {35.0f / 3, 70.0f / 3, 35.0f, 35.0f}, false, 35.0f},
        {35.0f, 20.0f, {35.0f / 3, 70.0f / 3, 35.0f, 35.0f}, true, 0.0f},
        {9.0f, 1e9f, {9.0f}, false, 9.0f},
        {9.0f, 9.0f, {9.0f}, true, 0.0f},
        {0.0f, 1e9f, {0.0f}, false, 0.0f},
    };
    for (const auto& [fMove, fBlockedFrom, asked, expected, fLeft] : cases)
    {
        SCOPED_TRACE(fMove);
        kGround.fBlockedFrom = fx + fBlockedFrom;
        kGround.asked.clear();
        rkActor.SetMovement(D3DXVECTOR3(fMove, 0.0f, 0.0f));
        EXPECT_EQ(rkMain.CheckAdvancing(), expected);
        // The loop below indexes both lists, so a different length has to end the test here.
        ASSERT_EQ(kGround.asked.size(), asked.size());
        for (size_t i = 0; i < asked.size(); ++i)
            EXPECT_NEAR(kGround.asked[i] - fx, asked[i], 1e-2f);
        // A blocked move is cancelled entirely and not shortened to the last free point; a free
        // move stays as it was.
        EXPECT_FLOAT_EQ(rkActor.GetMovementVector().x, fLeft);
    }

    // Skipping collisions, or neither main nor attacking: the ground is not asked.
    kGround.asked.clear();
    // The same move asked for four points above, so an empty list now means that the ground test
    // was skipped.
    rkActor.SetMovement(D3DXVECTOR3(35.0f, 0.0f, 0.0f));
    rkActor.EnableSkipCollision();
    EXPECT_FALSE(rkMain.CheckAdvancing());
    rkActor.DisableSkipCollision();
    // The actor is not attacking, so once it is no longer the main instance nothing is left that
    // would make it test its way.
    m_characters.pkMain = nullptr;
    EXPECT_FALSE(rkMain.CheckAdvancing());
    EXPECT_TRUE(kGround.asked.empty());
}

TEST_F(InstanceBattleTest, MainInstanceWalkingIntoABuildingIsStoppedDead)
{
    CInstanceBase& rkMain = Make(c_bBattlePlayer, 1);
    m_characters.pkMain = &rkMain;
    // Two body spheres of radius 20 touch at a distance of 40. At 45 the actor stands free, and a
    // step of 10 would bring it to 35, inside the building.
    Make(CInstanceBase::INSTANCE_TYPE_BUILDING, 2, 45.0f, 0.0f);
    Make(c_bBattleEnemy, 3, -300.0f, 0.0f);
    CActorInstance& rkActor = *rkMain.GetActorInstancePtr();
    // A running actor tests its body spheres (a waiting one its hit spheres).
    ASSERT_TRUE(rkActor.InterceptLoopMotion(MOTION_RUN));
    rkActor.SetMovement(D3DXVECTOR3(10.0f, 0.0f, 0.0f));
    // The spheres are moved on after the movement is set, because the check works with the place
    // this movement leads to.
    rkActor.UpdateAdvancingPointInstance();
    EXPECT_TRUE(rkMain.CheckAdvancing());
    // The whole movement is dropped, including the 5 units that were still free.
    EXPECT_EQ(rkActor.GetMovementVector(), D3DXVECTOR3(0.0f, 0.0f, 0.0f));

    // Walking away from it is free.
    rkActor.SetMovement(D3DXVECTOR3(-10.0f, 0.0f, 0.0f));
    rkActor.UpdateAdvancingPointInstance();
    EXPECT_FALSE(rkMain.CheckAdvancing());
    EXPECT_EQ(rkActor.GetMovementVector(), D3DXVECTOR3(-10.0f, 0.0f, 0.0f));
}

// Records the victims of an attacker's hits.
class CHitRecorder : public CActorInstance::IEventHandler
{
public:
    // The victims are kept in the order of the calls, so a test can check the order of the hits as
    // well.
    void OnHitVictim(UINT, CActorInstance* pVictim, BOOL) override { victims.push_back(pVictim); }
    std::vector<CActorInstance*> victims;
};

TEST_F(InstanceBattleTest, AttackingInstanceHitsWhomItMayAttackOutsideSafeAreas)
{
    AddSwing(c_dwBodyRace);
    LoadMapWithSafeArea();
    CInstanceBase& rkAttacker = Make(c_bBattlePlayer, 1);
    // VID 5 stands nearer than VID 3, so the expected order of hits can come from the VIDs but not
    // from the distance.
    CInstanceBase& rkNear = Make(c_bBattleEnemy, 5, 100.0f, 0.0f);
    // This NPC stands between the two victims, within the swing, and is left out because it may
    // not be attacked.
    Make(c_bBattleNPC, 2, 150.0f, 0.0f);
    CInstanceBase& rkFar = Make(c_bBattleEnemy, 3, 190.0f, 0.0f);
    Make(c_bBattleEnemy, 4, 250.0f, 0.0f); // in the safe area
    CHitRecorder kRecorder;
    // The handler is a local object while the instances live until TearDown, so it is detached
    // again at the end of the test.
    rkAttacker.SetEventHandler(&kRecorder);
    CActorInstance& rkActor = *rkAttacker.GetActorInstancePtr();

    // Without a running attack no victim is tested, however close it stands.
    rkAttacker.ProcessAttackHits();
    EXPECT_TRUE(kRecorder.victims.empty()) << "not attacking";

    // Halfway through the swing the weapon lies across every victim.
    ASSERT_TRUE(rkAttacker.InputAttackInDirection(0.0f));
    EXPECT_TRUE(rkAttacker.IsAttacking());
    const CActorInstance::SCurrentMotionNode& c_rkNode = rkActor.GetCurrentMotionNode();
    // Motion time runs at the speed ratio, so half a second of the motion takes 0.5 divided by the
    // ratio on the local clock; at a ratio of 2 that is 0.25 after the start.
    rkActor.SetLocalTime(c_rkNode.fStartTime + 0.5f / c_rkNode.fSpeedRatio);
    rkAttacker.ProcessAttackHits();
    EXPECT_EQ(kRecorder.victims,
              (std::vector<CActorInstance*>{rkFar.GetActorInstancePtr(), rkNear.GetActorInstancePtr()}))
        << "VID order, attackable victims outside the safe area";

    // An attacker standing in a safe area hits nobody.
    kRecorder.victims.clear();
    CInstanceBase& rkSafe = Make(c_bBattlePlayer, 6, 300.0f, 0.0f);
    // The same recorder is used again, so it was emptied first and a single entry now would be a
    // hit by this attacker.
    rkSafe.SetEventHandler(&kRecorder);
    rkSafe.SetRotation(180.0f);
    ASSERT_TRUE(rkSafe.InputAttackInDirection(180.0f));
    // The local time of the first attacker is copied, which put that one in the middle of its
    // swing.
    rkSafe.GetActorInstancePtr()->SetLocalTime(rkActor.GetLocalTime());
    rkSafe.ProcessAttackHits();
    EXPECT_TRUE(kRecorder.victims.empty());
    rkAttacker.SetEventHandler(nullptr);
    rkSafe.SetEventHandler(nullptr);
}

TEST_F(InstanceBattleTest, AttackInputIsRefusedToTheDyingAndTheKnockedDown)
{
    // The body race gets an attack motion first, so a refusal below is not due to a missing one.
    AddSwing(c_dwBodyRace);
    CInstanceBase& rkAttacker = Make(c_bBattlePlayer, 1);
    CInstanceBase& rkTarget = Make(c_bBattleEnemy, 2, 100.0f, 0.0f);
    EXPECT_TRUE(rkAttacker.InputAttackToInstance(rkTarget));
    EXPECT_TRUE(rkAttacker.IsAttacking());
    // The target lies along positive x, so the attacker is told to turn to 90 degrees.
    EXPECT_FLOAT_EQ(rkAttacker.GetActorInstancePtr()->GetTargetRotation(), 90.0f);

    CInstanceBase& rkDying = Make(c_bBattlePlayer, 3);
    rkDying.GetActorInstancePtr()->WillBeDead();
    EXPECT_FALSE(rkDying.InputAttack());
    EXPECT_TRUE(rkDying.InputAttackToInstance(rkTarget)) << "a click attack always answers true";
    // Because the click attack answers true even here, the state of the actor is what shows that
    // no attack began.
    EXPECT_FALSE(rkDying.IsAttacking());
}

TEST_F(InstanceBattleTest, FlyTargetsAimAtInstancesAndScenePositions)
{
    CInstanceBase& rkShooter = Make(c_bBattlePlayer, 1);
    CInstanceBase& rkTarget = Make(c_bBattleEnemy, 2, 0.0f, 300.0f);
    CActorInstance& rkActor = *rkShooter.GetActorInstancePtr();

    // The first target added becomes the current one at once; the second waits behind it, so the
    // type stays a position and one target is pending.
    rkShooter.AddFlyTargetPosition(TPixelPosition(100.0f, 200.0f, 5.0f));
    rkShooter.AddFlyTargetInstance(rkTarget);
    EXPECT_FALSE(rkShooter.IsFlyTargetObject());
    EXPECT_EQ(rkActor.GetFlyTarget().GetType(), CFlyTarget::TYPE_POSITION);
    // Scene coordinates turn the y axis round: pixel y 200 becomes -200, while x and height stay
    // the same.
    EXPECT_EQ(CFlyTarget(rkActor.GetFlyTarget()).GetFlyTargetPosition(), D3DXVECTOR3(100.0f, -200.0f, 5.0f));
    EXPECT_EQ(rkActor.GetPendingFlyTargetCount(), 1u);

    // Setting a target replaces the current one immediately, where adding would have put it in the
    // queue.
    rkShooter.SetFlyTargetInstance(rkTarget);
    EXPECT_TRUE(rkShooter.IsFlyTargetObject());
    EXPECT_EQ(rkActor.GetFlyTarget().GetFlyTarget(), rkTarget.GetActorInstancePtr());
    rkShooter.ClearFlyTarget();
    // Clearing drops the current target and leaves nothing pending that could take its place.
    EXPECT_FALSE(rkActor.GetFlyTarget().IsValidTarget());
    EXPECT_EQ(rkActor.GetPendingFlyTargetCount(), 0u);
}
} // namespace
