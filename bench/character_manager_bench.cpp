// One frame of 1,000 waiting characters through the character manager (update with far check, advancing, transform
// and pick; deform; sorted render) against the same frame as bare calls on 1,000 actors of the same model and
// motion: what the manager and the instance layer add.
#include "actors/actor/ActorInstance.h"
#include "actors/race/RaceManager.h"
#include "bench/BenchFigure.h"
#include "bench/BenchHeadlessWorld.h"
#include "bench/BenchTempFile.h"
#include "characters/instance/InstanceBase.h"
#include "characters/manager/PythonCharacterManager.h"
#include "foundation/base/AbstractApplication.h"
#include "foundation/timer/Timer.h"
#include "graphics/camera/CameraManager.h"
#include "models/thing/GraphicThing.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int c_iCharacters = 1000;
constexpr DWORD c_dwRace = 101;

class CBenchApplication : public IAbstractApplication
{
public:
    void GetMousePosition(POINT* ppt) override { *ppt = POINT{}; }
    float GetGlobalTime() override { return 0.0f; }
    float GetGlobalElapsedTime() override { return 1.0f / 60.0f; }
    void DelayFarClipAdjust(DWORD) override {}
    void SetServerTime(DWORD) override {}
    void SetCenterPosition(float, float, float) override {}
    void SetCameraSetting(const SCameraSetting&) override {}
    void BlendCameraSetting(const SCameraSetting&, float) override {}
    void SetDefaultCamera() override {}
    void RunIMEUpdate() override {}
    bool RunIMETabEvent() override { return false; }
    bool RunIMEReturnEvent() override { return false; }
    void RunIMEChangeCodePage() override {}
    void RunOpenCandidate() override {}
    void RunCloseCandidate() override {}
    void RunOpenReading() override {}
    void RunCloseReading() override {}
    DWORD GetGlobalTimeStamp() const override { return 0; }
};

struct SCharacterScene
{
    SCharacterScene()
    {
        benchworld::StartHeadless(device, resources);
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
    ~SCharacterScene() { thing.reset(); }

    // The model and the wait motion on an actor that has taken the race.
    void Dress(CActorInstance& rActor) const
    {
        rActor.RegisterModelThing(0, thing.get());
        rActor.SetModelInstance(0, 0, 0);
        rActor.RegisterMotionThing(MakeMotionKey(MOTION_MODE_GENERAL, MOTION_WAIT), thing.get());
        rActor.SetAlphaValue(1.0f);
        rActor.Stop();
    }

    static D3DXVECTOR3 PixelPlaceOf(int i)
    {
        const float fAngle = float(i) * 0.00625f;
        return {std::cos(fAngle) * 600.0f, std::sin(fAngle) * 600.0f, 0.0f};
    }

    CGraphicDevice device;
    CResourceManager resources;
    CTimer timer;
    CCameraManager cameras;
    CBenchApplication application;
    std::unique_ptr<CGraphicThing> thing;
    benchsupport::CTempFile motionScript{"MotionFileName \"bench/character.gr2\"\nMotionDuration 1\n", ".tsa"};
    CRaceManager races;
};

SCharacterScene& Scene()
{
    static SCharacterScene s_scene;
    return s_scene;
}

void BM_CharacterManagerFrame(benchmark::State& state)
{
    SCharacterScene& scene = Scene();
    CPythonCharacterManager manager;
    for (int i = 0; i < c_iCharacters; ++i)
    {
        CInstanceBase::SCreateData kData;
        kData.m_bType = CInstanceBase::INSTANCE_TYPE_ENEMY;
        kData.m_dwVID = DWORD(i + 1);
        kData.m_dwRace = c_dwRace;
        kData.m_dwMovSpd = 100;
        kData.m_dwAtkSpd = 100;
        const D3DXVECTOR3 v3Place = SCharacterScene::PixelPlaceOf(i);
        kData.m_lPosX = LONG(v3Place.x);
        kData.m_lPosY = LONG(v3Place.y);
        kData.m_isMain = i == 0;
        CInstanceBase* pInstance = manager.CreateInstance(kData);
        if (!pInstance)
        {
            state.SkipWithError("a character was not created");
            return;
        }
        scene.Dress(*pInstance->GetActorInstancePtr());
    }
    for (auto _ : state)
    {
        scene.timer.Advance();
        manager.Update();
        manager.Deform();
        manager.Render();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * c_iCharacters);
}

// The yardstick: the actor calls one character's frame makes, on bare actors.
void BM_BareActorFrame(benchmark::State& state)
{
    SCharacterScene& scene = Scene();
    std::vector<std::unique_ptr<CActorInstance>> actors;
    for (int i = 0; i < c_iCharacters; ++i)
    {
        auto pActor = std::make_unique<CActorInstance>();
        pActor->SetActorType(CActorInstance::TYPE_ENEMY);
        pActor->SetRace(c_dwRace);
        pActor->SetPixelPosition(SCharacterScene::PixelPlaceOf(i));
        scene.Dress(*pActor);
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
        }
        for (const auto& pActor : actors)
            pActor->Transform();
        for (const auto& pActor : actors)
            pActor->Deform();
        for (const auto& pActor : actors)
            pActor->Render();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * c_iCharacters);
}

BENCHMARK(BM_CharacterManagerFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareActorFrame)->Unit(benchmark::kMillisecond);
} // namespace
