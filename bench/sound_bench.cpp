// Decoding ten seconds of MP3 to a PCM WAV image through the sound runtime, beside bare libmpg123 on the same bytes.
#include "platform/sound/Mss.h"

#include <benchmark/benchmark.h>
#include <mpg123.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// The one-second fixture ten times over: MPEG frames stand alone, so the copies play as one ten-second file.
const std::vector<unsigned char>& TenSeconds()
{
    static const std::vector<unsigned char> s_bytes = []
    {
        std::ifstream in(std::string(VESK_SOURCE_DIR) + "/tests/data/sound/tone.mp3", std::ios::binary);
        const std::vector<unsigned char> one{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::vector<unsigned char> ten;
        for (int i = 0; i < 10; ++i)
            ten.insert(ten.end(), one.begin(), one.end());
        return ten;
    }();
    return s_bytes;
}

void BM_RuntimeDecompressAsi(benchmark::State& state)
{
    const auto& bytes = TenSeconds();
    for (auto _ : state)
    {
        void* pOut = nullptr;
        U32 size = 0;
        if (!AIL_decompress_ASI(bytes.data(), U32(bytes.size()), "ten.mp3", &pOut, &size, nullptr))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(pOut);
        AIL_mem_free_lock(pOut);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// The yardstick: libmpg123 fed the whole buffer, output gathered into one growing block.
void BM_BareMpg123(benchmark::State& state)
{
    const auto& bytes = TenSeconds();
    mpg123_init();
    std::vector<unsigned char> piece(4096 * 4);
    for (auto _ : state)
    {
        mpg123_handle* pHandle = mpg123_new(nullptr, nullptr);
        mpg123_param(pHandle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        mpg123_open_feed(pHandle);
        mpg123_feed(pHandle, bytes.data(), bytes.size());
        std::vector<unsigned char> out(44);
        for (;;)
        {
            size_t done = 0;
            const int result = mpg123_read(pHandle, piece.data(), piece.size(), &done);
            out.insert(out.end(), piece.begin(), piece.begin() + long(done));
            if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
                break;
        }
        benchmark::DoNotOptimize(out.data());
        mpg123_delete(pHandle);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
} // namespace

BENCHMARK(BM_RuntimeDecompressAsi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareMpg123)->Unit(benchmark::kMillisecond);
