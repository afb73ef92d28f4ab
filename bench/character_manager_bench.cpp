// One frame of 1,000 waiting characters through the character manager: the update pass (far check, advancing,
// transform, dead list, pick), the deform pass and the sorted render. Its yardstick is BM_BareActorFrame
// (character_instance_bench.cpp): the same frame as bare calls on 1,000 actors of the same race, model and motion.
// Run both: --benchmark_filter='CharacterManagerFrame|BareActorFrame'.
#include "actors/actor/ActorInstance.h"
#include "bench/BenchActorScene.h"
#include "characters/instance/InstanceBase.h"
#include "characters/manager/PythonCharacterManager.h"
#include "tests/support/StubApplication.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int c_iCharacters = 1000;

// Each frame lasts a 60th of a second.
class CFrameApplication : public testsupport::CStubApplication
{
public:
    float GetGlobalElapsedTime() override { return 1.0f / 60.0f; }
};

void BM_CharacterManagerFrame(benchmark::State& state)
{
    benchscene::SUsualActorScene scene;
    CFrameApplication application;
    CPythonCharacterManager manager;
    for (int i = 0; i < c_iCharacters; ++i)
    {
        CInstanceBase::SCreateData kData;
        kData.m_bType = CInstanceBase::INSTANCE_TYPE_ENEMY;
        kData.m_dwVID = DWORD(i + 1);
        kData.m_dwRace = benchscene::SActorScene::c_dwRace;
        kData.m_dwMovSpd = 100;
        kData.m_dwAtkSpd = 100;
        // On a ring round the first, the main instance: nobody is far.
        const float fAngle = float(i) * 0.00625f;
        kData.m_lPosX = LONG(std::cos(fAngle) * 300.0f);
        kData.m_lPosY = LONG(std::sin(fAngle) * 300.0f);
        kData.m_isMain = i == 0;
        CInstanceBase* pInstance = manager.CreateInstance(kData);
        if (!pInstance)
        {
            state.SkipWithError("a character was not created");
            return;
        }
        // The scene's model and wait motion, opaque at once as on the yardstick's side.
        CActorInstance& rActor = *pInstance->GetActorInstancePtr();
        rActor.RegisterModelThing(0, scene.thing.get());
        rActor.SetModelInstance(0, 0, 0);
        rActor.RegisterMotionThing(MakeMotionKey(MOTION_MODE_GENERAL, MOTION_WAIT), scene.thing.get());
        rActor.BlendAlphaValue(1.0f, 0.0f);
        rActor.SetAlphaValue(1.0f);
        rActor.Stop();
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

BENCHMARK(BM_CharacterManagerFrame)->Unit(benchmark::kMillisecond);
} // namespace
