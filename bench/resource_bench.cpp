/*
 * Times three kinds of resource work, each beside a bare yardstick: finding a resource by a name
 * the manager has already been asked for, loading a JPEG texture and loading a mipmapped DDS
 * texture. The file images are generated before the timed loops, so no loop reads the disk. The
 * texture benchmarks that need a device hold a CBenchDevice on the stack, declared first so that
 * it outlives every texture made in the loop. JPEG rates count top-level pixels and DDS rates
 * count file bytes, so compare a rate only with its own yardstick.
 */
#include "foundation/base/Crc32.h"
#include "graphics/device/GraphicDevice.h"
#include "graphics/image/DXTCImage.h"
#include "graphics/jpeg/JpegFile.h"
#include "graphics/resource/ResourceManager.h"
#include "graphics/texture/GraphicImageTexture.h"
#include "platform/d3d/headless/HeadlessMachine.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include <jpeglib.h>

namespace
{
// Loading does nothing and succeeds, and the resource never reports itself empty, so the look-up
// benchmark measures the manager's own work rather than any file reading or decoding.
class CBenchResource : public CResource
{
public:
    using CResource::CResource;
    bool OnLoad(int, const void*) override { return true; }

protected:
    void OnClear() override {}
    bool OnIsEmpty() const override { return false; }
    bool OnIsType(TType type) const override { return CResource::IsTypeOfResource(type); }
};

// The count must stay at four, as the loops pick a name with i++ & 3; the names mix letter case
// and path roots to give the manager something to normalise.
constexpr const char* c_szNames[] = {"ui/public/Button_Normal.DDS", "ui/public/button_over.dds",
                                     "d:/quor work/ui/board.tga", "icon/item/00010.tga"};

void BM_GetResourcePointerHit(benchmark::State& state)
{
    CResourceManager manager;
    manager.RegisterResourceCreator("dds", [](const char* n) { return std::make_unique<CBenchResource>(n); });
    manager.RegisterResourceCreator("tga", [](const char* n) { return std::make_unique<CBenchResource>(n); });
    // Asks for each name once before timing, so that creating the resources through the creators
    // above stays out of the measured calls.
    for (const char* c_szName : c_szNames)
        manager.GetResourcePointer(c_szName);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.GetResourcePointer(c_szNames[i++ & 3]));
}

// The yardstick: the CRC of the same names and a hash-table look-up, no normalising.
void BM_CrcUnorderedMapFind(benchmark::State& state)
{
    std::unordered_map<DWORD, const char*> table;
    // The table keys on the CRC alone and never compares the names themselves; the stored pointers
    // refer to string literals and so stay valid.
    for (const char* c_szName : c_szNames)
        table.emplace(GetCRC32(c_szName, std::strlen(c_szName)), c_szName);
    size_t i = 0;
    for (auto _ : state)
    {
        const char* c_szName = c_szNames[i++ & 3];
        benchmark::DoNotOptimize(table.find(GetCRC32(c_szName, std::strlen(c_szName))));
    }
}

// A headless device for the texture loads, with the recorder counting only.
class CBenchDevice
{
public:
    CBenchDevice()
    {
        // The headless machine is shared by the whole program, so it is reset before the device is
        // made, and the recorder is set before Create so that the setting already covers Create's
        // own calls.
        platform::d3d::HeadlessMachine().Reset();
        platform::d3d::HeadlessMachine().recorder.SetKeeping(false);
        m_device.Create(nullptr, 800, 600, true);
    }
    ~CBenchDevice()
    {
        // Destroyed by hand because the member's own destructor runs only after this body, which
        // would put the machine's reset ahead of the device's release.
        m_device.Destroy();
        platform::d3d::HeadlessMachine().Reset();
    }

private:
    CGraphicDevice m_device;
};

constexpr int c_side = 256;

// Builds a 256x256 RGB picture, has the JPEG writer save it at quality 85 under the temporary
// directory, and returns the file's bytes. The picture is computed from the index alone, so every
// run decodes the same input; index 512, for example, gives 3584 ^ 1 = 3585, which is stored as 1.
std::vector<BYTE> JpegBytes()
{
    std::vector<BYTE> rgb(size_t(c_side) * c_side * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = BYTE((i * 7) ^ (i >> 9));
    const std::string path = (std::filesystem::temp_directory_path() / "vesk-bench-texture.jpg").string();
    WriteJPEGFile(rgb.data(), c_side, c_side, 85, path.c_str());
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
}

void BM_LoadJpegTexture(benchmark::State& state)
{
    CBenchDevice device;
    const std::vector<BYTE> bytes = JpegBytes();
    for (auto _ : state)
    {
        // Made inside the loop, so each iteration also pays for releasing the texture.
        CGraphicImageTexture texture;
        if (!texture.CreateFromMemoryFile(UINT(bytes.size()), bytes.data(), D3DFMT_UNKNOWN, D3DX_FILTER_LINEAR))
        {
            // SkipWithError only marks the run as failed; the break is what leaves the loop.
            state.SkipWithError("the texture was not made");
            break;
        }
    }
    // Counts the 256 x 256 x 4 = 262,144 bytes of the decoded top level, not the compressed size
    // or the smaller levels.
    state.SetBytesProcessed(int64_t(state.iterations()) * c_side * c_side * 4);
}

// The yardstick: libjpeg-turbo decoding the same file straight to A8R8G8B8 words, then a texture of the same levels
// made and each level copied in from buffers prepared outside the loop.
void BM_LibjpegDecodeAndUpload(benchmark::State& state)
{
    CBenchDevice device;
    const std::vector<BYTE> bytes = JpegBytes();
    std::vector<DWORD> pixels(size_t(c_side) * c_side);
    std::vector<std::vector<DWORD>> levels;
    // Sides 128, 64 and so on down to 1 give eight grey levels, which with the decoded top level
    // make nine.
    for (UINT side = c_side / 2; side > 0; side /= 2)
        levels.emplace_back(size_t(side) * side, 0xff808080);
    IDirect3DDevice8* pDevice = CGraphicBase::GetD3DDevice();
    for (auto _ : state)
    {
        jpeg_decompress_struct cinfo{};
        jpeg_error_mgr err{};
        // The error manager has to be in place before jpeg_create_decompress, which reports its
        // own failures through it.
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, bytes.data(), bytes.size());
        jpeg_read_header(&cinfo, TRUE);
        // Set after jpeg_read_header, which chooses a default, and before jpeg_start_decompress,
        // which fixes the output format. The byte order B, G, R, A is an A8R8G8B8 word on a
        // little-endian machine, so no conversion pass is needed.
        cinfo.out_color_space = JCS_EXT_BGRA;
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height)
        {
            // jpeg_read_scanlines advances output_scanline, so the row address moves on by itself
            // and the loop ends after the last row.
            JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels.data() + size_t(cinfo.output_scanline) * c_side);
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);

        IDirect3DTexture8* pTexture = nullptr;
        pDevice->CreateTexture(c_side, c_side, UINT(levels.size() + 1), 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTexture);
        for (UINT level = 0; level <= levels.size(); ++level)
        {
            // Level 0 comes from the decoded pixels and level n from levels[n - 1]; the side is
            // 256 >> n, so level 8 is a single pixel.
            const DWORD* pSource = level ? levels[level - 1].data() : pixels.data();
            const UINT side = c_side >> level;
            D3DLOCKED_RECT locked{};
            pTexture->LockRect(level, &locked, nullptr, 0);
            // Copied row by row because the locked pitch may be wider than side * 4 bytes.
            for (UINT y = 0; y < side; ++y)
                std::memcpy(static_cast<BYTE*>(locked.pBits) + size_t(y) * locked.Pitch, pSource + size_t(y) * side,
                            side * 4);
            pTexture->UnlockRect(level);
        }
        pTexture->Release();
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * c_side * c_side * 4);
}

// Builds a DXT1 file image in memory: 4 bytes of magic, a 124-byte header, then nine levels from
// 256x256 down to 1x1. The level count written into the header must match the loop below, or the
// header would promise data that is not there.
std::vector<BYTE> DdsBytes()
{
    std::vector<BYTE> bytes(128, 0);
    auto put = [&bytes](size_t at, DWORD v) { std::memcpy(bytes.data() + at, &v, 4); };
    std::memcpy(bytes.data(), "DDS ", 4);
    put(4, 124);
    put(8, 0x21007);
    put(12, c_side);
    put(16, c_side);
    put(28, 9);
    put(76, 32);
    put(80, 4);
    std::memcpy(bytes.data() + 84, "DXT1", 4);
    for (int level = 0; level < 9; ++level)
    {
        // DXT1 stores each 4x4 block in 8 bytes, and a level smaller than a block still takes a
        // whole one, hence the minimum of 1. The block sides run 64, 32, 16, 8, 4, 2, 1, 1, 1,
        // which makes 5,463 blocks or 43,704 bytes after the header.
        const size_t blocks = size_t(std::max(1, (c_side >> level) / 4));
        bytes.resize(bytes.size() + blocks * blocks * 8, BYTE(level));
    }
    return bytes;
}

void BM_LoadDdsTexture(benchmark::State& state)
{
    CBenchDevice device;
    const std::vector<BYTE> bytes = DdsBytes();
    for (auto _ : state)
    {
        CGraphicImageTexture texture;
        if (!texture.CreateFromMemoryFile(UINT(bytes.size()), bytes.data(), D3DFMT_UNKNOWN, D3DX_FILTER_LINEAR))
        {
            state.SkipWithError("the texture was not made");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// The yardstick: copying the file's level bytes once.
void BM_DdsMemcpy(benchmark::State& state)
{
    const std::vector<BYTE> bytes = DdsBytes();
    // Leaves out the 128 bytes of magic and header, so only level data is copied.
    std::vector<BYTE> dest(bytes.size() - 128);
    for (auto _ : state)
    {
        std::memcpy(dest.data(), bytes.data() + 128, dest.size());
        benchmark::DoNotOptimize(dest.data());
    }
    // Counts the whole file, as BM_LoadDdsTexture does, so that both rates have the same basis.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
} // namespace

BENCHMARK(BM_GetResourcePointerHit);
BENCHMARK(BM_CrcUnorderedMapFind);
BENCHMARK(BM_LoadJpegTexture);
BENCHMARK(BM_LibjpegDecodeAndUpload);
BENCHMARK(BM_LoadDdsTexture);
BENCHMARK(BM_DdsMemcpy);
