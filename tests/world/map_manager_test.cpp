// The map manager: the physics-world pointer, loading through the property file, the environment registry, the
// atlas and the answers without a map.
#include "tests/world/MapMakerMap.h"
#include "tests/world/WorldFixture.h"
#include "tools/mapmaker/MapMaker.h"
#include "world/area/Area.h"
#include "world/map/MapManager.h"
#include "world/map/MapOutdoor.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/TerrainPatch.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Each test drives the manager through its stages: built, created, loaded, destroyed. SetUp stops
// at the first stage, so a test decides itself when Create and LoadMap run and can check the
// answers before them. Maps come from the mapmaker as loose files, which a callback may change
// before they are written. The release stamp, the software patch flag and the physics-world
// pointer are static and outlive a manager, which is why SetUp and TearDown care about static
// state and order.
class MapManagerTest : public worldtest::WorldFixture
{
public:
    void SetUp() override
    {
        WorldFixture::SetUp();
        CreateWindowed();
        CMapOutdoor::ResetReleaseStamp();
        m_manager = std::make_unique<CMapManager>();
    }
    void TearDown() override
    {
        // The manager is dropped while the base fixture is still up; the static values are put
        // back after it, so nothing it does on the way out can leave them changed for the next
        // test.
        m_manager.reset();
        CMapOutdoor::ResetReleaseStamp();
        CTerrainPatch::SOFTWARE_TRANSFORM_PATCH_ENABLE = false;
        WorldFixture::TearDown();
    }

    // Writes a map of the given size in sectors. The optional callback sees the complete file set,
    // including the extra copy of the environment script.
    void MakeMap(const std::string& c_rName, unsigned uWidth, unsigned uHeight,
                 const std::function<void(mapmaker::TFileMap&)>& edit = {})
    {
        worldtest::WriteMapmakerMap(c_rName, uWidth, uHeight,
                                    [&](mapmaker::TFileMap& files)
                                    {
                                        // Where the map's environment name resolves on disk.
                                        files["quor work/environment/" + c_rName + ".tsenv"] =
                                            files["environment/" + c_rName + ".tsenv"];
                                        // The edit runs after the copy is made. A test can
                                        // therefore erase or replace the copy; with the order
                                        // reversed, the erased script would be put back.
                                        if (edit)
                                            edit(files);
                                    });
    }

    // The red value is the record's mark: tests read FogColor.r to tell which script a record came
    // from.
    static std::string FogEnvironment(float r)
    {
        return "Group Fog\r\n{\r\n\tEnable 1\r\n\tColor " + std::to_string(r) + " 0 0 1\r\n}\r\n";
    }

    std::unique_ptr<CMapManager> m_manager;
};

// The smallest possible second physics world. Building it is enough to take over the pointer,
// since the base class keeps track of the current world.
struct CFlatWorld : IPhysicsWorld
{
    bool isPhysicalCollision(const D3DXVECTOR3&) override { return true; }
};

TEST_F(MapManagerTest, PhysicsWorldPointerFollowsTheLastBuiltWorld)
{
    EXPECT_EQ(IPhysicsWorld::GetPhysicsWorld(), static_cast<IPhysicsWorld*>(m_manager.get()));
    // A world built while another lives takes the pointer; the older one going leaves it alone.
    auto pOther = std::make_unique<CFlatWorld>();
    EXPECT_EQ(IPhysicsWorld::GetPhysicsWorld(), pOther.get());
    // Destroying a world clears the pointer only if it still points at that world. Otherwise the
    // older manager going away would cut off the newer world.
    m_manager.reset();
    EXPECT_EQ(IPhysicsWorld::GetPhysicsWorld(), pOther.get());
    pOther.reset();
    EXPECT_EQ(IPhysicsWorld::GetPhysicsWorld(), nullptr);
}

TEST_F(MapManagerTest, QueriesWithoutAMapAnswerTheirDefaults)
{
    D3DXVECTOR3 v3Normal(7.0f, 7.0f, 7.0f);
    long lWater = 123;
    // The outputs start with values that are not defaults, so a 0 afterwards proves the call wrote
    // it, and the ratio's unchanged 9 proves that it did not.
    int iPatch = 5, iSplat = 5;
    float fRatio = 9.0f;
    EXPECT_FALSE(m_manager->IsMapCreated());
    EXPECT_FALSE(m_manager->IsMapReady());
    EXPECT_EQ(m_manager->GetMapOutdoor(), nullptr);
    EXPECT_EQ(m_manager->GetHeight(1.5f, 2.0f), 0.0f);
    EXPECT_EQ(m_manager->GetTerrainHeight(3.0f, 4.0f), 0.0f);
    EXPECT_FALSE(m_manager->GetWaterHeight(5, 6, &lWater));
    EXPECT_FALSE(m_manager->GetNormal(1, 1, &v3Normal));
    EXPECT_EQ(m_manager->GetShadowMapColor(1.0f, 1.0f), 0xFFFFFFFFu);
    EXPECT_FALSE(m_manager->isAttrOn(1, 1, 1));
    EXPECT_FALSE(m_manager->isAttrOnAtPosition(1.0f, 1.0f, 1));
    EXPECT_FALSE(m_manager->isPhysicalCollision(D3DXVECTOR3(1.0f, -1.0f, 0.0f)));
    EXPECT_TRUE(m_manager->GetRenderedSplatNum(&iPatch, &iSplat, &fRatio).empty());
    EXPECT_EQ(iPatch, 0);
    EXPECT_EQ(iSplat, 0);
    EXPECT_EQ(fRatio, 9.0f); // not written
    DWORD dwObjects = 5, dwKinds = 5;
    EXPECT_TRUE(m_manager->GetRenderedGraphicThingInstanceNum(&dwObjects, &dwKinds).empty());
    EXPECT_EQ(dwObjects, 0u);
    EXPECT_EQ(dwKinds, 0u);
    EXPECT_FALSE(m_manager->UpdateMap(1.0f, 1.0f, 0.0f));
    // These calls return nothing to compare. They stand here to show that they can be made before
    // Create without a map to work on.
    m_manager->UpdateAroundAmbience(1.0f, 1.0f, 0.0f);
    m_manager->AddVisiblePortalID(3);
    m_manager->ClearPortal();
    m_manager->RefreshPortal();
    m_manager->SetTerrainRenderSort(1);
    m_manager->SetTransparentTree(false);
    EXPECT_FALSE(m_manager->LoadMap("m11", 0.0f, 0.0f, 0.0f));

    // The position is part of the message, with six decimals as %f prints it, so the line can be
    // tied to the call above.
    EXPECT_TRUE(Logged("CMapManager::GetHeight(1.500000, 2.000000) - \xB8\xCA\xC0\xCC \xBB\xFD\xBC\xBA\xB5\xC7\xC1\xF6 "
                       "\xBE\xCA\xC0\xBA \xBB\xF3\xC5\xC2\xBF\xA1\xBC\xAD \xC1\xA2\xB1\xD9"));
    EXPECT_TRUE(Logged("CMapManager::GetTerrainHeight(3.000000, 4.000000) - \xB8\xCA"));
    EXPECT_TRUE(Logged("CMapManager::GetWaterHeight(5, 6) - map not created"));
    EXPECT_TRUE(Logged("CMapManager::LoadMap(m11) - map not created"));

    // Created but not loaded: the queries that want a ready map still answer their defaults.
    m_manager->Create();
    // Create makes the map object, and only a successful LoadMap makes it ready. The checks below
    // show which calls need which of the two.
    EXPECT_TRUE(m_manager->IsMapCreated());
    EXPECT_FALSE(m_manager->IsMapReady());
    EXPECT_EQ(m_manager->GetShadowMapColor(1.0f, 1.0f), 0xFFFFFFFFu);
    EXPECT_FALSE(m_manager->isPhysicalCollision(D3DXVECTOR3(1.0f, -1.0f, 0.0f)));
    m_manager->SetTransparentTree(false); // only a ready map takes it
    EXPECT_TRUE(m_manager->GetMapOutdoor()->IsTransparentTree());
    // Updating needs just the created map, so it succeeds here although the same call was refused
    // before Create.
    EXPECT_TRUE(m_manager->UpdateMap(1.0f, 1.0f, 0.0f));
}

TEST_F(MapManagerTest, LoadMapFollowsTheMapType)
{
    // Each property names a map type and the log line it must give. Indoor is a known type with a
    // message of its own; outdoor in lower case is not recognised, so the type's spelling is
    // case-sensitive.
    struct
    {
        const char* c_szProperty;
        const char* c_szLine;
    } const cases[] = {
        {"ScriptType MapProperty\r\nMapType Indoor\r\n", "CMapManager::LoadMap() Indoor Map Load Failed"},
        {"ScriptType MapProperty\r\nMapType outdoor\r\n", "CMapManager::LoadMap() Invalid Map Type"},
        {"ScriptType MapProperty\r\nMapType Invalid\r\n", "CMapManager::LoadMap() Invalid Map Type"},
    };
    for (const auto& c : cases)
    {
        const std::string text = c.c_szProperty;
        // The same map name can be used again because each round overwrites MapProperty.txt, the
        // one file that differs.
        MakeMap("m11", 1, 1,
                [&text](mapmaker::TFileMap& files) { files["m11/MapProperty.txt"].assign(text.begin(), text.end()); });
        m_manager->Create(); // clears the type of the last load
        EXPECT_FALSE(m_manager->LoadMap("m11", 10.0f, 10.0f, 0.0f)) << c.c_szProperty;
        EXPECT_FALSE(m_manager->IsMapReady()) << c.c_szProperty;
        EXPECT_TRUE(Logged(c.c_szLine)) << c.c_szProperty;
    }
}

// A map entered without what it is played on (its settings and their texture set, the terrain under the position, a
// terrain whose file is there but cannot be used, a terrain's heights) is refused with the reason; a sector the map
// leaves out altogether is no damage. Each case has a map of its own: files an earlier case wrote stay on disk.
TEST_F(MapManagerTest, AMapEnteredWithoutWhatItIsPlayedOnIsRefusedWithTheReason)
{
    using TEdit = std::function<void(mapmaker::TFileMap&, const std::string&)>;
    // Sector folders are named by three digits of x and three of y, so 001000 is the sector at (1,
    // 0). The map is entered in (0, 0): losing that sector's property file refuses the map, losing
    // the one of (1, 1) does not.
    const struct
    {
        const char* c_szName;
        // The edit also gets the map's name, because the file paths it touches contain it.
        TEdit edit;
        const char* c_szReason; // null: the map loads
    } c_aCases[] = {
        {"ma", [](mapmaker::TFileMap& f, const std::string& m) { f.erase(m + "/Setting.txt"); },
         "ma\\Setting.txt cannot be read as its settings"},
        {"mb", [](mapmaker::TFileMap& f, const std::string& m) { f.erase("textureset/" + m + ".txt"); },
         "its texture set textureset\\mb.txt cannot be loaded"},
        {"mc", [](mapmaker::TFileMap& f, const std::string& m) { f.erase(m + "/000000/AreaProperty.txt"); },
         "mc\\000000\\AreaProperty.txt cannot be read"},
        {"md",
         [](mapmaker::TFileMap& f, const std::string& m)
         {
             const std::string text = "ScriptType Other\r\nAreaName x\r\n";
             // The file is present but of the wrong script type. Unlike a missing file this counts
             // as damage, even though the sector is not the one entered.
             f[m + "/001001/AreaProperty.txt"].assign(text.begin(), text.end());
         },
         "md\\001001\\AreaProperty.txt is not an area property file"},
        {"me", [](mapmaker::TFileMap& f, const std::string& m) { f[m + "/001000/height.raw"].resize(100); },
         "me\\001000\\height.raw cannot be read as the terrain's heights"},
        {"mf", [](mapmaker::TFileMap& f, const std::string& m) { f.erase(m + "/001001/AreaProperty.txt"); }, nullptr},
    };
    for (const auto& c : c_aCases)
    {
        const std::string c_strName = c.c_szName;
        // MakeMap's callback takes just the files, so the lambda binds the map's name for the
        // case.
        MakeMap(c_strName, 2, 2, [&](mapmaker::TFileMap& files) { c.edit(files, c_strName); });
        m_manager->Create();
        // 12800 is half of the 25600 units a sector measures, so the position is the middle of
        // sector (0, 0).
        const bool isLoaded = m_manager->LoadMap(c_strName, 12800.0f, 12800.0f, 0.0f);
        EXPECT_EQ(isLoaded, c.c_szReason == nullptr) << c_strName;
        EXPECT_EQ(m_manager->IsMapReady(), isLoaded) << c_strName;
        // A map that loads leaves the reason empty. The last case checks this after five refusals
        // on the same manager, so an old reason must not linger.
        EXPECT_EQ(m_manager->GetLoadFailure(), c.c_szReason ? c.c_szReason : "") << c_strName;
    }
}

TEST_F(MapManagerTest, LoadedMapAnswersAndTestsBlockedCellsAtTheNegatedY)
{
    MakeMap("m11", 1, 1);
    m_manager->Create();
    ASSERT_TRUE(m_manager->LoadMap("m11", 12800.0f, 12800.0f, 0.0f));
    EXPECT_TRUE(m_manager->IsMapReady());
    const SEnvironmentData* c_pEnvironment = nullptr;
    // Loading registers the map's own environment under index 0 and makes it current, in the
    // manager and in the map alike.
    ASSERT_TRUE(m_manager->GetEnvironmentData(0, &c_pEnvironment));
    EXPECT_EQ(m_manager->GetCurrentEnvironmentData(), c_pEnvironment);
    EXPECT_EQ(m_manager->GetMapOutdoor()->GetEnvironmentDataPtr(), c_pEnvironment);

    // The mapmaker blocks some cells near the middle of each terrain.
    int iBlocked = -1, iFree = -1;
    // Walks cells 121 to 135 of row 128 and notes a blocked and a free one, stopping once both are
    // known. The conditional picks which variable receives i. If 121 to 123 were free and 124
    // blocked, the result would be iFree = 123 and iBlocked = 124.
    for (int i = 121; i < 136 && (iBlocked < 0 || iFree < 0); ++i)
        (m_manager->isAttrOn(i * 100, 128 * 100 + 50, 1) ? iBlocked : iFree) = i;
    // The column numbers come from the generated map, so the test stops here if the row did not
    // hold both kinds.
    ASSERT_GE(iBlocked, 0);
    ASSERT_GE(iFree, 0);
    // 128 * 100 + 50 = 12850 is the middle of row 128, away from the cell edges where rounding
    // could pick a neighbour.
    const float fY = 128 * 100 + 50;
    EXPECT_TRUE(m_manager->isPhysicalCollision(D3DXVECTOR3(iBlocked * 100.0f + 50, -fY, 0.0f)));
    // The collision test negates y before the lookup. A positive 12850 becomes -12850, which lies
    // outside the map, so the blocked cell is not found.
    EXPECT_FALSE(m_manager->isPhysicalCollision(D3DXVECTOR3(iBlocked * 100.0f + 50, fY, 0.0f)));
    EXPECT_FALSE(m_manager->isPhysicalCollision(D3DXVECTOR3(iFree * 100.0f + 50, -fY, 0.0f)));
    // The same question through the static pointer, the way code that knows just the interface
    // asks it.
    EXPECT_EQ(IPhysicsWorld::GetPhysicsWorld()->isPhysicalCollision(D3DXVECTOR3(iBlocked * 100.0f + 50, -fY, 0.0f)),
              true);

    EXPECT_EQ(m_manager->GetTerrainHeight(100.0f, 100.0f), m_manager->GetMapOutdoor()->GetTerrainHeight(100, 100));
    // Without a map the height is 0, so any other value shows that the terrain answered.
    EXPECT_NE(m_manager->GetHeight(100.0f, 100.0f), 0.0f);

    m_manager->SetTransparentTree(false);
    // With a ready map the flag gets through, while a map that was created but not loaded keeps
    // its trees transparent.
    EXPECT_FALSE(m_manager->GetMapOutdoor()->IsTransparentTree());
    m_manager->SetTerrainRenderSort(2);
    EXPECT_EQ(m_manager->GetMapOutdoor()->GetTerrainRenderSort(), 2);

    // The map takes the scene position.
    EXPECT_TRUE(m_manager->UpdateMap(300.0f, 400.0f, 5.0f));
    // The caller passes y as 400 and the map stores -400: the manager turns the map's y into the
    // scene's y on the way.
    EXPECT_EQ(m_manager->GetMapOutdoor()->GetViewerPosition(), D3DXVECTOR3(300.0f, -400.0f, 5.0f));

    // Creating again clears the map: not ready, no name, the registry kept.
    m_manager->Create();
    EXPECT_FALSE(m_manager->IsMapReady());
    EXPECT_TRUE(m_manager->GetMapOutdoor()->GetName().empty());
    EXPECT_EQ(m_manager->GetEnvironmentDataCount(), 1u);

    // Destroy goes further than a second Create: the registry is emptied too, so the current
    // record has to go with it.
    m_manager->Destroy();
    EXPECT_FALSE(m_manager->IsMapCreated());
    EXPECT_EQ(m_manager->GetEnvironmentDataCount(), 0u);
    EXPECT_EQ(m_manager->GetCurrentEnvironmentData(), nullptr);
}

TEST_F(MapManagerTest, UnreadableEnvironmentStillLoadsTheMap)
{
    // Takes away the copy that MakeMap placed where the map looks for its script.
    MakeMap("m11", 1, 1, [](mapmaker::TFileMap& files) { files.erase("quor work/environment/m11.tsenv"); });
    m_manager->Create();
    ASSERT_TRUE(m_manager->LoadMap("m11", 100.0f, 100.0f, 0.0f));
    EXPECT_TRUE(m_manager->IsMapReady());
    // A script that cannot be read leaves no half-filled record behind: nothing is registered and
    // nothing is current.
    EXPECT_EQ(m_manager->GetEnvironmentDataCount(), 0u);
    EXPECT_EQ(m_manager->GetCurrentEnvironmentData(), nullptr);

    // The missing record is told once per load, however many frames are drawn.
    const char* c_szLine = "CMapOutdoor::RenderBeforeLensFlare mc_pEnvironmentData is NULL";
    // The second round loads again without Create. The log is not cleared between rounds, so the
    // expected count equals the round: 1 after the first 20 draws, 2 after the next 20.
    for (size_t uLoad = 1; uLoad <= 2; ++uLoad)
    {
        if (uLoad == 2)
            ASSERT_TRUE(m_manager->LoadMap("m11", 100.0f, 100.0f, 0.0f));
        for (int i = 0; i < 20; ++i)
            m_manager->GetMapOutdoor()->RenderBeforeLensFlare();
        EXPECT_EQ(worldtest::CountOf(Log(), c_szLine), uLoad);
    }
}

TEST_F(MapManagerTest, RegistryKeepsTheLastGoodRecordPerIndex)
{
    WriteText("env/a.tsenv", FogEnvironment(0.25f));
    WriteText("env/b.tsenv", FogEnvironment(0.75f));
    const SEnvironmentData* c_pFirst = nullptr;
    const SEnvironmentData* c_pNow = nullptr;

    // No map has been created yet; the registry works without one.
    ASSERT_TRUE(m_manager->RegisterEnvironmentData(7, "env/a.tsenv"));
    ASSERT_TRUE(m_manager->GetEnvironmentData(7, &c_pFirst));
    EXPECT_FLOAT_EQ(c_pFirst->FogColor.r, 0.25f);

    // A failing second load keeps the first.
    EXPECT_FALSE(m_manager->RegisterEnvironmentData(7, "env/missing.tsenv"));
    ASSERT_TRUE(m_manager->GetEnvironmentData(7, &c_pNow));
    EXPECT_FLOAT_EQ(c_pNow->FogColor.r, 0.25f);

    // A good second load replaces it; a map holding the record keeps a valid pointer.
    m_manager->Create();
    // Record 7 is made current before it is registered again, so the current pointer is in use
    // while the record is replaced.
    m_manager->ResetEnvironmentDataByIndex(7);
    ASSERT_TRUE(m_manager->RegisterEnvironmentData(7, "env/b.tsenv"));
    ASSERT_TRUE(m_manager->GetEnvironmentData(7, &c_pNow));
    EXPECT_FLOAT_EQ(c_pNow->FogColor.r, 0.75f);
    // The current record shows the new colour without another reset, so callers holding it see the
    // replaced content.
    EXPECT_FLOAT_EQ(m_manager->GetCurrentEnvironmentData()->FogColor.r, 0.75f);
    EXPECT_EQ(m_manager->GetEnvironmentDataCount(), 1u);

    // A failed lookup writes null to the output instead of leaving the record found earlier, so a
    // caller cannot go on with the wrong one.
    EXPECT_FALSE(m_manager->GetEnvironmentData(8, &c_pNow));
    EXPECT_EQ(c_pNow, nullptr);

    // A null record changes nothing.
    m_manager->SetEnvironmentData(nullptr);
    m_manager->ResetEnvironmentData(nullptr);
    // Both calls log the refusal, hence two lines, and the record that was current stays.
    EXPECT_EQ(worldtest::CountOf(Log(), "null environment data"), 2u);
    EXPECT_NE(m_manager->GetCurrentEnvironmentData(), nullptr);
}

TEST_F(MapManagerTest, AtlasLinesGiveRecordsWithTheirEnds)
{
    TMapInfoVector kInfos;
    const std::string longName(256, 'n');
    // A line counts if it has a name and four numbers. Words after them are ignored, and a bare
    // newline ends a line as well as CR LF. Blank lines, too few numbers and a name of 256
    // characters are skipped; 255 characters still pass. That leaves four, shifted, the long k
    // name and huge.
    const std::string text = "four 0 0 4 3\r\n"
                             "\r\n"
                             "   \t\r\n"
                             "shifted -100 200 1 2 trailing words\n"
                             "short 1 2 3\r\n"
                             "noNumbers\r\n" +
                             longName + " 0 0 1 1\r\n" + std::string(255, 'k') +
                             " 0 0 1 1\r\n"
                             "huge 2147483647 0 2147483647 -99999999999\r\n";
    EXPECT_EQ(CMapManager::ParseAtlasInfo(text, &kInfos), 4u);
    ASSERT_EQ(kInfos.size(), 4u);
    EXPECT_EQ(kInfos[0].m_strName, "four");
    // An end is the base plus the size times 25600: 0 + 4 * 25600 = 102400, and for y 0 + 3 *
    // 25600 = 76800.
    EXPECT_EQ(kInfos[0].m_dwEndX, 102400);
    EXPECT_EQ(kInfos[0].m_dwEndY, 76800);
    EXPECT_EQ(kInfos[1].m_strName, "shifted");
    // The fields are signed in spite of their dw prefix, so a map may start left of zero: -100 +
    // 25600 = 25500.
    EXPECT_EQ(kInfos[1].m_dwBaseX, -100);
    EXPECT_EQ(kInfos[1].m_dwEndX, 25500);
    EXPECT_EQ(kInfos[1].m_dwEndY, 200 + 2 * 25600);
    EXPECT_EQ(kInfos[2].m_strName.size(), 255u);
    // The end would be far beyond 32 bits and is held at the largest value instead of wrapping
    // round to a negative one.
    EXPECT_EQ(kInfos[3].m_dwEndX, 2147483647);
    EXPECT_EQ(kInfos[3].m_dwSizeY, -2147483647 - 1);
    // The lowest 32-bit value is written as a subtraction because 2147483648 alone does not fit a
    // signed 32-bit integer.
    EXPECT_EQ(kInfos[3].m_dwEndY, -2147483647 - 1);
}

TEST_F(MapManagerTest, AtlasFileFallsBackAndAppends)
{
    WriteText("AtlasInfo.txt", "a 0 0 1 1\r\n\r\nb 25600 0 2 2\r\n");
    WriteText("locale/x/AtlasInfo.txt", "c 0 0 1 1\r\n");

    EXPECT_TRUE(m_manager->LoadAtlasInfo()); // no name: the common file
    EXPECT_EQ(m_manager->GetMapInfoVector().size(), 2u);
    m_manager->SetAtlasInfoFileName("locale/x/AtlasInfo.txt");
    // Loading adds to the list instead of replacing it: two records from the common file and one
    // from the named file make three.
    EXPECT_TRUE(m_manager->LoadAtlasInfo());
    ASSERT_EQ(m_manager->GetMapInfoVector().size(), 3u);
    EXPECT_EQ(m_manager->GetMapInfoVector()[2].m_strName, "c");

    // With the common file gone and nothing written under locale/y, neither source can be read,
    // and the records loaded earlier must survive the failure.
    std::filesystem::remove("AtlasInfo.txt");
    m_manager->SetAtlasInfoFileName("locale/y/AtlasInfo.txt");
    EXPECT_FALSE(m_manager->LoadAtlasInfo());
    EXPECT_EQ(m_manager->GetMapInfoVector().size(), 3u);
}

TEST_F(MapManagerTest, SoftwareTilingIsTakenWhenTheMapIsMade)
{
    // Reserving just stores the wish. The static setting changes when Create builds a new map.
    m_manager->ReserveSoftwareTilingEnable(true);
    EXPECT_FALSE(CMapManager::IsSoftwareTilingEnable());
    m_manager->Create();
    EXPECT_TRUE(CMapManager::IsSoftwareTilingEnable());
    // An existing map is only cleared.
    m_manager->ReserveSoftwareTilingEnable(false);
    m_manager->Create();
    EXPECT_TRUE(CMapManager::IsSoftwareTilingEnable());
    // Destroy removes the map, so the next Create builds one and picks up the false reserved
    // earlier.
    m_manager->Destroy();
    m_manager->Create();
    EXPECT_FALSE(CMapManager::IsSoftwareTilingEnable());
}
} // namespace
