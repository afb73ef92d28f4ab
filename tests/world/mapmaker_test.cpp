#include "foundation/text/MultipleTextData.h"
#include "tests/world/WorldFixture.h"
#include "tools/mapmaker/MapMaker.h"
#include "world/environment/EnvironmentData.h"
#include "world/map/MapOutdoor.h"
#include "world/property/PropertyManager.h"
#include "world/property/PropertyUtils.h"
#include "world/terrain/TerrainImpl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
class MapMakerTest : public worldtest::WorldFixture
{
};

TEST_F(MapMakerTest, SameOptionsSameBytes)
{
    mapmaker::SMapOptions options;
    options.width = 2;
    const mapmaker::TFileMap first = mapmaker::MakeMapFiles(options);
    EXPECT_EQ(first, mapmaker::MakeMapFiles(options));
    options.seed = 2;
    EXPECT_NE(first, mapmaker::MakeMapFiles(options));

    std::string error;
    for (const auto& [width, count, name] :
         {std::tuple{9u, 3u, "m"}, {1u, 0u, "m"}, {1u, 256u, "m"}, {1u, 3u, "../m"}, {0u, 3u, "m"}})
    {
        options.width = width;
        options.textureCount = count;
        options.name = name;
        EXPECT_FALSE(mapmaker::CheckOptions(options, &error)) << width << " " << count << " " << name;
    }
}

// Hills, not cliffs: neighbouring height samples stay close (a camera looking down sees the ground, not a wall), while
// each terrain still rises and falls by hundreds of units.
TEST_F(MapMakerTest, HeightsRollGently)
{
    mapmaker::SMapOptions options;
    options.width = 2;
    options.height = 2;
    int terrains = 0;
    for (const auto& [name, file] : mapmaker::MakeMapFiles(options))
    {
        if (!name.ends_with("height.raw"))
            continue;
        const std::vector<uint8_t>& bytes = file;
        ++terrains;
        constexpr size_t c_side = 131;
        ASSERT_EQ(bytes.size(), c_side * c_side * 2) << name;
        auto at = [&](size_t x, size_t y)
        { return int(bytes[(y * c_side + x) * 2]) | int(bytes[(y * c_side + x) * 2 + 1]) << 8; };
        int low = at(0, 0), high = low, steepest = 0;
        for (size_t y = 0; y < c_side; ++y)
            for (size_t x = 0; x < c_side; ++x)
            {
                low = std::min(low, at(x, y));
                high = std::max(high, at(x, y));
                if (x + 1 < c_side)
                    steepest = std::max(steepest, std::abs(at(x + 1, y) - at(x, y)));
                if (y + 1 < c_side)
                    steepest = std::max(steepest, std::abs(at(x, y + 1) - at(x, y)));
            }
        EXPECT_LE(steepest, 80) << name;
        EXPECT_GE(high - low, 1000) << name;
    }
    EXPECT_EQ(terrains, 4);
}

TEST_F(MapMakerTest, PackedMapLoadsThroughEveryReader)
{
    CreateWindowed();
    mapmaker::SMapOptions options;
    options.name = "m22";
    options.width = 2;
    options.height = 2;
    options.seed = 5;
    options.baseX = 256000;
    std::string error;
    ASSERT_TRUE(mapmaker::CheckOptions(options, &error)) << error;
    ASSERT_TRUE(mapmaker::WritePacks(mapmaker::MakeMapFiles(options), options, ".", &error)) << error;
    ASSERT_TRUE(m_packManager->RegisterPack("pack/m22", ""));
    ASSERT_TRUE(m_packManager->RegisterPack("pack/property", ""));
    EXPECT_FALSE(std::filesystem::exists("m22")); // nothing but the packs and the atlas line
    EXPECT_EQ(testsupport::ReadFile("AtlasInfo.txt"), "m22 256000 0 2 2\r\n");

    {
        CMapOutdoor map;
        map.SetName("m22");
        ASSERT_TRUE(map.LoadProperty());
        EXPECT_EQ(map.GetType(), CMapBase::MAPTYPE_OUTDOOR);
        ASSERT_TRUE(map.LoadSetting("m22\\Setting.txt"));
        WORD wx = 0, wy = 0;
        map.GetTerrainCount(&wx, &wy);
        EXPECT_EQ(wx, 2);
        EXPECT_EQ(map.GetTextureSet()->GetTextureCount(), 4u);
        EXPECT_NE(map.GetTextureSet()->GetTexture(2).pd3dTexture, nullptr); // a DDS entry
        EXPECT_NE(map.GetTextureSet()->GetTexture(3).pd3dTexture, nullptr); // a TGA entry
        ASSERT_TRUE(CMapOutdoorAccessor(map).LoadMonsterAreaInfo());
        EXPECT_EQ(map.GetMonsterAreaInfoList().size(), 8u);

        SEnvironmentData environment;
        Environment_Init(environment);
        ASSERT_TRUE(Environment_Load(environment, ("environment/" + map.GetEnvironmentDataName()).c_str()));
        EXPECT_EQ(environment.SkyBoxGradientColorVector.size(), 3u);
        EXPECT_FLOAT_EQ(environment.GetFogNearDistance(), 9000.0f);

        auto terrain = std::make_unique<CTerrainImpl>();
        for (unsigned uSector : {0u, 1u, 1000u, 1001u})
        {
            char szFolder[32];
            std::snprintf(szFolder, sizeof(szFolder), "m22\\%06u\\", uSector);
            const std::string folder = szFolder;
            CTokenVectorMap area;
            EXPECT_TRUE(LoadMultipleTextData((folder + "AreaProperty.txt").c_str(), area));
            EXPECT_EQ(area["scripttype"], CTokenVector{"AreaProperty"});
            EXPECT_TRUE(terrain->LoadWaterMapWithReset((folder + "water.wtr").c_str()));
            EXPECT_EQ(terrain->GetNumWater(), 2);
            EXPECT_GT(terrain->GetWaterHeightLevel(1), 16000);
            EXPECT_TRUE(terrain->LoadHeightMap((folder + "height.raw").c_str()));
            EXPECT_TRUE(terrain->LoadAttrMap((folder + "attr.atr").c_str()));
            EXPECT_TRUE(terrain->RAW_LoadTileMap((folder + "tile.raw").c_str()));
            EXPECT_TRUE(terrain->LoadShadowMap((folder + "shadowmap.raw").c_str()));
            for (const char* c_szImage : {"shadowmap.dds", "minimap.dds"})
                EXPECT_NE(LoadImage((folder + c_szImage).c_str()), nullptr);
        }
        terrain.reset();
    }

    CPropertyManager properties;
    ASSERT_TRUE(properties.Initialize("pack/property"));
    EXPECT_EQ(properties.GetPropertyCount(), 5u);
    EXPECT_EQ(properties.GetReservedCRCCount(), 2u);
    const DWORD dwBase = 100000 + 5 * 10;
    CProperty* pProperty = nullptr;
    SBuildingData building;
    SEffectData effect;
    SAmbienceData ambience;
    SDungeonBlockData block;
    ASSERT_TRUE(properties.Get(dwBase + 2, &pProperty));
    EXPECT_TRUE(PropertyBuildingStringToData(pProperty, &building));
    ASSERT_TRUE(properties.Get(dwBase + 3, &pProperty));
    EXPECT_TRUE(PropertyEffectStringToData(pProperty, &effect));
    ASSERT_TRUE(properties.Get(dwBase + 4, &pProperty));
    EXPECT_TRUE(PropertyAmbienceStringToData(pProperty, &ambience));
    EXPECT_EQ(ambience.AmbienceSoundVector.size(), 2u);
    ASSERT_TRUE(properties.Get(dwBase + 5, &pProperty));
    EXPECT_TRUE(PropertyDungeonBlockStringToData(pProperty, &block));

    EXPECT_EQ(Log(), "");
}
} // namespace
