// A guild's member list arrives one member at a time, and every registration sorts the list by grade again; the
// yardstick is the same 500 records copied and sorted by grade once.
#include "features/guild/PythonGuild.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace
{
constexpr int c_iMemberCount = 500;

std::vector<CPythonGuild::SGuildMemberData> Members()
{
    std::vector<CPythonGuild::SGuildMemberData> members;
    for (int i = 0; i < c_iMemberCount; ++i)
    {
        CPythonGuild::SGuildMemberData kMember;
        kMember.dwPID = DWORD(1000 + i);
        kMember.strName = "member" + std::to_string(i);
        kMember.byGrade = BYTE(1 + (i * 37) % 15);
        kMember.byLevel = BYTE(1 + i % 99);
        kMember.dwOffer = DWORD(i * 100);
        members.push_back(kMember);
    }
    return members;
}

void BM_GuildRegisterMember_500OneByOne(benchmark::State& state)
{
    const std::vector<CPythonGuild::SGuildMemberData> members = Members();
    for (auto _ : state)
    {
        CPythonGuild guild;
        for (const CPythonGuild::SGuildMemberData& c_rkMember : members)
            guild.RegisterMember(c_rkMember);
        benchmark::DoNotOptimize(guild.GetGuildMemberLevelSummary());
    }
}
BENCHMARK(BM_GuildRegisterMember_500OneByOne);

// The yardstick: the 500 records copied and sorted by grade once.
void BM_GuildRegisterMember_Yardstick_OneSort(benchmark::State& state)
{
    const std::vector<CPythonGuild::SGuildMemberData> members = Members();
    for (auto _ : state)
    {
        std::vector<CPythonGuild::SGuildMemberData> sorted = members;
        std::sort(sorted.begin(), sorted.end(),
                  [](const CPythonGuild::SGuildMemberData& c_rkLeft, const CPythonGuild::SGuildMemberData& c_rkRight)
                  { return c_rkLeft.byGrade < c_rkRight.byGrade; });
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(BM_GuildRegisterMember_Yardstick_OneSort);
} // namespace
