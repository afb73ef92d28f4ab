#pragma once
// Actors of one posed body part (a hand bone at (0, 5, 10) of the model) whose sphere groups the tests make
// themselves, with a running clock.
#include "actors/actor/ActorInstance.h"
#include "actors/actor/ActorSphereAccess.h"
#include "actors/race/RaceDataRecords.h"
#include "foundation/timer/Timer.h"
#include "tests/models/LODFixture.h"

#include <deque>
#include <memory>
#include <type_traits>

namespace actortest
{
struct ActorProbe : CActorInstance
{
    using CActorInstance::m_BodyPointInstanceList;
    using CActorInstance::m_DefendingPointInstanceList;
    using CActorInstance::m_kCurMotNode;
    using CActorInstance::m_PhysicsObject;
    using CActorInstance::m_pkCurRaceMotionData;
    void DropPart(size_t i) { m_LODControllerVector[i].reset(); }
};

inline void ExpectAt(const D3DXVECTOR3& c_rv3, float x, float y, float z)
{
    EXPECT_NEAR(c_rv3.x, x, 1e-3f);
    EXPECT_NEAR(c_rv3.y, y, 1e-3f);
    EXPECT_NEAR(c_rv3.z, z, 1e-3f);
}

class ActorSphereFixture : public LODFixture
{
protected:
    void SetUp() override
    {
        LODFixture::SetUp();
        platform::SetTimeSource([this] { return m_dwNow; });
        m_timer = std::make_unique<CTimer>();
        m_dwNow += 1; // the timer reads a clock of 0 as not started
        m_timer->Advance();
        m_cameras = std::make_unique<CCameraManager>();
        modeltest::SModelFile walk = modeltest::Figure({});
        walk.animations = {{"walk", 1.0f, true, {{"root", {{0, {0, 0, 0}}, {1, {0, 100, 0}}}, {}}}}};
        m_pBody = LoadThing("character/body.gr2", modeltest::Figure({6}));
        m_pWalk = LoadThing("character/walk.gr2", walk);
        ASSERT_TRUE(m_pBody && m_pWalk);
    }
    void TearDown() override
    {
        m_cameras.reset();
        m_timer.reset();
        platform::SetTimeSource({});
        LODFixture::TearDown();
    }

    // One posed body part; the hand bone lies at (0, 5, 10) of the model.
    void Build(CActorInstance& rActor, const D3DXVECTOR3& c_rv3World)
    {
        rActor.ReserveModelThing(1);
        rActor.RegisterModelThing(0, m_pBody);
        rActor.ReserveModelInstance(1);
        ASSERT_TRUE(rActor.SetModelInstance(0, 0, 0));
        rActor.SetPixelPosition(D3DXVECTOR3(c_rv3World.x, -c_rv3World.y, c_rv3World.z));
        rActor.Transform();
        rActor.Deform();
    }

    // A group of spheres from the collision data, on the hand or on the model's origin.
    CActorInstance::SCollisionPointInstance& AddGroup(CActorInstance::TCollisionPointInstanceList& rList,
                                                      const NRaceData::SCollisionData& c_rData, bool isOnHand,
                                                      DWORD dwModelIndex = 0)
    {
        rList.reserve(8); // the tests hold on to the groups they add
        CActorInstance::SCollisionPointInstance& rInstance = rList.emplace_back();
        rInstance.c_pCollisionData = &c_rData;
        rInstance.dwModelIndex = dwModelIndex;
        rInstance.isAttached = isOnHand;
        rInstance.dwBoneIndex = 2;
        // The list holds its spheres or points at them; the test keeps them in either case.
        const auto add = [this](auto& rSpheres, const SDynamicSphere& c_rSphere)
        {
            using TEntry = typename std::remove_reference_t<decltype(rSpheres)>::value_type;
            if constexpr (std::is_pointer_v<TEntry>)
                rSpheres.push_back(&m_spheres.emplace_back(c_rSphere));
            else
                rSpheres.push_back(c_rSphere);
        };
        for (const CSphereCollisionInstance& c_rSphere : c_rData.SphereDataVector)
        {
            SDynamicSphere sphere;
            sphere.fRadius = c_rSphere.GetAttribute().fRadius;
            add(rInstance.SphereInstanceVector, sphere);
        }
        return rInstance;
    }
    static const SDynamicSphere& Sphere(const CActorInstance::SCollisionPointInstance& c_rInstance, size_t i = 0)
    {
        return *actorspheres::SphereOf(c_rInstance.SphereInstanceVector[i]);
    }
    static NRaceData::SCollisionData Data(std::initializer_list<std::pair<D3DXVECTOR3, float>> spheres)
    {
        NRaceData::SCollisionData data;
        for (const auto& [v3Centre, fRadius] : spheres)
        {
            CSphereCollisionInstance& rSphere = data.SphereDataVector.emplace_back();
            rSphere.GetAttribute().v3Position = v3Centre;
            rSphere.GetAttribute().fRadius = fRadius;
        }
        return data;
    }
    // The spheres live in the test: the lists let go of them before the actor goes.
    static void Release(ActorProbe& rActor)
    {
        rActor.m_BodyPointInstanceList.clear();
        rActor.m_DefendingPointInstanceList.clear();
    }
    void Frame(DWORD dwMilliseconds, CActorInstance& rActor)
    {
        m_dwNow += dwMilliseconds;
        m_timer->Advance();
        rActor.UpdateTime();
    }

    DWORD m_dwNow = 1000;
    std::unique_ptr<CTimer> m_timer;
    std::unique_ptr<CCameraManager> m_cameras;
    CGraphicThing* m_pBody = nullptr;
    CGraphicThing* m_pWalk = nullptr;
    std::deque<SDynamicSphere> m_spheres;
};
} // namespace actortest
