// One frame of 500 waiting actors (motion update: frames, loop end and the wait queued again each cycle; then the
// transform with its model update) against 500 bare thing instances of the same model and motion, updated and
// transformed.
#include "actors/actor/ActorInstance.h"
#include "actors/race/RaceManager.h"
#include "bench/BenchFigure.h"
#include "bench/BenchTempFile.h"
#include "foundation/timer/Timer.h"
#include "graphics/camera/CameraManager.h"
#include "graphics/device/GraphicDevice.h"
#include "graphics/resource/ResourceManager.h"
#include "models/thing/GraphicThing.h"
#include "models/thing/GraphicThingInstance.h"
#include "platform/d3d/headless/HeadlessMachine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int c_iActors = 500;
constexpr DWORD c_dwRace = 1;

struct SActorScene
{
    SActorScene()
    {
        platform::d3d::HeadlessMachine().recorder.SetKeeping(false);
        device.Create(nullptr, 320, 240, true);
        timer.UseFixedStepTime();
        cameras.GetCurrentCamera()->SetViewParams(D3DXVECTOR3(0, -800, 400), D3DXVECTOR3(0, 0, 0),
                                                  D3DXVECTOR3(0, 0, 1));
        const std::vector<uint8_t> bytes = modelmaker::WriteModelFile(benchfigure::ChainFigure(12, {300}, 4, 0.05f));
        thing = std::make_unique<CGraphicThing>("bench\\actor.gr2");
        thing->AddReferenceOnly();
        thing->OnLoad(int(bytes.size()), bytes.data());

        races.CreateRace(c_dwRace);
        races.SelectRace(c_dwRace);
        CRaceData* pRace = races.GetSelectedRaceData();
        pRace->RegisterMotionMode(MOTION_MODE_GENERAL);
        pRace->RegisterMotionData(MOTION_MODE_GENERAL, MOTION_WAIT, motionScript.Name());
    }
    ~SActorScene() { thing.reset(); }

    CGraphicDevice device;
    CResourceManager manager;
    CTimer timer;
    CCameraManager cameras;
    std::unique_ptr<CGraphicThing> thing;
    benchsupport::CTempFile motionScript{"MotionFileName \"bench/actor.gr2\"\nMotionDuration 1\n", ".tsa"};
    CRaceManager races;
};

SActorScene& Scene()
{
    static SActorScene s_scene;
    return s_scene;
}

D3DXVECTOR3 PlaceOf(int i)
{
    const float fAngle = float(i) * 0.0125f;
    return {std::cos(fAngle) * 300.0f, std::sin(fAngle) * 300.0f, 0.0f};
}

void BM_ActorMotionUpdateAndTransform(benchmark::State& state)
{
    SActorScene& scene = Scene();
    std::vector<std::unique_ptr<CActorInstance>> actors;
    for (int i = 0; i < c_iActors; ++i)
    {
        auto pActor = std::make_unique<CActorInstance>();
        pActor->SetActorType(CActorInstance::TYPE_ENEMY);
        pActor->SetRace(c_dwRace);
        pActor->RegisterModelThing(0, scene.thing.get());
        pActor->SetModelInstance(0, 0, 0);
        pActor->RegisterMotionThing(MakeMotionKey(MOTION_MODE_GENERAL, MOTION_WAIT), scene.thing.get());
        const D3DXVECTOR3 v3Place = PlaceOf(i);
        pActor->SetPixelPosition(D3DXVECTOR3(v3Place.x, -v3Place.y, v3Place.z));
        pActor->Stop();
        actors.push_back(std::move(pActor));
    }
    for (auto _ : state)
    {
        scene.timer.Advance();
        for (const auto& pActor : actors)
        {
            pActor->UpdateMotion();
            pActor->Transform();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * c_iActors);
}

// The yardstick: the same model and motion on bare thing instances.
void BM_BareThingUpdateAndTransform(benchmark::State& state)
{
    SActorScene& scene = Scene();
    std::vector<CGraphicThingInstance*> objects;
    for (int i = 0; i < c_iActors; ++i)
    {
        CGraphicThingInstance* pObject = CGraphicThingInstance::New();
        pObject->ReserveModelThing(1);
        pObject->ReserveModelInstance(1);
        pObject->RegisterModelThing(0, scene.thing.get());
        pObject->SetModelInstance(0, 0, 0);
        pObject->RegisterMotionThing(1, scene.thing.get());
        pObject->SetMotion(1);
        pObject->SetPosition(PlaceOf(i));
        objects.push_back(pObject);
    }
    for (auto _ : state)
    {
        scene.timer.Advance();
        for (CGraphicThingInstance* pObject : objects)
        {
            pObject->Update();
            pObject->Transform();
        }
    }
    for (CGraphicThingInstance* pObject : objects)
        CGraphicThingInstance::Delete(pObject);
    state.SetItemsProcessed(int64_t(state.iterations()) * c_iActors);
}

BENCHMARK(BM_ActorMotionUpdateAndTransform)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareThingUpdateAndTransform)->Unit(benchmark::kMillisecond);
} // namespace
