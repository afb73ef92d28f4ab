/*
 * Exercises a terrain block through its getters: heights, normals, water, attributes, and the
 * textures built for splats, marks, shadow and minimap. Tests feed m_terrain with generated
 * samples or small files, then compare returned values, texels read from locked levels, and trace
 * or log lines. Several load twice into the same object, so the second load has to replace the
 * first result. Faults are injected just before the load they should hit, because the next
 * matching device call uses them up.
 */
#include "tests/world/TerrainFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using worldtest::Bytes;
using worldtest::Put16;

class TerrainTest : public worldtest::TerrainFixture
{
protected:
    // Gives the last byte of each texel, packed without row padding, so callers index it as y *
    // width + x. Rows are stepped by Pitch, which can exceed the width in bytes. EXPECT is used
    // because ASSERT needs a function returning void.
    static std::vector<BYTE> Level(IDirect3DTexture8* pTexture, UINT uLevel, UINT uBytesPerTexel = 4)
    {
        D3DSURFACE_DESC desc{};
        pTexture->GetLevelDesc(uLevel, &desc);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(pTexture->LockRect(uLevel, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        std::vector<BYTE> alpha(size_t(desc.Width) * desc.Height);
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x)
            {
                const BYTE* p = static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch + x * uBytesPerTexel;
                alpha[y * desc.Width + x] = p[uBytesPerTexel - 1]; // the top byte
            }
        pTexture->UnlockRect(uLevel);
        return alpha;
    }
};

// A cell is 200 units and a block 128 cells, so block 1 begins at x = 25,600. The second load
// keeps the coordinate, so x0 stays valid for the bent cell.
TEST_F(TerrainTest, HeightIsInterpolatedOverTheCellTriangles)
{
    // Samples grow by 10 per column and 1,000 per row.
    LoadHeights([](int x, int y) { return uint16_t(std::max(0, x * 10 + y * 1000)); });
    m_terrain->SetCoordinate(1, 0);
    const int x0 = 25600;
    EXPECT_FLOAT_EQ(m_terrain->GetHeight(x0, 0), 0.0f);
    // Column 128 gives 128 x 10 and row 1 adds 1,000. The far edge still answers; one unit beyond
    // it, or one before the near edge, gives 0.
    EXPECT_FLOAT_EQ(m_terrain->GetHeight(x0 + 25600, 200), 1280.0f + 1000.0f); // the 129th column: the edge
    EXPECT_FLOAT_EQ(m_terrain->GetHeight(x0 + 25601, 200), 0.0f);
    EXPECT_FLOAT_EQ(m_terrain->GetHeight(x0 - 1, 200), 0.0f);
    EXPECT_FLOAT_EQ(m_terrain->GetHeight(x0 + 100, 100), 5.0f + 500.0f);

    // A bent cell: only the corner (1, 0) is raised, so the two triangles differ.
    LoadHeights([](int x, int y) { return uint16_t(x == 1 && y == 0 ? 200 : 0); });
    EXPECT_FLOAT_EQ(m_terrain->GetHeight(x0 + 50, 150), 0.0f);   // fx < fy: the triangle without (1, 0)
    EXPECT_FLOAT_EQ(m_terrain->GetHeight(x0 + 150, 50), 100.0f); // fx > fy: 200 x (150 - 50) / 200
    EXPECT_FLOAT_EQ(m_terrain->GetHeight(x0 + 100, 100), 0.0f);  // on the diagonal
}

// The map holds three bytes per sample, 129 samples to a row. A step of 100 over 200 units is a
// slope of 0.5; (0.5, 0, 1) normalised and times 127 is about (56.8, 0, 113.6), which floors to 56
// and 113.
TEST_F(TerrainTest, NormalsFloorAndWrap)
{
    // Slope +100 per sample left of column 64, -100 right of it; rows flat.
    LoadHeights([](int x, int) { return uint16_t(x <= 64 ? 10000 + 100 * x : 10000 + 6400 - 100 * (x - 64)); });
    const char* pc = m_terrain->GetNormalMap();
    EXPECT_EQ(pc[(10 * 129 + 10) * 3 + 0], 56);
    EXPECT_EQ(pc[(10 * 129 + 10) * 3 + 1], 0);
    EXPECT_EQ(pc[(10 * 129 + 10) * 3 + 2], 113);
    EXPECT_EQ(pc[(10 * 129 + 100) * 3 + 0], -57); // floor of -56.8, not truncation
    EXPECT_EQ(pc[(10 * 129 + 100) * 3 + 2], 113);

    D3DXVECTOR3 n;
    // GetNormal flips the sign of the stored x: column 127 is on the falling side and holds -57,
    // which comes back as +57 / 127, while column 0 holds 56 and comes back negative.
    EXPECT_TRUE(m_terrain->GetNormal(-1, 0, &n)); // wraps to 25,599: column 127
    EXPECT_FLOAT_EQ(n.x, 57.0f / 127.0f);
    EXPECT_TRUE(m_terrain->GetNormal(25601, 0, &n)); // wraps to 1: column 0
    EXPECT_FLOAT_EQ(n.x, -56.0f / 127.0f);
    EXPECT_FLOAT_EQ(n.z, 113.0f / 127.0f);
}

TEST_F(TerrainTest, WaterHeightAnswersHalfTheLevel)
{
    // One level index per cell follows a header of seven bytes. Cells 5 and 6 of row 0 point at
    // the levels 101 and -3; cell 7 keeps the fill value 255, for which the lookup fails.
    Bytes water = worldtest::WaterFile(255, {101, -3});
    water[7 + 5] = 0;
    water[7 + 6] = 1;
    Write("water.wtr", water);
    ASSERT_TRUE(m_terrain->LoadWaterMap("water.wtr"));
    long lHeight = 0;
    EXPECT_TRUE(m_terrain->GetWaterHeight(5, 0, &lHeight));
    EXPECT_EQ(lHeight, 50);
    EXPECT_TRUE(m_terrain->GetWaterHeight(6, 0, &lHeight));
    // -3 / 2 is cut toward zero and gives -1; a shift or a floor would give -2.
    EXPECT_EQ(lHeight, -1);
    EXPECT_FALSE(m_terrain->GetWaterHeight(7, 0, &lHeight));
    EXPECT_TRUE(Traced("CTerrain::GetWaterHeight (X 7, Y 0) ERROR!"));
    EXPECT_FALSE(m_terrain->GetWaterHeight(128, 0, &lHeight)); // the map is 128 wide
    EXPECT_TRUE(Traced("CTerrain::GetWaterHeight (X 128, Y 0) ERROR!"));
}

TEST_F(TerrainTest, AttributeFlagsAndZones)
{
    // Three 16-bit words, then 256 x 256 bytes. Each row runs from 0 to 255, so in the lookups
    // below the column is also the value stored there.
    Bytes attr;
    Put16(attr, 2634);
    Put16(attr, 256);
    Put16(attr, 256);
    for (int i = 0; i < 256 * 256; ++i)
        attr.push_back(uint8_t(i & 0xFF));
    Write("attr.atr", attr);
    ASSERT_TRUE(m_terrain->LoadAttrMap("attr.atr"));

    for (int b = 0; b < 256; ++b)
    {
        // The high half is compared as a whole value: 0x30 contains the bit 0x20 and still does
        // not match. The low half is tested as bits, and one common bit is enough, so 1 matches a
        // query of 3.
        EXPECT_EQ(m_terrain->isAttrOn(WORD(b), 0, 0x20), b >= 0x20 && b <= 0x2F) << b;
        EXPECT_EQ(m_terrain->isAttrOn(WORD(b), 0, 3), (b & 3) != 0) << b;
    }
    EXPECT_FALSE(m_terrain->isAttrOn(256, 0, 1));
    EXPECT_TRUE(Traced("CTerrain::isAttrOn Coordiante Error! Return false... Input Coord - X : 256, Y : 0 ( Limit X : "
                       "256, Y : 256)"));
}

TEST_F(TerrainTest, OnlyUsedEntriesGetAlphaTextures)
{
    LoadTiles([](int, int) { return uint8_t(1); });
    ASSERT_TRUE(m_terrain->GetSplat(1).Active);
    IDirect3DTexture8* pTexture = m_terrain->GetSplatTexture(1);
    ASSERT_NE(pTexture, nullptr);
    EXPECT_EQ(m_terrain->GetSplat(1).pd3dTexture, pTexture);
    EXPECT_EQ(pTexture->GetLevelCount(), 5u);
    for (UINT uLevel = 0; uLevel < 5; ++uLevel)
        for (BYTE a : Level(pTexture, uLevel))
            ASSERT_EQ(a, 255) << uLevel;
    EXPECT_FALSE(m_terrain->GetSplat(2).Active);
    EXPECT_EQ(m_terrain->GetSplatTexture(2), nullptr);
    // The count includes the border of one tile on each side of the 256 x 256 tiles.
    EXPECT_EQ(m_terrain->GetTileCount(1), 258u * 258u);

    // A set of one entry (entry 0 only) builds none.
    UseTextureSet(1);
    m_terrain = CTerrain::New(); // a fresh one: the other keeps the slot its larger set filled
    LoadTiles([](int, int) { return uint8_t(1); });
    EXPECT_FALSE(m_terrain->GetSplat(1).Active);
    EXPECT_EQ(m_terrain->GetSplatTexture(1), nullptr);
}

TEST_F(TerrainTest, AlphaReachesUnderHigherNeighboursAndMipsHalve)
{
    // One entry-1 tile (raw row 10, column 10) among entry-2 tiles.
    LoadTiles([](int j, int k) { return uint8_t(j == 10 && k == 10 ? 1 : 2); });
    const std::vector<BYTE> first = Level(m_terrain->GetSplatTexture(1), 0);
    // Texel (x, y) reads mask tile (y + 1, x + 1); entry 1's mask is the 3 x 3 block around the tile.
    EXPECT_EQ(first[9 * 256 + 9], 255);
    // A texel is the mean of its own mask value and an eighth of its neighbours' sum. At the
    // block's corner three neighbours are set: 765 >> 3 is 95, and (255 + 95) >> 1 is 175. One
    // step further out only one is set.
    EXPECT_EQ(first[8 * 256 + 8], 175); // (255 + (3 x 255 >> 3)) >> 1
    EXPECT_EQ(first[7 * 256 + 7], 15);  // (0 + (255 >> 3)) >> 1
    EXPECT_EQ(first[0], 0);
    // Averages texels (8, 8) to (9, 9) of level 0. The 207s are edge tiles with five set
    // neighbours: 1,275 >> 3 is 159, and (255 + 159) >> 1 is 207.
    EXPECT_EQ(Level(m_terrain->GetSplatTexture(1), 1)[4 * 128 + 4], (175 + 207 + 207 + 255) >> 2);
    const std::vector<BYTE> second = Level(m_terrain->GetSplatTexture(2), 0);
    // Entry 2 does not spread under the lower entry 1, so its mask is 0 here, but all eight
    // neighbours are set: (0 + 255) >> 1.
    EXPECT_EQ(second[9 * 256 + 9], 127); // the hole under the lower entry
    EXPECT_EQ(second[0], 255);

    // Without DXT support the texture is A4R4G4B4 with the byte in the high half.
    worldtest::DeviceProbe::SetBlockCompression(false);
    LoadTiles([](int j, int k) { return uint8_t(j == 10 && k == 10 ? 1 : 2); });
    IDirect3DTexture8* pTexture = m_terrain->GetSplatTexture(1);
    D3DSURFACE_DESC desc{};
    pTexture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A4R4G4B4);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(pTexture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto Texel = [&](int x, int y)
    { return reinterpret_cast<const WORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x]; };
    // 175 is 0xAF, so the texel is 0xAF00: alpha gets the upper four bits, 0xA, and the rest falls
    // into the red field.
    EXPECT_EQ(Texel(8, 8), 175 << 8);
    EXPECT_EQ(Texel(9, 9), 255 << 8);
    pTexture->UnlockRect(0);
}

TEST_F(TerrainTest, FailedAlphaTextureLeavesTheSlotEmpty)
{
    // The first lock of the build is for level 0. Its failure costs the entry its texture but not
    // its active flag.
    Faults().Inject("LockRect", D3DERR_INVALIDCALL, 1);
    LoadTiles([](int, int) { return uint8_t(1); });
    EXPECT_TRUE(m_terrain->GetSplat(1).Active); // drawn with whatever the slot holds
    EXPECT_EQ(m_terrain->GetSplatTexture(1), nullptr);

    Faults().Inject("CreateTexture", D3DERR_OUTOFVIDEOMEMORY, 1);
    LoadTiles([](int, int) { return uint8_t(1); });
    EXPECT_EQ(m_terrain->GetSplatTexture(1), nullptr);
    EXPECT_TRUE(Logged("CTerrain::AddTexture32 - CreateTexture Error"));

    // A deeper level that cannot be locked stays unwritten; the rest is built.
    Faults().Inject("LockRect", D3DERR_INVALIDCALL, 1, 2);
    // The last argument of the injection lets two locks pass, so the third one, for level 2,
    // fails.
    LoadTiles([](int, int) { return uint8_t(1); });
    ASSERT_NE(m_terrain->GetSplatTexture(1), nullptr);
    EXPECT_EQ(Level(m_terrain->GetSplatTexture(1), 2)[0], 0);
    // Level 3 is full although level 2 reads 0, so a level does not depend on what the texture
    // holds in the level before it.
    EXPECT_EQ(Level(m_terrain->GetSplatTexture(1), 3)[0], 255);
}

// Patches are 32 tiles wide, eight to a row, and the border makes raw indices one higher than tile
// indices. Raw 32 and 33 are the two sides of the first boundary, and each counts for the patches
// on both sides. The block's own count takes such a tile once.
TEST_F(TerrainTest, BoundaryTilesCountForEveryPatchTheyTouch)
{
    // Raw tile (33, 33) sits on both boundaries; (5, 32) on one; (5, 40) on none.
    LoadTiles(
        [](int j, int k)
        {
            if (j == 33 && k == 33)
                return uint8_t(1);
            if (j == 5 && k == 32)
                return uint8_t(2);
            return uint8_t(j == 5 && k == 40 ? 3 : 0);
        });
    for (int patch : {0, 1, 8, 9})
        EXPECT_EQ(m_terrain->GetPatchTileCount(size_t(patch), 1), 1u) << patch;
    EXPECT_EQ(m_terrain->GetPatchTileCount(2, 1), 0u);
    EXPECT_EQ(m_terrain->GetPatchTileCount(0, 2), 1u);
    EXPECT_EQ(m_terrain->GetPatchTileCount(1, 2), 1u);
    EXPECT_EQ(m_terrain->GetPatchTileCount(8, 2), 0u);
    EXPECT_EQ(m_terrain->GetPatchTileCount(0, 3), 0u);
    EXPECT_EQ(m_terrain->GetPatchTileCount(1, 3), 1u);
    EXPECT_EQ(m_terrain->GetTileCount(1), 1u);
}

TEST_F(TerrainTest, ClearingKeepsTexturesTheDeviceStillBinds)
{
    LoadTiles([](int, int) { return uint8_t(1); });
    IDirect3DTexture8* pTexture = m_terrain->GetSplatTexture(1);
    STATEMANAGER.SetTexture(1, pTexture);
    CTerrain::Delete(m_terrain); // cleared and back in the pool
    D3DSURFACE_DESC desc{};
    EXPECT_EQ(pTexture->GetLevelDesc(0, &desc), D3D_OK); // still alive under the device
    EXPECT_EQ(desc.Width, 256u);
    STATEMANAGER.SetTexture(1, nullptr);
    // The unbinding above may free pTexture, so it is not touched from here on. A terrain taken
    // from the pool must show nothing of its earlier use: no splat texture, and 0xFFFF as its x
    // coordinate.
    m_terrain = CTerrain::New();
    EXPECT_EQ(m_terrain->GetSplatTexture(1), nullptr);
    WORD x, y;
    m_terrain->GetCoordinate(&x, &y);
    EXPECT_EQ(x, 0xFFFF);
}

TEST_F(TerrainTest, GuildAreaMarksBecomeAlpha)
{
    std::vector<BYTE> marks(256 * 256, 0);
    marks[3 * 256 + 2] = 200;
    const size_t uCreated = Recorder().Count("CreateTexture");
    m_terrain->CreateGuildAreaMarks(marks.data());
    ASSERT_TRUE(m_terrain->IsMarked());
    const std::vector<BYTE> alpha = Level(m_terrain->GetMarkedTexture(), 0);
    EXPECT_EQ(alpha[3 * 256 + 2], 200);
    EXPECT_EQ(alpha[0], 0);

    // A failed creation also drops the texture of the first call, so old marks do not linger. The
    // failed call is counted too, hence the 2 below.
    Faults().Inject("CreateTexture", D3DERR_OUTOFVIDEOMEMORY, 1);
    m_terrain->CreateGuildAreaMarks(marks.data());
    EXPECT_FALSE(m_terrain->IsMarked());
    EXPECT_EQ(m_terrain->GetMarkedTexture(), nullptr);
    EXPECT_EQ(Recorder().Count("CreateTexture"), uCreated + 2); // no retry
}

TEST_F(TerrainTest, ShadowAndMiniMapTexturesFromImages)
{
    Write("sector/shadowmap.tga", testsupport::MakeTga(4, 4, std::vector<uint32_t>(16, 0xFF808080)));
    m_terrain->LoadShadowTexture("sector/shadowmap.tga");
    EXPECT_NE(m_terrain->GetShadowTexture(), nullptr);
    // The minimap's picture keeps the name it was loaded by (the screenshot's scene names it); a failed one none.
    m_terrain->LoadMiniMapTexture("sector/shadowmap.tga");
    EXPECT_NE(m_terrain->GetMiniMapTexture(), nullptr);
    EXPECT_EQ(m_terrain->GetMiniMapFileName(), "sector/shadowmap.tga");
    // A failed load clears both the picture and the name left by the successful one.
    m_terrain->LoadMiniMapTexture("sector/none.tga");
    EXPECT_EQ(m_terrain->GetMiniMapTexture(), nullptr);
    EXPECT_EQ(m_terrain->GetMiniMapFileName(), "");
    EXPECT_TRUE(Traced(" CTerrain::LoadMiniMapTexture - MiniMapTexture Error"));
    m_terrain->LoadShadowTexture("sector/none.tga");
    EXPECT_EQ(m_terrain->GetShadowTexture(), nullptr);
    EXPECT_TRUE(Logged(" CTerrain::LoadShadowTexture - ShadowTexture is Empty"));
}
} // namespace
