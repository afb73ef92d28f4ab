/*
 * Checks a text bar that is split into textures, from its layout to the draw calls. A bar is cut
 * into tiles of at most 256 pixels a side, each held in a texture with power-of-two sides. Text
 * goes into those textures, and Render draws one quad for each tile the clip rectangle touches.
 * The tests read texels back through a lock and read vertices from the recorded device calls, with
 * a fixed-size font so that the counts are exact.
 */
#include "graphics/textbar/TextBar.h"

#include "platform/gdi/FixedMetricsRasterizer.h"
#include "tests/graphics/DeviceFixture.h"

#include <vector>

namespace
{
struct STile
{
    RECT rect;
    DWORD width, height;
};

// RECT has no comparison of its own, and comparing the vectors of tiles needs one.
bool operator==(const STile& a, const STile& b)
{
    return a.rect.left == b.rect.left && a.rect.top == b.rect.top && a.rect.right == b.rect.right &&
           a.rect.bottom == b.rect.bottom && a.width == b.width && a.height == b.height;
}

std::vector<STile> Tiles(const CDibBar& bar)
{
    std::vector<STile> tiles;
    for (const auto& block : bar.GetBlocks())
        tiles.push_back({block->GetRect(), block->GetWidth(), block->GetHeight()});
    return tiles;
}

// Opaque texels of a tile (alpha 255); -1 when the texture cannot be read.
int OpaqueTexels(const CBlockTexture& block)
{
    D3DLOCKED_RECT locked{};
    if (FAILED(block.GetD3DTexture()->LockRect(0, &locked, nullptr, 0)))
        return -1;
    int count = 0;
    for (DWORD y = 0; y < block.GetHeight(); ++y)
    {
        // Rows are stepped by Pitch in bytes, since a locked row may be longer than width * 4.
        const auto* row = reinterpret_cast<const DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
        for (DWORD x = 0; x < block.GetWidth(); ++x)
            count += (row[x] >> 24) == 0xFF;
    }
    block.GetD3DTexture()->UnlockRect(0);
    return count;
}

class TextBarTest : public testsupport::DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        // The rasterizer is set globally and points at a member of this fixture, so TearDown must
        // unset it before the fixture is destroyed.
        platform::gdi::SetFontRasterizer(&m_rasterizer);
        ASSERT_EQ(CreateWindowed(), UINT(CGraphicDevice::CREATE_OK));
    }
    void TearDown() override
    {
        platform::gdi::SetFontRasterizer(nullptr);
        DeviceFixture::TearDown();
    }
    platform::gdi::CFixedMetricsRasterizer m_rasterizer;
};
} // namespace

TEST_F(TextBarTest, TilesCoverTheBarWithPowerOfTwoTextures)
{
    struct Case
    {
        DWORD width, height;
        std::vector<STile> tiles;
    };
    // Tiles run left to right, then down. For 300x20 the first tile takes 256 pixels and the
    // second the remaining 44, in a texture 64 wide; the height of 20 needs 32. In 520x300 the
    // last column is 8 wide, already a power of two, so it is not enlarged.
    const Case cases[] = {
        {300, 20, {{{0, 0, 256, 20}, 256, 32}, {{256, 0, 300, 20}, 64, 32}}},
        {256, 256, {{{0, 0, 256, 256}, 256, 256}}},
        {100, 100, {{{0, 0, 100, 100}, 128, 128}}},
        {520,
         300,
         {{{0, 0, 256, 256}, 256, 256},
          {{256, 0, 512, 256}, 256, 256},
          {{512, 0, 520, 256}, 8, 256},
          {{0, 256, 256, 300}, 256, 64},
          {{256, 256, 512, 300}, 256, 64},
          {{512, 256, 520, 300}, 8, 64}}},
    };
    for (const Case& c : cases)
    {
        CTextBar bar(12, false);
        ASSERT_TRUE(bar.Create(nullptr, c.width, c.height));
        EXPECT_EQ(Tiles(bar), c.tiles) << c.width << "x" << c.height;
    }
    EXPECT_EQ(CDibBar::GetNextPowerOfTwo(0), 0u);
    EXPECT_EQ(CDibBar::GetNextPowerOfTwo(44), 64u);
}

TEST_F(TextBarTest, TextUploadsOpaqueTexelsAndBlackTextStaysInvisible)
{
    CTextBar bar(12, false);
    ASSERT_TRUE(bar.Create(nullptr, 300, 20));
    const CBlockTexture& first = *bar.GetBlocks()[0];
    EXPECT_EQ(OpaqueTexels(first), 0); // new tiles are transparent

    // Black pixels get no opaque alpha, so black text leaves the texture as it was.
    bar.SetTextColor(0, 0, 0);
    bar.TextOut(0, 0, "ab");
    EXPECT_EQ(OpaqueTexels(first), 0);

    bar.SetTextColor(255, 255, 255);
    bar.TextOut(0, 0, "ab");
    // Two characters, each a fully covered cell of 8x12: 192 texels.
    EXPECT_EQ(OpaqueTexels(first), 2 * 8 * 12);
    SIZE size{};
    bar.GetTextExtent("abc", &size);
    EXPECT_EQ(size.cx, 24);
    EXPECT_EQ(size.cy, 12);

    bar.ClearBar();
    EXPECT_EQ(OpaqueTexels(first), 0);
}

TEST_F(TextBarTest, ClippingCutsTilesAndTheirTextureCoordinates)
{
    CTextBar bar(12, false);
    ASSERT_TRUE(bar.Create(nullptr, 300, 20));
    // The bottom of 100 lies below the bar and cuts nothing; the other three sides do.
    bar.SetClipRect({10, 5, 290, 100});
    // Forgets the calls made so far, so that only those of Render are counted.
    Recorder().Clear();
    bar.Render(0, 0);

    const auto draws = Recorder().Find("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 2u);
    // The first tile (256x32 texture at 0,0): left cut by 10 pixels, top by 5.
    const auto first = draws[0]->DataAs<std::array<SPDTVertex, 4>>();
    // Positions are shifted by half a pixel: 10 - 0.5 = 9.5.
    EXPECT_FLOAT_EQ(first[0].position.x, 9.5f);
    EXPECT_FLOAT_EQ(first[0].position.y, 4.5f);
    EXPECT_FLOAT_EQ(first[0].texCoord.x, 10.0f / 256.0f);
    EXPECT_FLOAT_EQ(first[0].texCoord.y, 5.0f / 32.0f);
    EXPECT_FLOAT_EQ(first[3].texCoord.x, 1.0f);
    // The quad covers the texture's whole height, 32 - 0.5, and not just the bar's 20 rows.
    EXPECT_FLOAT_EQ(first[3].position.y, 31.5f);
    // The corner tile (64x32 texture at 256): its right side cut at 290.
    const auto corner = draws[1]->DataAs<std::array<SPDTVertex, 4>>();
    EXPECT_FLOAT_EQ(corner[1].position.x, 289.5f);
    // The quad would run from 256 to 320; cutting 30 of its 64 pixels leaves 1 - 30/64 = 0.53125.
    EXPECT_FLOAT_EQ(corner[1].texCoord.x, 1.0f - (320.0f - 290.0f) / 64.0f);

    // A clip rectangle away from a tile leaves it out.
    bar.SetClipRect({400, 0, 500, 20});
    Recorder().Clear();
    bar.Render(0, 0);
    EXPECT_EQ(Recorder().Count("DrawIndexedPrimitive"), 0u);
}

TEST_F(TextBarTest, AFailedTileTextureLeavesTheTileOut)
{
    // Only the first texture fails. Create still succeeds, and the tile left over is the second
    // one, starting at 256.
    Faults().Inject("CreateTexture", E_OUTOFMEMORY, 1);
    CTextBar bar(12, true);
    ASSERT_TRUE(bar.Create(nullptr, 300, 20));
    ASSERT_EQ(bar.GetBlocks().size(), 1u);
    EXPECT_EQ(bar.GetBlocks()[0]->GetRect().left, 256);

    // Without the bitmap there is nothing to draw text into, so here Create itself fails.
    platform::gdi::Faults().failCreateDIBSection = true;
    CTextBar broken(12, false);
    EXPECT_FALSE(broken.Create(nullptr, 10, 10));
    // The faults are global and would otherwise carry over into later tests.
    platform::gdi::Faults() = {};
}
