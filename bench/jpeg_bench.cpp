/*
 * Times writing one full-HD RGB picture as a JPEG file, once through WriteJPEGFile and once
 * through bare libjpeg calls. Both take the same generated pixels and quality, and write to the
 * temporary folder, so encoding and file output are timed together. Each removes its file after
 * the loop.
 */
#include "graphics/jpeg/JpegFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace
{
constexpr int c_width = 1920, c_height = 1080, c_quality = 85;

std::vector<BYTE> Screen()
{
    std::vector<BYTE> pixels(size_t(c_width) * c_height * 3);
    for (int y = 0; y < c_height; ++y)
        for (int x = 0; x < c_width; ++x)
        {
            BYTE* p = &pixels[(size_t(y) * c_width + x) * 3];
            // The gradients end at 1919 / 8 = 239 and 1079 / 5 = 215, so neither wraps within a
            // byte.
            p[0] = BYTE(x / 8);
            p[1] = BYTE(y / 5);
            // Wraps every few dozen pixels, which gives the encoder fine detail beside the two
            // smooth channels.
            p[2] = BYTE((x * 7 + y * 13) & 0xff);
        }
    return pixels;
}

std::string OutputPath(const char* c_szName)
{
    return (std::filesystem::temp_directory_path() / c_szName).string();
}

void BM_WriteJPEGFile(benchmark::State& state)
{
    const auto pixels = Screen();
    const std::string path = OutputPath("vesk-bench-writer.jpg");
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteJPEGFile(pixels.data(), c_width, c_height, c_quality, path.c_str()));
    std::filesystem::remove(path);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}

// The yardstick: the library's own file destination on the same buffer and settings.
void BM_LibjpegStdio(benchmark::State& state)
{
    const auto pixels = Screen();
    const std::string path = OutputPath("vesk-bench-libjpeg.jpg");
    for (auto _ : state)
    {
        FILE* pFile = fopen(path.c_str(), "wb");
        jpeg_compress_struct cinfo{};
        jpeg_error_mgr err{};
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_compress(&cinfo);
        jpeg_stdio_dest(&cinfo, pFile);
        cinfo.image_width = c_width;
        cinfo.image_height = c_height;
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        // The defaults depend on in_color_space, so that is set first; the quality follows because
        // the defaults would reset it.
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, c_quality, TRUE);
        jpeg_start_compress(&cinfo, FALSE);
        for (int y = 0; y < c_height; ++y)
        {
            JSAMPROW row = const_cast<JSAMPROW>(&pixels[size_t(y) * c_width * 3]);
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        // Writes out what is still buffered, so it must come before the file is closed.
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        fclose(pFile);
    }
    std::filesystem::remove(path);
    // Counts raw pixel bytes, not the size of the JPEG.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}
} // namespace

BENCHMARK(BM_WriteJPEGFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegStdio)->Unit(benchmark::kMillisecond);
