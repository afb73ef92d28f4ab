// Scrambling 1 KiB of chat from another empire through the stream, against a bare loop that maps every byte through
// a 256-byte table: the least any byte-for-byte rewrite costs.
#include "bench/BenchTempFile.h"
#include "foundation/pack/VeskPackManager.h"
#include "protocol/stream/LanguageConvertTable.h"
#include "protocol/stream/PythonNetworkStream.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{
constexpr size_t c_uTextSize = 1024;

// The using-declaration makes the converter callable from the benchmark function, so it is timed
// by itself with no packet handling round it.
class BenchStream : public CPythonNetworkStream
{
public:
    using CPythonNetworkStream::__ConvertEmpireText;
};

// Letters reversed, every double-byte pair mapped to its neighbour.
std::string Table()
{
    std::string table(CLanguageConvertTable::c_uFileSize, '\0');
    // The table opens with 26 bytes for the capitals and 26 for the small letters. The two-byte
    // pairs follow from offset 52.
    for (size_t i = 0; i < 26; ++i)
    {
        table[i] = char('Z' - i);
        table[26 + i] = char('z' - i);
    }
    for (size_t i = 0; i < CLanguageConvertTable::c_uPairCount; ++i)
    {
        // Both bytes wrap round to stay in range: the first in 176 to 200, the second in 161 to
        // 254. Pair 0 becomes 177, 168.
        table[52 + 2 * i] = char(176 + (i + 1) % 25);
        table[53 + 2 * i] = char(161 + (i + 7) % 94);
    }
    return table;
}

// Words, digits and double-byte characters, as chat carries them.
std::string ChatText()
{
    std::string text;
    while (text.size() < c_uTextSize)
        text += "Selling 3 swords, \xB0\xA1\xC8\xFE cheap! ";
    // The phrase is 30 bytes, so 34 copies fill 1,020 bytes and the cut falls after "Sell", never
    // inside a double-byte pair.
    text.resize(c_uTextSize);
    return text;
}

void BM_ConvertEmpireText1KiB(benchmark::State& state)
{
    const benchsupport::CTempFile c_kFile(Table(), ".cvt");
    const std::filesystem::path c_kPath(c_kFile.Name());
    CVeskPackManager packs;
    // The table is loaded by its bare file name, so the data root must be the temporary file's
    // folder before the load.
    packs.SetDataRoot(c_kPath.parent_path().string());
    BenchStream stream;
    if (!stream.LoadLanguageConvertTable(2, c_kPath.filename().string().c_str()))
    {
        state.SkipWithError("the table did not load");
        return;
    }
    const std::string c_strText = ChatText();
    // The extra byte stays zero because the copy below never reaches it. It ends the text for the
    // converter, which is given no length.
    std::array<char, c_uTextSize + 1> buffer{};
    for (auto _ : state)
    {
        // The conversion works in place, so every round needs the original text again. The bare
        // loop pays for the same copy.
        std::memcpy(buffer.data(), c_strText.data(), c_uTextSize);
        stream.__ConvertEmpireText(2, buffer.data());
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c_uTextSize));
}

void BM_BareByteLookup1KiB(benchmark::State& state)
{
    std::array<unsigned char, 256> map{};
    // Small letters are mirrored ('b' becomes 'y') and other bytes map to themselves.
    for (size_t i = 0; i < map.size(); ++i)
        map[i] = (i >= 'a' && i <= 'z') ? (unsigned char)('a' + 'z' - i) : (unsigned char)(i);
    const std::string c_strText = ChatText();
    std::array<char, c_uTextSize + 1> buffer{};
    for (auto _ : state)
    {
        std::memcpy(buffer.data(), c_strText.data(), c_uTextSize);
        // The cast to unsigned keeps bytes such as 0xB0 from becoming negative indices where char
        // is signed.
        for (size_t i = 0; buffer[i]; ++i)
            buffer[i] = char(map[(unsigned char)buffer[i]]);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c_uTextSize));
}

BENCHMARK(BM_ConvertEmpireText1KiB);
BENCHMARK(BM_BareByteLookup1KiB);
} // namespace
