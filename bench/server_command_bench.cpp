// Splitting server command lines into words, against a bare split of the same lines at their spaces into views.
#include "protocol/stream/ServerCommandWords.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <string_view>
#include <vector>

namespace
{
// Lines as the server sends them: a command and a few arguments, one with a quoted text.
constexpr std::string_view c_aLines[] = {
    "StoneDetect 1204 2 137.5", "cube m_info 12 3 \"27001,1/27002,2\"",
    "acce info 1 2 3 4 5",      "messenger_auth somebody",
    "ObserverCount 12",         "kiss 1024 2048",
};

void BareSplit(std::string_view line, std::vector<std::string_view>* pWords)
{
    pWords->clear();
    size_t pos = 0;
    while ((pos = line.find_first_not_of(' ', pos)) != std::string_view::npos)
    {
        const size_t end = std::min(line.find(' ', pos), line.size());
        pWords->push_back(line.substr(pos, end - pos));
        pos = end;
    }
}

void BM_ServerCommandSplit(benchmark::State& state)
{
    std::vector<std::string_view> words;
    words.reserve(10);
    for (auto _ : state)
    {
        for (std::string_view line : c_aLines)
        {
            benchmark::DoNotOptimize(SplitServerCommand(line, &words));
            benchmark::DoNotOptimize(words.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(std::size(c_aLines)));
}
BENCHMARK(BM_ServerCommandSplit);

void BM_BareStringViewSplit(benchmark::State& state)
{
    std::vector<std::string_view> words;
    words.reserve(10);
    for (auto _ : state)
    {
        for (std::string_view line : c_aLines)
        {
            BareSplit(line, &words);
            benchmark::DoNotOptimize(words.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(std::size(c_aLines)));
}
BENCHMARK(BM_BareStringViewSplit);
} // namespace
