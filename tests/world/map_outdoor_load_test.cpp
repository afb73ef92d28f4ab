// Loading an outdoor map from mapmaker files and walking it: the nine slots, the far rule and the slow release.
#include "tests/world/MapMakerMap.h"
#include "tests/world/WorldFixture.h"
#include "tools/mapmaker/MapMaker.h"
#include "world/area/Area.h"
#include "world/map/MapOutdoor.h"
#include "world/terrain/Terrain.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace
{
// The clock hook is a plain function pointer and cannot carry state, so the time lives here. Tests
// move it by hand and need not wait for a real minute to pass.
DWORD s_dwTestClock = 0;
DWORD TestClock()
{
    return s_dwTestClock;
}

// These tests work on CMapOutdoor directly, without a manager. MakeMap writes the files, Load
// builds a fresh map around a position, and the slot and coordinate helpers turn its contents into
// sets that can be compared in one check. The clock is under the test's control, which makes the
// timed release of sectors exact to the millisecond.
class MapOutdoorLoadTest : public worldtest::WorldFixture
{
public:
    void SetUp() override
    {
        WorldFixture::SetUp();
        CreateWindowed();
        // The time starts at 1000 in each test, so expected times do not depend on what ran
        // before.
        s_dwTestClock = 1000;
        CMapOutdoor::SetClock(&TestClock);
        CMapOutdoor::ResetReleaseStamp();
    }
    void TearDown() override
    {
        // The map holds terrains and areas, so it goes before the two systems they belong to are
        // destroyed.
        m_map.reset();
        // The test clock is taken out again, because the hook is static and would reach into later
        // tests.
        CMapOutdoor::SetClock(nullptr);
        CMapOutdoor::ResetReleaseStamp();
        CTerrain::DestroySystem();
        CArea::DestroySystem();
        WorldFixture::TearDown();
    }

    // Writes the map's files as loose files; the callback may change them first.
    void MakeMap(const std::string& c_rName, unsigned uWidth, unsigned uHeight,
                 const std::function<void(mapmaker::TFileMap&)>& edit = {})
    {
        worldtest::WriteMapmakerMap(c_rName, uWidth, uHeight, edit);
    }

    CMapOutdoor& Load(const std::string& c_rName, float x, float y)
    {
        // A new map replaces the one from the previous call, so a reference returned earlier is
        // dead after the next Load. The name must be set first, as the property file is found
        // through it.
        m_map = std::make_unique<CMapOutdoor>();
        m_map->SetName(c_rName);
        EXPECT_TRUE(m_map->LoadProperty());
        EXPECT_TRUE(m_map->Load(x, y, 0.0f));
        return *m_map;
    }

    // The nine slots form a 3 by 3 block around the centre sector: slot 4 is the centre, 3 its
    // western and 5 its eastern neighbour. A slot counts as filled when the lookup returns true.
    std::set<int> FilledTerrainSlots() const
    {
        std::set<int> slots;
        for (BYTE i = 0; i < 9; ++i)
        {
            CTerrain* pTerrain = nullptr;
            if (m_map->GetTerrainPointer(i, &pTerrain))
                slots.insert(i);
        }
        return slots;
    }
    // Areas are gathered separately because a sector can have an area and no terrain.
    std::set<int> FilledAreaSlots() const
    {
        std::set<int> slots;
        for (BYTE i = 0; i < 9; ++i)
        {
            CArea* pArea = nullptr;
            if (m_map->GetAreaPointer(i, &pArea))
                slots.insert(i);
        }
        return slots;
    }
    // Works for terrains and areas alike, as both report their sector through GetCoordinate. The
    // set makes comparisons independent of the order in which sectors were loaded.
    template <typename T>
    static std::set<std::pair<int, int>> Coords(const std::vector<T*>& c_rVector)
    {
        std::set<std::pair<int, int>> coords;
        for (const T* c_p : c_rVector)
        {
            WORD x = 0, y = 0;
            c_p->GetCoordinate(&x, &y);
            coords.insert({x, y});
        }
        return coords;
    }

    std::unique_ptr<CMapOutdoor> m_map;
};

TEST_F(MapOutdoorLoadTest, SingleTerrainMapFillsTheCentreSlotOnly)
{
    MakeMap("m11", 1, 1);
    CMapOutdoor& map = Load("m11", 100.0f, -100.0f);
    EXPECT_EQ(FilledTerrainSlots(), (std::set<int>{4}));
    EXPECT_EQ(FilledAreaSlots(), (std::set<int>{4}));
    CTerrain* pTerrain = nullptr;
    ASSERT_TRUE(map.GetTerrainPointer(4, &pTerrain));
    // The name joins the map's name and the sector folder, three digits of x and three of y.
    EXPECT_EQ(pTerrain->GetName(), "m11_000000");
    EXPECT_TRUE(pTerrain->IsReady());
    // The named environment is not in the map folder, so the common folder is used.
    EXPECT_EQ(map.GetEnvironmentFileName(), "d:/quor work/environment/m11.tsenv");
    // An intact map loads without a single message from the outdoor map.
    EXPECT_FALSE(Logged("CMapOutdoor::"));
}

TEST_F(MapOutdoorLoadTest, EdgesOfTheMapLeaveTheirSlotsEmpty)
{
    MakeMap("m31", 3, 1);
    // For example x = 25600 * 3 + 10 falls in column 3, but the last column is 2. The centre
    // becomes 2, slot 3 holds column 1 and slot 5 has nothing to hold.
    struct
    {
        float x, y;
        short centreX;
        std::set<int> slots;
    } const cases[] = {
        {10.0f, -10.0f, 0, {4, 5}},
        {25600.0f * 3 + 10, -10.0f, 2, {3, 4}}, // clamped onto the last column
        {25600.0f * 3 + 10, 10.0f, 2, {3, 4}},  // the sign of y does not matter
        {25600.0f + 5, -10.0f, 1, {3, 4, 5}},
    };
    for (const auto& c : cases)
    {
        Load("m31", c.x, c.y);
        short cx = -1, cy = -1;
        m_map->GetCenterTerrainCoord(&cx, &cy);
        EXPECT_EQ(cx, c.centreX) << c.x;
        EXPECT_EQ(cy, 0) << c.x;
        EXPECT_EQ(FilledTerrainSlots(), c.slots) << c.x;
        EXPECT_EQ(FilledAreaSlots(), c.slots) << c.x;
    }
}

TEST_F(MapOutdoorLoadTest, SectorWithoutAreaPropertyHasAreaButNoTerrain)
{
    // 001000 is the sector east of the centre, so it is slot 5 that loses its terrain. The map
    // itself still loads, as Load checks.
    MakeMap("m21", 2, 1, [](mapmaker::TFileMap& files) { files.erase("m21/001000/AreaProperty.txt"); });
    Load("m21", 10.0f, -10.0f);
    EXPECT_EQ(FilledTerrainSlots(), (std::set<int>{4}));
    EXPECT_EQ(FilledAreaSlots(), (std::set<int>{4, 5}));
    EXPECT_TRUE(Logged("CMapOutdoor::LoadTerrain AreaProperty Read Error"));
}

TEST_F(MapOutdoorLoadTest, BadAreaPropertyFailsTheTerrain)
{
    // The errors follow the order of the checks: no ScriptType line, no AreaName line, and last a
    // type that is wrong or has no value.
    const std::pair<const char*, const char*> cases[] = {
        {"AreaName x\r\n", "FileFormat Error 1"},
        {"ScriptType AreaProperty\r\n", "FileFormat Error 2"},
        {"ScriptType Other\r\nAreaName x\r\n", "FileFormat Error 3"},
        {"ScriptType\r\nAreaName x\r\n", "FileFormat Error 3"},
    };
    for (const auto& [c_szText, c_szError] : cases)
    {
        const std::string text = c_szText;
        MakeMap("m11", 1, 1,
                [&text](mapmaker::TFileMap& files)
                { files["m11/000000/AreaProperty.txt"].assign(text.begin(), text.end()); });
        // The log runs on through the loop and error 3 occurs in two cases, so the count is
        // compared with the one before this load and not with a fixed number.
        const size_t uBefore = worldtest::CountOf(Log(), c_szError);
        Load("m11", 10.0f, 10.0f);
        EXPECT_TRUE(FilledTerrainSlots().empty()) << c_szText;
        EXPECT_EQ(FilledAreaSlots(), (std::set<int>{4})) << c_szText;
        EXPECT_EQ(worldtest::CountOf(Log(), c_szError), uBefore + 1) << c_szText;
    }
}

TEST_F(MapOutdoorLoadTest, LoadedSectorIsNotReadAgain)
{
    MakeMap("m11", 1, 1);
    CMapOutdoor& map = Load("m11", 10.0f, 10.0f);
    CTerrain* pBefore = map.GetLoadedTerrains().front();
    const size_t uAreaReads = worldtest::CountOf(Log(), "CArea::Load File Load");
    // With the files gone, a second read would leave an error in the log. Success below therefore
    // means the loaded sector was found and used.
    std::filesystem::remove("m11/000000/AreaProperty.txt");
    std::filesystem::remove("m11/000000/AreaData.txt");
    EXPECT_TRUE(map.LoadTerrain(0, 0, 0, 0));
    EXPECT_TRUE(map.LoadArea(0, 0, 0, 0));
    ASSERT_EQ(map.GetLoadedTerrains().size(), 1u);
    // The same address and a count of one show that the sector was neither replaced nor added
    // twice.
    EXPECT_EQ(map.GetLoadedTerrains().front(), pBefore);
    EXPECT_EQ(map.GetLoadedAreas().size(), 1u);
    EXPECT_FALSE(Logged("AreaProperty Read Error"));
    EXPECT_EQ(worldtest::CountOf(Log(), "CArea::Load File Load"), uAreaReads);
}

TEST_F(MapOutdoorLoadTest, ParentMapSharesFilesButNotTheDefaultEnvironment)
{
    MakeMap("map_b7", 1, 1,
            [](mapmaker::TFileMap& files)
            {
                // No environment name: the default comes from the map's own name.
                std::vector<uint8_t>& setting = files["map_b7/Setting.txt"];
                std::string text(setting.begin(), setting.end());
                // Erasing from the keyword without a length cuts everything to the end of the
                // text, so nothing after the environment line survives either.
                text.erase(text.find("Environment"));
                setting.assign(text.begin(), text.end());
                const std::string property = "ScriptType MapProperty\r\nMapType Outdoor\r\nParentMapName map_b7\r\n";
                // The child map gets just this property file. Its settings, sectors and monster
                // areas have to come from the parent's folder.
                files["map_a2/MapProperty.txt"].assign(property.begin(), property.end());
            });
    CMapOutdoor& map = Load("map_a2", 10.0f, 10.0f);
    EXPECT_EQ(map.GetParentMapName(), "map_b7");
    EXPECT_EQ(FilledTerrainSlots(), (std::set<int>{4}));
    EXPECT_EQ(map.GetMonsterAreaInfoList().empty(), false);
    // The name is made from the child's name without its map_ prefix, so map_a2 gives a2 and not
    // the parent's b7.
    EXPECT_EQ(map.GetEnvironmentFileName(), "d:/quor work/environment/a2.tsenv");
}

TEST_F(MapOutdoorLoadTest, WalkingEastReservesTheFarColumnAndFreesItSlowly)
{
    MakeMap("m88", 8, 8);
    // The middle of row 5, negated because the scene's y runs the other way. Staying on this row
    // keeps rows 4 to 6 loaded throughout.
    const float fY = -(25600.0f * 5 + 12800.0f);
    CMapOutdoor& map = Load("m88", 25600.0f * 5 + 25000.0f, fY);
    // x = 153000 lies in column 5, so columns 4 to 6 of rows 4 to 6 are loaded: nine sectors.
    EXPECT_EQ(map.GetLoadedTerrains().size(), 9u);

    // Into the western cells of (6, 5): column 7 is loaded, column 4 stays.
    map.Update(25600.0f * 6 + 100.0f, fY, 0.0f);
    // Three new sectors from column 7 join the nine. Column 4 is two columns away but stays loaded
    // while the viewer is in the western cells, so stepping back over the border costs nothing.
    EXPECT_EQ(map.GetLoadedTerrains().size(), 12u);
    EXPECT_EQ(map.GetLoadedAreas().size(), 12u);
    const auto loaded = Coords(map.GetLoadedTerrains());
    for (int y : {4, 5, 6})
    {
        EXPECT_TRUE(loaded.count({7, y}));
        EXPECT_TRUE(loaded.count({4, y}));
    }
    EXPECT_TRUE(map.GetReservedTerrains().empty());
    // The slots cover just columns 5 to 7. Column 4 is loaded without having a slot.
    EXPECT_EQ(FilledTerrainSlots().size(), 9u);

    // Standing still on the patch changes nothing.
    map.Update(25600.0f * 6 + 200.0f, fY, 0.0f);
    EXPECT_TRUE(map.GetReservedTerrains().empty());

    // The eastern cells: column 4 is reserved, terrains and areas alike.
    map.Update(25600.0f * 6 + 20000.0f, fY, 0.0f);
    const std::set<std::pair<int, int>> column4{{4, 4}, {4, 5}, {4, 6}};
    EXPECT_EQ(Coords(map.GetReservedTerrains()), column4);
    EXPECT_EQ(Coords(map.GetReservedAreas()), column4);
    // Reserved sectors leave the loaded list: 12 - 3 = 9.
    EXPECT_EQ(map.GetLoadedTerrains().size(), 9u);

    // One reserved sector per minute, strictly after 60,000 ms, terrains first.
    s_dwTestClock = 1000 + 60000;
    map.Update(25600.0f * 6 + 20000.0f, fY, 0.0f);
    // At 61000 exactly 60000 ms have passed since the start at 1000, which is not yet enough.
    EXPECT_EQ(map.GetReservedTerrains().size(), 3u);
    s_dwTestClock += 1;
    map.Update(25600.0f * 6 + 20000.0f, fY, 0.0f);
    EXPECT_EQ(map.GetReservedTerrains().size(), 2u);
    // The release at 61001 restarts the wait. 121001 is again exactly 60000 ms later and frees
    // nothing; 121002 does.
    s_dwTestClock += 60000;
    map.Update(25600.0f * 6 + 20000.0f, fY, 0.0f);
    EXPECT_EQ(map.GetReservedTerrains().size(), 2u);
    s_dwTestClock += 1;
    map.Update(25600.0f * 6 + 20000.0f, fY, 0.0f);
    EXPECT_EQ(map.GetReservedTerrains().size(), 1u);
    // No area is freed while reserved terrains are left.
    EXPECT_EQ(map.GetReservedAreas().size(), 3u);

    // Walking back loads column 4 afresh; the slots point at live sectors only.
    map.Update(25600.0f * 5 + 100.0f, fY, 0.0f);
    EXPECT_EQ(FilledTerrainSlots().size(), 9u);
    EXPECT_TRUE(Coords(map.GetLoadedTerrains()).count({4, 5}));
}
TEST_F(MapOutdoorLoadTest, QueriesReadTheSlotsTerrains)
{
    MakeMap("m11", 1, 1);
    CMapOutdoor& map = Load("m11", 100.0f, -100.0f);
    CTerrain* pTerrain = nullptr;
    ASSERT_TRUE(map.GetTerrainPointer(4, &pTerrain));

    // No objects: the terrain, whatever the sign of y; nothing outside the loaded block.
    const float fTerrain = pTerrain->GetHeight(5000, 7000);
    // The answer does not go below -25000, so the expected height carries the same floor.
    EXPECT_FLOAT_EQ(map.GetHeight(5000.5f, 7000.5f), std::max(-25000.0f, fTerrain));
    EXPECT_FLOAT_EQ(map.GetHeight(5000.5f, -7000.5f), std::max(-25000.0f, fTerrain));
    EXPECT_FLOAT_EQ(map.GetTerrainHeight(25600.0f * 2, 100.0f), 0.0f);
    EXPECT_FLOAT_EQ(map.GetTerrainHeight(-5.0f, 100.0f), 0.0f);

    // The cache: off after Load, on after an update; one answer per 16-unit square, scene y bypasses it.
    EXPECT_FLOAT_EQ(map.GetCacheHeight(100.0f, 100.0f), pTerrain->GetHeight(100, 100));
    map.Update(100.0f, -100.0f, 0.0f);
    // This is the first question in its square, so its height is stored for the square: 110 / 16
    // and 105 / 16 both give 6.
    const float fFirst = map.GetCacheHeight(110.0f, 105.0f);
    EXPECT_FLOAT_EQ(fFirst, pTerrain->GetHeight(110, 105));
    // 100 / 16 is also 6, so the point gets the height stored for (110, 105) and not its own.
    EXPECT_FLOAT_EQ(map.GetCacheHeight(100.0f, 100.0f), fFirst);
    EXPECT_FLOAT_EQ(map.GetCacheHeight(100.0f, -100.0f), pTerrain->GetHeight(100, 100));

    // Just west of 0 is still column 0 (its terrain answers 0 there); the cache truncates before it tests, so
    // x = -0.5 shares the first square.
    BYTE bySlot = 0;
    // Dividing by 25600 truncates toward zero, so anything above -25600 still gives column 0,
    // while -25600 itself gives -1 and is refused.
    EXPECT_TRUE(map.GetTerrainNumFromPosition(-0.5f, 100.0f, &bySlot));
    EXPECT_EQ(bySlot, 4);
    EXPECT_TRUE(map.GetTerrainNumFromPosition(-25599.0f, 100.0f, &bySlot));
    EXPECT_FALSE(map.GetTerrainNumFromPosition(-25600.0f, 100.0f, &bySlot));
    const float fSquare = map.GetCacheHeight(15.5f, 3.0f);
    // The terrain answers 0 at x = -0.5, so the next check would prove nothing if the stored
    // height were 0 too.
    ASSERT_NE(fSquare, 0.0f);
    EXPECT_FLOAT_EQ(map.GetCacheHeight(-0.5f, 3.0f), fSquare);

    // Water cells are 200 units: the last local unit reads cell (127, 127); past the map, nothing.
    long lExpected = 0, lWater = 0;
    // 25599 / 200 = 127, the last cell in both directions.
    const bool bHasWater = pTerrain->GetWaterHeight(127, 127, &lExpected);
    EXPECT_EQ(map.GetWaterHeight(25599, 25599, &lWater), bHasWater);
    // The heights are compared only where the terrain reports water, since otherwise there is no
    // height to speak of.
    if (bHasWater)
        EXPECT_EQ(lWater, lExpected);
    EXPECT_FALSE(map.GetWaterHeight(25601, 100, &lWater));
    // Water refuses a negative x outright, unlike the slot lookup above, which still accepts -0.5.
    EXPECT_FALSE(map.GetWaterHeight(-1, 100, &lWater));

    // -30000 truncates to column -1, outside the loaded block; white is the answer where no
    // terrain can be asked.
    EXPECT_EQ(map.GetShadowMapColor(-30000.0f, 100.0f), 0xFFFFFFFFu);
    EXPECT_EQ(map.GetShadowMapColor(25600.0f + 10, 100.0f), 0xFFFFFFFFu); // slot 5 is empty
    // The map takes the scene's y of -100 and the terrain its own y of 100, and both must name the
    // same point.
    EXPECT_EQ(map.GetShadowMapColor(100.0f, -100.0f), pTerrain->GetShadowMapColor(100.0f, 100.0f));
    D3DXVECTOR3 v3Normal;
    EXPECT_TRUE(map.GetNormal(100, 100, &v3Normal));
    // Just past the eastern edge there is no terrain, so no attribute is reported as set.
    EXPECT_FALSE(map.isAttrOn(25601, 0, 0x01));
}
} // namespace
