// 1,000 pairs of walking actors within range of each other, each asking whether its move runs into the other, against
// bare swept-sphere tests over the same sphere objects, listed per pair beforehand (every pair of spheres until the
// first that meets).
#include "actors/actor/ActorInstance.h"
#include "actors/actor/ActorSphereAccess.h"
#include "world/math/GameUtil.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int c_iPairs = 1000;
constexpr int c_iSpheresPerActor = 2;

// An actor whose body spheres the benchmark places itself.
struct SBodyActor : CActorInstance
{
    explicit SBodyActor(const D3DXVECTOR3& c_rv3Position, const D3DXVECTOR3& c_rv3Movement)
    {
        SetPixelPosition(D3DXVECTOR3(c_rv3Position.x, -c_rv3Position.y, c_rv3Position.z));
        SCollisionPointInstance& rGroup = m_BodyPointInstanceList.emplace_back();
        rGroup.pSphereStorage = std::make_unique<SDynamicSphere[]>(c_iSpheresPerActor);
        for (int i = 0; i < c_iSpheresPerActor; ++i)
        {
            SDynamicSphere& rSphere = rGroup.pSphereStorage[i];
            rSphere.fRadius = 20.0f;
            rSphere.v3LastPosition = c_rv3Position + D3DXVECTOR3(0.0f, 0.0f, 40.0f * float(i));
            rSphere.v3Position = rSphere.v3LastPosition + c_rv3Movement;
            rGroup.SphereInstanceVector.push_back(&rSphere);
        }
    }
    const std::vector<SDynamicSphere*>& Spheres() const { return m_BodyPointInstanceList.front().SphereInstanceVector; }
};

struct SPairs
{
    SPairs()
    {
        // Pairs apart along x by 30 to 69 units, each mover stepping 5 units towards or away: most touch.
        for (int i = 0; i < c_iPairs; ++i)
        {
            const D3DXVECTOR3 v3Place(float(i % 40) * 2000.0f, float(i / 40) * 2000.0f, 0.0f);
            const D3DXVECTOR3 v3Step((i % 3) == 0 ? -5.0f : 5.0f, 0.0f, 0.0f);
            movers.push_back(std::make_unique<SBodyActor>(v3Place, v3Step));
            others.push_back(std::make_unique<SBodyActor>(v3Place + D3DXVECTOR3(30.0f + float(i % 40), 0.0f, 0.0f),
                                                          D3DXVECTOR3(0.0f, 0.0f, 0.0f)));
        }
    }
    std::vector<std::unique_ptr<SBodyActor>> movers;
    std::vector<std::unique_ptr<SBodyActor>> others;
};

SPairs& Pairs()
{
    static SPairs* s_pPairs = new SPairs;
    return *s_pPairs;
}

void BM_ActorCollisionOnMove(benchmark::State& state)
{
    SPairs& pairs = Pairs();
    int iColliding = 0;
    for (auto _ : state)
    {
        iColliding = 0;
        for (int i = 0; i < c_iPairs; ++i)
            iColliding += pairs.movers[i]->TestActorCollisionOnMove(*pairs.others[i]) ? 1 : 0;
        benchmark::DoNotOptimize(iColliding);
    }
    state.counters["colliding"] = double(iColliding);
    state.SetItemsProcessed(int64_t(state.iterations()) * c_iPairs);
}

// Every pair of the two lists' spheres until one meets.
template <typename TSpheres>
bool AnyMeeting(const TSpheres& c_rMine, const TSpheres& c_rTheirs)
{
    for (const auto& c_rA : c_rMine)
        for (const auto& c_rB : c_rTheirs)
            if (CheckCollisionSweptSphere(*actorspheres::SphereOf(c_rA), *actorspheres::SphereOf(c_rB)))
                return true;
    return false;
}

template <typename TSpheres>
void RunBare(benchmark::State& state, const std::vector<TSpheres>& c_rMovers, const std::vector<TSpheres>& c_rOthers)
{
    int iMeeting = 0;
    for (auto _ : state)
    {
        iMeeting = 0;
        for (int i = 0; i < c_iPairs; ++i)
            iMeeting += AnyMeeting(c_rMovers[i], c_rOthers[i]) ? 1 : 0;
        benchmark::DoNotOptimize(iMeeting);
    }
    state.counters["meeting"] = double(iMeeting);
    state.SetItemsProcessed(int64_t(state.iterations()) * c_iPairs);
}

// The yardstick: the same sphere objects where the actors keep them, listed per pair beforehand.
void BM_BareSweptSphereTests(benchmark::State& state)
{
    SPairs& pairs = Pairs();
    std::vector<std::vector<SDynamicSphere*>> movers, others;
    for (int i = 0; i < c_iPairs; ++i)
    {
        movers.push_back(pairs.movers[i]->Spheres());
        others.push_back(pairs.others[i]->Spheres());
    }
    RunBare(state, movers, others);
}

// A second yardstick: copies of the spheres packed per pair, without the actors' lists in the way.
void BM_BareSweptSphereTestsOnCopies(benchmark::State& state)
{
    SPairs& pairs = Pairs();
    std::vector<std::vector<SDynamicSphere>> movers, others;
    for (int i = 0; i < c_iPairs; ++i)
    {
        movers.emplace_back();
        others.emplace_back();
        for (const SDynamicSphere* c_pSphere : pairs.movers[i]->Spheres())
            movers.back().push_back(*c_pSphere);
        for (const SDynamicSphere* c_pSphere : pairs.others[i]->Spheres())
            others.back().push_back(*c_pSphere);
    }
    RunBare(state, movers, others);
}
} // namespace

BENCHMARK(BM_ActorCollisionOnMove);
BENCHMARK(BM_BareSweptSphereTests);
BENCHMARK(BM_BareSweptSphereTestsOnCopies);
