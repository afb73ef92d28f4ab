// The per-frame battle passes of 1,000 character instances, 100 of them attacking or walking (ProcessAttackHits and
// CheckAdvancing of every instance, through the character manager's walk of its live instances), against the same actor
// collision calls in a plain loop over bare actors: what the attack rules and the walk add to the actor's own tests.
#include "actors/actor/ActorInstance.h"
#include "bench/BenchActorScene.h"
#include "characters/instance/InstanceBase.h"
#include "characters/manager/PythonCharacterManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int c_iInstances = 1000;
constexpr int c_iAttackers = 50; // the first 50 swing, the next 50 walk
constexpr int c_iWalkers = 50;
constexpr int c_iColumns = 32;
constexpr float c_fSpacing = 60.0f;
constexpr DWORD c_dwRace = 101;

// What the i-th character is and does: attackers and walkers are players, every tenth of the rest a type-4 blocker,
// the others monsters.
enum class ERole
{
    Attacker,
    Walker,
    Blocker,
    Monster,
};

ERole RoleOf(int i)
{
    if (i < c_iAttackers)
        return ERole::Attacker;
    if (i < c_iAttackers + c_iWalkers)
        return ERole::Walker;
    return i % 10 == 0 ? ERole::Blocker : ERole::Monster;
}

DWORD ActorTypeOf(ERole eRole)
{
    switch (eRole)
    {
    case ERole::Attacker:
    case ERole::Walker:
        return CActorInstance::TYPE_PC;
    case ERole::Blocker:
        return CActorInstance::TYPE_4;
    case ERole::Monster:
        break;
    }
    return CActorInstance::TYPE_ENEMY;
}

struct SBattleScene
{
    // Gives the actor the scene's model and motions at the i-th place of the grid, doing what its role does.
    void Dress(CActorInstance& rActor, int i) const
    {
        rActor.RegisterModelThing(0, base.thing.get());
        rActor.SetModelInstance(0, 0, 0);
        for (WORD wMotion : {MOTION_WAIT, MOTION_WALK, MOTION_NORMAL_ATTACK})
            rActor.RegisterMotionThing(MakeMotionKey(MOTION_MODE_GENERAL, wMotion), base.thing.get());
        rActor.SetPixelPosition(
            D3DXVECTOR3(float(i % c_iColumns) * c_fSpacing, float(i / c_iColumns) * c_fSpacing, 0.0f));
        rActor.SetAlphaValue(1.0f);
        rActor.Stop();
        switch (RoleOf(i))
        {
        case ERole::Attacker:
            rActor.InterceptLoopMotion(MOTION_NORMAL_ATTACK);
            break;
        case ERole::Walker:
            rActor.SetWalkMode();
            rActor.InterceptLoopMotion(MOTION_WALK);
            break;
        default:
            break;
        }
    }

    // Places the actor's spheres and its pending move for this frame.
    static void Move(CActorInstance& rActor, int i)
    {
        const ERole eRole = RoleOf(i);
        const float fStep = eRole == ERole::Attacker || eRole == ERole::Walker ? 4.0f : 0.0f;
        rActor.SetMovement(D3DXVECTOR3(fStep, 0.0f, 0.0f));
        rActor.UpdateAdvancingPointInstance();
    }

    benchscene::SActorScene base{
        benchfigure::ChainFigure(4, {30}, 2, 0.05f),
        "bench\\battle.gr2",
        c_dwRace,
        {{{MOTION_WAIT, MOTION_WALK}, ""},
         {{MOTION_NORMAL_ATTACK},
          "Group AttackingData\n{\nAttackingType 1\nHittingType 2\nStiffenTime 0\nInvisibleTime 0.5\n"
          "ExternalForce 0\nHitDataCount 1\nGroup HitData0\n{\nAttackingStartTime 0\nAttackingEndTime 1\n"
          "HitPosition 0.5 0 0 0 400 0 0\n}\n}\n"}}};
};

void BM_CharacterBattlePasses(benchmark::State& state)
{
    SBattleScene scene;
    CPythonCharacterManager kManager;
    std::vector<CInstanceBase*> instances;
    for (int i = 0; i < c_iInstances; ++i)
    {
        CInstanceBase::SCreateData kData;
        kData.m_bType = BYTE(ActorTypeOf(RoleOf(i)));
        kData.m_dwRace = c_dwRace;
        kData.m_dwVID = DWORD(i + 1);
        kData.m_dwMovSpd = 100;
        kData.m_dwAtkSpd = 100;
        kData.m_dwEmpireID = 1;
        CInstanceBase* pkInst = kManager.CreateInstance(kData);
        if (!pkInst)
        {
            state.SkipWithError("the character manager refused an instance");
            return;
        }
        scene.Dress(*pkInst->GetActorInstancePtr(), i);
        instances.push_back(pkInst);
    }
    int64_t iBlocked = 0;
    for (auto _ : state)
    {
        scene.base.timer.Advance();
        for (int i = 0; i < c_iInstances; ++i)
            SBattleScene::Move(*instances[size_t(i)]->GetActorInstancePtr(), i);
        for (CInstanceBase* pkInst : instances)
            pkInst->ProcessAttackHits();
        for (CInstanceBase* pkInst : instances)
            iBlocked += pkInst->CheckAdvancing() ? 1 : 0;
    }
    benchmark::DoNotOptimize(iBlocked);
    // The manager gives its instances back and empties the pool.
    kManager.Destroy();
    state.SetItemsProcessed(int64_t(state.iterations()) * c_iInstances);
}

// The yardstick: the same actor calls on bare actors, the pairs chosen by the actor type alone.
void BM_BareActorBattleCalls(benchmark::State& state)
{
    SBattleScene scene;
    std::vector<std::unique_ptr<CActorInstance>> actors;
    for (int i = 0; i < c_iInstances; ++i)
    {
        auto pActor = std::make_unique<CActorInstance>();
        pActor->SetActorType(ActorTypeOf(RoleOf(i)));
        pActor->SetRace(c_dwRace);
        scene.Dress(*pActor, i);
        actors.push_back(std::move(pActor));
    }
    int64_t iBlocked = 0;
    for (auto _ : state)
    {
        scene.base.timer.Advance();
        for (int i = 0; i < c_iInstances; ++i)
            SBattleScene::Move(*actors[size_t(i)], i);
        for (const auto& pActor : actors)
        {
            if (!pActor->IsInAttack())
                continue;
            for (const auto& pVictim : actors)
                if (pVictim != pActor && pVictim->IsEnemy())
                    pActor->ProcessAttackOn(pVictim.get());
        }
        for (const auto& pActor : actors)
        {
            const bool isMover = pActor->IsAttacking();
            if (!isMover && !(pActor->IsPC() && pActor->IsWalking()))
                continue;
            for (const auto& pOther : actors)
                if (pOther != pActor && (isMover || pOther->IsActorType4()) &&
                    pActor->TestActorCollisionOnMove(*pOther))
                {
                    pActor->BlockMovement();
                    ++iBlocked;
                    break;
                }
        }
    }
    benchmark::DoNotOptimize(iBlocked);
    state.SetItemsProcessed(int64_t(state.iterations()) * c_iInstances);
}

BENCHMARK(BM_CharacterBattlePasses)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareActorBattleCalls)->Unit(benchmark::kMillisecond);
} // namespace
