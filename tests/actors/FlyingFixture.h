#pragma once
// Projectiles on a headless device: flying scripts and a bomb effect in the test's folder, the effect manager whose
// instances show bombs and attached effects, the culling tree the hit tests query, a fixed-step frame clock, and
// small actors that are only a collision sphere.
#include "actors/actor/ActorInstance.h"
#include "actors/flying/FlyingManager.h"
#include "actors/flytarget/FlyEventHandler.h"
#include "actors/flytrace/FlyTrace.h"
#include "graphics/collision/CollisionData.h"
#include "graphics/culling/CullingManager.h"
#include "tests/effects/EffectFixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace flyingtest
{
// An actor that is one sphere: it collides with a moving sphere that passes within the two radii.
class CSphereActor : public IActorInstance, public IFlyTargetableObject
{
public:
    CSphereActor(DWORD dwVID, const D3DXVECTOR3& c_rv3Position, float fRadius = 50.0f)
        : m_dwVID(dwVID), m_fRadius(fRadius)
    {
        SetPosition(c_rv3Position);
        RegisterBoundingSphere();
    }

    DWORD GetType() const override { return CActorInstance::Type(); }
    bool GetBoundingSphere(D3DXVECTOR3& v3Center, float& fRadius) override
    {
        v3Center = m_v3Position;
        fRadius = m_fRadius;
        return true;
    }
    bool TestCollisionWithDynamicSphere(const SDynamicSphere& c_rSphere) override
    {
        const float fReach = m_fRadius + c_rSphere.fRadius;
        return PointToSegmentDistance(c_rSphere.v3LastPosition, c_rSphere.v3Position, m_v3Position) < fReach * fReach;
    }
    DWORD GetVirtualID() const override { return m_dwVID; }
    D3DXVECTOR3 GetFlyTargetPosition() override { return m_v3Position; }
    void OnShootDamage() override { ++m_iShot; }

    DWORD m_dwVID;
    float m_fRadius;
    int m_iShot = 0;
};

// Every report, one line each.
class CRecordingHandler : public IFlyEventHandler
{
public:
    void OnRangeExhausted() override { events.push_back("range"); }
    void OnHitBackground() override { events.push_back("background"); }
    void OnHitOtherActor(DWORD dwSkill, DWORD dwVID) override
    {
        events.push_back("other " + std::to_string(dwSkill) + " " + std::to_string(dwVID));
    }
    void OnHitTarget(DWORD dwSkill) override { events.push_back("target " + std::to_string(dwSkill)); }

    std::vector<std::string> events;
};

class FlyingFixture : public EffectFixture
{
protected:
    void SetUp() override
    {
        EffectFixture::SetUp();
        m_timer->UseFixedStepTime();
        WriteData("fly/bomb.tse", "BoundingSphereRadius 0\n");
        WriteData("fly/glow.tse", "BoundingSphereRadius 0\n");
    }
    void TearDown() override
    {
        m_flying.Destroy();
        m_effects.Destroy();
        CFlyingInstance::DestroySystem();
        CFlyingData::DestroySystem();
        CFlyTrace::DestroySystem();
        EffectFixture::TearDown();
    }

    // Registers the script under the name; its key.
    DWORD Script(const std::string& c_rName, const std::string& c_rText)
    {
        WriteData(c_rName, c_rText);
        DWORD dwKey = 0;
        EXPECT_TRUE(m_flying.RegisterFlyingData(c_rName.c_str(), &dwKey));
        return dwKey;
    }
    // One frame of the fixed clock, then the manager's update.
    void Frame()
    {
        m_timer->Advance();
        m_flying.Update();
    }
    // Frames until no flight is left, at most the given number; how many ran.
    int FlyOut(int iMaxFrames = 1000)
    {
        int i = 0;
        while (m_flying.GetInstanceCount() > 0 && i < iMaxFrames)
        {
            Frame();
            ++i;
        }
        return i;
    }
    static float Degrees(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
    {
        const float c = D3DXVec3Dot(&a, &b) / (D3DXVec3Length(&a) * D3DXVec3Length(&b));
        return D3DXToDegree(std::acos(std::clamp(c, -1.0f, 1.0f)));
    }

    CCullingManager m_culling;
    CFlyingManager m_flying;
    CRecordingHandler m_handler;
};
} // namespace flyingtest
