// One step of the network actor manager over 10,000 moving records, 9,000 of them out of view and 1,000 in view with
// their instances. Its yardstick is BM_PlainRecordInterpolation: a plain loop interpolating the same records in a
// vector. Run both: --benchmark_filter='NetworkActorUpdate|PlainRecordInterpolation'.
#include "bench/BenchActorScene.h"
#include "characters/manager/PythonCharacterManager.h"
#include "characters/network/NetworkActorManager.h"
#include "foundation/timer/Timer.h"
#include "tests/support/StubApplication.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int c_iRecords = 10000;
constexpr int c_iInView = 1000;
constexpr LONG c_lMainX = 50000;
constexpr LONG c_lMainY = 50000;

// Record i: the first thousand round the main character (the first of them), the rest far off; each on a long move.
SNetworkActorData Record(int i)
{
    SNetworkActorData kData;
    // VIDs start at 1, which makes record 0 the main actor set by SetMainActor(1).
    kData.m_dwVID = DWORD(i + 1);
    kData.m_bType = i == 0 ? CInstanceBase::INSTANCE_TYPE_PLAYER : CInstanceBase::INSTANCE_TYPE_ENEMY;
    kData.m_dwRace = benchscene::SActorScene::c_dwRace;
    kData.m_dwMovSpd = 100;
    kData.m_dwAtkSpd = 100;
    // Records in view form a grid 100 wide: record 250 has offset 50 * 37 = 1850 and row 2, so it
    // stands at (51850, 50082). The far ones begin with record 1000 at (91000, 10000), at least
    // 41000 from the main character on x.
    const LONG lOffset = LONG(i % 100) * 37;
    if (i < c_iInView)
        kData.SetPosition(c_lMainX + lOffset, c_lMainY + LONG(i / 100) * 41);
    else
        kData.SetPosition(c_lMainX + 30000 + LONG(i) * 11, c_lMainY - 40000 + lOffset);
    return kData;
}

SNetworkMoveActorData MoveOf(const SNetworkActorData& c_rkData)
{
    SNetworkMoveActorData kMove;
    kMove.m_dwVID = c_rkData.m_dwVID;
    kMove.m_lPosX = c_rkData.m_lCurX + 500;
    kMove.m_lPosY = c_rkData.m_lCurY + 300;
    kMove.m_dwFunc = CInstanceBase::FUNC_MOVE;
    // In milliseconds this is about 24 days, so no move ends during a run and positions hardly
    // change, which keeps the set of records in view fixed.
    kMove.m_dwDuration = 0x7FFFFFFF;
    return kMove;
}

void BM_NetworkActorUpdate(benchmark::State& state)
{
    const benchscene::SUsualActorScene scene;
    testsupport::CStubApplication application;
    // Nothing hands this manager to actors, yet the instances are counted in it below; declared
    // first, it also outlives actors.
    CPythonCharacterManager characters;
    CNetworkActorManager actors;
    actors.SetMainActor(1);
    for (int i = 0; i < c_iRecords; ++i)
    {
        const SNetworkActorData kData = Record(i);
        actors.AppendActor(kData);
        if (i != 0)
            actors.MoveActor(MoveOf(kData));
    }
    // One untimed step comes first, so that the loop measures the steady state; the check after it
    // demands exactly the 1,000 planned instances and all 10,000 records.
    actors.Update();
    if (characters.GetAliveCount() != size_t(c_iInView) || actors.GetActorCount() != size_t(c_iRecords))
    {
        state.SkipWithError("the view is not as planned");
        return;
    }
    for (auto _ : state)
        actors.Update();
    state.SetItemsProcessed(int64_t(state.iterations()) * c_iRecords);
}

void BM_PlainRecordInterpolation(benchmark::State& state)
{
    std::vector<SNetworkActorData> kRecords;
    kRecords.reserve(c_iRecords);
    for (int i = 0; i < c_iRecords; ++i)
    {
        kRecords.push_back(Record(i));
        const SNetworkMoveActorData kMove = MoveOf(kRecords.back());
        // Fills the source, destination, start time and duration that the timed loop reads. Record
        // 0 moves here too, unlike in BM_NetworkActorUpdate.
        kRecords.back().StartMoveTo(kMove.m_dwTime, kMove.m_lPosX, kMove.m_lPosY, kMove.m_dwDuration);
    }
    for (auto _ : state)
    {
        const DWORD dwNow = GetRunningMSec();
        for (SNetworkActorData& rkData : kRecords)
        {
            // Unsigned subtraction stays right when the clock wraps: a start of 0xFFFFFFF0 and a
            // now of 0x10 give 32.
            const DWORD dwElapsed = dwNow - rkData.m_dwClientSrcTime;
            // The strict comparison also sends a zero duration to the other branch, so the
            // division never sees zero.
            if (dwElapsed < rkData.m_dwDuration)
            {
                const float t = float(dwElapsed) / float(rkData.m_dwDuration);
                // Interpolating from the source rather than the current position keeps rounding
                // errors from adding up over the passes.
                rkData.m_lCurX = networkactor::Interpolate(rkData.m_lSrcX, rkData.m_lDstX, t);
                rkData.m_lCurY = networkactor::Interpolate(rkData.m_lSrcY, rkData.m_lDstY, t);
            }
            else
            {
                rkData.m_lCurX = rkData.m_lDstX;
                rkData.m_lCurY = rkData.m_lDstY;
            }
        }
        benchmark::DoNotOptimize(kRecords.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * c_iRecords);
}

BENCHMARK(BM_NetworkActorUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainRecordInterpolation)->Unit(benchmark::kMicrosecond);
} // namespace
