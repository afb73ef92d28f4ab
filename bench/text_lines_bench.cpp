/*
 * Times cutting the same 1 MiB of text into lines, once with CMemoryTextFileLoader::Bind and once
 * with a plain splitting loop. The text is built on first use and then shared, and both loops
 * reuse their container from one pass to the next.
 */
#include "foundation/file/MemoryTextFileLoader.h"

#include <benchmark/benchmark.h>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// About 1 MiB of CR LF lines of tab-separated fields, some of them double-byte text.
const std::string& Text()
{
    static const std::string text = []
    {
        std::string t;
        for (int i = 0; t.size() < (1u << 20); ++i)
        {
            t += std::to_string(i) + "\tname_" + std::to_string(i * 7) + "\t\xB0\xA1\xB3\xAA\t0.5\t";
            t.append(size_t(i % 40), 'x');
            t += "\r\n";
        }
        // The loop overshoots by part of a line; trimming gives exactly 1 MiB and may cut the last
        // line short.
        t.resize(1u << 20);
        return t;
    }();
    return text;
}

void BM_MemoryTextFileLoaderBind(benchmark::State& state)
{
    const std::string& text = Text();
    CMemoryTextFileLoader loader;
    for (auto _ : state)
    {
        loader.Bind(text.size(), text.data());
        benchmark::DoNotOptimize(loader.GetLineCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// The yardstick: cutting the same bytes into strings at CR and LF with std::string_view.
void BM_StringViewSplitLines(benchmark::State& state)
{
    const std::string_view text = Text();
    std::vector<std::string> lines;
    for (auto _ : state)
    {
        lines.clear();
        lines.reserve(128);
        size_t begin = 0;
        for (;;)
        {
            const size_t end = text.find_first_of("\r\n", begin);
            if (end == std::string_view::npos)
                break;
            lines.emplace_back(text.substr(begin, end - begin));
            // CR LF counts as one break: in "a\r\nb" end is 1 and begin becomes 3. A lone CR or LF
            // moves on by one.
            begin = end + ((end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ? 2 : 1);
        }
        // What follows the last break is a line too, even when empty.
        lines.emplace_back(text.substr(begin));
        benchmark::DoNotOptimize(lines.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
} // namespace

BENCHMARK(BM_MemoryTextFileLoaderBind);
BENCHMARK(BM_StringViewSplitLines);
