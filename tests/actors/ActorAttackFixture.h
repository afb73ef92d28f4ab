#pragma once
// Races whose motions are written as scripts into the test's folder, actors of them with hit spheres set by hand, a
// frame clock the test moves, and a handler that records attack starts and hits.
#include "actors/actor/ActorInstance.h"
#include "actors/motion/RaceMotionData.h"
#include "actors/race/RaceManager.h"
#include "effects/manager/EffectManager.h"
#include "foundation/pack/VeskPackManager.h"
#include "foundation/timer/Timer.h"
#include "graphics/resource/ResourceManager.h"
#include "models/thing/GraphicThing.h"
#include "platform/Clock.h"
#include "tests/actors/ActorScriptFixture.h"
#include "tests/actors/MotionFile.h"

#include <memory>
#include <string>
#include <vector>

namespace attacktest
{
// Opens the attack state of an actor to the tests.
struct AttackProbe : CActorInstance
{
    using CActorInstance::m_DefendingPointInstanceList;
    using CActorInstance::m_dwcurComboIndex;
    using CActorInstance::m_HitDataMap;
    using CActorInstance::m_isNextPreInput;
    using CActorInstance::m_isPreInput;
    using CActorInstance::m_kSplashArea;
    using CActorInstance::m_pkCurRaceMotionData;
    using CActorInstance::m_v3AttackPixelPosition;

    // A hit sphere that stays at the world position (nothing places it without a model).
    void AddHitSphere(const D3DXVECTOR3& c_rv3World, float fRadius)
    {
        SCollisionPointInstance& rInstance = m_DefendingPointInstanceList.emplace_back();
        rInstance.pSphereStorage = std::make_unique<SDynamicSphere[]>(1);
        rInstance.pSphereStorage[0] = SDynamicSphere{c_rv3World, c_rv3World, fRadius};
        rInstance.SphereInstanceVector.push_back(&rInstance.pSphereStorage[0]);
    }
    // Moves every hit sphere to the world position.
    void PlaceHitSpheres(const D3DXVECTOR3& c_rv3World)
    {
        for (SCollisionPointInstance& rInstance : m_DefendingPointInstanceList)
            for (SDynamicSphere* pSphere : rInstance.SphereInstanceVector)
                pSphere->v3LastPosition = pSphere->v3Position = c_rv3World;
    }
};

struct SHit
{
    UINT uType;
    CActorInstance* pVictim;
    BOOL isSendPacket;
};

class CAttackRecorder : public CActorInstance::IEventHandler
{
public:
    void OnAttackStart(const SEventState& c_rState, UINT uMotion) override
    {
        m_attackRotations.push_back(c_rState.fRot);
        m_attackMotions.push_back(uMotion);
    }
    void OnHitVictim(UINT uType, CActorInstance* pVictim, BOOL isSendPacket) override
    {
        m_hits.push_back({uType, pVictim, isSendPacket});
    }

    std::vector<float> m_attackRotations;
    std::vector<UINT> m_attackMotions;
    std::vector<SHit> m_hits;
};

using actortest::MotionFile;

// An attacking-data group: the attack keys, then one hit data per hit-position list ("time nx ny nz fx fy fz ...",
// the weapon's near point before its far point).
inline std::string AttackingData(int iAttackingType, const std::string& attackKeys,
                                 const std::vector<std::string>& hitPositions)
{
    std::string text = "Group AttackingData\n{\nAttackingType " + std::to_string(iAttackingType) + "\n" + attackKeys +
                       "HitDataCount " + std::to_string(hitPositions.size()) + "\n";
    for (size_t i = 0; i < hitPositions.size(); ++i)
        text += "Group HitData" + std::to_string(i) + "\n{\nAttackingStartTime 0\nAttackingEndTime 1\nHitPosition " +
                hitPositions[i] + "\n}\n";
    return text + "}\n";
}

inline std::string ComboInput(float fPre, float fDirect, float fLimit)
{
    return "Group ComboInputData\n{\nPreInputTime " + std::to_string(fPre) + "\nDirectInputTime " +
           std::to_string(fDirect) + "\nInputLimitTime " + std::to_string(fLimit) + "\n}\n";
}

class ActorAttackFixture : public ActorScriptFixture
{
protected:
    ActorAttackFixture()
    {
        m_resources.RegisterResourceCreator("gr2", [](const char* c_szName)
                                            { return std::make_unique<CGraphicThing>(c_szName); });
        platform::SetTimeSource([this] { return m_dwNow; });
        m_timer = std::make_unique<CTimer>();
        // The first advance only starts the clock; from the second on a frame takes 20 ms.
        Tick(20);
        Tick(20);
    }
    ~ActorAttackFixture() override
    {
        m_timer.reset();
        platform::SetTimeSource({});
    }

    // Moves the frame clock on; the last frame then took that long.
    void Tick(DWORD dwMilliseconds)
    {
        m_dwNow += dwMilliseconds;
        m_timer->Advance();
    }

    CRaceData* MakeRace(DWORD dwRace)
    {
        m_races.CreateRace(dwRace);
        m_races.SelectRace(dwRace);
        CRaceData* pRace = m_races.GetSelectedRaceData();
        pRace->RegisterMotionMode(MOTION_MODE_GENERAL);
        return pRace;
    }

    void AddMotion(CRaceData* pRace, WORD wMotion, float fDuration, const std::string& body = "",
                   WORD wMode = MOTION_MODE_GENERAL)
    {
        const std::string name = "m" + std::to_string(m_iFiles++);
        WriteText(name + ".gr2", MotionFile(fDuration));
        WriteText(name + ".tsa",
                  "MotionFileName \"" + name + ".gr2\"\nMotionDuration " + std::to_string(fDuration) + "\n" + body);
        pRace->RegisterMotionMode(wMode);
        ASSERT_NE(pRace->RegisterMotionData(wMode, wMotion, (name + ".tsa").c_str()), nullptr);
    }

    // Waiting at local time 0, at the world position, turned to the rotation.
    std::unique_ptr<AttackProbe> MakeActor(DWORD dwRace, const D3DXVECTOR3& c_rv3World = {0, 0, 0},
                                           float fRotation = 0.0f)
    {
        auto pActor = std::make_unique<AttackProbe>();
        EXPECT_TRUE(pActor->SetRace(dwRace));
        pActor->SetLocalTime(0.0f);
        pActor->Stop();
        pActor->SetPixelPosition(D3DXVECTOR3(c_rv3World.x, -c_rv3World.y, c_rv3World.z));
        pActor->SetRotation(fRotation);
        return pActor;
    }

    DWORD m_dwNow = 1000;
    std::unique_ptr<CTimer> m_timer;
    CVeskPackManager m_packs;
    CResourceManager m_resources;
    CEffectManager m_effects;
    CRaceManager m_races;
    int m_iFiles = 0;
};
} // namespace attacktest
