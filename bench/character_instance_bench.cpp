// One frame of 1,000 waiting character instances (update, transform, deform, render) against the same calls on
// 1,000 bare actors of the same race, model and motion: what the character layer adds to its actor's frame.
#include "actors/actor/ActorInstance.h"
#include "bench/BenchActorScene.h"
#include "characters/instance/InstanceBase.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int c_iInstances = 1000;
constexpr DWORD c_dwRace = benchscene::SActorScene::c_dwRace;

// Gives the actor the scene's model and its wait motion, standing at the i-th place of a ring.
void Dress(const benchscene::SActorScene& c_rScene, CActorInstance& rActor, int i)
{
    rActor.RegisterModelThing(0, c_rScene.thing.get());
    rActor.SetModelInstance(0, 0, 0);
    rActor.RegisterMotionThing(MakeMotionKey(MOTION_MODE_GENERAL, MOTION_WAIT), c_rScene.thing.get());
    const float fAngle = float(i) * 0.00625f;
    rActor.SetPixelPosition(D3DXVECTOR3(std::cos(fAngle) * 300.0f, -std::sin(fAngle) * 300.0f, 0.0f));
    // Opaque at once: a fade-in would draw through the blended pass.
    rActor.SetAlphaValue(1.0f);
    rActor.BlendAlphaValue(1.0f, 0.0f);
    rActor.Stop();
}

using benchscene::SActorScene;

void BM_CharacterInstanceFrame(benchmark::State& state)
{
    benchscene::SUsualActorScene scene;
    std::vector<CInstanceBase*> instances;
    for (int i = 0; i < c_iInstances; ++i)
    {
        CInstanceBase* pkInst = CInstanceBase::New();
        CInstanceBase::SCreateData kData;
        kData.m_bType = CInstanceBase::INSTANCE_TYPE_ENEMY;
        kData.m_dwRace = c_dwRace;
        kData.m_dwVID = DWORD(i + 1);
        kData.m_dwMovSpd = 100;
        kData.m_dwAtkSpd = 100;
        pkInst->Create(kData);
        Dress(scene, *pkInst->GetActorInstancePtr(), i);
        instances.push_back(pkInst);
    }
    for (auto _ : state)
    {
        scene.timer.Advance();
        CInstanceBase::ResetPerformanceCounter();
        for (CInstanceBase* pkInst : instances)
        {
            pkInst->Update();
            pkInst->Transform();
        }
        for (CInstanceBase* pkInst : instances)
            pkInst->Deform();
        for (CInstanceBase* pkInst : instances)
            pkInst->Render();
    }
    for (CInstanceBase* pkInst : instances)
        CInstanceBase::Delete(pkInst);
    CInstanceBase::DestroyPool();
    state.SetItemsProcessed(int64_t(state.iterations()) * c_iInstances);
}

// The yardstick: the actor calls of the same frame, on bare actors.
void BM_BareActorFrame(benchmark::State& state)
{
    benchscene::SUsualActorScene scene;
    std::vector<std::unique_ptr<CActorInstance>> actors;
    for (int i = 0; i < c_iInstances; ++i)
    {
        auto pActor = std::make_unique<CActorInstance>();
        pActor->SetActorType(CActorInstance::TYPE_ENEMY);
        pActor->SetRace(c_dwRace);
        Dress(scene, *pActor, i);
        actors.push_back(std::move(pActor));
    }
    for (auto _ : state)
    {
        scene.timer.Advance();
        for (const auto& pActor : actors)
        {
            pActor->UpdatePhysics();
            pActor->UpdateRotation();
            pActor->UpdateModelRotation();
            pActor->UpdateAdvancingPointInstance();
            pActor->UpdateMotion();
            pActor->Transform();
        }
        for (const auto& pActor : actors)
            pActor->Deform();
        for (const auto& pActor : actors)
            pActor->Render();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * c_iInstances);
}

BENCHMARK(BM_CharacterInstanceFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareActorFrame)->Unit(benchmark::kMillisecond);
} // namespace
