/*
 * Writes small map files to disk, lets CMapOutdoor read them and checks its values, its result and
 * the log. The setting tests start from one complete set of keys and change a single key per load,
 * so a different outcome has one cause. Both fixtures call Initialize before each load, since one
 * map object serves many rows and would otherwise carry values over. The log keeps growing through
 * a test, so the table of settings compares only the text each row has added. The property tests
 * do the same for the map's type and its parent.
 */
#include "tests/world/WorldFixture.h"
#include "world/map/MapOutdoor.h"
#include "world/terrain/TerrainImpl.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using TKeys = std::map<std::string, std::string>;

// A set that loads without a log line. Being a std::map it is written in alphabetical order, so
// ScriptType comes sixth in the file and not first.
const TKeys c_kSetting = {
    {"ScriptType", "MapSetting"}, {"ViewRadius", "128"},   {"CellScale", "200"},          {"HeightScale", "0.5"},
    {"MapSize", "2 3"},           {"TextureSet", "a.txt"}, {"BasePosition", "102400 -1"}, {"Environment", "e.tsenv"},
};

// An empty value leaves the bare key without a trailing space, which is how a row tests a key that
// is there but has no value.
std::string Text(const TKeys& c_rKeys)
{
    std::string text;
    for (const auto& [key, value] : c_rKeys)
        text += key + (value.empty() ? "" : " " + value) + "\r\n";
    return text;
}

class MapSettingTest : public worldtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        CreateWindowed(800, 600);
        // A set of 0 textures loads without any image files. It lies in the textureset folder
        // because the plain name a.txt is looked up there.
        WriteText("textureset/a.txt", "TextureSet\r\nTextureCount 0\r\n");
        m_map = std::make_unique<CMapOutdoor>();
    }
    void TearDown() override
    {
        m_map.reset();
        WorldFixture::TearDown();
    }
    // Works on a copy of the full set, so changes do not add up from row to row. A key the set
    // lacks, such as TerrainVisible, is added; with erase the value is ignored.
    bool LoadWith(const std::string& key, const std::string& value, bool erase = false)
    {
        TKeys keys = c_kSetting;
        if (erase)
            keys.erase(key);
        else
            keys[key] = value;
        WriteText("map/Setting.txt", Text(keys));
        m_map->Initialize();
        return m_map->LoadSetting("map\\Setting.txt");
    }
    std::unique_ptr<CMapOutdoor> m_map;
};

TEST_F(MapSettingTest, FullFileFillsTheMap)
{
    ASSERT_TRUE(LoadWith("ScriptType", "MapSetting"));
    EXPECT_EQ(m_map->GetViewRadius(), 128);
    EXPECT_FLOAT_EQ(m_map->GetHeightScale(), 0.5f);
    WORD wx = 0, wy = 0;
    m_map->GetTerrainCount(&wx, &wy);
    EXPECT_EQ(wx, 2);
    EXPECT_EQ(wy, 3);
    DWORD dwx = 0, dwy = 0;
    m_map->GetBaseXY(&dwx, &dwy);
    EXPECT_EQ(dwx, 102400u);
    // The file says -1, which wraps to the largest unsigned value instead of being refused.
    EXPECT_EQ(dwy, 0xFFFFFFFFu);
    EXPECT_TRUE(m_map->IsTerrainVisible());
    EXPECT_EQ(m_map->GetEnvironmentDataName(), "e.tsenv");
    EXPECT_EQ(CTerrainImpl::GetTextureSet(), m_map->GetTextureSet());
    EXPECT_STREQ(m_map->GetTextureSet()->GetFileName(), "textureset\\a.txt");

    // Against the file's CellScale of 200, 3,200 is 16 cells, 800 is 4 cells and 25,600 is 128
    // cells.
    EXPECT_FLOAT_EQ(m_map->GetTerrainTexCoordBase(), 1.0f / 3200.0f);
    EXPECT_FLOAT_EQ(m_map->GetWaterTexCoordBase(), 1.0f / 800.0f);
    EXPECT_FLOAT_EQ(m_map->GetSplatAlphaMatrix()._22, -1.0f / 25600.0f);
    EXPECT_FLOAT_EQ(m_map->GetSplatAlphaMatrix()._41, 0.0014375f);
    EXPECT_FLOAT_EQ(m_map->GetStaticShadowMatrix()._42, 0.0f);
    EXPECT_FLOAT_EQ(m_map->GetDynamicShadowScaleMatrix()._11, 1.0f / 2550.0f);
    EXPECT_FLOAT_EQ(m_map->GetBuildingTransparentMatrix()._22, -1.0f / 600.0f);
    EXPECT_FLOAT_EQ(m_map->GetBuildingTransparentMatrix()._41, 0.5f);
    EXPECT_EQ(Log(), "");

    m_map.reset(); // a map that goes away takes its set out of the terrains
    // The terrains' set is static and outlives the map, so it must not go on pointing at the map's
    // own; what is left can still be called and holds no textures.
    EXPECT_NE(CTerrainImpl::GetTextureSet(), nullptr);
    EXPECT_EQ(CTerrainImpl::GetTextureSet()->GetTextureCount(), 0u);
}

TEST_F(MapSettingTest, OneKeyChangedPerRow)
{
    // A null line means the load must add nothing to the log. Result and line are separate because
    // an empty Environment is logged and the load still succeeds.
    struct SCase
    {
        const char* key;
        const char* value;
        bool erase;
        bool result;
        const char* line;
    };
    const SCase cases[] = {
        {"CellScale", "", true, false,
         "MapOutdoor::LoadSetting(c_szFileName=map\\Setting.txt) - FIND 'cellscale' - FAILED"},
        {"MapSize", "7", false, false, "FIND 'mapsize' - FAILED"},
        {"ViewRadius", "", false, false, "FIND 'viewradius' - FAILED"},
        {"ViewRadius", "0", false, false, "VIEWRADIUS IS NOT GREATER THAN 0"},
        {"ViewRadius", "2049", false, false,
         "MapOutdoor::LoadSetting(c_szFileName=map\\Setting.txt) - VIEWRADIUS 2049 IS TOO LARGE"},
        {"ScriptType", "mapsetting", false, false,
         "MapOutdoor::LoadSetting(c_szFileName=map\\Setting.txt) - Resourse Type ERROR"},
        {"TextureSet", "none.txt", false, false, "LOAD TEXTURE SET(textureset\\none.txt) ERROR"},
        // A name that climbs out of a folder is refused, even one that would land inside again.
        {"TextureSet", "../textureset/a.txt", false, false, "LOAD TEXTURE SET(textureset\\../textureset/a.txt) ERROR"},
        {"Environment", "", false, true,
         "CMapOutdoor::LoadSetting(c_szFileName=map\\Setting.txt) - Failed to load environment data\r\n"},
        {"TextureSet", "textureset\\a.txt", false, true, nullptr},
        {"TerrainVisible", "0", false, true, nullptr},
    };
    for (const SCase& c : cases)
    {
        // Taken before the load, so messages of earlier rows cannot satisfy this one.
        const size_t uBefore = Log().size();
        EXPECT_EQ(LoadWith(c.key, c.value, c.erase), c.result) << c.key << " " << c.value;
        const std::string added = Log().substr(uBefore);
        if (c.line)
            EXPECT_NE(added.find(c.line), std::string::npos) << c.key << " " << c.value << ": " << added;
        else
            EXPECT_EQ(added, "") << c.key;
    }
    // These look at the state the last row left behind, so TerrainVisible has to stay last in the
    // table.
    EXPECT_FALSE(m_map->IsTerrainVisible());
    EXPECT_STREQ(m_map->GetTextureSet()->GetFileName(), "textureset\\a.txt");
}

TEST_F(MapSettingTest, MapSizeOutsideTheRangeKeepsTheSize)
{
    // The load succeeds but neither number is taken, even when the other one is valid. 65537 would
    // turn into 1 if it were cut to 16 bits before the range check. The 9s show that the zeros
    // come from the map.
    for (const char* c_szSize : {"0 5", "257 1", "65537 1", "-1 2"})
    {
        ASSERT_TRUE(LoadWith("MapSize", c_szSize)) << c_szSize;
        WORD wx = 9, wy = 9;
        m_map->GetTerrainCount(&wx, &wy);
        EXPECT_EQ(wx, 0) << c_szSize;
        EXPECT_EQ(wy, 0) << c_szSize;
    }
    // An absent environment keeps the name Initialize left; the base stays (0, 0).
    ASSERT_TRUE(LoadWith("Environment", "", true));
    EXPECT_EQ(m_map->GetEnvironmentDataName(), "");
    // One number where two are needed: the key is passed over as a whole, and the 5 is not used
    // for x.
    ASSERT_TRUE(LoadWith("BasePosition", "5", false));
    DWORD dwx = 1, dwy = 1;
    m_map->GetBaseXY(&dwx, &dwy);
    EXPECT_EQ(dwx, 0u);
}

class MapPropertyTest : public worldtest::WorldFixture
{
protected:
    // The name has to be set after Initialize and before LoadProperty, which builds the path
    // m1\MapProperty.txt from it.
    bool Load(const std::string& text)
    {
        WriteText("m1/MapProperty.txt", text);
        m_map.Initialize();
        m_map.SetName("m1");
        return m_map.LoadProperty();
    }
    CMapOutdoor m_map;
};

TEST_F(MapPropertyTest, TypesAndParent)
{
    // Indoor gives 1 and Outdoor 2. The match is case-sensitive, and an unknown word loads as type
    // 0 without failing. In the last row the type stays 0 despite Outdoor, because the missing
    // ScriptType ends the load first.
    const std::tuple<const char*, bool, int> cases[] = {
        {"ScriptType MapProperty\r\nMapType Indoor\r\n", true, 1},
        {"ScriptType MapProperty\r\nMapType Outdoor\r\n", true, 2},
        {"ScriptType MapProperty\r\nMapType outdoor\r\n", true, 0},
        {"ScriptType MapProperty\r\nMapType Invalid\r\n", true, 0},
        {"ScriptType MapProperty\r\nMapType\r\n", false, 0},
        {"MapType Outdoor\r\n", false, 0},
    };
    for (const auto& [c_szText, bResult, iType] : cases)
    {
        EXPECT_EQ(Load(c_szText), bResult) << c_szText;
        EXPECT_EQ(m_map.GetType(), iType) << c_szText;
    }
    EXPECT_TRUE(Logged("CMapBase::LoadProperty(FileName=m1\\MapProperty.txt) - FIND 'maptype' - FAILED"));
    EXPECT_TRUE(Logged("CMapBase::LoadProperty(FileName=m1\\MapProperty.txt) - FIND 'scripttype' - FAILED"));

    EXPECT_FALSE(Load("ScriptType Other\r\nMapType Outdoor\r\nParentMapName base\r\n"));
    EXPECT_TRUE(Logged("CMapBase::LoadProperty(FileName=m1\\MapProperty.txt) - Resourse Type ERROR"));
    // The load failed on its script type, yet the parent name was taken, and the data directory
    // then follows the parent instead of m1.
    EXPECT_EQ(m_map.GetParentMapName(), "base");
    EXPECT_EQ(m_map.GetMapDataDirectory(), "base");

    m_map.SetName("m2");
    // No property file was written for m2, so the load fails at reading, before any key is looked
    // at.
    EXPECT_FALSE(m_map.LoadProperty());
    EXPECT_TRUE(Logged("CMapBase::LoadProperty(FileName=m2\\MapProperty.txt) - LoadMultipleTextData ERROR "
                       "\xC6\xC4\xC0\xCF"));
}
} // namespace
