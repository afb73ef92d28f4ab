// Looking a motion up the way an actor does (motion key, then its data) beside a bare map of the same keys.
#include "actors/motion/MotionTypes.h"
#include "actors/motion/RaceMotionData.h"
#include "actors/race/RaceData.h"
#include "bench/BenchTempFile.h"

#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace
{
constexpr WORD c_wMotionCount = 32;

struct SRaceDataDeleter
{
    void operator()(CRaceData* pRaceData) const { CRaceData::Delete(pRaceData); }
};

// A race with every mode and, in each, motions 1 to 32; the same motion data filed by key in a bare map.
struct SRaceFixture
{
    SRaceFixture()
    {
        static const benchsupport::CTempFile s_motion("MotionFileName \"d:/quor work/pc/wait.gr2\"\r\n"
                                                      "MotionDuration 1.5\r\n",
                                                      ".tsa");
        for (WORD wMode = 0; wMode < MOTION_MODE_MAX_NUM; ++wMode)
        {
            pRace->RegisterMotionMode(wMode);
            for (WORD wMotion = 1; wMotion <= c_wMotionCount; ++wMotion)
            {
                pRace->RegisterMotionData(wMode, wMotion, s_motion.Name());
                CRaceMotionData* pData = nullptr;
                pRace->GetMotionDataPointer(wMode, wMotion, 0, &pData);
                bareMap.emplace(MakeMotionKey(wMode, wMotion), pData);
                lookups.emplace_back(wMode, wMotion);
            }
        }
    }

    std::unique_ptr<CRaceData, SRaceDataDeleter> pRace{CRaceData::New()};
    std::map<DWORD, CRaceMotionData*> bareMap;
    std::vector<std::pair<WORD, WORD>> lookups;
};

SRaceFixture& Fixture()
{
    static SRaceFixture s_fixture;
    return s_fixture;
}

void BM_RaceMotionLookup(benchmark::State& state)
{
    SRaceFixture& rFixture = Fixture();
    for (auto _ : state)
    {
        for (const auto& [wMode, wMotion] : rFixture.lookups)
        {
            DWORD dwKey = 0;
            CRaceMotionData* pData = nullptr;
            benchmark::DoNotOptimize(rFixture.pRace->GetMotionKey(wMode, wMotion, &dwKey));
            benchmark::DoNotOptimize(rFixture.pRace->GetMotionDataPointer(dwKey, &pData));
            benchmark::DoNotOptimize(pData);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(rFixture.lookups.size()));
}

// The yardstick: one std::map find per motion, by the key the actor would have built.
void BM_RaceMotionBareMap(benchmark::State& state)
{
    SRaceFixture& rFixture = Fixture();
    for (auto _ : state)
    {
        for (const auto& [wMode, wMotion] : rFixture.lookups)
        {
            const auto it = rFixture.bareMap.find(MakeMotionKey(wMode, wMotion));
            CRaceMotionData* pData = it == rFixture.bareMap.end() ? nullptr : it->second;
            benchmark::DoNotOptimize(pData);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(rFixture.lookups.size()));
}
} // namespace

BENCHMARK(BM_RaceMotionLookup);
BENCHMARK(BM_RaceMotionBareMap);
