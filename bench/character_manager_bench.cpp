// One frame of 1,000 waiting characters through the character manager (update with far check, advancing, transform
// and pick; deform; sorted render) against the same frame as bare calls on 1,000 actors of the same model and
// motion: what the manager and the instance layer add.
#include "bench/BenchActorScene.h"
#include "characters/instance/InstanceBase.h"
#include "characters/manager/PythonCharacterManager.h"
#include "tests/support/StubApplication.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int c_iCharacters = 1000;
using benchactor::SActorScene;
using benchactor::Scene;

// Each frame lasts a 60th of a second.
class CFrameApplication : public testsupport::CStubApplication
{
public:
    float GetGlobalElapsedTime() override { return 1.0f / 60.0f; }
};

D3DXVECTOR3 PixelPlaceOf(int i)
{
    const float fAngle = float(i) * 0.00625f;
    return {std::cos(fAngle) * 600.0f, std::sin(fAngle) * 600.0f, 0.0f};
}

void BM_CharacterManagerFrame(benchmark::State& state)
{
    SActorScene& scene = Scene();
    CFrameApplication application;
    CPythonCharacterManager manager;
    for (int i = 0; i < c_iCharacters; ++i)
    {
        CInstanceBase::SCreateData kData;
        kData.m_bType = CInstanceBase::INSTANCE_TYPE_ENEMY;
        kData.m_dwVID = DWORD(i + 1);
        kData.m_dwRace = SActorScene::c_dwRace;
        kData.m_dwMovSpd = 100;
        kData.m_dwAtkSpd = 100;
        const D3DXVECTOR3 v3Place = PixelPlaceOf(i);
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
        pInstance->GetActorInstancePtr()->SetAlphaValue(1.0f);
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
    SActorScene& scene = Scene();
    std::vector<std::unique_ptr<CActorInstance>> actors;
    for (int i = 0; i < c_iCharacters; ++i)
    {
        auto pActor = std::make_unique<CActorInstance>();
        pActor->SetActorType(CActorInstance::TYPE_ENEMY);
        pActor->SetRace(SActorScene::c_dwRace);
        pActor->SetPixelPosition(PixelPlaceOf(i));
        scene.Dress(*pActor);
        pActor->SetAlphaValue(1.0f);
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
