#pragma once
// The actor benchmarks' scene, one per program: the headless device with a camera on a fixed-step clock, one
// chain-figure model, and race 1 whose wait motion plays that model.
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

namespace benchscene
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

    CGraphicDevice device;
    CResourceManager manager;
    CTimer timer;
    CCameraManager cameras;
    std::unique_ptr<CGraphicThing> thing;
    benchsupport::CTempFile motionScript{"MotionFileName \"bench/actor.gr2\"\nMotionDuration 1\n", ".tsa"};
    CRaceManager races;
};

inline SActorScene& ActorScene()
{
    static SActorScene s_scene;
    return s_scene;
}
} // namespace benchscene
