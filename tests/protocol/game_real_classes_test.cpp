// Game-phase receivers on the real classes they drive: the firecracker created by the effect manager where the main
// character stands, the local player's death and PVP memories, and the fly targets of actors and indexed flies.
#include "actors/actor/ActorInstance.h"
#include "actors/flying/FlyingData.h"
#include "actors/flying/FlyingInstance.h"
#include "actors/flying/FlyingManager.h"
#include "actors/flytrace/FlyTrace.h"
#include "characters/instance/InstanceBase.h"
#include "characters/player/PythonPlayer.h"
#include "effects/instance/EffectInstance.h"
#include "effects/manager/EffectManager.h"
#include "tests/characters/FakeCharacterLayers.h"
#include "tests/protocol/PacketBytes.h"
#include "tests/protocol/ProtocolFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace
{
using testsupport::Bytes;
using testsupport::LE32;
using testsupport::Packet;

// SetUp makes an instance for these three VIDs and for no other; the tests use 99 as a VID without
// an instance.
constexpr DWORD c_dwRealMainVID = 7;
constexpr DWORD c_dwOtherVID = 9;
constexpr DWORD c_dwThirdVID = 11;
constexpr UINT c_uFirecrackerType = 21;

// The player with its auto-attack target in the test's hands.
class CTestPlayer : public CPythonPlayer
{
public:
    // Writes the member directly, so a test can begin with a target already set without playing an
    // attack first.
    void SetAutoAttackVID(DWORD dwVID) { m_dwAutoAttackTargetVID = dwVID; }
    DWORD GetAutoAttackVID() const { return m_dwAutoAttackTargetVID; }
};

// Real effect, flying and player objects work together here, while the character manager is a fake
// whose instance table the fixture fills itself. A test hands a packet to the stream and then
// reads the result from the real object that the receiver was meant to change.
class GameRealClassesTest : public testsupport::ProtocolTest
{
protected:
    void SetUp() override
    {
        ProtocolTest::SetUp();
        m_dir = std::make_unique<testsupport::TempDir>();
        m_effects = std::make_unique<CEffectManager>();
        m_flying = std::make_unique<CFlyingManager>();
        m_player = std::make_unique<CTestPlayer>();
        RecordGameWindow();
        stream->SetGamePhase();
        // The main character is named twice: here for the player, by VID, and below for the
        // character manager, by pointer. Both have to mean the same character, or receivers that
        // ask one and receivers that ask the other would disagree.
        m_player->SetMainCharacterIndex(c_dwRealMainVID);
        for (DWORD dwVID : {c_dwRealMainVID, c_dwOtherVID, c_dwThirdVID})
        {
            CInstanceBase* pkInst = CInstanceBase::New();
            pkInst->SetVirtualID(dwVID);
            pkInst->SetInstanceType(CInstanceBase::INSTANCE_TYPE_PLAYER);
            m_chrMgr.instances[dwVID] = pkInst;
        }
        m_chrMgr.pkMain = m_chrMgr.instances[c_dwRealMainVID];
        stream->OnProcess(); // the status refresh that entering asked for
        // The tests compare the whole call list, so the refresh just recorded must not stay in it.
        ClearCalls();
    }
    void TearDown() override
    {
        // Instances go first, while the managers and the player still exist, and the pool they
        // came from is released after them.
        m_chrMgr.DeleteInstances();
        CInstanceBase::DestroyPool();
        // PVP keys and effect registrations belong to the class and not to an instance, so they
        // would outlive this test. The loop overwrites the entry of each type below EFFECT_NUM.
        CInstanceBase::ClearPVPKeySystem();
        for (UINT uType = 0; uType < CInstanceBase::EFFECT_NUM; ++uType)
            CInstanceBase::SetEffectContainer(uType, "", 0);
        m_player.reset();
        // A test may end with a fly still in the air, as the last one does. The manager drops its
        // flies before it is destroyed, and the class-wide systems for instances, data and traces
        // follow once nothing uses them.
        m_flying->Destroy();
        m_flying.reset();
        CFlyingInstance::DestroySystem();
        CFlyingData::DestroySystem();
        CFlyTrace::DestroySystem();
        m_effects->Destroy();
        m_effects.reset();
        m_dir.reset();
        ProtocolTest::TearDown();
    }

    // Names may contain directories, such as "fx/firecracker.tse"; the missing parents are made
    // before the file is written.
    void WriteText(const std::string& c_rName, const std::string& c_rText)
    {
        const std::filesystem::path path = m_dir->Path() / c_rName;
        std::filesystem::create_directories(path.parent_path());
        testsupport::WriteFile(path, c_rText);
    }
    // The lookup uses at(), so a VID without an instance throws here instead of quietly adding an
    // empty entry to the table.
    CInstanceBase& Instance(DWORD dwVID) { return *m_chrMgr.instances.at(dwVID); }
    CActorInstance& Actor(DWORD dwVID) { return *Instance(dwVID).GetActorInstancePtr(); }
    // Takes pixel coordinates, whose y runs opposite to the world's: (300, 400) ends up at world
    // (300, -400). Without the Transform call the actor's matrix would still hold the earlier
    // place.
    void PlaceAt(DWORD dwVID, float fX, float fY)
    {
        Actor(dwVID).SetPixelPosition(D3DXVECTOR3(fX, fY, 0.0f));
        Actor(dwVID).Transform(); // as a frame does
    }
    // The live effect instances, oldest first.
    std::vector<const CEffectInstance*> LiveEffects() const
    {
        // Walks the indexes from 0 and skips those without an instance. An effect with an index of
        // 4096 or more would not be found.
        std::vector<const CEffectInstance*> instances;
        for (DWORD dwIndex = 0; dwIndex < 4096; ++dwIndex)
            if (const CEffectInstance* pInst = m_effects->GetInstance(dwIndex))
                instances.push_back(pInst);
        return instances;
    }

    std::unique_ptr<testsupport::TempDir> m_dir;
    std::unique_ptr<CEffectManager> m_effects;
    std::unique_ptr<CFlyingManager> m_flying;
    std::unique_ptr<CTestPlayer> m_player;
    chartest::CFakeCharacterManager m_chrMgr;
};

TEST_F(GameRealClassesTest, TheFirecrackerStandsWhereTheMainCharacterStood)
{
    WriteText("fx/firecracker.tse", "BoundingSphereRadius 0\n");
    ASSERT_TRUE(CInstanceBase::RegisterEffect(c_uFirecrackerType, "", "fx/firecracker.tse", false));
    PlaceAt(c_dwRealMainVID, 300.0f, 400.0f);

    // The packet carries its own effect number, 9, and the VID. The receiver has to turn that 9
    // into type 21, the type this test registered, for an instance to appear.
    Receive(Packet(114, {{9}, LE32(c_dwRealMainVID)}));
    std::vector<const CEffectInstance*> live = LiveEffects();
    ASSERT_EQ(live.size(), 1u);
    // The fourth row of the matrix holds the translation. Pixel (300, 400, 0) is therefore
    // expected as (300, -400, 0).
    const D3DXMATRIX& c_rkAt = live[0]->GetGlobalMatrix();
    EXPECT_EQ(D3DXVECTOR3(c_rkAt._41, c_rkAt._42, c_rkAt._43), D3DXVECTOR3(300.0f, -400.0f, 0.0f));

    // Created, not attached: the main character walks away, the firecracker stays.
    PlaceAt(c_dwRealMainVID, 900.0f, 900.0f);
    // An attached effect would have followed to x = 900. The same instance is read again, so 300
    // shows that it kept its own matrix.
    EXPECT_EQ(live[0]->GetGlobalMatrix()._41, 300.0f);
    // A VID without an instance shows nothing.
    Receive(Packet(114, {{9}, LE32(99)}));
    EXPECT_EQ(LiveEffects().size(), 1u);
    EXPECT_EQ(CountErrors("TPacketGCSpecialEffect"), 0);
}

TEST_F(GameRealClassesTest, DeathOfTheMainCharacterStopsTheAutoAttack)
{
    // Starting with a target makes both halves meaningful: the first death must leave 9 in place,
    // the second must reset it to 0.
    m_player->SetAutoAttackVID(c_dwOtherVID);
    Receive(Packet(14, {LE32(c_dwOtherVID)}));
    EXPECT_EQ(m_player->GetAutoAttackVID(), c_dwOtherVID) << "another character's death";
    EXPECT_EQ(Calls(), "[]");

    Receive(Packet(14, {LE32(c_dwRealMainVID)}));
    EXPECT_EQ(m_player->GetAutoAttackVID(), 0u);
    EXPECT_TRUE(Instance(c_dwRealMainVID).IsDead());
    // The list is not cleared between the two packets, so exactly one OnGameOver means that the
    // other character's death added none.
    EXPECT_EQ(Calls(), "[('game', 'OnGameOver')]");
}

TEST_F(GameRealClassesTest, PVPModesReachThePlayersMemories)
{
    struct SCase
    {
        uint8_t mode;
        DWORD dwA, dwB;
        bool isChallenge, isRevenge, isCantFight; // of the other character afterwards
    };
    // Each row is mode, first VID, second VID, then what the player should remember about the
    // other character. The order of the VIDs matters for mode 1: 9 then 7 makes 9 a challenger,
    // while 7 then 9 marks 9 as one that cannot be fought yet.
    const SCase c_akCases[] = {
        // The other one challenges the main character, or the main character challenges it.
        {1, c_dwOtherVID, c_dwRealMainVID, true, false, false},
        {1, c_dwRealMainVID, c_dwOtherVID, false, false, true},
        {3, c_dwOtherVID, c_dwRealMainVID, false, true, false},
        // Fighting and ending forget both.
        {2, c_dwOtherVID, c_dwRealMainVID, false, false, false},
        {0, c_dwRealMainVID, c_dwOtherVID, false, false, false},
        // Between two others the player remembers nothing.
        {1, c_dwOtherVID, c_dwThirdVID, false, false, false},
    };
    for (const SCase& c_rkCase : c_akCases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << int(c_rkCase.mode) << " " << c_rkCase.dwA << "-" << c_rkCase.dwB);
        // What an earlier relation left, for the modes that forget it.
        m_player->ForgetInstance(c_dwOtherVID);
        if (c_rkCase.mode == 2 || c_rkCase.mode == 0)
        {
            // Modes 2 and 0 expect false. Without something to forget, a receiver that ignored
            // them would pass as well.
            m_player->RememberRevengeInstance(c_dwOtherVID);
            m_player->RememberCantFightInstance(c_dwOtherVID);
        }
        Receive(Packet(41, {LE32(c_rkCase.dwA), LE32(c_rkCase.dwB), {c_rkCase.mode}}));
        EXPECT_EQ(m_player->IsChallengeInstance(c_dwOtherVID), c_rkCase.isChallenge);
        EXPECT_EQ(m_player->IsRevengeInstance(c_dwOtherVID), c_rkCase.isRevenge);
        EXPECT_EQ(m_player->IsCantFightInstance(c_dwOtherVID), c_rkCase.isCantFight);
        // Whatever the order of the VIDs, the player must not take itself for the challenger.
        EXPECT_FALSE(m_player->IsChallengeInstance(c_dwRealMainVID));
    }
}

TEST_F(GameRealClassesTest, FlyTargetsReachTheShootersActor)
{
    // At an actor: set (71) replaces the target, add (69) queues one more.
    Receive(Packet(71, {LE32(c_dwOtherVID), LE32(c_dwRealMainVID), LE32(0), LE32(0)}));
    EXPECT_EQ(Actor(c_dwOtherVID).GetFlyTarget().GetFlyTarget(), &Actor(c_dwRealMainVID));
    Receive(Packet(69, {LE32(c_dwOtherVID), LE32(c_dwThirdVID), LE32(0), LE32(0)}));
    // The queued target is counted apart from the current one, which the set packet put in place.
    EXPECT_EQ(Actor(c_dwOtherVID).GetPendingFlyTargetCount(), 1u);

    // At a point: target VID 0, or a VID without an instance; 60 above the ground (none here).
    for (const DWORD c_dwTarget : {DWORD(0), DWORD(99)})
    {
        SCOPED_TRACE(c_dwTarget);
        // Each set packet replaces the target before it, so the actor target from above does not
        // linger and the queue needs no clearing.
        Receive(Packet(71, {LE32(c_dwOtherVID), LE32(c_dwTarget), LE32(1200), LE32(3400)}));
        CFlyTarget kTarget = Actor(c_dwOtherVID).GetFlyTarget();
        ASSERT_TRUE(kTarget.IsPosition());
        // The height is ground 0 plus 60. Unlike an actor's place, the y of the packet is taken
        // with its sign unchanged: 3400 stays 3400.
        EXPECT_EQ(kTarget.GetFlyTargetPosition(), D3DXVECTOR3(1200.0f, 3400.0f, 60.0f));
    }
    EXPECT_EQ(CountErrors("NOT EXIST"), 0);
}

TEST_F(GameRealClassesTest, CreateFlyLaunchesTheIndexedFlyBetweenTwoActors)
{
    WriteText("fly/arrow.msf", "InitialVelocity 1000\nRange 500\n");
    // Index 4 is what the packet names below; the fly data is found through this registration and
    // not by its file name.
    ASSERT_TRUE(m_flying->RegisterIndexFlyData(4, CFlyingManager::INDEX_FLY_TYPE_NORMAL, "fly/arrow.msf"));
    PlaceAt(c_dwOtherVID, 100.0f, 200.0f);

    // The fields are fly index, shooter and target. The fly starts at the shooter, so pixel (100,
    // 200) gives world (100, -200, 0), and it aims at the main character's actor.
    Receive(Packet(70, {{4}, LE32(c_dwOtherVID), LE32(c_dwRealMainVID)}));
    ASSERT_EQ(m_flying->GetInstanceCount(), 1u);
    const CFlyingInstance& c_rkFly = *m_flying->GetInstanceList().front();
    EXPECT_EQ(c_rkFly.GetFlyTarget().GetFlyTarget(), &Actor(c_dwRealMainVID));
    EXPECT_EQ(c_rkFly.GetPosition(), D3DXVECTOR3(100.0f, -200.0f, 0.0f));

    // Either end missing: nothing flies.
    Receive(Packet(70, {{4}, LE32(99), LE32(c_dwRealMainVID)}));
    Receive(Packet(70, {{4}, LE32(c_dwOtherVID), LE32(99)}));
    EXPECT_EQ(m_flying->GetInstanceCount(), 1u);
}
} // namespace
