// Projectiles: registration and its logs, launching, range, pierce and hits, homing, gravity and the ground, indexed
// flies, targets that go away, and a soak of launches and deaths.
#include "foundation/base/Crc32.h"
#include "foundation/base/Random.h"
#include "tests/actors/FlyingFixture.h"
#include "tests/world/MapMakerMap.h"
#include "world/map/MapManager.h"

#include <memory>

using namespace flyingtest;

namespace
{
// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class FlyingManagerTest : public FlyingFixture
{
};

// At 1000 units a second a range of 500 lasts half a second. The bomb effect is named so that a
// flight ending without a bomb can be told from a script that has none.
constexpr const char* c_szStraight = "InitialVelocity 1000\nRange 500\nBombEffect bomb.tse\n";
} // namespace

TEST_F(FlyingManagerTest, RegistrationKeysByNameAndLogsFailures)
{
    WriteData("fly/arrow.msf", c_szStraight);
    DWORD dwKey = 0;
    // Capitals and the backslash make no difference: the key is that of the lower-case name with
    // forward slashes, so the second registration below counts as the same data.
    ASSERT_TRUE(m_flying.RegisterFlyingData("Fly\\Arrow.msf", &dwKey));
    EXPECT_EQ(dwKey, GetCaseCRC32("fly/arrow.msf"));
    ASSERT_NE(m_flying.GetFlyingData(dwKey), nullptr);
    EXPECT_FALSE(m_flying.RegisterFlyingData("fly/arrow.msf")); // quietly
    EXPECT_FALSE(m_log->Has("Already exists"));

    // One script under two indices: the second fails with both lines.
    EXPECT_FALSE(m_flying.RegisterIndexFlyData(7, 0, "fly/arrow.msf"));
    EXPECT_TRUE(m_log->Has("CFlyingManager::RegisterFlyingData - Already exists flying data named [fly/arrow.msf]"));
    EXPECT_TRUE(m_log->Has("CFlyingManager::RegisterIndexFlyData(dwIndex=7, c_szFileName=fly/arrow.msf) - Failed to "
                           "load flying data file"));

    EXPECT_FALSE(m_flying.RegisterFlyingData("fly/missing.msf", &dwKey));
    EXPECT_TRUE(m_log->Has("CEffectManager::RegisterFlyingData fly/missing.msf - Failed to load flying data file"));
    EXPECT_EQ(m_flying.GetDataCount(), 1u);
    // dwKey held the key of arrow.msf before the failed call, and that data is still registered. A
    // null here therefore shows that the failed registration replaced the key as well.
    EXPECT_EQ(m_flying.GetFlyingData(dwKey), nullptr);

    // Unknown keys and indices create nothing.
    EXPECT_EQ(m_flying.CreateFly(12345, D3DXVECTOR3(0, 0, 0), CFlyTarget(D3DXVECTOR3(100, 0, 0)), false), nullptr);
    // Both actors exist, which leaves the unknown index as the only reason to create nothing.
    CActorInstance a, b;
    m_flying.CreateIndexedFly(99, &a, &b);
    EXPECT_TRUE(m_log->Has("CFlyingManager::CreateIndexedFly(dwIndex=99) - Not registered index"));
    EXPECT_EQ(m_flying.GetInstanceCount(), 0u);
}

TEST_F(FlyingManagerTest, RangeRunsOutAfterHalfASecondWithoutABomb)
{
    const DWORD dwKey = Script("fly/straight.msf", c_szStraight);
    CFlyingInstance* pFly = m_flying.CreateFly(dwKey, D3DXVECTOR3(0, 0, 0), CFlyTarget(D3DXVECTOR3(10000, 0, 0)), true);
    ASSERT_NE(pFly, nullptr);
    pFly->SetEventHandler(&m_handler);
    EXPECT_NEAR(pFly->GetVelocity().x, 1000.0f, 1e-2f); // aimed at the target
    EXPECT_NEAR(pFly->GetVelocity().y, 0.0f, 1e-2f);

    const int iFrames = FlyOut();
    // 0.5 s at 0.0165 s a frame is 30.3 frames. The tolerance accepts 30 (0.495 s) and 31 (0.5115
    // s) but not 29 (0.4785 s) or 32 (0.528 s).
    EXPECT_NEAR(iFrames * 0.0165f, 0.5f, 0.02f);
    EXPECT_EQ(m_handler.events, std::vector<std::string>{"range"});
    // Running out of range reports the event but leaves no effect behind, although the script
    // names a bomb.
    EXPECT_EQ(m_effects.GetInstanceCount(), 0u);
    EXPECT_EQ(CFlyingInstance::GetPoolCapacity(), 1u);
}

TEST_F(FlyingManagerTest, PierceHitsTargetOnceThenOthersAndNeverTheOwner)
{
    // A pierce count of 2 lets the projectile pass through two actors and end at the third. The
    // four actors ahead stand at 300, 700, 1100 and 1500 on its line, so the last must stay
    // untouched.
    const DWORD dwKey = Script("fly/pierce.msf", "InitialVelocity 1000\nRange 5000\nPierceCount 2\nBombRange 400\n"
                                                 "HitOnAnotherMonster 1\nBombEffect bomb.tse\n");
    CSphereActor owner(1, D3DXVECTOR3(0, 0, 0)), target(2, D3DXVECTOR3(300, 0, 0)), first(3, D3DXVECTOR3(700, 0, 0)),
        second(4, D3DXVECTOR3(1100, 0, 0)), beyond(5, D3DXVECTOR3(1500, 0, 0));
    // Runs after the actors are built and before the flight, the same order the soak test keeps at
    // each step.
    m_culling.Update();

    CFlyingInstance* pFly = m_flying.CreateFly(dwKey, D3DXVECTOR3(0, 0, 0), CFlyTarget(&target), true);
    pFly->SetEventHandler(&m_handler);
    // The owner stands on the launch point itself, where a hit on it would come first; no event
    // may carry its number, 1.
    pFly->SetOwner(&owner);
    pFly->SetSkillIndex(9);
    FlyOut();

    // Each actor spans many frames of flight; each is hit once, the third hit ends the flight.
    EXPECT_EQ(m_handler.events, (std::vector<std::string>{"target 9", "other 9 3", "other 9 4"}));
    EXPECT_EQ(target.m_iShot, 1);
    EXPECT_EQ(owner.m_iShot, 0);
    // One bomb effect per hit, including the two hits that the projectile flew on from.
    EXPECT_EQ(m_effects.GetInstanceCount(), 3u);
}

TEST_F(FlyingManagerTest, PositionTargetBombsWithinRangeAndTheNotifyFlagGatesDamage)
{
    const DWORD dwKey = Script("fly/bolt.msf", "InitialVelocity 1000\nRange 5000\nBombRange 100\n"
                                               "BombEffect bomb.tse\n");
    // The point lies at y = 500 and the actor below at y = -500, so the two flights part at once
    // and neither can end at the other's goal.
    m_flying.CreateFly(dwKey, D3DXVECTOR3(0, 0, 0), CFlyTarget(D3DXVECTOR3(0, 500, 0)), false);
    CSphereActor target(2, D3DXVECTOR3(0, -500, 0));
    m_flying.CreateFly(dwKey, D3DXVECTOR3(0, 0, 0), CFlyTarget(&target), false);
    FlyOut();
    EXPECT_EQ(target.m_iShot, 0); // hit, but not told
    // One bomb at the point and one at the actor: the false flag holds back the damage call, not
    // the effect.
    EXPECT_EQ(m_effects.GetInstanceCount(), 2u);
}

TEST_F(FlyingManagerTest, HomingTurnsFullyOrByALimitedAnglePerUpdate)
{
    // A limit above 180 allows any turn in a single update, while 3 has to take several. The two
    // values cover both ways of steering.
    for (const float fMaxAngle : {200.0f, 3.0f})
    {
        // A name that is already registered is refused, so the rounds use names of their own:
        // fly/homing200.msf and fly/homing3.msf.
        const std::string strName = "fly/homing" + std::to_string(int(fMaxAngle)) + ".msf";
        const DWORD dwKey = Script(strName, "InitialVelocity 500\nRange 50000\nHomingFlag 1\nHomingMaxAngle " +
                                                std::to_string(fMaxAngle) + "\n");
        CSphereActor target(2, D3DXVECTOR3(5000, 0, 0), 1.0f);
        CFlyingInstance* pFly = m_flying.CreateFly(dwKey, D3DXVECTOR3(0, 0, 0), CFlyTarget(&target), false);
        // Moved only after the launch, so the velocity still points along +x and the whole right
        // angle is left for homing to correct.
        target.SetPosition(D3DXVECTOR3(0, 5000, 0)); // a right angle away
        const D3DXVECTOR3 v3Before = pFly->GetVelocity();
        Frame();
        // Measured from where the projectile is after the frame, not from its start, since it has
        // already moved a little.
        const D3DXVECTOR3 v3ToTarget = D3DXVECTOR3(0, 5000, 0) - pFly->GetPosition();
        if (fMaxAngle > 180.0f)
            EXPECT_LT(Degrees(pFly->GetVelocity(), v3ToTarget), 0.5f);
        else
        {
            // The limit is the quaternion's w = cos m: a turn of 2m each update.
            EXPECT_NEAR(Degrees(v3Before, pFly->GetVelocity()), 6.0f, 0.05f);
            // A second update adds another 6 degrees, still far short of the right angle, so the
            // limit and not the target decides the turn.
            Frame();
            EXPECT_NEAR(Degrees(v3Before, pFly->GetVelocity()), 12.0f, 0.1f);
        }
        if (fMaxAngle > 180.0f)
        {
            // The facing check below is for the limited turn, so the full turn leaves the round
            // here and clears its projectile itself.
            m_flying.DeleteAllInstances();
            continue;
        }
        // The limited turn keeps the projectile facing where it flies: its forward axis (-y) turned by its rotation.
        D3DXMATRIX mat;
        // The row-vector convention of D3DX applies: the local axis is multiplied by this matrix
        // to give the direction in the world.
        D3DXMatrixRotationQuaternion(&mat, &pFly->GetRotation());
        D3DXVECTOR3 v3Forward;
        const D3DXVECTOR3 v3Local(0, -1, 0);
        D3DXVec3TransformNormal(&v3Forward, &v3Local, &mat);
        EXPECT_LT(Degrees(v3Forward, pFly->GetVelocity()), 0.5f) << fMaxAngle;
        m_flying.DeleteAllInstances();
    }
}

TEST_F(FlyingManagerTest, GravityFallsAndTheTerrainStopsTheFlight)
{
    const DWORD dwKey = Script("fly/heavy.msf", "InitialVelocity 1000\nRange 100000\nGravity -980\n"
                                                "HitOnBackground 1\nBombEffect bomb.tse\n");
    CFlyingInstance* pFly =
        m_flying.CreateFly(dwKey, D3DXVECTOR3(0, 0, 500), CFlyTarget(D3DXVECTOR3(10000, 0, 500)), false);
    pFly->SetEventHandler(&m_handler);
    float fLastZ = 500.0f;
    for (int i = 0; i < 30; ++i)
    {
        Frame();
        EXPECT_LT(pFly->GetPosition().z, fLastZ);
        fLastZ = pFly->GetPosition().z;
    }
    // Without a world map nothing is ground: it falls on below 0.
    for (int i = 0; i < 60; ++i)
        Frame();
    // 90 frames are 1.485 s, in which a fall at 980 covers about 1080 units, well over the
    // starting height of 500.
    EXPECT_LT(pFly->GetPosition().z, 0.0f);
    EXPECT_TRUE(m_handler.events.empty());
    // Ends the flight that is still falling, so that the next part starts with its own projectile
    // alone.
    m_flying.DeleteAllInstances();

    // With a map, going under the terrain is a background hit with a bomb.
    worldtest::WriteMapmakerMap("m11", 1, 1,
                                [](mapmaker::TFileMap& files)
                                { files["quor work/environment/m11.tsenv"] = files["environment/m11.tsenv"]; });
    CMapManager map;
    map.Create();
    ASSERT_TRUE(map.LoadMap("m11", 12800.0f, 12800.0f, 0.0f));
    m_flying.SetMapManagerPtr(&map);
    // The terrain is asked with a positive y while the projectile below starts at y = -12800: the
    // map query and the flight use opposite signs for y.
    const float fGround = map.GetTerrainHeight(12800.0f, 12800.0f);
    pFly = m_flying.CreateFly(dwKey, D3DXVECTOR3(12800, -12800, fGround + 300),
                              CFlyTarget(D3DXVECTOR3(22800, -12800, fGround + 300)), false);
    pFly->SetEventHandler(&m_handler);
    // Counted beforehand so that the check after the flight covers just this one bomb.
    const size_t uEffects = m_effects.GetInstanceCount();
    // Over level ground a drop of 300 at 980 takes about 0.78 s, or 48 frames, far less than the
    // range would allow.
    FlyOut(200);
    EXPECT_EQ(m_handler.events, std::vector<std::string>{"background"});
    EXPECT_EQ(m_effects.GetInstanceCount(), uEffects + 1);
    // The map is local to this test and the manager belongs to the fixture, so the pointer has to
    // go before the map does.
    m_flying.SetMapManagerPtr(nullptr);
}

TEST_F(FlyingManagerTest, IndexedFliesAimAndRiseByType)
{
    // The same script is written three times because one file cannot be registered under two
    // indices.
    WriteData("fly/a.msf", c_szStraight);
    WriteData("fly/b.msf", c_szStraight);
    WriteData("fly/c.msf", c_szStraight);
    ASSERT_TRUE(m_flying.RegisterIndexFlyData(1, CFlyingManager::INDEX_FLY_TYPE_NORMAL, "fly/a.msf"));
    ASSERT_TRUE(m_flying.RegisterIndexFlyData(2, CFlyingManager::INDEX_FLY_TYPE_FIRE_CRACKER, "fly/b.msf"));
    ASSERT_TRUE(m_flying.RegisterIndexFlyData(3, CFlyingManager::INDEX_FLY_TYPE_AUTO_FIRE, "fly/c.msf"));
    CActorInstance shooter, target;
    shooter.SetPosition(D3DXVECTOR3(100, 200, 300));
    shooter.SetRotation(90.0f);
    target.SetPosition(D3DXVECTOR3(1000, 200, 300));

    m_flying.CreateIndexedFly(1, &shooter, &target);
    m_flying.CreateIndexedFly(3, &shooter, &target);
    ASSERT_EQ(m_flying.GetInstanceCount(), 2u);
    // The list keeps the order of creation: the front is the fly of index 1 and the back that of
    // index 3.
    const auto& c_rList = m_flying.GetInstanceList();
    EXPECT_EQ(c_rList.front()->GetPosition(), D3DXVECTOR3(100, 200, 300));
    // The target is the actor itself rather than a point, so the fly can follow it when it moves.
    EXPECT_EQ(c_rList.front()->GetFlyTarget().GetFlyTarget(), static_cast<IFlyTargetableObject*>(&target));
    // The normal type starts at the shooter's own height of 300, auto fire 100 above it, and the
    // fire cracker below 200 above it.
    EXPECT_EQ(c_rList.back()->GetPosition(), D3DXVECTOR3(100, 200, 400));
    EXPECT_NE(c_rList.front()->GetID(), c_rList.back()->GetID());

    // The fire cracker's aim is random, so the bounds are tried with eight seeds, which also makes
    // a failure repeatable.
    for (int iSeed : {1, 2, 3, 4, 5, 6, 7, 8})
    {
        SetRandomSeed(iSeed);
        m_flying.DeleteAllInstances();
        m_flying.CreateIndexedFly(2, &shooter, &target);
        ASSERT_EQ(m_flying.GetInstanceCount(), 1u);
        const CFlyingInstance& c_rFly = *m_flying.GetInstanceList().front();
        EXPECT_EQ(c_rFly.GetPosition(), D3DXVECTOR3(100, 200, 500));
        // The target actor that was passed in is not aimed at: this type gets a fixed point of its
        // own.
        ASSERT_TRUE(c_rFly.GetFlyTarget().IsPosition());
        // Reading the position is not a const call on CFlyTarget, and the instance hands out its
        // target as const, hence the cast.
        const D3DXVECTOR3 v3Aim = const_cast<CFlyTarget&>(c_rFly.GetFlyTarget()).GetFlyTargetPosition();
        const float fDistance = std::hypot(v3Aim.x - 100.0f, v3Aim.y - 200.0f);
        // The aim lies 2000 to 5000 away on the ground plane and 1000 to 2500 above the shooter's
        // height; the extra 1 on either side absorbs float rounding.
        EXPECT_GE(fDistance, 1999.0f);
        EXPECT_LE(fDistance, 5001.0f);
        EXPECT_GE(v3Aim.z - 300.0f, 999.0f);
        EXPECT_LE(v3Aim.z - 300.0f, 2501.0f);
        // Rotation 90 aims along +x, give or take 30 degrees.
        EXPECT_LE(std::fabs(D3DXToDegree(std::atan2(v3Aim.y - 200.0f, v3Aim.x - 100.0f))), 30.01f);
    }
}

TEST_F(FlyingManagerTest, TargetsThatGoAwayLeaveTheirLastPosition)
{
    const DWORD dwKey = Script("fly/seek.msf", "InitialVelocity 1000\nRange 5000\nBombRange 50\nHomingFlag 1\n"
                                               "HomingMaxAngle 200\nBombEffect bomb.tse\n");
    auto pTarget = std::make_unique<CSphereActor>(2, D3DXVECTOR3(0, 1000, 0));
    CFlyingInstance* pFly = m_flying.CreateFly(dwKey, D3DXVECTOR3(0, 0, 0), CFlyTarget(pTarget.get()), false);
    pFly->SetEventHandler(&m_handler);
    // One frame in flight first, so that the target goes away while the projectile is already
    // homing on it.
    Frame();
    pTarget.reset();
    EXPECT_TRUE(pFly->GetFlyTarget().IsPosition());
    FlyOut();
    EXPECT_TRUE(m_handler.events.empty()); // bombed at the point, no target hit
    // The flight still ends with its bomb, at the place where the actor last stood.
    EXPECT_EQ(m_effects.GetInstanceCount(), 1u);

    // Aimed at its own start point: it keeps its launch rotation and stays finite.
    pFly = m_flying.CreateFly(dwKey, D3DXVECTOR3(5, 5, 5), CFlyTarget(D3DXVECTOR3(5, 5, 5)), false);
    // The same case with an object target that homing has to steer towards.
    CSphereActor still(3, D3DXVECTOR3(5, 5, 5));
    CFlyingInstance* pHoming = m_flying.CreateFly(dwKey, D3DXVECTOR3(5, 5, 5), CFlyTarget(&still), false);
    for (CFlyingInstance* p : {pFly, pHoming})
    {
        // From start to target the direction has no length, so normalising it without a guard
        // could give a NaN. The velocity must be finite and keep the full speed of 1000.
        EXPECT_TRUE(std::isfinite(p->GetVelocity().x) && std::isfinite(p->GetVelocity().y));
        EXPECT_NEAR(D3DXVec3Length(&p->GetVelocity()), 1000.0f, 0.1f);
    }
    Frame();
    EXPECT_EQ(m_flying.GetInstanceCount(), 0u); // both start within their bomb range
}

TEST_F(FlyingManagerTest, AttachedEffectsFollowAndTheirTrailsDraw)
{
    // Three attached effects of fly types 1, 2 and 3. Just the first has a tail, so it alone gets
    // a trace.
    const DWORD dwKey = Script("fly/orb.msf", "InitialVelocity 1000\nRange 800\nAngularVelocity 0 0 360\n"
                                              "Group AttachData\n{\n\tType 1\n\tFlyType 1\n\tAttachFile glow.tse\n"
                                              "\tTailFlag 1\n\tTailColor 2147483647\n\tTailLength 0.5\n"
                                              "\tTailSize 10\n\tTailShapeRect 0\n}\n"
                                              "Group AttachData\n{\n\tType 1\n\tFlyType 2\n\tAttachFile glow.tse\n"
                                              "\tRoll 90\n\tDistance 30\n}\n"
                                              "Group AttachData\n{\n\tType 1\n\tFlyType 3\n\tAttachFile glow.tse\n"
                                              "\tAmplitude 20\n}\n");
    CFlyingInstance* pFly = m_flying.CreateFly(dwKey, D3DXVECTOR3(0, 0, 0), CFlyTarget(D3DXVECTOR3(5000, 0, 0)), false);
    ASSERT_EQ(pFly->GetAttachedEffects().size(), 3u);
    EXPECT_EQ(m_effects.GetInstanceCount(), 3u);
    for (int i = 0; i < 5; ++i)
        Frame();
    const auto& c_rEffects = pFly->GetAttachedEffects();
    ASSERT_NE(c_rEffects[0].pFlyTrace, nullptr);
    EXPECT_EQ(c_rEffects[1].pFlyTrace, nullptr);
    // Six points after five frames means one was added outside those frames. None has aged out, as
    // 5 frames are 0.0825 s and the tail length is 0.5 s.
    EXPECT_EQ(c_rEffects[0].pFlyTrace->GetPoints().size(), 6u);
    // Type 1 rides the projectile; type 2 sits 30 to its side; a period of 0 keeps type 3 on the line.
    auto Position = [&](size_t i)
    {
        // The fourth row of a D3D matrix holds the translation, which is the effect's place in the
        // world.
        const D3DXMATRIX& c_rMat = m_effects.GetInstance(c_rEffects[i].dwEffectInstanceIndex)->GetGlobalMatrix();
        return D3DXVECTOR3(c_rMat._41, c_rMat._42, c_rMat._43);
    };
    const D3DXVECTOR3 v3Gap = Position(1) - pFly->GetPosition();
    EXPECT_EQ(Position(0), pFly->GetPosition());
    EXPECT_NEAR(D3DXVec3Length(&v3Gap), 30.0f, 1e-3f);
    EXPECT_EQ(Position(2), pFly->GetPosition());

    Recorder().Clear();
    m_flying.Render();
    // A trace draws one strip between neighbouring points, so six points give five; the two
    // effects without a tail add none.
    EXPECT_EQ(Recorder().Find("DrawPrimitiveUP").size(), 5u);

    FlyOut();
    // Attached effects end with their projectile, and this script names no bomb that could remain.
    EXPECT_EQ(m_effects.GetInstanceCount(), 0u);
    EXPECT_EQ(CFlyTrace::GetPoolCapacity(), 1u);
}

TEST_F(FlyingManagerTest, SoakOfLaunchesDeathsAndClears)
{
    const DWORD dwKey = Script("fly/soak.msf", "InitialVelocity 800\nRange 1500\nPierceCount 1\nBombRange 60\n"
                                               "HitOnAnotherMonster 1\nHomingFlag 1\nHomingMaxAngle 10\n"
                                               "SpreadingFlag 1\nBombEffect bomb.tse\n"
                                               "Group AttachData\n{\n\tType 1\n\tFlyType 4\n\tAttachFile glow.tse\n"
                                               "\tTailFlag 1\n\tTailLength 0.2\n\tTailSize 5\n\tPeriod 0.3\n"
                                               "\tAmplitude 40\n}\n");
    // A fixed seed makes the mix of steps the same in each run, so a failure can be repeated.
    SetRandomSeed(42);
    std::vector<std::unique_ptr<CSphereActor>> actors;
    for (int iStep = 0; iStep < 400; ++iStep)
    {
        // Picks the step: 0 to 2 adds an actor, as does any value when there are none; 3 and 4
        // remove one; 5 to 7 launch; 8 does nothing; 9 clears the flights, but only when the step
        // number divides by 7.
        const DWORD r = GetRandomInt(0, 9);
        if (r < 3 || actors.empty())
            actors.push_back(std::make_unique<CSphereActor>(
                DWORD(iStep), D3DXVECTOR3(GetRandomFloat(-800, 800), GetRandomFloat(-800, 800), 0)));
        else if (r < 5)
            actors.erase(actors.begin() + GetRandomInt(0, DWORD(actors.size() - 1)));
        else if (r < 8)
        {
            // Target and owner are drawn separately and may be the same actor. Either can be
            // removed in a later step while the projectile is still in the air.
            CSphereActor* pTarget = actors[GetRandomInt(0, DWORD(actors.size() - 1))].get();
            CSphereActor* pOwner = actors[GetRandomInt(0, DWORD(actors.size() - 1))].get();
            CFlyingInstance* pFly = m_flying.CreateFly(dwKey, D3DXVECTOR3(0, 0, 0), CFlyTarget(pTarget), true);
            pFly->SetOwner(pOwner);
            pFly->SetEventHandler(&m_handler);
        }
        else if (r == 9 && iStep % 7 == 0)
            m_flying.DeleteAllInstances();
        m_culling.Update();
        Frame();
        m_flying.Render();
        m_effects.Update();
    }
    // Flights may still be under way, so their targets and owners vanish together; the projectiles
    // must then finish on their own.
    actors.clear();
    FlyOut();
    EXPECT_EQ(m_flying.GetInstanceCount(), 0u);
}
