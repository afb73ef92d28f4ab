/*
 * Writes small picture files in several formats, loads them through LoadImage and checks the
 * texture that comes out: its size, format, level count and single texels. What the device can do
 * is settled when CreateWindowed runs, so a test that wants little texture memory, no block
 * formats or a weak adapter alters Adapter() before that call. The picture's size, from GetWidth,
 * is checked apart from the texture's, from LevelDesc, because the two can differ. The last test
 * uses no file and builds a bare CGraphicImageTexture.
 */
#include "graphics/jpeg/JpegFile.h"
#include "tests/graphics/ImageFixture.h"

#include <cstring>

using namespace testsupport;

namespace
{
// A DXT1 block: red and blue end points, rows of indices 0, 1, 2, 3.
const Bytes c_redBlueBlock = {0x00, 0xf8, 0x1f, 0x00, 0x00, 0x55, 0xaa, 0xff};

class ImageTest : public ImageFixture
{
};

// A side of 256 halves down to 1 in nine levels, so level 8 is the last. Its block must read back
// as the eight source bytes taken as one little-endian number: 00 f8 1f 00 00 55 aa ff gives
// 0xffaa5500001ff800.
TEST_F(ImageTest, BlockCompressedFileIsCopiedAsItIs)
{
    ASSERT_EQ(CreateWindowed(), UINT(CGraphicDevice::CREATE_OK));
    Write("big.dds", MakeDxtDds("DXT1", 256, 256, 9, c_redBlueBlock));
    CGraphicImage* pImage = LoadImage("big.dds");
    ASSERT_TRUE(pImage && !pImage->IsEmpty());
    EXPECT_EQ(pImage->GetWidth(), 256);
    EXPECT_EQ(pImage->GetHeight(), 256);
    EXPECT_EQ(LevelDesc(pImage).Format, D3DFMT_DXT1);
    EXPECT_EQ(pImage->GetTextureReference().GetD3DTexture()->GetLevelCount(), 9u);
    // The 1 x 1 level holds one block.
    EXPECT_EQ(ReadTexel<uint64_t>(pImage, 0, 0, 8), 0xffaa5500001ff800ull);
}

TEST_F(ImageTest, LowTextureMemoryDropsTheTopLevel)
{
    Adapter().availableTextureMem = 32u << 20;
    ASSERT_EQ(CreateWindowed(), UINT(CGraphicDevice::CREATE_OK));
    ASSERT_TRUE(CGraphicBase::IsLowTextureMemory());
    // The four levels are 64 x 32, 32 x 16, 16 x 8 and 8 x 4. Without the first, three remain and
    // the image reports 32 x 16.
    Write("mips.dds", MakeDxtDds("DXT5", 64, 32, 4, Bytes(16, 0x33)));
    // A level count of 0 still gives one level, and a lone level is kept at full size because
    // there is no smaller one to fall back on.
    Write("one.dds", MakeDxtDds("DXT5", 64, 32, 0, Bytes(16, 0x33)));
    CGraphicImage* pMips = LoadImage("mips.dds");
    CGraphicImage* pOne = LoadImage("one.dds");
    ASSERT_TRUE(pMips && pOne);
    EXPECT_EQ(pMips->GetWidth(), 32);
    EXPECT_EQ(pMips->GetHeight(), 16);
    EXPECT_EQ(pMips->GetTextureReference().GetD3DTexture()->GetLevelCount(), 3u);
    EXPECT_EQ(pOne->GetWidth(), 64);
    EXPECT_EQ(pOne->GetTextureReference().GetD3DTexture()->GetLevelCount(), 1u);
}

TEST_F(ImageTest, DeviceWithoutBlockFormatsGetsSixteenBits)
{
    std::erase_if(Adapter().textureFormats,
                  [](D3DFORMAT f) { return f == D3DFMT_DXT1 || f == D3DFMT_DXT3 || f == D3DFMT_DXT5; });
    ASSERT_EQ(CreateWindowed(), UINT(CGraphicDevice::CREATE_OK));
    ASSERT_FALSE(CGraphicBase::IsBlockCompressionSupported());
    Write("block.dds", MakeDxtDds("DXT1", 4, 4, 1, c_redBlueBlock));
    // A DXT3 block holds 8 bytes of alpha, four bits a texel, ahead of its 8 colour bytes. All
    // ones make alpha 15, so red becomes 0xff00 in A4R4G4B4.
    Bytes dxt3(8, 0xff);
    dxt3.insert(dxt3.end(), c_redBlueBlock.begin(), c_redBlueBlock.end());
    Write("alpha.dds", MakeDxtDds("DXT3", 4, 4, 1, dxt3));
    CGraphicImage* pImage = LoadImage("block.dds");
    CGraphicImage* pAlpha = LoadImage("alpha.dds");
    ASSERT_TRUE(pImage && pAlpha);
    EXPECT_EQ(LevelDesc(pImage).Format, D3DFMT_A1R5G5B5);
    EXPECT_EQ(LevelDesc(pImage).Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(ReadTexel<WORD>(pImage, 0, 0), 0xfc00); // red
    EXPECT_EQ(ReadTexel<WORD>(pImage, 0, 1), 0x801f); // blue
    // Index 2 mixes the end points two to one: red is 31 * 2 / 3, about 21, and blue 31 / 3, about
    // 10. With the alpha bit that is 0x8000 + (21 << 10) + 10 = 0xd40a.
    EXPECT_EQ(ReadTexel<WORD>(pImage, 0, 2), 0xd40a); // two thirds red
    EXPECT_EQ(ReadTexel<WORD>(pImage, 3, 3), 0xa815); // two thirds blue
    EXPECT_EQ(LevelDesc(pAlpha).Format, D3DFMT_A4R4G4B4);
    EXPECT_EQ(ReadTexel<WORD>(pAlpha, 0, 0), 0xff00);
}

TEST_F(ImageTest, OtherDdsFilesGoThroughD3DX)
{
    ASSERT_EQ(CreateWindowed(), UINT(CGraphicDevice::CREATE_OK));
    // The same adapter keeps DXT1 as blocks, yet a DXT2 file comes out as 32-bit texels.
    Write("dxt2.dds", MakeDxtDds("DXT2", 8, 8, 0, Bytes(16, 0xff)));
    CGraphicImage* pImage = LoadImage("dxt2.dds");
    ASSERT_TRUE(pImage && !pImage->IsEmpty());
    EXPECT_EQ(LevelDesc(pImage).Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(pImage->GetWidth(), 8);
}

TEST_F(ImageTest, BrokenFilesLeaveTheImageEmpty)
{
    ASSERT_EQ(CreateWindowed(), UINT(CGraphicDevice::CREATE_OK));
    Bytes shortDds = MakeDxtDds("DXT1", 64, 64, 7, Bytes(8, 0));
    // One byte less than the seven levels need, so only the smallest level is cut.
    shortDds.pop_back();
    Bytes lyingDds = MakeDxtDds("DXT1", 4, 4, 1, Bytes(8, 0));
    // Offset 12 of a DDS file is the height: the header now claims 16777215 rows over a single
    // 8-byte block.
    Put32(lyingDds, 12, 0x00ffffff);
    Write("short.dds", shortDds);
    Write("lying.dds", lyingDds);
    // The magic number and two more bytes: the header itself is cut off.
    Write("tiny.dds", Bytes{'D', 'D', 'S', ' ', 0, 0});
    Write("junk.bmp", Bytes(300, 'x'));
    for (const char* c_szName : {"short.dds", "lying.dds", "tiny.dds", "junk.bmp", "missing.tga"})
    {
        // A failed load still hands back an image object, so a caller has to look at IsEmpty or
        // the state and not just at the pointer.
        CGraphicImage* pImage = LoadImage(c_szName);
        ASSERT_TRUE(pImage) << c_szName;
        EXPECT_TRUE(pImage->IsEmpty()) << c_szName;
        EXPECT_EQ(pImage->GetState(), CResource::STATE_ERROR) << c_szName;
        EXPECT_EQ(pImage->GetWidth(), 0) << c_szName;
    }
    EXPECT_TRUE(m_log->Has("CreateDDSTexture: short.dds is shorter than its levels"));
    EXPECT_TRUE(m_log->Has("CreateFromMemoryFile: Cannot create texture"));
}

TEST_F(ImageTest, MagentaBecomesTransparent)
{
    ASSERT_EQ(CreateWindowed(), UINT(CGraphicDevice::CREATE_OK));
    // The values are ARGB. The magenta texel loses its colour along with its alpha, so it reads 0
    // and not 0x00ff00ff.
    const std::vector<uint32_t> pixels = {0xffff00ff, 0xff102030};
    Write("key.bmp", MakeBmp(2, 1, pixels));
    Write("key.tga", MakeTga(2, 1, pixels));
    for (const char* c_szName : {"key.bmp", "key.tga"})
    {
        CGraphicImage* pImage = LoadImage(c_szName);
        ASSERT_TRUE(pImage && !pImage->IsEmpty()) << c_szName;
        EXPECT_EQ(ReadTexel<DWORD>(pImage, 0, 0), 0u) << c_szName;
        EXPECT_EQ(ReadTexel<DWORD>(pImage, 1, 0), 0xff102030u) << c_szName;
    }
}

TEST_F(ImageTest, JpegLoadsAtItsOwnSize)
{
    ASSERT_EQ(CreateWindowed(), UINT(CGraphicDevice::CREATE_OK));
    // Neither 24 nor 10 is a power of two, so a loader that reported a rounded size would be
    // caught here.
    std::vector<BYTE> rgb(24 * 10 * 3, 200);
    ASSERT_TRUE(WriteJPEGFile(rgb.data(), 24, 10, 90, "photo.jpg"));
    CGraphicImage* pImage = LoadImage("photo.jpg");
    ASSERT_TRUE(pImage && !pImage->IsEmpty());
    EXPECT_EQ(pImage->GetWidth(), 24);
    EXPECT_EQ(pImage->GetHeight(), 10);
    EXPECT_EQ(LevelDesc(pImage).Format, D3DFMT_A8R8G8B8);
}

TEST_F(ImageTest, LowMemoryBitmapBecomesSixteenBitsAtFullSize)
{
    Adapter().availableTextureMem = 32u << 20;
    ASSERT_EQ(CreateWindowed(), UINT(CGraphicDevice::CREATE_OK));
    Write("wide.bmp", MakeBmp(6, 4, std::vector<uint32_t>(24, 0xffffffff)));
    CGraphicImage* pImage = LoadImage("wide.bmp");
    ASSERT_TRUE(pImage && !pImage->IsEmpty());
    EXPECT_EQ(LevelDesc(pImage).Format, D3DFMT_A1R5G5B5);
    // Low memory costs a bitmap its colour depth but not its size: the level stays 6 wide, and its
    // last texel, (5, 3), can still be read.
    EXPECT_EQ(LevelDesc(pImage).Width, 6u);
    EXPECT_EQ(pImage->GetWidth(), 6);
    EXPECT_EQ(pImage->GetHeight(), 4);
    EXPECT_EQ(ReadTexel<WORD>(pImage, 5, 3), 0xffff);
}

TEST_F(ImageTest, WeakAdapterHalvesTextures)
{
    // The driver's name alone is enough to mark the adapter as weak.
    std::strcpy(Adapter().identifier.Driver, "sisgl.dll");
    // Only the CREATE_OK bit is tested, so the result may carry other bits as well.
    ASSERT_NE(CreateWindowed() & CGraphicDevice::CREATE_OK, 0u);
    ASSERT_TRUE(CGraphicBase::IsWeakAdapter());
    Write("a.tga", MakeTga(8, 4, std::vector<uint32_t>(32, 0xff808080)));
    CGraphicImage* pImage = LoadImage("a.tga");
    ASSERT_TRUE(pImage && !pImage->IsEmpty());
    EXPECT_EQ(LevelDesc(pImage).Width, 4u);
    EXPECT_EQ(LevelDesc(pImage).Format, D3DFMT_A4R4G4B4);
    EXPECT_EQ(pImage->GetWidth(), 8); // the picture's size still
}

TEST_F(ImageTest, BlankTextureOfASize)
{
    ASSERT_EQ(CreateWindowed(), UINT(CGraphicDevice::CREATE_OK));
    CGraphicImageTexture texture;
    ASSERT_TRUE(texture.Create(64, 32, D3DFMT_A4R4G4B4));
    EXPECT_FALSE(texture.IsEmpty());
    EXPECT_EQ(texture.GetWidth(), 64);
    int iPitch = 0;
    void* pvBits = nullptr;
    ASSERT_TRUE(texture.Lock(&iPitch, &pvBits));
    // 64 texels of 16 bits take 128 bytes a row.
    EXPECT_EQ(iPitch, 128);
    texture.Unlock();
    // This lets go of the Direct3D texture but not of the stored size, so GetWidth still answers
    // with no texture behind it.
    texture.DestroyDeviceObjects();
    EXPECT_EQ(texture.GetD3DTexture(), nullptr);
    EXPECT_EQ(texture.GetWidth(), 64);
}
} // namespace
