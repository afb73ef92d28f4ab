// Guild mark pages: building a page's 80 compressed blocks and taking in one received block, each beside the bare
// LZO, CRC and copy calls that do the same work.
#include "bench/BenchTempFile.h"
#include "foundation/guildmark/GuildMarkImage.h"
#include "foundation/lzo/LZObject.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <lzo/lzo1x.h>
#include <memory>
#include <vector>
#include <zlib.h>

namespace
{
// A page half full of 16 x 12 marks of a few colours, as a busy server's first page looks.
struct SMarkPage
{
    SMarkPage() : file("", ".tga")
    {
        image.Load(file.Name());
        blocks.resize(80);
        for (size_t b = 0; b < blocks.size(); ++b)
        {
            std::vector<BYTE>& rPixels = blocks[b];
            rPixels.assign(SGuildMarkBlock::SIZE, 0);
            for (size_t i = 0; b < 40 && i < rPixels.size(); i += 4)
            {
                const size_t x = (i / 4) % 64, y = (i / 4) / 64;
                const uint32_t c = uint32_t((x / 16 + y / 12 * 4 + b) * 0x9E3779B1u) | 0xFF000000u;
                for (int k = 0; k < 4; ++k)
                    rPixels[i + size_t(k)] = BYTE((c >> (8 * k)) ^ ((x + y) & 3));
            }
            image.PutData(UINT(b % 8) * 64, UINT(b / 8) * 48, rPixels.data());
        }
    }

    CLZO lzo;
    benchsupport::CTempFile file;
    CGuildMarkImage image;
    std::vector<std::vector<BYTE>> blocks;
};

SMarkPage& Page()
{
    static SMarkPage s_page;
    return s_page;
}

void BM_GuildMarkBuildAllBlocks(benchmark::State& state)
{
    SMarkPage& rPage = Page();
    for (auto _ : state)
    {
        rPage.image.BuildAllBlocks();
        benchmark::DoNotOptimize(rPage.image.GetBlock(79).GetCRC());
    }
}

// The yardstick: LZO1X-999 and zlib's CRC over the same 80 blocks, already out of the image.
void BM_BareLzo999AndCrc(benchmark::State& state)
{
    SMarkPage& rPage = Page();
    std::vector<BYTE> out(SGuildMarkBlock::BUFFER_SIZE);
    for (auto _ : state)
    {
        for (const std::vector<BYTE>& c_rPixels : rPage.blocks)
        {
            lzo_uint outSize = out.size();
            lzo1x_999_compress(c_rPixels.data(), c_rPixels.size(), out.data(), &outSize, rPage.lzo.GetWorkMemory());
            benchmark::DoNotOptimize(crc32(0, c_rPixels.data(), uInt(c_rPixels.size())));
            benchmark::DoNotOptimize(outSize);
        }
    }
}

void BM_GuildMarkCopyBlockFromCompressedData(benchmark::State& state)
{
    SMarkPage& rPage = Page();
    rPage.image.BuildAllBlocks();
    const auto compressed = rPage.image.GetBlock(5).GetCompressed();
    const std::vector<BYTE> data(compressed.begin(), compressed.end());
    for (auto _ : state)
        benchmark::DoNotOptimize(rPage.image.CopyBlockFromCompressedData(5, data.data(), DWORD(data.size())));
}

// The yardstick: the same block decompressed, its CRC taken and its rows copied into a page, with bare calls.
void BM_BareLzoDecompressCrcAndCopy(benchmark::State& state)
{
    SMarkPage& rPage = Page();
    rPage.image.BuildAllBlocks();
    const auto compressed = rPage.image.GetBlock(5).GetCompressed();
    const std::vector<BYTE> data(compressed.begin(), compressed.end());
    std::vector<BYTE> out(SGuildMarkBlock::SIZE);
    std::vector<BYTE> page(size_t(CGuildMarkImage::WIDTH) * CGuildMarkImage::HEIGHT * 4);
    for (auto _ : state)
    {
        lzo_uint outSize = out.size();
        benchmark::DoNotOptimize(lzo1x_decompress_safe(data.data(), data.size(), out.data(), &outSize, nullptr));
        benchmark::DoNotOptimize(crc32(0, out.data(), uInt(outSize)));
        for (size_t row = 0; row < SGuildMarkBlock::HEIGHT; ++row)
            std::memcpy(&page[(row * CGuildMarkImage::WIDTH + 5 * SGuildMarkBlock::WIDTH) * 4], &out[row * 256], 256);
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK(BM_GuildMarkBuildAllBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLzo999AndCrc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuildMarkCopyBlockFromCompressedData);
BENCHMARK(BM_BareLzoDecompressCrcAndCopy);
