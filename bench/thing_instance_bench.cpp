// One frame of 200 placed thing instances (3 parts of 3 levels each: level choice and clock, deform, the opaque and
// blend passes on the headless device) against the same frame on 600 bare model instances.
#include "bench/BenchFigure.h"
#include "foundation/timer/Timer.h"
#include "graphics/camera/CameraManager.h"
#include "graphics/device/GraphicDevice.h"
#include "graphics/resource/ResourceManager.h"
#include "models/thing/GraphicThing.h"
#include "models/thing/GraphicThingInstance.h"
#include "platform/d3d/headless/HeadlessMachine.h"
#include "tools/modelmaker/ModelBuilder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using namespace modelmaker;

constexpr int c_iBones = 12;
constexpr int c_iObjects = 200;
constexpr int c_iParts = 3;
constexpr int c_iLevels = 3;

// Three models of one skeleton (300, 150 and 75 deformable vertices) and a looping sway.
std::vector<uint8_t> FigureFile()
{
    return WriteModelFile(benchfigure::ChainFigure(c_iBones, {300, 150, 75}, 4, 0.05f));
}

struct SScene
{
    SScene()
    {
        platform::d3d::HeadlessMachine().recorder.SetKeeping(false);
        device.Create(nullptr, 320, 240, true);
        timer.UseFixedStepTime();
        // Every object within 500 of the target: all draw their most detailed level, as the bare instances do.
        cameras.GetCurrentCamera()->SetViewParams(D3DXVECTOR3(0, -800, 400), D3DXVECTOR3(0, 0, 0),
                                                  D3DXVECTOR3(0, 0, 1));
        const std::vector<uint8_t> bytes = FigureFile();
        thing = std::make_unique<CGraphicThing>("bench\\figure.gr2");
        thing->AddReferenceOnly();
        thing->OnLoad(int(bytes.size()), bytes.data());
    }
    ~SScene() { thing.reset(); }
    CGraphicDevice device;
    CResourceManager manager;
    CTimer timer;
    CCameraManager cameras;
    std::unique_ptr<CGraphicThing> thing;
};

SScene& Scene()
{
    static SScene s_scene;
    return s_scene;
}

D3DXVECTOR3 PlaceOf(int i)
{
    const float fAngle = float(i) * 0.0314f;
    return {std::cos(fAngle) * 300.0f, std::sin(fAngle) * 300.0f, 0.0f};
}

void BM_ThingInstanceFrame(benchmark::State& state)
{
    SScene& scene = Scene();
    CGraphicThing* pThing = scene.thing.get();
    std::vector<CGraphicThingInstance*> objects;
    for (int i = 0; i < c_iObjects; ++i)
    {
        CGraphicThingInstance* pObject = CGraphicThingInstance::New();
        pObject->ReserveModelThing(c_iParts);
        pObject->ReserveModelInstance(c_iParts);
        for (int p = 0; p < c_iParts; ++p)
        {
            pObject->RegisterModelThing(p, pThing);
            for (int level = 1; level < c_iLevels; ++level)
                pObject->RegisterLODThing(p, pThing);
        }
        // Level files all hold the three models; the parts use model 0 of each, so each level is the same size.
        for (int p = 0; p < c_iParts; ++p)
            pObject->SetModelInstance(p, p, 0);
        pObject->RegisterMotionThing(1, pThing);
        pObject->SetMotion(1);
        const D3DXVECTOR3 v3Place = PlaceOf(i);
        pObject->SetPosition(v3Place);
        pObject->Transform();
        objects.push_back(pObject);
    }
    for (auto _ : state)
    {
        scene.timer.Advance();
        for (CGraphicThingInstance* pObject : objects)
        {
            pObject->Update();
            pObject->Deform();
        }
        for (CGraphicThingInstance* pObject : objects)
            pObject->Render();
        for (CGraphicThingInstance* pObject : objects)
            pObject->BlendRender();
    }
    for (CGraphicThingInstance* pObject : objects)
        CGraphicThingInstance::Delete(pObject);
    state.SetItemsProcessed(int64_t(state.iterations()) * c_iObjects * c_iParts);
}

// The yardstick: the same 600 parts as bare model instances, each posed, clocked, skinned and drawn.
void BM_BareModelInstanceFrame(benchmark::State& state)
{
    SScene& scene = Scene();
    CGraphicThing* pThing = scene.thing.get();
    std::vector<CGrannyModelInstance*> instances;
    std::vector<D3DXMATRIX> places;
    for (int i = 0; i < c_iObjects * c_iParts; ++i)
    {
        CGrannyModelInstance* pInstance = CGrannyModelInstance::New();
        pInstance->SetModel(pThing->GetModelPointer(0));
        pInstance->SetMotion(pThing->GetMotionPointer(0), 0.0f, 0, 1.0f);
        instances.push_back(pInstance);
        const D3DXVECTOR3 v3Place = PlaceOf(i / c_iParts);
        D3DXMATRIX place;
        D3DXMatrixTranslation(&place, v3Place.x, v3Place.y, v3Place.z);
        places.push_back(place);
    }
    for (auto _ : state)
    {
        scene.timer.Advance();
        const float fElapsed = scene.timer.GetElapsedSecond();
        for (size_t i = 0; i < instances.size(); ++i)
        {
            instances[i]->SetModelClock(120);
            instances[i]->AdvanceTime(fElapsed);
            instances[i]->Deform(&places[i]);
        }
        for (CGrannyModelInstance* pInstance : instances)
            pInstance->RenderNormalGroups();
        for (CGrannyModelInstance* pInstance : instances)
            pInstance->RenderBlendGroups();
    }
    for (CGrannyModelInstance* pInstance : instances)
        CGrannyModelInstance::Delete(pInstance);
    state.SetItemsProcessed(int64_t(state.iterations()) * c_iObjects * c_iParts);
}

BENCHMARK(BM_ThingInstanceFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareModelInstanceFrame)->Unit(benchmark::kMillisecond);
} // namespace
