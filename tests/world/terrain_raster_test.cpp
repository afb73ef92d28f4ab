/*
 * Checks CTerrainImpl's loaders for water, attribute, height, tile and shadow data against files
 * built byte by byte, written through the fixture and read back through the getters. Each test
 * first loads a good file, then broken ones, and compares both the return value and the log text,
 * so rewording a loader message breaks these tests. A failed water load wipes the earlier water,
 * while the other loaders keep the data they had. Size rules differ too: height files may be too
 * long, but water, attribute and shadow files may not.
 */
#include "tests/world/WorldFixture.h"
#include "world/terrain/TerrainImpl.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using worldtest::Bytes;
using worldtest::Put16;

// Builds a 7-byte header (three 16-bit words and the level count), 128 * 128 cell bytes and n
// levels of levelBytes each. The defaults give a valid file; extra, magic and width each spoil one
// thing.
Bytes WaterFile(int n, int levelBytes, size_t extra = 0, uint16_t magic = 5426, uint16_t width = 128)
{
    Bytes b;
    Put16(b, magic);
    Put16(b, width);
    Put16(b, 128);
    b.push_back(uint8_t(n));
    // Cell 0 gets 0 and cell 1 gets 255, so two reads tell a loaded map from one reset to 255
    // throughout.
    for (int i = 0; i < 128 * 128; ++i)
        b.push_back(uint8_t(i % 3 == 0 ? 0 : 255));
    for (int i = 0; i < n; ++i)
    {
        // 60000 is above 32767, so a 16-bit level read as signed would come out as -5536.
        const uint32_t level = 60000 + uint32_t(i);
        for (int k = 0; k < levelBytes; ++k)
            b.push_back(uint8_t(level >> (8 * k)));
    }
    b.resize(b.size() + extra, 0);
    return b;
}

// Byte i holds i modulo 256, so index 257 (row 1, column 1) reads 1.
Bytes AttrFile(size_t dataSize, uint16_t magic = 2634, uint16_t width = 256, uint16_t height = 256)
{
    Bytes b;
    Put16(b, magic);
    Put16(b, width);
    Put16(b, height);
    for (size_t i = 0; i < dataSize; ++i)
        b.push_back(uint8_t(i));
    return b;
}

class TerrainRasterTest : public worldtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // The terrain is made after the base set-up and dropped before the base tear-down, so it
        // lives only while the fixture is up.
        m_terrain = std::make_unique<CTerrainImpl>();
    }
    void TearDown() override
    {
        m_terrain.reset();
        WorldFixture::TearDown();
    }
    std::unique_ptr<CTerrainImpl> m_terrain;
};

TEST_F(TerrainRasterTest, WaterLevelsAreReadByTheFileSize)
{
    Write("n0.wtr", WaterFile(0, 2));
    // 7 + 16384 bytes: with no levels, the 2-byte and 4-byte forms are the same file.
    ASSERT_EQ(WaterFile(0, 2).size(), 16391u);
    EXPECT_TRUE(m_terrain->LoadWaterMapWithReset("n0.wtr"));
    EXPECT_EQ(m_terrain->GetNumWater(), 0);
    EXPECT_EQ(m_terrain->GetWaterMap()[0], 0);
    EXPECT_EQ(m_terrain->GetWaterMap()[1], 255);

    Write("w16.wtr", WaterFile(3, 2));
    ASSERT_TRUE(m_terrain->LoadWaterMapWithReset("w16.wtr"));
    EXPECT_EQ(m_terrain->GetNumWater(), 3);
    EXPECT_EQ(m_terrain->GetWaterHeightLevel(0), 60000); // zero-extended, not sign-extended
    EXPECT_EQ(m_terrain->GetWaterHeightLevel(2), 60002);
    EXPECT_EQ(m_terrain->GetWaterHeightLevel(3), -1);

    Write("w32.wtr", WaterFile(2, 4));
    ASSERT_TRUE(m_terrain->LoadWaterMapWithReset("w32.wtr"));
    EXPECT_EQ(m_terrain->GetWaterHeightLevel(1), 60001);
    EXPECT_EQ(Log(), "");
}

TEST_F(TerrainRasterTest, BrokenWaterFilesLeaveNoWater)
{
    Write("good.wtr", WaterFile(2, 4));
    const std::pair<const char*, Bytes> cases[] = {
        {"long16.wtr", WaterFile(3, 2, 1)},
        {"magic.wtr", WaterFile(0, 2, 0, 5427)},
        {"width.wtr", WaterFile(0, 2, 0, 5426, 64)},
        {"short.wtr", Bytes(6, 0)},
    };
    // Matched to cases by index, so both arrays must keep the same order.
    const char* const c_aszLines[] = {
        "CTerrainImpl::LoadWaterMap - long16.wtr FILE DATA SIZE(rest 16391 != need 16396) ERROR",
        "CTerrainImpl::LoadWaterMap - magic.wtr MAGIC NUMBER(5427!=MAGIC[5426]) ERROR",
        "CTerrainImpl::LoadWaterMap - kWaterMapHeader(width.wtr).m_width(64)!=WATERMAP_XSIZE(128)",
        "CTerrainImpl::LoadWaterMap - short.wtr FILE SIZE ERROR",
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        Write(cases[i].first, cases[i].second);
        // Loading good water before each case proves that the broken file itself cleared the two
        // levels and turned cell 0 from 0 to 255.
        ASSERT_TRUE(m_terrain->LoadWaterMapWithReset("good.wtr"));
        EXPECT_FALSE(m_terrain->LoadWaterMapWithReset(cases[i].first));
        EXPECT_TRUE(Logged(c_aszLines[i])) << Log();
        EXPECT_TRUE(Logged(std::string("CMapOutdoor::LoadWaterMap LoadWaterMapFile(") + cases[i].first + ") Failed"));
        EXPECT_EQ(m_terrain->GetNumWater(), 0);
        EXPECT_EQ(m_terrain->GetWaterMap()[0], 255);
        EXPECT_EQ(m_terrain->GetWaterHeightLevel(0), -1);
    }
    EXPECT_FALSE(m_terrain->LoadWaterMapWithReset("missing.wtr"));
    EXPECT_TRUE(Logged("CTerrainImpl::LoadWaterMap - missing.wtr OPEN ERROR"));
}

TEST_F(TerrainRasterTest, AttributeFileChecks)
{
    Write("good.atr", AttrFile(65536));
    ASSERT_TRUE(m_terrain->LoadAttrMap("good.atr"));
    EXPECT_EQ(m_terrain->GetAttrMap()[257], 1);

    const std::pair<Bytes, const char*> cases[] = {
        {AttrFile(65535), "CTerrainImpl::LoadAttrMap - bad.atr FILE DATA SIZE(rest 65535 != need 65536) ERROR"},
        {AttrFile(65536, 2635), "CTerrainImpl::LoadAttrMap - bad.atr MAGIC NUMBER(2635!=MAGIC[2634]) ERROR"},
        {AttrFile(65536, 2634, 255),
         "CTerrainImpl::LoadAttrMap - kAttrMapHeader(bad.atr).m_width(255)!=ATTRMAP_XSIZE(256)"},
        {AttrFile(65536, 2634, 256, 1),
         "CTerrainImpl::LoadAttrMap - kAttrMapHeader(bad.atr).m_height(1)!=ATTRMAP_YSIZE(256)"},
        {Bytes(5, 0), " CTerrainImpl::LoadAttrMap - bad.atr FILE SIZE ERROR"},
    };
    for (const auto& [bytes, c_szLine] : cases)
    {
        Write("bad.atr", bytes);
        EXPECT_FALSE(m_terrain->LoadAttrMap("bad.atr"));
        EXPECT_TRUE(Logged(c_szLine)) << c_szLine;
        EXPECT_EQ(m_terrain->GetAttrMap()[257], 1); // left as it was
    }
}

TEST_F(TerrainRasterTest, HeightAndTileFilesAreFixedBlocks)
{
    Bytes height;
    for (int i = 0; i < 131 * 131; ++i)
        Put16(height, uint32_t(i));
    height.push_back(7); // longer files give their first bytes
    Write("height.raw", height);
    ASSERT_TRUE(m_terrain->LoadHeightMap("height.raw"));
    // The file has a border of one sample on each side, so (0, 0) is row 1, column 1: 1 * 131 + 1
    // = 132.
    EXPECT_EQ(m_terrain->GetHeightMapValue(0, 0), 132);
    EXPECT_EQ(m_terrain->GetHeightMapValue(128, 128), 129 * 131 + 129);

    Bytes tile(258 * 258, 3);
    Write("tile.raw", tile);
    ASSERT_TRUE(m_terrain->RAW_LoadTileMap("tile.raw"));

    // One byte short of 131 * 131 * 2 = 34322; the tile file below is likewise one short of 258 *
    // 258 = 66564.
    height.resize(34321);
    Write("short_height.raw", height);
    Write("short_tile.raw", Bytes(66563, 9));
    EXPECT_FALSE(m_terrain->LoadHeightMap("short_height.raw"));
    EXPECT_FALSE(m_terrain->RAW_LoadTileMap("short_tile.raw"));
    EXPECT_TRUE(Logged("CTerrainImpl::LoadHeightMap - short_height.raw FILE SIZE ERROR"));
    EXPECT_TRUE(Logged("CTerrainImpl::RAW_LoadTileMap - short_tile.raw FILE SIZE ERROR"));
    EXPECT_EQ(m_terrain->GetHeightMapValue(0, 0), 132);
    EXPECT_EQ(m_terrain->GetTileMap()[0], 3);

    EXPECT_FALSE(m_terrain->LoadHeightMap("none.raw"));
    EXPECT_TRUE(Logged("CTerrainImpl::LoadHeightMap - none.raw OPEN ERROR"));
}

TEST_F(TerrainRasterTest, ShadowMapAndItsColour)
{
    // Fresh store: all 0xFFFF.
    EXPECT_EQ(m_terrain->GetShadowMapColor(100.0f, 100.0f), 0xFFF8F8F8u);

    Bytes shadow;
    // Only column 254 is coloured, which pins down the column that the last position inside the
    // map reads.
    for (int i = 0; i < 256 * 256; ++i)
        Put16(shadow, i % 256 == 254 ? (5u << 5) | (9u << 10) : 0);
    Write("shadowmap.raw", shadow);
    ASSERT_TRUE(m_terrain->LoadShadowMap("shadowmap.raw"));
    EXPECT_EQ(m_terrain->GetShadowMapColor(25599.9f, 0.0f), 0xFF282848u); // column 254: c = 5 * 8, b = 9 * 8
    EXPECT_EQ(m_terrain->GetShadowMapColor(25600.0f, 0.0f), 0xFFFFFFFFu);
    EXPECT_EQ(m_terrain->GetShadowMapColor(-0.1f, 0.0f), 0xFFFFFFFFu);
    // Comparisons with NaN are false, so a range check written as "below 0 or past the end" would
    // let it through to the index.
    EXPECT_EQ(m_terrain->GetShadowMapColor(std::nanf(""), 0.0f), 0xFFFFFFFFu);
    EXPECT_EQ(m_terrain->GetShadowMapColor(0.0f, 0.0f), 0xFF000000u);

    shadow.push_back(0);
    Write("long.raw", shadow);
    EXPECT_FALSE(m_terrain->LoadShadowMap("long.raw"));
    EXPECT_TRUE(Logged(" CTerrain::LoadShadowMap - long.raw SIZE ERROR"));
    EXPECT_EQ(m_terrain->GetShadowMapColor(25599.9f, 0.0f), 0xFF282848u);

    // Clear brings back the 0xFFFF fill of a fresh store.
    m_terrain->Clear();
    EXPECT_EQ(m_terrain->GetShadowMapColor(25599.9f, 0.0f), 0xFFF8F8F8u);
}
} // namespace
