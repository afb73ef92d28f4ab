// One frame of 500 waiting actors (motion update: frames, loop end and the wait queued again each cycle; then the
// transform with its model update) against 500 bare thing instances of the same model and motion, updated and
// transformed.
#include "actors/actor/ActorInstance.h"
#include "bench/BenchActorScene.h"
#include "models/thing/GraphicThingInstance.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Both benchmarks build this many objects, so their items per second compare directly.
constexpr int c_iActors = 500;
constexpr DWORD c_dwRace = benchscene::SActorScene::c_dwRace;

using benchscene::SActorScene;

D3DXVECTOR3 PlaceOf(int i)
{
    // The steps stop just short of a full turn: the last index, 499, gives 6.2375 radians against
    // 6.283, so no two objects share a place on the circle.
    const float fAngle = float(i) * 0.0125f;
    return {std::cos(fAngle) * 300.0f, std::sin(fAngle) * 300.0f, 0.0f};
}

void BM_ActorMotionUpdateAndTransform(benchmark::State& state)
{
    // Declared before the actors, so it is destroyed after them: they are registered with a raw
    // pointer to its thing.
    benchscene::SUsualActorScene scene;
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
        // y is negated here, while the bare run hands PlaceOf's result to SetPosition as it is:
        // index 100 (1.25 radians, y about 284.7) goes in as -284.7.
        pActor->SetPixelPosition(D3DXVECTOR3(v3Place.x, -v3Place.y, v3Place.z));
        pActor->Stop();
        actors.push_back(std::move(pActor));
    }
    for (auto _ : state)
    {
        // Once per frame, not per actor: all updates of one iteration share a single clock step.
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
    benchscene::SUsualActorScene scene;
    std::vector<CGraphicThingInstance*> objects;
    for (int i = 0; i < c_iActors; ++i)
    {
        CGraphicThingInstance* pObject = CGraphicThingInstance::New();
        pObject->ReserveModelThing(1);
        pObject->ReserveModelInstance(1);
        pObject->RegisterModelThing(0, scene.thing.get());
        pObject->SetModelInstance(0, 0, 0);
        // The key 1 only has to match the SetMotion call below; the actors' run builds its key
        // from a mode and a motion instead.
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
    // The objects are held by raw pointers, so they go back through Delete by hand, after the
    // timed loop and while the scene's thing still exists.
    for (CGraphicThingInstance* pObject : objects)
        CGraphicThingInstance::Delete(pObject);
    state.SetItemsProcessed(int64_t(state.iterations()) * c_iActors);
}

BENCHMARK(BM_ActorMotionUpdateAndTransform)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareThingUpdateAndTransform)->Unit(benchmark::kMillisecond);
} // namespace
