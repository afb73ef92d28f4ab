#include "bench/BenchTempFile.h"
#include "foundation/file/MemoryTextFileLoader.h"
#include "foundation/text/TextFileLoader.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// About 1 MiB of a grouped script: numbered groups of keys, values and lists, as effect and motion scripts are.
const std::string& Script()
{
    static const std::string text = []
    {
        std::string t = "ScriptType\tEffectData\r\n";
        for (int i = 0; t.size() < (1u << 20); ++i)
        {
            const std::string n = std::to_string(i);
            t += "Group Element" + n + "\r\n{\r\n";
            t += "\tStartTime\t0." + n + "\r\n";
            t += "\tPosition\t" + n + ".5 -12.25 100\r\n";
            t += "\tColor\t1 0.5 0.25 1\r\n";
            t += "\tTextureName\t\"d:/quor work/effect/tex_" + n + ".dds\"\r\n";
            t += "\tList TimeEventPosition\r\n\t{\r\n\t\t0 0 0 0\r\n\t\t0.5 " + n + " 1 2\r\n\t}\r\n";
            t += "}\r\n";
        }
        return t;
    }();
    return text;
}

// The script as a file on disk, removed at exit.
const char* ScriptFile()
{
    static const benchsupport::CTempFile s_file(Script(), ".txt");
    return s_file.Name();
}

void BM_TextFileLoaderLoad(benchmark::State& state)
{
    const char* c_szFileName = ScriptFile();
    for (auto _ : state)
    {
        auto pLoader = std::make_unique<CTextFileLoader>();
        benchmark::DoNotOptimize(pLoader->Load(c_szFileName));
        // Tearing the tree down is not part of loading.
        state.PauseTiming();
        pLoader.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Script().size()));
}

// The yardstick: the line split alone, then every line cut into tokens at blanks and tabs.
void BM_BindAndWhitespaceSplit(benchmark::State& state)
{
    const std::string& text = Script();
    CMemoryTextFileLoader lines;
    std::vector<std::string> tokens;
    for (auto _ : state)
    {
        lines.Bind(text.size(), text.data());
        size_t count = 0;
        for (DWORD i = 0; i < lines.GetLineCount(); ++i)
        {
            const std::string_view line = lines.GetLineString(i);
            tokens.clear();
            size_t pos = line.find_first_not_of(" \t");
            while (pos != std::string_view::npos)
            {
                const size_t end = line.find_first_of(" \t", pos);
                tokens.emplace_back(line.substr(pos, end == std::string_view::npos ? end : end - pos));
                pos = end == std::string_view::npos ? end : line.find_first_not_of(" \t", end);
            }
            count += tokens.size();
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
} // namespace

BENCHMARK(BM_TextFileLoaderLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BindAndWhitespaceSplit)->Unit(benchmark::kMillisecond);
