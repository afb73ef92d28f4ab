#pragma once
// The actor benchmarks' scenes: the headless device with a camera on a fixed-step clock, one chain-figure model, and
// one race whose motion scripts play that model. ActorScene() is the usual one, shared by the program.
#include "actors/race/RaceManager.h"
#include "bench/BenchFigure.h"
#include "bench/BenchTempFile.h"
#include "foundation/timer/Timer.h"
#include "graphics/camera/CameraManager.h"
#include "graphics/device/GraphicDevice.h"
#include "graphics/resource/ResourceManager.h"
#include "models/thing/GraphicThing.h"
#include "platform/d3d/headless/HeadlessMachine.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace benchscene
{
// A motion script of a second playing the scene's model, with the text added, for each motion of the general mode.
struct SMotionScript
{
    std::vector<WORD> motions;
    std::string extra;
};

struct SActorScene
{
    static constexpr DWORD c_dwRace = 1;

    SActorScene(const modelmaker::SModelFile& c_rFigure, const std::string& c_rModelName, DWORD dwRace,
                const std::vector<SMotionScript>& c_rScripts)
    {
        platform::d3d::HeadlessMachine().recorder.SetKeeping(false);
        device.Create(nullptr, 320, 240, true);
        timer.UseFixedStepTime();
        cameras.GetCurrentCamera()->SetViewParams(D3DXVECTOR3(0, -800, 400), D3DXVECTOR3(0, 0, 0),
                                                  D3DXVECTOR3(0, 0, 1));
        const std::vector<uint8_t> bytes = modelmaker::WriteModelFile(c_rFigure);
        thing = std::make_unique<CGraphicThing>(c_rModelName.c_str());
        thing->AddReferenceOnly();
        thing->OnLoad(int(bytes.size()), bytes.data());

        races.CreateRace(dwRace);
        races.SelectRace(dwRace);
        CRaceData* pRace = races.GetSelectedRaceData();
        pRace->RegisterMotionMode(MOTION_MODE_GENERAL);
        std::string path = c_rModelName;
        std::replace(path.begin(), path.end(), '\\', '/');
        for (const SMotionScript& c_rScript : c_rScripts)
        {
            // Named after the model: scenes of one program keep their scripts apart.
            std::string extension = ".";
            extension.append(std::filesystem::path(path).stem().string())
                .append("-")
                .append(std::to_string(scripts.size()))
                .append(".tsa");
            scripts.push_back(std::make_unique<benchsupport::CTempFile>(
                "MotionFileName \"" + path + "\"\nMotionDuration 1\n" + c_rScript.extra, extension.c_str()));
            for (WORD wMotion : c_rScript.motions)
                pRace->RegisterMotionData(MOTION_MODE_GENERAL, wMotion, scripts.back()->Name());
        }
    }
    ~SActorScene() { thing.reset(); }
    SActorScene(const SActorScene&) = delete;
    SActorScene& operator=(const SActorScene&) = delete;

    CGraphicDevice device;
    CResourceManager manager;
    CTimer timer;
    CCameraManager cameras;
    std::unique_ptr<CGraphicThing> thing;
    std::vector<std::unique_ptr<benchsupport::CTempFile>> scripts;
    CRaceManager races;
};

// The usual scene: race 1 whose wait motion plays a twelve-bone figure. A benchmark makes its own for its run, so
// that its managers are the current ones while it runs and those it covered are back after it.
struct SUsualActorScene : SActorScene
{
    SUsualActorScene()
        : SActorScene(benchfigure::ChainFigure(12, {300}, 4, 0.05f), "bench\\actor.gr2", SActorScene::c_dwRace,
                      {{{MOTION_WAIT}, ""}})
    {
    }
};
} // namespace benchscene
