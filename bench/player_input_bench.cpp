// The local player's frame with the left button and a direction key held, among 1,000 characters: the pick over all
// of them, then the player's Update (the smart press on the picked monster: target, click distance, attack or
// reservation; the key walk), against the same pick and the bare look-ups that press makes (the instance, its click
// distance, its distance, whether it may be attacked).
#include "bench/BenchActorScene.h"
#include "characters/AbstractCharacterManager.h"
#include "characters/instance/InstanceBase.h"
#include "characters/player/PythonPlayer.h"
#include "platform/input/DirectInput.h"

#include <benchmark/benchmark.h>

#include <map>
#include <vector>

namespace
{
constexpr int c_iInstances = 1000;
constexpr int c_iColumns = 32;
constexpr float c_fSpacing = 60.0f;
constexpr DWORD c_dwMainVID = 1;
constexpr DWORD c_dwRace = 2;

class CBenchCharacterManager : public IAbstractCharacterManager
{
public:
    void Destroy() override {}
    CInstanceBase* GetInstancePtr(DWORD dwVID) override
    {
        auto it = m_kMap_pkInst.find(dwVID);
        return it == m_kMap_pkInst.end() ? nullptr : it->second;
    }
    CInstanceBase* GetMainInstancePtr() override { return GetInstancePtr(c_dwMainVID); }
    void VisitLiveInstances(TFunctionRef<bool(CInstanceBase&)> fnVisit) override
    {
        for (CInstanceBase* pkInst : m_kVct_pkInst)
            if (!fnVisit(*pkInst))
                return;
    }
    void Add(CInstanceBase* pkInst)
    {
        m_kMap_pkInst[pkInst->GetVirtualID()] = pkInst;
        m_kVct_pkInst.push_back(pkInst);
    }
    const std::vector<CInstanceBase*>& Instances() const { return m_kVct_pkInst; }

private:
    std::map<DWORD, CInstanceBase*> m_kMap_pkInst;
    std::vector<CInstanceBase*> m_kVct_pkInst;
};

// The player with the cursor over the monster the frame picked.
class CBenchPlayer : public CPythonPlayer
{
public:
    DWORD dwPicked = 0;

protected:
    bool __GetPickedItemID(DWORD*) override { return false; }
    bool __GetPickedActorID(DWORD* pdwVID) override
    {
        *pdwVID = dwPicked;
        return dwPicked != 0;
    }
    bool __GetPickedGroundPosition(D3DXVECTOR3*) override { return false; }
    bool __IsKeyPressed(int) override { return false; }
};

struct SPlayerScene
{
    SPlayerScene()
    {
        benchscene::SActorScene& rkScene = actorScene;
        rkScene.races.CreateRace(c_dwRace);
        rkScene.races.SelectRace(c_dwRace);
        CRaceData* pRace = rkScene.races.GetSelectedRaceData();
        pRace->RegisterMotionMode(MOTION_MODE_GENERAL);
        for (WORD wMotion : {MOTION_WAIT, MOTION_WALK, MOTION_RUN})
            pRace->RegisterMotionData(MOTION_MODE_GENERAL, wMotion, rkScene.scripts.front()->Name());

        for (int i = 0; i <= c_iInstances; ++i)
        {
            CInstanceBase* pkInst = CInstanceBase::New();
            CInstanceBase::SCreateData kData;
            kData.m_bType = i == 0 ? CInstanceBase::INSTANCE_TYPE_PLAYER : CInstanceBase::INSTANCE_TYPE_ENEMY;
            kData.m_dwRace = c_dwRace;
            kData.m_dwVID = DWORD(i + 1);
            kData.m_dwMovSpd = 100;
            kData.m_dwAtkSpd = 100;
            kData.m_lPosX = LONG(float(i % c_iColumns) * c_fSpacing);
            kData.m_lPosY = LONG(float(i / c_iColumns) * c_fSpacing);
            pkInst->Create(kData);
            CActorInstance& rActor = *pkInst->GetActorInstancePtr();
            rActor.RegisterModelThing(0, rkScene.thing.get());
            rActor.SetModelInstance(0, 0, 0);
            manager.Add(pkInst);
        }
        player.SetMainCharacterIndex(c_dwMainVID);
        player.SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_PRESS);
        player.SetSingleDIKKeyState(DIK_UP, true);
    }
    ~SPlayerScene()
    {
        for (CInstanceBase* pkInst : manager.Instances())
            CInstanceBase::Delete(pkInst);
        CInstanceBase::DestroyPool();
    }

    // The pick the frame makes: the first character whose hit spheres the picking ray meets.
    DWORD Pick()
    {
        for (CInstanceBase* pkInst : manager.Instances())
            if (pkInst->GetVirtualID() != c_dwMainVID && pkInst->IntersectDefendingSphere())
                return pkInst->GetVirtualID();
        // Nothing under the ray in this scene: the cursor rests on a monster for half a second (30 frames), then
        // moves on to the next.
        ++dwFrame;
        return DWORD((dwFrame / 30) % c_iInstances) + 2;
    }

    benchscene::SUsualActorScene actorScene;
    CBenchCharacterManager manager;
    CBenchPlayer player;
    DWORD dwFrame = 0;
};

void BM_PlayerInputUpdate(benchmark::State& state)
{
    SPlayerScene scene;
    benchscene::SActorScene& rkScene = scene.actorScene;
    for (auto _ : state)
    {
        rkScene.timer.Advance();
        scene.player.dwPicked = scene.Pick();
        scene.player.Update();
    }
    benchmark::DoNotOptimize(scene.player.GetTargetVID());
}

// The yardstick: the same pick, and the look-ups the smart press makes on the picked monster.
void BM_BarePickAndDistance(benchmark::State& state)
{
    SPlayerScene scene;
    benchscene::SActorScene& rkScene = scene.actorScene;
    CInstanceBase* pkInstMain = scene.manager.GetInstancePtr(c_dwMainVID);
    float fSum = 0.0f;
    int iNear = 0;
    for (auto _ : state)
    {
        rkScene.timer.Advance();
        CInstanceBase* pkInstPicked = scene.manager.GetInstancePtr(scene.Pick());
        if (!pkInstPicked)
            continue;
        iNear += pkInstMain->IsInAttackRange(*pkInstPicked) ? 1 : 0;
        iNear += pkInstMain->CanAttackInstance(*pkInstPicked) ? 1 : 0;
        fSum += pkInstMain->GetDistanceTo(pkInstPicked);
    }
    benchmark::DoNotOptimize(fSum);
    benchmark::DoNotOptimize(iNear);
}

BENCHMARK(BM_PlayerInputUpdate);
BENCHMARK(BM_BarePickAndDistance);
} // namespace
