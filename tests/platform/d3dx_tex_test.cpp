/*
 * Checks texture creation, picture loading and surface conversion by exact pixel values on the
 * headless Direct3D machine. The fixture makes a fresh device for each test that uses it; the test
 * fills a texture by hand or gives file bytes to Load, then reads the result back through
 * ReadLevel. JPEG levels are compared with a separate decode by the image library, halved step by
 * step in HalfLevel. A test may change the machine's caps or formats, because TearDown resets
 * them.
 */
#include "platform/d3d/ComPtr.h"
#include "platform/d3d/D3DX8Tex.h"
#include "platform/d3d/D3DXPixels.h"
#include "platform/d3d/headless/HeadlessMachine.h"
#include "tests/support/PictureFiles.h"

#include <gtest/gtest.h>

#include <IL/il.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

using platform::d3d::HeadlessMachine;
using namespace testsupport;

namespace
{
// A DXT1 block: red and blue end points, rows of indices 0, 1, 2, 3.
const Bytes c_redBlueBlock = {0x00, 0xf8, 0x1f, 0x00, 0x00, 0x55, 0xaa, 0xff};

class D3DXTexture : public ::testing::Test
{
protected:
    void SetUp() override { CreateDevice(); }
    // Both objects are released before the machine is reset. Left to the members' destructors they
    // would outlive the reset, as those run after TearDown.
    void TearDown() override
    {
        m_device = nullptr;
        m_d3d = nullptr;
        HeadlessMachine().Reset();
    }

    // Also called in mid-test, for a device made under changed caps. The old device goes before
    // the interface that made it. A failed ASSERT leaves only this method; from SetUp, it makes
    // GoogleTest skip the test body.
    void CreateDevice()
    {
        m_device = nullptr;
        m_d3d.Attach(Direct3DCreate8(D3D_SDK_VERSION));
        ASSERT_TRUE(m_d3d);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                      m_device.GetAddressOf()),
                  D3D_OK);
    }

    // The colour key is always on: opaque magenta, 0xffff00ff, comes back as 0. Size and level
    // count are left to the loader, and so is the format unless one is given.
    HRESULT Load(const Bytes& file, ComPtr<IDirect3DTexture8>& texture, D3DXIMAGE_INFO* pInfo = nullptr,
                 D3DFORMAT format = D3DFMT_UNKNOWN)
    {
        return D3DXCreateTextureFromFileInMemoryEx(m_device.Get(), file.data(), UINT(file.size()), D3DX_DEFAULT,
                                                   D3DX_DEFAULT, D3DX_DEFAULT, 0, format, D3DPOOL_MANAGED,
                                                   D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, 0xffff00ff, pInfo, nullptr,
                                                   texture.GetAddressOf());
    }

    // T must be as wide as one pixel of the level: DWORD for A8R8G8B8, WORD for the 16-bit
    // formats. Compressed levels hold blocks and cannot be read this way.
    template <typename T>
    static std::vector<T> ReadLevel(IDirect3DTexture8* pTexture, UINT level)
    {
        D3DSURFACE_DESC desc{};
        pTexture->GetLevelDesc(level, &desc);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(pTexture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        std::vector<T> out(size_t(desc.Width) * desc.Height);
        // Pitch can be larger than the bytes of a row, so rows are copied one at a time into a
        // vector without gaps.
        for (UINT y = 0; y < desc.Height; ++y)
            std::memcpy(out.data() + size_t(y) * desc.Width, static_cast<BYTE*>(locked.pBits) + y * locked.Pitch,
                        desc.Width * sizeof(T));
        pTexture->UnlockRect(level);
        return out;
    }

    static D3DSURFACE_DESC Desc(IDirect3DTexture8* pTexture, UINT level = 0)
    {
        D3DSURFACE_DESC desc{};
        pTexture->GetLevelDesc(level, &desc);
        return desc;
    }

    ComPtr<IDirect3D8> m_d3d;
    ComPtr<IDirect3DDevice8> m_device;
};

TEST(DXTBlock, DecodesEveryBlockFormat)
{
    DWORD px[16];
    // The first end point, 0xf800, is above the second, 0x001f, which selects four opaque colours.
    // Each index byte covers one row, so px[0], px[4], px[8] and px[12] show indices 0 to 3. Index
    // 2 is red 255 * 2 / 3 = 0xaa and blue 255 / 3 = 0x55.
    platform::d3d::DecodeDXTBlock(D3DFMT_DXT1, c_redBlueBlock.data(), px);
    EXPECT_EQ(px[0], 0xffff0000u);
    EXPECT_EQ(px[4], 0xff0000ffu);
    EXPECT_EQ(px[8], 0xffaa0055u); // two thirds red
    EXPECT_EQ(px[12], 0xff5500aau);

    // End points in the other order: three colours and transparent black.
    const Bytes punchThrough = {0x1f, 0x00, 0x00, 0xf8, 0xff, 0xff, 0xff, 0xff};
    // The smaller end point now comes first, so index 3, used by all sixteen pixels, means
    // transparent black.
    platform::d3d::DecodeDXTBlock(D3DFMT_DXT1, punchThrough.data(), px);
    EXPECT_EQ(px[0], 0u);

    Bytes dxt3(8, 0);
    dxt3[0] = 0xf0; // pixel 0 alpha 0, pixel 1 alpha 15
    dxt3.insert(dxt3.end(), c_redBlueBlock.begin(), c_redBlueBlock.end());
    platform::d3d::DecodeDXTBlock(D3DFMT_DXT3, dxt3.data(), px);
    EXPECT_EQ(px[0], 0x00ff0000u);
    EXPECT_EQ(px[1], 0xffff0000u);

    // Two alpha end points, then three-bit indices from the lowest bit up: 0x08 is binary 001 000,
    // so pixel 1 takes the second end point, 100, and pixels 0 and 2 the first.
    Bytes dxt5 = {200, 100, 0x08, 0, 0, 0, 0, 0}; // pixel 0 index 0, pixel 1 index 1
    dxt5.insert(dxt5.end(), c_redBlueBlock.begin(), c_redBlueBlock.end());
    platform::d3d::DecodeDXTBlock(D3DFMT_DXT5, dxt5.data(), px);
    EXPECT_EQ(px[0] >> 24, 200u);
    EXPECT_EQ(px[1] >> 24, 100u);
    EXPECT_EQ(px[2] >> 24, 200u);
}

TEST_F(D3DXTexture, CompressedSurfaceBecomesSixteenBits)
{
    ComPtr<IDirect3DTexture8> dxt;
    ASSERT_EQ(D3DXCreateTexture(m_device.Get(), 4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_SCRATCH, dxt.GetAddressOf()), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(dxt->LockRect(0, &locked, nullptr, 0), D3D_OK);
    std::memcpy(locked.pBits, c_redBlueBlock.data(), 8);
    dxt->UnlockRect(0);

    ComPtr<IDirect3DTexture8> out;
    ASSERT_EQ(D3DXCreateTexture(m_device.Get(), 4, 4, 1, 0, D3DFMT_A1R5G5B5, D3DPOOL_MANAGED, out.GetAddressOf()),
              D3D_OK);
    ComPtr<IDirect3DSurface8> src;
    ComPtr<IDirect3DSurface8> dst;
    dxt->GetSurfaceLevel(0, src.GetAddressOf());
    out->GetSurfaceLevel(0, dst.GetAddressOf());
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(dst.Get(), nullptr, nullptr, src.Get(), nullptr, nullptr, D3DX_FILTER_NONE, 0),
              D3D_OK);
    const std::vector<WORD> px = ReadLevel<WORD>(out.Get(), 0);
    // Each channel shrinks to five bits under one alpha bit. Pixel 8 decodes to 0xffaa0055: 0xaa
    // becomes 21 and 0x55 becomes 10, so 0x8000 + (21 << 10) + 10 = 0xd40a. Pixel 12 has the two
    // swapped.
    EXPECT_EQ(px[0], 0xfc00);
    EXPECT_EQ(px[4], 0x801f);
    EXPECT_EQ(px[8], 0xd40a);
    EXPECT_EQ(px[12], 0xa815);
}

TEST_F(D3DXTexture, HalvesAndConvertsToFourBitsPerChannel)
{
    ComPtr<IDirect3DTexture8> big;
    ComPtr<IDirect3DTexture8> small;
    ASSERT_EQ(D3DXCreateTexture(m_device.Get(), 2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, big.GetAddressOf()),
              D3D_OK);
    ASSERT_EQ(D3DXCreateTexture(m_device.Get(), 1, 1, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, small.GetAddressOf()),
              D3D_OK);
    D3DLOCKED_RECT locked{};
    big->LockRect(0, &locked, nullptr, 0);
    // Blue on one diagonal, black on the other: the mean is 510 / 4 = 127.5. It must round up to
    // 128 for the four-bit channel to hold 8; 127 would give 7.
    const DWORD quad[2][2] = {{0xff000000, 0xff0000ff}, {0xff0000ff, 0xff000000}};
    for (int y = 0; y < 2; ++y)
        std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, quad[y], 8);
    big->UnlockRect(0);
    ComPtr<IDirect3DSurface8> src;
    ComPtr<IDirect3DSurface8> dst;
    big->GetSurfaceLevel(0, src.GetAddressOf());
    small->GetSurfaceLevel(0, dst.GetAddressOf());
    ASSERT_EQ(
        D3DXLoadSurfaceFromSurface(dst.Get(), nullptr, nullptr, src.Get(), nullptr, nullptr, D3DX_FILTER_LINEAR, 0),
        D3D_OK);
    EXPECT_EQ(ReadLevel<WORD>(small.Get(), 0)[0], 0xf008); // blue 128 of 255
}

TEST_F(D3DXTexture, BitmapWithColourKeyGetsAlphaAndAFullChain)
{
    const DWORD magenta = 0xffff00ff;
    const Bytes bmp = MakeBmp(3, 2, {0xff102030, magenta, 0xff405060, magenta, magenta, 0xff000000});
    ComPtr<IDirect3DTexture8> texture;
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(Load(bmp, texture, &info), D3D_OK);
    EXPECT_EQ(info.Width, 3u);
    EXPECT_EQ(info.Height, 2u);
    EXPECT_EQ(info.MipLevels, 1u);
    EXPECT_EQ(info.Format, D3DFMT_R8G8B8);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_BMP);
    EXPECT_EQ(Desc(texture.Get()).Format, D3DFMT_A8R8G8B8);
    // The size stays 3x2, as this device does not demand powers of two, so the chain is 3x2 and
    // 1x1. A picture widened to 4x2 would have three levels.
    EXPECT_EQ(texture->GetLevelCount(), 2u);
    const std::vector<DWORD> px = ReadLevel<DWORD>(texture.Get(), 0);
    EXPECT_EQ(px, (std::vector<DWORD>{0xff102030, 0, 0xff405060, 0, 0, 0xff000000}));
}

TEST_F(D3DXTexture, PictureIsScaledToAPowerOfTwoNotPadded)
{
    // The device from SetUp was made without this cap, so a new one is made after setting it.
    HeadlessMachine().adapters[0].halCaps.TextureCaps |= D3DPTEXTURECAPS_POW2;
    CreateDevice();
    const Bytes tga = MakeTga(3, 1, {0xffffffff, 0xffffffff, 0xffffffff});
    ComPtr<IDirect3DTexture8> texture;
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(Load(tga, texture, &info), D3D_OK);
    EXPECT_EQ(info.Width, 3u);
    // Width 3 goes up to 4, while info keeps the file's own size. The source is all white, so
    // scaling leaves four white pixels; padding would show as a fourth pixel of another colour.
    EXPECT_EQ(Desc(texture.Get()).Width, 4u);
    for (DWORD pixel : ReadLevel<DWORD>(texture.Get(), 0))
        EXPECT_EQ(pixel, 0xffffffffu);
}

TEST_F(D3DXTexture, ReadsTargaPngAndDds)
{
    ComPtr<IDirect3DTexture8> texture;
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(Load(MakeTga(2, 1, {0x80112233, 0xff445566}), texture, &info), D3D_OK);
    EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(ReadLevel<DWORD>(texture.Get(), 0), (std::vector<DWORD>{0x80112233, 0xff445566}));

    const Bytes png = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
                       0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4,
                       0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00, 0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
                       0xcf, 0xc0, 0x00, 0x42, 0x0d, 0x00, 0x0f, 0x7a, 0x03, 0x7e, 0x77, 0xe9, 0x7f, 0x97, 0x00,
                       0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    ASSERT_EQ(Load(png, texture, &info), D3D_OK);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PNG);
    EXPECT_EQ(ReadLevel<DWORD>(texture.Get(), 0), (std::vector<DWORD>{0xffff0000, 0x800000ff}));

    DdsHeader h;
    h.width = 2;
    h.height = 1;
    // The bytes are in memory order, blue first: 0x33, 0x22, 0x11, 0x80 make the little-endian
    // word 0x80112233.
    ASSERT_EQ(Load(MakeDds(h, {0x33, 0x22, 0x11, 0x80, 0x66, 0x55, 0x44, 0xff}), texture, &info), D3D_OK);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_DDS);
    EXPECT_EQ(ReadLevel<DWORD>(texture.Get(), 0), (std::vector<DWORD>{0x80112233, 0xff445566}));

    // A block-compressed file is decoded: the loader does not make compressed textures.
    ASSERT_EQ(Load(MakeDxtDds("DXT2", 4, 4, 0, Bytes(16, 0xff)), texture, &info), D3D_OK);
    EXPECT_EQ(info.Format, D3DFMT_DXT2);
    EXPECT_EQ(Desc(texture.Get()).Format, D3DFMT_A8R8G8B8);
}

// A JPEG of a busy pattern: colour or grey, with the chroma sampling and scan mode given.
Bytes MakeJpeg(UINT width, UINT height, bool bGray, int iSampling, bool bProgressive)
{
    const int components = bGray ? 1 : 3;
    std::vector<BYTE> rows(size_t(width) * height * components);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = BYTE((i * 7) ^ (i >> 5) ^ (i * i >> 11));
    jpeg_compress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* pOut = nullptr;
    unsigned long size = 0;
    // Given a null pointer and size 0, libjpeg allocates the buffer and grows it as needed. pOut
    // and size are final only after jpeg_finish_compress, and jpeg_destroy_compress leaves the
    // buffer to the caller, who copies it and calls free.
    jpeg_mem_dest(&info, &pOut, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = bGray ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that is set first. They also fill the component
    // table, so the sampling factors must be changed afterwards.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 80, TRUE);
    // Only luma is changed; the chroma factors stay at 1. With 2, chroma is stored at half width
    // and half height, with 1 at full size. Grey has no chroma, so iSampling is ignored.
    if (!bGray)
        info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = iSampling;
    if (bProgressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < height)
    {
        JSAMPROW row = &rows[size_t(info.next_scanline) * width * components];
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes bytes(pOut, pOut + size);
    std::free(pOut);
    return bytes;
}

// What the image library makes of the file, as A8R8G8B8 words.
std::vector<DWORD> ImageLibraryPixels(const Bytes& file, UINT width, UINT height)
{
    ilInit();
    ILuint id = 0;
    ilGenImages(1, &id);
    ilBindImage(id);
    ilEnable(IL_ORIGIN_SET);
    ilOriginFunc(IL_ORIGIN_UPPER_LEFT);
    std::vector<DWORD> pixels(size_t(width) * height);
    EXPECT_TRUE(ilLoadL(IL_JPG, file.data(), ILuint(file.size())));
    // BGRA bytes read as little-endian words are A8R8G8B8, so the result compares directly with
    // ReadLevel.
    EXPECT_TRUE(ilConvertImage(IL_BGRA, IL_UNSIGNED_BYTE));
    ilCopyPixels(0, 0, 0, width, height, 1, IL_BGRA, IL_UNSIGNED_BYTE, pixels.data());
    ilDeleteImages(1, &id);
    return pixels;
}

// The next level: each channel the rounded mean of a 2x2 block, the last row or column reused at an odd edge.
std::vector<DWORD> HalfLevel(const std::vector<DWORD>& pixels, UINT width, UINT height)
{
    const UINT w = std::max(1u, width / 2), h = std::max(1u, height / 2);
    std::vector<DWORD> out(size_t(w) * h);
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
        {
            // The clamp acts when a side is 1: column 1 falls back to column 0, which counts
            // twice. A longer odd side rounds down instead: 33 columns give 16, read from columns
            // 0 to 31, and column 32 has no part in the result.
            const UINT xs[2] = {std::min(x * 2, width - 1), std::min(x * 2 + 1, width - 1)};
            const UINT ys[2] = {std::min(y * 2, height - 1), std::min(y * 2 + 1, height - 1)};
            DWORD value = 0;
            for (int shift = 0; shift < 32; shift += 8)
            {
                // Starting at 2 rounds to nearest: 0, 0, 1, 1 gives 4 / 4 = 1. The largest sum, 4
                // * 255 + 2 = 1022, still divides to 255, so no channel spills into the next.
                DWORD sum = 2;
                for (UINT sy : ys)
                    for (UINT sx : xs)
                        sum += (pixels[size_t(sy) * width + sx] >> shift) & 0xff;
                value |= (sum / 4) << shift;
            }
            out[size_t(y) * w + x] = value;
        }
    return out;
}

TEST_F(D3DXTexture, JpegLevelsMatchTheImageLibraryPixelForPixel)
{
    const struct
    {
        UINT width, height;
        bool bGray;
        int iSampling;
        bool bProgressive;
    } cases[] = {
        {64, 64, false, 2, false}, {33, 17, false, 2, false}, {40, 24, false, 1, false},
        {31, 9, true, 1, false},   {48, 32, false, 2, true},  {1, 1, false, 2, false},
    };
    for (const auto& c : cases)
    {
        const Bytes file = MakeJpeg(c.width, c.height, c.bGray, c.iSampling, c.bProgressive);
        ComPtr<IDirect3DTexture8> texture;
        D3DXIMAGE_INFO info{};
        // Called directly instead of through Load to turn the colour key off, which could
        // otherwise clear a decoded pixel.
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(m_device.Get(), file.data(), UINT(file.size()), D3DX_DEFAULT,
                                                      D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                      D3DX_FILTER_LINEAR, D3DX_FILTER_LINEAR, 0, &info, nullptr,
                                                      texture.GetAddressOf()),
                  D3D_OK);
        EXPECT_EQ(info.Format, c.bGray ? D3DFMT_L8 : D3DFMT_X8R8G8B8);
        std::vector<DWORD> expected = ImageLibraryPixels(file, c.width, c.height);
        UINT w = c.width, h = c.height;
        for (UINT level = 0; level < texture->GetLevelCount(); ++level)
        {
            if (level > 0)
            {
                // Each expected level comes from the rounded one above it, so the loader has to
                // halve in the same steps to match. HalfLevel takes the size of its source, so w
                // and h change only after the call. For 33x17 the sizes run 33x17, 16x8, 8x4, 4x2,
                // 2x1, 1x1.
                expected = HalfLevel(expected, w, h);
                w = std::max(1u, w / 2);
                h = std::max(1u, h / 2);
            }
            ASSERT_EQ(ReadLevel<DWORD>(texture.Get(), level), expected) << c.width << "x" << c.height << " " << level;
        }
    }
}

TEST_F(D3DXTexture, BrokenFilesAreRefused)
{
    Bytes bmp = MakeBmp(4, 4, std::vector<uint32_t>(16, 0xff000000));
    Bytes shortBmp(bmp.begin(), bmp.end() - 1);
    Bytes lyingBmp = bmp;
    Put32(lyingBmp, 22, 0x7fffffff);
    Bytes rleBmp = bmp;
    Put32(rleBmp, 30, 1);
    Bytes tga = MakeTga(4, 4, std::vector<uint32_t>(16, 0));
    Bytes shortTga(tga.begin(), tga.end() - 1);
    Bytes dds = MakeDxtDds("DXT1", 8, 8, 4, Bytes(8, 0));
    Bytes shortDds(dds.begin(), dds.end() - 1);
    Bytes hugeDds = dds;
    // Offset 16 in a DDS file is the width. At 0x40000000 a row has 2^28 blocks of 8 bytes, and
    // the height of 8 makes two rows, 2^32 bytes in all. That is 0 in 32 bits, so a size check in
    // 32-bit arithmetic alone would let the file through.
    Put32(hugeDds, 16, 0x40000000);
    Bytes jpegNoFrame = {0xff, 0xd8, 0xff, 0xd9, 0x00, 0x00};
    const Bytes garbage = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e', '!', '!', '!', '!', '!', '!'};
    const Bytes* cases[] = {&shortBmp, &lyingBmp, &rleBmp, &shortTga, &shortDds, &hugeDds, &jpegNoFrame, &garbage};
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        ComPtr<IDirect3DTexture8> texture;
        EXPECT_EQ(Load(*cases[i], texture), D3DXERR_INVALIDDATA) << i;
        EXPECT_FALSE(texture);
    }
    ComPtr<IDirect3DTexture8> texture;
    // The data is a good bitmap but the length given is 0, which must be refused too.
    EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(m_device.Get(), bmp.data(), 0, D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                                  D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_LINEAR,
                                                  D3DX_FILTER_LINEAR, 0, nullptr, nullptr, texture.GetAddressOf()),
              D3DXERR_INVALIDDATA);
}

TEST_F(D3DXTexture, UnsampledFormatFallsBackOutsideTheScratchPool)
{
    auto& formats = HeadlessMachine().adapters[0].textureFormats;
    // The device already exists, so the missing format is noticed when a texture is made. The
    // managed texture then comes out as A8R8G8B8, while a scratch texture, which is not for
    // sampling, keeps DXT1.
    std::erase(formats, D3DFMT_DXT1);
    ComPtr<IDirect3DTexture8> texture;
    ASSERT_EQ(D3DXCreateTexture(m_device.Get(), 8, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, texture.GetAddressOf()),
              D3D_OK);
    EXPECT_EQ(Desc(texture.Get()).Format, D3DFMT_A8R8G8B8);
    ASSERT_EQ(D3DXCreateTexture(m_device.Get(), 8, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_SCRATCH, texture.GetAddressOf()),
              D3D_OK);
    EXPECT_EQ(Desc(texture.Get()).Format, D3DFMT_DXT1);
}
} // namespace
