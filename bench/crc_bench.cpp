/*
 * Measures the throughput of GetCRC32 against zlib's crc32. Both run over the same generated
 * bytes, which are built before timing starts.
 */
#include "foundation/base/Crc32.h"

#include <benchmark/benchmark.h>
#include <vector>
#include <zlib.h>

namespace
{
std::vector<char> Buffer(size_t size)
{
    std::vector<char> data(size);
    // 31 is odd, so the low byte takes all 256 values before the pattern repeats: 7, 38, 69 and so
    // on.
    for (size_t i = 0; i < size; ++i)
        data[i] = char(i * 31 + 7);
    return data;
}

void BM_GetCRC32(benchmark::State& state)
{
    const auto data = Buffer(size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(GetCRC32(data.data(), data.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

// The yardstick: zlib's crc32 on the same bytes.
void BM_ZlibCrc32(benchmark::State& state)
{
    const auto data = Buffer(size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
} // namespace

// Sizes of 1 KiB and 1 MiB show call overhead and bulk speed apart.
BENCHMARK(BM_GetCRC32)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(BM_ZlibCrc32)->Arg(1 << 10)->Arg(1 << 20);
