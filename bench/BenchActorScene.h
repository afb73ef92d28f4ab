#pragma once
// What the actor benchmarks share: a headless device that keeps no calls, a fixed-step timer, a camera, one figure
// of 12 bones and 300 vertices with a looping animation, and a race whose general wait motion is that figure's.
#include "actors/actor/ActorInstance.h"
#include "actors/race/RaceManager.h"
#include "bench/BenchFigure.h"
#include "bench/BenchTempFile.h"
#include "foundation/timer/Timer.h"
#include "graphics/camera/CameraManager.h"
#include "graphics/device/GraphicDevice.h"
#include "graphics/resource/ResourceManager.h"
#include "models/thing/GraphicThing.h"
#include "platform/d3d/headless/HeadlessMachine.h"

#include <memory>
#include <vector>

namespace benchactor
{
struct SActorScene
{
    static constexpr DWORD c_dwRace = 1;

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

    // The figure and its wait motion on an actor that has taken the race, standing.
    void Dress(CActorInstance& rActor) const
    {
        rActor.RegisterModelThing(0, thing.get());
        rActor.SetModelInstance(0, 0, 0);
        rActor.RegisterMotionThing(MakeMotionKey(MOTION_MODE_GENERAL, MOTION_WAIT), thing.get());
        rActor.Stop();
    }

    CGraphicDevice device;
    CResourceManager manager;
    CTimer timer;
    CCameraManager cameras;
    std::unique_ptr<CGraphicThing> thing;
    benchsupport::CTempFile motionScript{"MotionFileName \"bench/actor.gr2\"\nMotionDuration 1\n", ".tsa"};
    CRaceManager races;
};

inline SActorScene& Scene()
{
    static SActorScene s_scene;
    return s_scene;
}
} // namespace benchactor
