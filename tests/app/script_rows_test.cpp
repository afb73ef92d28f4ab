// Every row of every module the start-up registers, called with hostile arguments from a few fixed seeds. Longer
// runs: VESK_SCRIPT_ROWS_SEEDS=random:20 (or a list such as 5,9) and VESK_SCRIPT_ROWS_CALLS=20000 with
// --gtest_filter='ScriptRowsOwnProcess.ChosenSeeds'.
#include "tests/support/ScriptRowSession.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace
{
using testsupport::scriptrows::CScriptRowSession;

// Used by the fixed seeds, and by the chosen ones when VESK_SCRIPT_ROWS_CALLS is not set.
constexpr uint64_t c_uCallsPerSeed = 8000;

// Runs every seed in one session, so what the scripts' modules keep from one seed is still there
// for the next. The first seed that fails ends the run through ASSERT, before the coverage checks.
void RunSeeds(const std::vector<uint64_t>& c_rkSeeds, uint64_t uCalls)
{
    testsupport::TempDir dir;
    CScriptRowSession session(dir.Path());
    std::string strError;
    ASSERT_TRUE(session.Start(&strError)) << strError;
    auto& rkFuzzer = session.Fuzzer();
    for (const uint64_t seed : c_rkSeeds)
    {
        std::string strFailure;
        ASSERT_TRUE(rkFuzzer.RunSeed(seed, uCalls, &strFailure)) << strFailure;
    }
    // Coverage is judged over all seeds together: a row missed by one seed is fine if another seed
    // called it.
    std::string strUncalled;
    for (const std::string& c_rstrRow : rkFuzzer.UncalledRows())
        strUncalled += " " + c_rstrRow;
    EXPECT_EQ(strUncalled, "") << "rows never called";
    // Rows that raised on every call are only printed, not failed, since hostile arguments may
    // never satisfy them.
    std::string strUnanswered;
    for (const std::string& c_rstrRow : rkFuzzer.NeverAnsweredRows())
        strUnanswered += " " + c_rstrRow;
    std::printf("%llu calls over %zu rows of %zu modules; rows that always raised:%s\n",
                static_cast<unsigned long long>(rkFuzzer.CallCount()), rkFuzzer.RowCount(), rkFuzzer.Modules().size(),
                strUnanswered.c_str());
}

TEST(ScriptRowsOwnProcess, Seed1)
{
    RunSeeds({1}, c_uCallsPerSeed);
}

TEST(ScriptRowsOwnProcess, Seed2)
{
    RunSeeds({2}, c_uCallsPerSeed);
}

TEST(ScriptRowsOwnProcess, Seed3)
{
    RunSeeds({3}, c_uCallsPerSeed);
}

TEST(ScriptRowsOwnProcess, Seed4)
{
    RunSeeds({4}, c_uCallsPerSeed);
}

// Seeds and calls from the environment; skipped without them.
TEST(ScriptRowsOwnProcess, ChosenSeeds)
{
    const char* c_szSeeds = std::getenv("VESK_SCRIPT_ROWS_SEEDS");
    if (!c_szSeeds || !*c_szSeeds)
        GTEST_SKIP() << "VESK_SCRIPT_ROWS_SEEDS is not set";
    const char* c_szCalls = std::getenv("VESK_SCRIPT_ROWS_CALLS");
    const uint64_t uCalls = c_szCalls ? std::strtoull(c_szCalls, nullptr, 10) : c_uCallsPerSeed;
    std::vector<uint64_t> seeds;
    const std::string strSeeds = c_szSeeds;
    if (strSeeds.rfind("random:", 0) == 0)
    {
        std::random_device device;
        // Skips the 7 characters of "random:", so "random:20" counts down from 20. Each seed joins
        // two draws of 32 bits into one of 64.
        for (unsigned long i = std::strtoul(c_szSeeds + 7, nullptr, 10); i > 0; --i)
            seeds.push_back((uint64_t(device()) << 32) | device());
    }
    else
    {
        // For "5,9" the first parse stops at the comma, which is stepped over, and the second
        // stops at the end of the string. Whatever character follows a number counts as the
        // separator. An empty place gives seed 0, so "5,,9" runs 5, 0 and 9.
        for (const char* p = c_szSeeds; *p;)
        {
            char* pEnd = nullptr;
            seeds.push_back(std::strtoull(p, &pEnd, 10));
            p = *pEnd ? pEnd + 1 : pEnd;
        }
    }
    std::string strList;
    for (const uint64_t seed : seeds)
        strList += " " + std::to_string(seed);
    // Printing the seeds before the run lets a random run be repeated by passing the same numbers
    // as a list.
    std::printf("seeds:%s, %llu calls each\n", strList.c_str(), static_cast<unsigned long long>(uCalls));
    RunSeeds(seeds, uCalls);
}
} // namespace
