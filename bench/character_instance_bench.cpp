// One frame of 1,000 waiting character instances (update, transform, deform, render) against the same calls on
// 1,000 bare actors of the same race, model and motion: what the character layer adds to its actor's frame.
#include "actors/actor/ActorInstance.h"
#include "actors/race/RaceManager.h"
#include "bench/BenchFigure.h"
#include "bench/BenchTempFile.h"
#include "characters/instance/InstanceBase.h"
#include "foundation/timer/Timer.h"
#include "graphics/camera/CameraManager.h"
#include "graphics/device/GraphicDevice.h"
#include "graphics/resource/ResourceManager.h"
#include "models/thing/GraphicThing.h"
#include "platform/d3d/headless/HeadlessMachine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int c_iInstances = 1000;
constexpr DWORD c_dwRace = 101;

struct SCharacterScene
{
    SCharacterScene()
    {
        platform::d3d::HeadlessMachine().recorder.SetKeeping(false);
        device.Create(nullptr, 320, 240, true);
        timer.UseFixedStepTime();
        cameras.GetCurrentCamera()->SetViewParams(D3DXVECTOR3(0, -800, 400), D3DXVECTOR3(0, 0, 0),
                                                  D3DXVECTOR3(0, 0, 1));
        const std::vector<uint8_t> bytes = modelmaker::WriteModelFile(benchfigure::ChainFigure(12, {300}, 4, 0.05f));
        thing = std::make_unique<CGraphicThing>("bench\\character.gr2");
        thing->AddReferenceOnly();
        thing->OnLoad(int(bytes.size()), bytes.data());

        races.CreateRace(c_dwRace);
        races.SelectRace(c_dwRace);
        CRaceData* pRace = races.GetSelectedRaceData();
        pRace->RegisterMotionMode(MOTION_MODE_GENERAL);
        pRace->RegisterMotionData(MOTION_MODE_GENERAL, MOTION_WAIT, motionScript.Name());
    }
    ~SCharacterScene()
    {
        CInstanceBase::DestroyPool();
        thing.reset();
    }

    // Gives the actor the scene's model and its wait motion, standing at the i-th place of a ring.
    void Dress(CActorInstance& rActor, int i) const
    {
        rActor.RegisterModelThing(0, thing.get());
        rActor.SetModelInstance(0, 0, 0);
        rActor.RegisterMotionThing(MakeMotionKey(MOTION_MODE_GENERAL, MOTION_WAIT), thing.get());
        const float fAngle = float(i) * 0.00625f;
        rActor.SetPixelPosition(D3DXVECTOR3(std::cos(fAngle) * 300.0f, -std::sin(fAngle) * 300.0f, 0.0f));
        rActor.SetAlphaValue(1.0f);
        rActor.Stop();
    }

    CGraphicDevice device;
    CResourceManager manager;
    CTimer timer;
    CCameraManager cameras;
    std::unique_ptr<CGraphicThing> thing;
    benchsupport::CTempFile motionScript{"MotionFileName \"bench/character.gr2\"\nMotionDuration 1\n", ".tsa"};
    CRaceManager races;
};

SCharacterScene& Scene()
{
    static SCharacterScene s_scene;
    return s_scene;
}

void BM_CharacterInstanceFrame(benchmark::State& state)
{
    SCharacterScene& scene = Scene();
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
        scene.Dress(*pkInst->GetActorInstancePtr(), i);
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
    state.SetItemsProcessed(int64_t(state.iterations()) * c_iInstances);
}

// The yardstick: the actor calls of the same frame, on bare actors.
void BM_BareActorFrame(benchmark::State& state)
{
    SCharacterScene& scene = Scene();
    std::vector<std::unique_ptr<CActorInstance>> actors;
    for (int i = 0; i < c_iInstances; ++i)
    {
        auto pActor = std::make_unique<CActorInstance>();
        pActor->SetActorType(CActorInstance::TYPE_ENEMY);
        pActor->SetRace(c_dwRace);
        scene.Dress(*pActor, i);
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
