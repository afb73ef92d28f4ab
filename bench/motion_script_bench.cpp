/*
 * Times the loading of a motion script from disk, once as a complete load into motion data and
 * once through the text loader alone. The script is generated in memory on first use and written
 * to one temporary file, which both benchmarks read. Both report bytes from the same text length,
 * so the gap between their rates shows what is spent beyond reading and grouping the text.
 */
#include "actors/motion/RaceMotionData.h"
#include "bench/BenchTempFile.h"
#include "foundation/text/TextFileLoader.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace
{
// A motion script with an attacking group and 64 events of every kind that reads keys.
const std::string& Script()
{
    static const std::string text = []
    {
        std::string t = "MotionFileName \"d:/quor work/pc/warrior/attack.gr2\"\r\nMotionDuration 1.5\r\n"
                        "Accumulation 0 -120 0\r\n"
                        "Group AttackingData\r\n{\r\n\tAttackingType 1\r\n\tHittingType 1\r\n\tStiffenTime 0.2\r\n"
                        "\tInvisibleTime 0.3\r\n\tExternalForce 10\r\n\tAttackingStartTime 0.1\r\n"
                        "\tAttackingEndTime 0.4\r\n\tHitPosition 0.2 1 2 3 4 5 6 0.3 1 1 1 2 2 2\r\n}\r\n"
                        "Group MotionEventData\r\n{\r\n\tMotionEventDataCount 64\r\n";
        // Bodies of four event types, taken in turn, so each appears 16 times. They hold just the
        // keys after StartingTime; the loop adds the head and the closing brace.
        const char* const c_aszEvents[] = {
            "\t\tMotionEventType 1\r\n\t\tAttachingEnable 1\r\n\t\tAttachingBoneName \"Bip01 R Hand\"\r\n"
            "\t\tEffectFileName \"d:/quor work/effect/hit.mse\"\r\n\t\tEffectPosition 0 0 10\r\n",
            "\t\tMotionEventType 2\r\n\t\tDuringTime 0.3\r\n\t\tPower 2\r\n\t\tAffectingRange 800\r\n",
            "\t\tMotionEventType 4\r\n\t\tDuringTime 0.1\r\n\t\tHittingType 1\r\n\t\tStiffenTime 0\r\n"
            "\t\tInvisibleTime 0\r\n\t\tExternalForce 0\r\n\t\tCollisionType 1\r\n\t\tSphereDataCount 1\r\n"
            "\t\tGroup SphereData00\r\n\t\t{\r\n\t\t\tRadius 30\r\n\t\t\tPosition 0 -50 80\r\n\t\t}\r\n",
            "\t\tMotionEventType 5\r\n\t\tSoundFileName \"sound/pc/swing.wav\"\r\n",
        };
        // The bound must agree with MotionEventDataCount 64 above.
        for (int i = 0; i < 64; ++i)
        {
            char szHead[64];
            // The two-digit padding serves both name and time: i = 7 gives Event07 at 0.07. The
            // times rise to 0.63, within the motion's duration of 1.5.
            std::snprintf(szHead, sizeof(szHead), "\tGroup Event%02d\r\n\t{\r\n\t\tStartingTime 0.%02d\r\n", i, i);
            t += szHead;
            t += c_aszEvents[i % 4];
            t += "\t}\r\n";
        }
        t += "}\r\n";
        return t;
    }();
    return text;
}

const char* ScriptFile()
{
    // Static, so the file is written once and the returned name stays valid after the call.
    static const benchsupport::CTempFile s_file(Script(), ".tsa");
    return s_file.Name();
}

void BM_LoadMotionData(benchmark::State& state)
{
    // Fetched before the loop, which keeps generating and writing the script out of the timing.
    const char* c_szFileName = ScriptFile();
    for (auto _ : state)
    {
        // Taking the object and giving it back are timed along with the load, and each pass
        // returns what it took.
        CRaceMotionData* pData = CRaceMotionData::New();
        benchmark::DoNotOptimize(pData->LoadMotionData(c_szFileName));
        CRaceMotionData::Delete(pData);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Script().size()));
}

// The yardstick: the grouped text loader alone over the same file.
void BM_MotionScriptTextLoad(benchmark::State& state)
{
    const char* c_szFileName = ScriptFile();
    for (auto _ : state)
    {
        // A fresh loader per pass, so no pass starts with the groups of the one before; building
        // and destroying it is timed too.
        auto pLoader = std::make_unique<CTextFileLoader>();
        benchmark::DoNotOptimize(pLoader->Load(c_szFileName));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Script().size()));
}
} // namespace

BENCHMARK(BM_LoadMotionData);
BENCHMARK(BM_MotionScriptTextLoad);
