/*
 * Runs the map generator and checks its output in two ways: by looking at the generated bytes, and
 * by writing them out as packs or loose files and loading them with the client's own readers.
 * MakeMapFiles turns options into a table of file name to bytes, and WritePacks or WriteFolder
 * puts that table where the readers look, so writing has to come before any load. The scenic tests
 * share one set of options and compare several files of the same map with each other. The tests
 * that load a whole map end by requiring an empty log, so a reader that merely complains fails
 * them too.
 */
#include "foundation/text/MultipleTextData.h"
#include "platform/tree/TreeFormat.h"
#include "tests/world/TerrainFixture.h"
#include "tools/mapmaker/MapMaker.h"
#include "world/environment/EnvironmentData.h"
#include "world/map/MapOutdoor.h"
#include "world/property/PropertyManager.h"
#include "world/property/PropertyUtils.h"
#include "world/terrain/TerrainImpl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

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
    // Only the seed changes here, so the difference has to come from it.
    options.seed = 2;
    EXPECT_NE(first, mapmaker::MakeMapFiles(options));

    std::string error;
    // Each tuple breaks one rule and leaves the other values acceptable: width 9 and width 0, no
    // textures, 256 textures, and a name that climbs out of its folder. The name becomes part of
    // the generated paths, so it may not hold such a step. Only the first element spells out its
    // type; the braced ones after it convert to that type.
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
        // 128 cells need 129 corner samples, and one more sample on each side makes 131.
        constexpr size_t c_side = 131;
        ASSERT_EQ(bytes.size(), c_side * c_side * 2) << name;
        // Samples are 16 bits, low byte first: the bytes 0x10 0x27 give 16 + 39 * 256 = 10000.
        auto at = [&](size_t x, size_t y)
        { return int(bytes[(y * c_side + x) * 2]) | int(bytes[(y * c_side + x) * 2 + 1]) << 8; };
        int low = at(0, 0), high = low, steepest = 0;
        for (size_t y = 0; y < c_side; ++y)
            for (size_t x = 0; x < c_side; ++x)
            {
                low = std::min(low, at(x, y));
                high = std::max(high, at(x, y));
                // Looking only right and down meets each neighbouring pair once, and the guards
                // keep the last column and row from reading past the samples.
                if (x + 1 < c_side)
                    steepest = std::max(steepest, std::abs(at(x + 1, y) - at(x, y)));
                if (y + 1 < c_side)
                    steepest = std::max(steepest, std::abs(at(x, y + 1) - at(x, y)));
            }
        // These are raw steps. At the scale of 0.5 used further down, 80 steps are 40 units over a
        // cell of 200, and the 1000 below are 500 units.
        EXPECT_LE(steepest, 80) << name;
        EXPECT_GE(high - low, 1000) << name;
    }
    // Two by two terrains. Without this count the test would pass if no name ended in height.raw.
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
    // No m22 folder is left on disk, so the readers below can find the map's files only through
    // the registered packs.
    ASSERT_TRUE(m_packManager->RegisterPack("pack/m22", ""));
    ASSERT_TRUE(m_packManager->RegisterPack("pack/property", ""));
    EXPECT_FALSE(std::filesystem::exists("m22")); // nothing but the packs and the atlas line
    // Name, baseX, a zero, then width and height, closed by a carriage return and line feed.
    EXPECT_EQ(testsupport::ReadFile("AtlasInfo.txt"), "m22 256000 0 2 2\r\n");

    {
        // The inner block destroys the map before the log is read at the end, so anything logged
        // on its way out counts as well.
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
        // The file name comes from the map itself, so the map has to be loaded before this line.
        ASSERT_TRUE(Environment_Load(environment, ("environment/" + map.GetEnvironmentDataName()).c_str()));
        EXPECT_EQ(environment.SkyBoxGradientColorVector.size(), 3u);
        EXPECT_FLOAT_EQ(environment.GetFogNearDistance(), 9000.0f);

        auto terrain = std::make_unique<CTerrainImpl>();
        // Sector numbers hold one coordinate in the thousands and the other in the units, so two
        // by two terrains give 0, 1, 1000 and 1001. Padded to six digits, the last one is the
        // folder 001001. One terrain object serves all four, so each load also has to replace what
        // the sector before it left.
        for (unsigned uSector : {0u, 1u, 1000u, 1001u})
        {
            char szFolder[32];
            // The generator names its files with forward slashes and these paths use backslashes,
            // so the loads also check that both spellings reach the same file.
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
    // The CRCs fetched below are 100052 to 100055. Each converter refuses a property of another
    // kind, so its success also proves which kind sits under which number. The fifth property is
    // only counted.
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
// The demo's look: four painted ground textures of real size, each laid somewhere; water only where the ground lies
// below its level; objects standing on the ground; and all of it read by the client's readers without a word.
TEST_F(MapMakerTest, ScenicMapPaintsGroundByHeightAndSlopeAndStandsObjectsOnIt)
{
    CreateWindowed();
    mapmaker::SMapOptions options;
    options.name = "scene";
    // The counts and positions below are stated for the map these options give; another seed may
    // not meet them.
    options.seed = 59;
    options.scenic = true;
    // The table stays in memory after it is written, so the raw bytes can be compared with what
    // the readers make of the same files.
    const mapmaker::TFileMap files = mapmaker::MakeMapFiles(options);
    std::string error;
    ASSERT_TRUE(mapmaker::WriteFolder(files, ".", &error)) << error;

    CTokenVectorMap set;
    ASSERT_TRUE(LoadMultipleTextData("textureset/scene.txt", set));
    ASSERT_EQ(set["texturecount"], CTokenVector{"4"});
    for (int i = 1; i <= 4; ++i)
    {
        const std::vector<uint8_t>& c_rTga = files.at("textureset/scene/ground0" + std::to_string(i) + ".tga");
        // A TGA header is 18 bytes long, with the width at bytes 12 and 13 and the height at 14
        // and 15, low byte first: 0 and 1 give 256. The size check keeps these reads inside the
        // file.
        ASSERT_GT(c_rTga.size(), 18u);
        EXPECT_EQ(c_rTga[12] | c_rTga[13] << 8, 256);
        EXPECT_EQ(c_rTga[14] | c_rTga[15] << 8, 256);
        EXPECT_NE(LoadImage(("textureset/scene/ground0" + std::to_string(i) + ".tga").c_str()), nullptr);
    }

    const std::vector<uint8_t>& c_rTiles = files.at("scene/000000/tile.raw");
    std::array<size_t, 5> kinds{};
    for (const uint8_t byKind : c_rTiles)
        ++kinds[std::min<size_t>(byKind, 4)];
    // Tiles number their textures from 1, so a 0 would be a tile without ground.
    EXPECT_EQ(kinds[0], 0u);
    for (int i = 1; i <= 4; ++i)
        EXPECT_GT(kinds[size_t(i)], 100u) << "kind " << i;

    auto terrain = std::make_unique<CTerrainImpl>();
    ASSERT_TRUE(terrain->LoadWaterMapWithReset("scene\\000000\\water.wtr"));
    ASSERT_EQ(terrain->GetNumWater(), 1);
    // The level is in the same raw steps as the height samples, so the two compare below without a
    // scale.
    const long lLevel = terrain->GetWaterHeightLevel(0);
    const std::vector<uint8_t>& c_rHeights = files.at("scene/000000/height.raw");
    const std::vector<uint8_t>& c_rWater = files.at("scene/000000/water.wtr");
    // Sample 0 is the margin, so cell (x, y) has its corners at samples x + 1 and x + 2, and y + 1
    // and y + 2.
    const auto Height = [&](size_t x, size_t y)
    { return c_rHeights[(y * 131 + x) * 2] | c_rHeights[(y * 131 + x) * 2 + 1] << 8; };
    size_t uWet = 0;
    // The water file has 7 bytes of header and then a byte a cell, where 0 is the index of the
    // only water level. Cell (3, 2) is at 7 + 2 * 128 + 3 = 266.
    for (size_t y = 0; y < 128; ++y)
        for (size_t x = 0; x < 128; ++x)
            if (c_rWater[7 + y * 128 + x] == 0)
            {
                ++uWet;
                // The lowest corner is enough: a cell on the shore may have its other corners
                // above the water.
                EXPECT_LT(
                    std::min({Height(x + 1, y + 1), Height(x + 2, y + 1), Height(x + 1, y + 2), Height(x + 2, y + 2)}),
                    lLevel);
            }
    EXPECT_GT(uWet, 20u);
    // At most a tenth of the terrain: 16384 / 10 = 1638 cells.
    EXPECT_LT(uWet, 128u * 128u / 10);
    // The lake's attribute cells (four a height cell, after a header of three words) say water, as fishing asks; dry
    // ground does not.
    const std::vector<uint8_t>& c_rAttr = files.at("scene/000000/attr.atr");
    ASSERT_EQ(c_rAttr.size(), 6u + 256u * 256u);
    size_t uWetAttr = 0, uWetUnderWater = 0;
    for (size_t y = 0; y < 256; ++y)
        for (size_t x = 0; x < 256; ++x)
            if (c_rAttr[6 + y * 256 + x] & 2)
            {
                ++uWetAttr;
                // Halving both coordinates finds the water cell around an attribute cell: (5, 9)
                // lies in (2, 4).
                uWetUnderWater += c_rWater[7 + (y / 2) * 128 + x / 2] == 0;
            }
    // An exact match would be four attribute cells for each water cell. The two grids may differ
    // along the shore, so 100 water cells allow 201 to 599 here, and more than nine in ten of them
    // must lie on water.
    EXPECT_GT(uWetAttr, 2 * uWet);
    EXPECT_LT(uWetAttr, 6 * uWet);
    EXPECT_GT(uWetUnderWater * 10, uWetAttr * 9);
    // The minimap's picture (and so the atlas made of it), a pixel a cell after the header: the lake where the
    // water lies, the house's roof where it stands (pixels 8700 8500, about 900 x 700 units).
    const std::vector<uint8_t>& c_rMiniMap = files.at("scene/000000/minimap.dds");
    ASSERT_EQ(c_rMiniMap.size(), 128u + 128u * 128u * 4u);
    // After 128 bytes of DDS header each pixel takes 4 bytes, blue first, so the order is turned
    // round to red, green, blue. Pixel (43, 42) starts at 128 + (42 * 128 + 43) * 4 = 21804.
    const auto Rgb = [&](size_t x, size_t y)
    {
        const size_t at = 128 + (y * 128 + x) * 4;
        return std::array<int, 3>{c_rMiniMap[at + 2], c_rMiniMap[at + 1], c_rMiniMap[at]};
    };
    const std::array<int, 3> c_kWater{60, 110, 170}, c_kRoof{150, 60, 42};
    size_t uRoof = 0, uWaterElsewhere = 0;
    for (size_t y = 0; y < 128; ++y)
        for (size_t x = 0; x < 128; ++x)
        {
            // Unequal truths add one, so this counts water colour on dry cells and also water
            // cells without the colour. Zero means that picture and water map agree at each pixel.
            uWaterElsewhere += (Rgb(x, y) == c_kWater) != (c_rWater[7 + y * 128 + x] == 0);
            uRoof += Rgb(x, y) == c_kRoof;
        }
    EXPECT_EQ(uWaterElsewhere, 0u);
    // 8700 / 200 = 43.5 and 8500 / 200 = 42.5, so the house's middle falls in pixel (43, 42). Its
    // ground plan covers about 4.5 x 3.5, near 16 pixels, which the two bounds below enclose.
    EXPECT_EQ(Rgb(43, 42), c_kRoof);
    EXPECT_GT(uRoof, 10u);
    EXPECT_LT(uRoof, 25u);

    CTokenVectorMap area;
    ASSERT_TRUE(LoadMultipleTextData("scene\\000000\\AreaData.txt", area));
    size_t uObjects = 0;
    for (const auto& [key, tokens] : area)
    {
        // rfind from position 0 tests the start of the key only. The count's own key starts the
        // same way and has to be left out.
        if (key.rfind("object", 0) != 0 || key == "objectcount")
            continue;
        ++uObjects;
        ASSERT_GE(tokens.size(), 4u) << key;
        // The file stores y negated, and the sign is turned back to index the height samples.
        const float x = std::strtof(tokens[0].c_str(), nullptr), y = -std::strtof(tokens[1].c_str(), nullptr);
        const float z = std::strtof(tokens[2].c_str(), nullptr);
        // A cell is 200 units wide and the margin adds one: y = 8500 gives 42, then sample 43.
        const size_t cx = size_t(x / 200.0f) + 1, cy = size_t(y / 200.0f) + 1;
        // Height reads one corner of the cell while the object stands somewhere inside it, so 60
        // units allow for the slope in between.
        EXPECT_NEAR(z, Height(cx, cy) * 0.5f, 60.0f) << key;
    }
    EXPECT_GE(uObjects, 10u);
    std::string treeError;
    platform::tree::STreeDescription tree;
    EXPECT_TRUE(platform::tree::ParseTree(
        std::string(files.at("tree/broad.spt").begin(), files.at("tree/broad.spt").end()), tree, treeError))
        << treeError;
    EXPECT_EQ(tree.compositeTexture, "leaves.dds");
    // The tree names its texture only as text, so the files it and the house depend on are looked
    // up here.
    EXPECT_TRUE(files.count("tree/leaves.dds") && files.count("building/house.gr2") &&
                files.count("building/roof.tga"));
    EXPECT_EQ(files, mapmaker::MakeMapFiles(options));
    // Freed before the log is read, so that its destruction is covered too.
    terrain.reset();
    EXPECT_EQ(Log(), "");
}

using ScenicLakeTest = worldtest::TerrainFixture;

// The lake's surface fades out on its shore: where a cell of water meets a cell without, the depth alpha at both
// corners they share is 0. Water cells chosen by their middles alone kept shallow corners on their outer edges, and
// the water ended there in a hard line along the cells (lighter rectangles of dry sand on the shore).
TEST_F(ScenicLakeTest, WaterFadesOutAtEveryEdgeOfTheLake)
{
    mapmaker::SMapOptions options;
    options.name = "scene";
    options.seed = 59;
    options.scenic = true;
    std::string error;
    ASSERT_TRUE(mapmaker::WriteFolder(mapmaker::MakeMapFiles(options), ".", &error)) << error;
    m_terrain->SetHeightScale(0.5f);
    ASSERT_TRUE(m_terrain->LoadHeightMap("scene\\000000\\height.raw"));
    ASSERT_TRUE(m_terrain->LoadWaterMap("scene\\000000\\water.wtr"));
    // The water vertices read below exist only after this step, which needs both the heights and
    // the water map.
    m_terrain->BuildAllPatches();

    // Each water cell's corner alphas: (u, v), (u + 1, v), (u, v + 1), (u + 1, v + 1).
    std::map<std::pair<int, int>, std::array<DWORD, 4>> cells;
    // Cells of all patches go into one table, so a neighbour across a patch border is found like
    // any other.
    for (BYTE y = 0; y < CTerrain::PATCH_YCOUNT; ++y)
        for (BYTE x = 0; x < CTerrain::PATCH_XCOUNT; ++x)
        {
            CTerrainPatch* pPatch = m_terrain->GetTerrainPatchPtr(x, y);
            if (!pPatch->IsWaterExist())
                continue;
            const auto water = Contents<SWaterVertex>(pPatch->GetWaterVertexBufferPointer());
            // Six vertices, two triangles, make a cell. Vertices 0, 2, 1 and 5 are its four
            // different corners in the order given above; 3 and 4 are left out. The first vertex
            // names the cell, with y negated: (600, -400) is cell (3, 2). Alpha is the top byte of
            // the colour, so 0x80FFFFFF gives 128.
            for (size_t i = 0; i + 5 < water.size(); i += 6)
                cells[{int(water[i].x) / 200, int(-water[i].y) / 200}] = {
                    water[i].dwDiffuse >> 24, water[i + 2].dwDiffuse >> 24, water[i + 1].dwDiffuse >> 24,
                    water[i + 5].dwDiffuse >> 24};
        }
    ASSERT_GT(cells.size(), 20u);

    struct SSide
    {
        // The step to the neighbouring cell on that side. For the left side, -1 and 0, the shared
        // corners are 0 and 2.
        int du, dv;
        size_t a, b; // the corners on that side
    };
    size_t uShore = 0;
    std::vector<std::string> hardEdges;
    for (const auto& [cell, alpha] : cells)
        for (const SSide& c_rSide : {SSide{-1, 0, 0, 2}, SSide{1, 0, 1, 3}, SSide{0, -1, 0, 1}, SSide{0, 1, 2, 3}})
        {
            // A neighbour with water means no shore here. A cell at the terrain's rim has no
            // neighbour in the table, so that side counts as shore.
            if (cells.count({cell.first + c_rSide.du, cell.second + c_rSide.dv}))
                continue;
            ++uShore;
            // The or is zero only if both alphas are.
            if (alpha[c_rSide.a] | alpha[c_rSide.b])
                hardEdges.push_back(std::to_string(cell.first) + "," + std::to_string(cell.second) + " towards " +
                                    std::to_string(c_rSide.du) + "," + std::to_string(c_rSide.dv));
        }
    EXPECT_GT(uShore, 20u);
    // Comparing the lists, not their sizes, makes a failure print the cells and directions at
    // fault.
    EXPECT_EQ(hardEdges, std::vector<std::string>{});
}
} // namespace
