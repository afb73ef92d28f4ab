// The application's background: view-distance sets, shadow levels, warps over an atlas, dungeon portals, target
// marks, the seasonal tree and the collision check of moving characters.
#include "effects/instance/EffectInstance.h"
#include "effects/manager/EffectManager.h"
#include "foundation/config/PythonSystem.h"
#include "foundation/locale/LocaleService.h"
#include "graphics/camera/CameraManager.h"
#include "graphics/culling/CullingManager.h"
#include "platform/window/Window.h"
#include "tests/support/SphereObject.h"
#include "tests/world/WorldFixture.h"
#include "tools/mapmaker/MapMaker.h"
#include "world/area/Area.h"
#include "world/background/BackgroundMiniMap.h"
#include "world/background/PythonBackground.h"
#include "world/map/MapOutdoor.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/TerrainPatch.h"
#include "world/tree/SpeedTreeWrapper.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
// Tests the application's background on maps generated into the test folder. MakeMap writes a map
// and collects its atlas line, Make writes the atlas and builds the background, Initialize creates
// the map object and Warp loads the map under a global position. CTestMap opens the shadow flags
// to the tests, and the background creates it through its CreateMap hook. The recording
// characters, the mini map and the managers are not passed to the background; they take effect by
// being alive in the test.
class CTestMap : public CMapOutdoor
{
public:
    bool DrawsShadow() const { return m_bDrawShadow; }
    bool DrawsCharacterShadow() const { return m_bDrawChrShadow; }
};

class CTestBackground : public CPythonBackground
{
public:
    std::unique_ptr<CMapBase> CreateMap() override { return std::make_unique<CTestMap>(); }
    // The cast holds because CreateMap makes this type. Before Initialize there is no map object
    // to refer to, and after Destroy and Initialize the reference has to be fetched again.
    CTestMap& Map() { return *static_cast<CTestMap*>(GetMapOutdoor()); }
};

// Counts the atlas requests, so that a test can tell a warp that entered a map from one that was
// refused.
class CCountingMiniMap : public IBackgroundMiniMap
{
public:
    bool LoadAtlas() override
    {
        ++m_iLoads;
        return true;
    }
    int m_iLoads = 0;
};

// A background object with a bounding sphere, for the collision check.
using CTestObject = testsupport::CSphereObject;

// Records what the background asks of the characters; each instance is its VID cast to a pointer.
class CRecordingCharacters : public IBackgroundCharacterManager
{
public:
    void RenderShadowMainInstance() override { m_calls.push_back(IntoShadowTexture("main shadow")); }
    void RenderShadowAllInstances() override { m_calls.push_back(IntoShadowTexture("all shadows")); }
    // A shadow pass names where it draws: into the shadow texture or elsewhere.
    std::string IntoShadowTexture(const std::string& c_rCall) const
    {
        // Compares the surface now set as render target with level 0 of the map's shadow texture.
        // Both calls add a reference, which the ComPtr releases.
        ComPtr<IDirect3DSurface8> pTarget, pShadow;
        IDirect3DDevice8* pDevice = CGraphicBase::GetD3DDevice();
        const bool bInto =
            m_pShadowMap && m_pShadowMap->GetCharacterShadowTexture() && pDevice &&
            SUCCEEDED(pDevice->GetRenderTarget(pTarget.GetAddressOf())) &&
            SUCCEEDED(m_pShadowMap->GetCharacterShadowTexture()->GetSurfaceLevel(0, pShadow.GetAddressOf())) &&
            pTarget && pTarget.Get() == pShadow.Get();
        return bInto ? c_rCall : c_rCall + " elsewhere";
    }
    CInstanceBase* GetInstancePtr(DWORD dwVID) override
    {
        // An instance exists exactly when its VID has a position: adding one to the map makes the
        // character appear. The pointer is only a number and must not be followed.
        return m_positions.count(dwVID) ? reinterpret_cast<CInstanceBase*>(uintptr_t(dwVID)) : nullptr;
    }
    // Turns the pointer back into the VID. The lookup throws for a VID without a position, so it
    // is meant for pointers that GetInstancePtr returned.
    void GetPixelPosition(CInstanceBase* pInstance, TPixelPosition* pPosition) override
    {
        *pPosition = m_positions.at(DWORD(reinterpret_cast<uintptr_t>(pInstance)));
    }
    // Every instance shares this one actor, so a test places the moving character by setting
    // m_actor's position.
    CGraphicObjectInstance* GetActorInstancePtr(CInstanceBase*) override { return &m_actor; }
    // An object in neither set is not hit. One in m_adjusting is hit here but passes the later
    // test, and one in m_blocking fails both.
    bool AvoidActorCollision(CInstanceBase*, const CGraphicObjectInstance* c_pObject) override
    {
        m_calls.push_back("avoid");
        return m_adjusting.count(c_pObject) || m_blocking.count(c_pObject);
    }
    bool TestActorCollision(CInstanceBase*, const CGraphicObjectInstance* c_pObject) override
    {
        m_calls.push_back("test");
        return m_blocking.count(c_pObject) != 0;
    }
    void ResetMovement(CInstanceBase*) override { m_calls.push_back("reset"); }
    const TPixelPosition& GetDestinationPixelPositionRef(CInstanceBase*) override { return m_v3Destination; }
    void MoveToDestPixelPosition(CInstanceBase*, const TPixelPosition& c_rDestination) override
    {
        m_calls.push_back("move");
        m_v3Moved = c_rDestination;
    }

    std::vector<std::string> m_calls;
    const CMapOutdoor* m_pShadowMap = nullptr;
    std::map<DWORD, TPixelPosition> m_positions;
    std::set<const CGraphicObjectInstance*> m_adjusting;
    std::set<const CGraphicObjectInstance*> m_blocking;
    CTestObject m_actor;
    // A destination that differs from m_v3Moved's zero start, so a recorded move shows where its
    // target came from.
    TPixelPosition m_v3Destination{300.0f, -400.0f, 0.0f};
    TPixelPosition m_v3Moved{0.0f, 0.0f, 0.0f};
};

class BackgroundTest : public worldtest::WorldFixture
{
public:
    void SetUp() override
    {
        WorldFixture::SetUp();
        CreateWindowed();
        CMapOutdoor::ResetReleaseStamp();
        CPythonBackground::ResetPropertyRegistration();
    }
    void TearDown() override
    {
        // The background goes first, since its map holds terrains and areas, and the calls below
        // take down the systems those belong to.
        m_background.reset();
        CMapOutdoor::ResetReleaseStamp();
        CTerrain::DestroySystem();
        CArea::DestroySystem();
        CTerrainPatch::SOFTWARE_TRANSFORM_PATCH_ENABLE = false;
        WorldFixture::TearDown();
    }

    // A map's files as loose files, its environment where the map's name resolves.
    void MakeMap(const std::string& c_rName, uint32_t uBaseX, uint32_t uBaseY, unsigned uWidth = 1)
    {
        // The bases are global units, and a sector is 25600 wide, so a map of width 1 at base
        // 25600 begins where one at base 0 ends.
        mapmaker::SMapOptions options;
        options.name = c_rName;
        options.width = uWidth;
        options.textureCount = 1;
        options.baseX = uBaseX;
        options.baseY = uBaseY;
        mapmaker::TFileMap files = mapmaker::MakeMapFiles(options);
        files["quor work/environment/" + c_rName + ".tsenv"] = files["environment/" + c_rName + ".tsenv"];
        // Every map generates its own atlas file. The lines are gathered here and the file is
        // taken out of the set, so that Make can write one atlas naming all the maps.
        m_strAtlas += std::string(files["AtlasInfo.txt"].begin(), files["AtlasInfo.txt"].end());
        files.erase("AtlasInfo.txt");
        std::string error;
        ASSERT_TRUE(mapmaker::WriteFolder(files, ".", &error)) << error;
    }

    // The atlas written where the locale names it, then the background that reads it.
    CTestBackground& Make()
    {
        // Without a map no atlas is written, and the background starts with none. A test may also
        // fill m_strAtlas by hand to name a map that has no files.
        if (!m_strAtlas.empty())
            WriteText(std::string(LocaleService_GetLocalePath()) + "/AtlasInfo.txt", m_strAtlas);
        // A second call would replace the background and leave references from the first one
        // dangling.
        m_background = std::make_unique<CTestBackground>();
        return *m_background;
    }

    std::string m_strAtlas;
    std::unique_ptr<CTestBackground> m_background;
};

TEST_F(BackgroundTest, ViewDistanceSetsHoldTheExactFractionsOfTheFarClip)
{
    const SViewDistanceSet c_kSet = SViewDistanceSet::FromFarClip(25600.0f);
    // The factors of the far clip are 0.6 for the sky box, 0.5 for the fog start and 0.7 for its
    // end: 25600 * 0.6 = 15360. The comparison is exact, without a tolerance for rounding.
    EXPECT_EQ(c_kSet.m_v3SkyBoxScale, D3DXVECTOR3(15360.0f, 15360.0f, 15360.0f));
    EXPECT_EQ(c_kSet.m_fFogStart, 12800.0f);
    EXPECT_EQ(c_kSet.m_fFogEnd, 17920.0f);
}

TEST_F(BackgroundTest, ViewDistanceSetsBeforeAndAfterAMap)
{
    CTestBackground& rBackground = Make();
    for (const SViewDistanceSet& c_rkSet : rBackground.GetViewDistanceSets())
    {
        EXPECT_FLOAT_EQ(c_rkSet.m_fFogStart, 12800.0f);
        EXPECT_FLOAT_EQ(c_rkSet.m_fFogEnd, 17920.0f);
        EXPECT_FLOAT_EQ(c_rkSet.m_fFarClip, 25600.0f);
        EXPECT_FLOAT_EQ(c_rkSet.m_v3SkyBoxScale.z, 15360.0f);
    }

    int iNum = 0;
    float fStart = 0.0f, fEnd = 0.0f, fFar = 0.0f;
    // The sets hold 25600, yet without a map these getters give fixed values: set number 4, fog
    // from 10000 to 15000 and a far clip of 50000.
    EXPECT_FLOAT_EQ(rBackground.GetFarClip(), 50000.0f);
    rBackground.GetDistanceSetInfo(&iNum, &fStart, &fEnd, &fFar);
    EXPECT_EQ(iNum, 4);
    EXPECT_FLOAT_EQ(fStart, 10000.0f);
    EXPECT_FLOAT_EQ(fEnd, 15000.0f);
    EXPECT_FLOAT_EQ(fFar, 50000.0f);

    ASSERT_TRUE(rBackground.Initialize());
    // The map object exists but no environment is set, so the choice is logged and dropped, and
    // the number stays at 0.
    rBackground.SelectViewDistanceNum(DISTANCE2);
    EXPECT_TRUE(Logged("CPythonBackground::SelectViewDistanceNum(int eNum=2) mc_pcurEnvironmentData is NULL"));
    EXPECT_EQ(rBackground.GetViewDistanceNum(), DISTANCE0);

    WriteText("reserved.tsenv", "reserved 1\r\n");
    ASSERT_TRUE(rBackground.RegisterEnvironmentData(3, "reserved.tsenv"));
    const SEnvironmentData* c_pEnvironment = nullptr;
    ASSERT_TRUE(rBackground.GetEnvironmentData(3, &c_pEnvironment));
    rBackground.SetEnvironmentData(c_pEnvironment);

    rBackground.SelectViewDistanceNum(DISTANCE2);
    // The set is changed after it was chosen, and the change still reaches the current
    // environment: 10000 gives fog from 5000 to 7000 and a sky box of 6000.
    rBackground.SetViewDistanceSet(DISTANCE2, 10000.0f);
    rBackground.GetDistanceSetInfo(&iNum, &fStart, &fEnd, &fFar);
    EXPECT_EQ(iNum, 2);
    EXPECT_FLOAT_EQ(fStart, 5000.0f);
    EXPECT_FLOAT_EQ(fEnd, 7000.0f);
    EXPECT_FLOAT_EQ(fFar, 10000.0f);
    // The reserved record takes the chosen set's fog and sky box.
    EXPECT_FLOAT_EQ(c_pEnvironment->GetFogNearDistance(), 5000.0f);
    EXPECT_FLOAT_EQ(c_pEnvironment->GetFogFarDistance(), 7000.0f);
    EXPECT_FLOAT_EQ(c_pEnvironment->v3SkyBoxScale.x, 6000.0f);

    // Sets outside 0..4 change nothing.
    const auto kBefore = rBackground.GetViewDistanceSets();
    rBackground.SetViewDistanceSet(7, 1.0f);
    rBackground.SetViewDistanceSet(-1, 1.0f);
    rBackground.SelectViewDistanceNum(7);
    EXPECT_EQ(rBackground.GetViewDistanceNum(), DISTANCE2);
    for (size_t i = 0; i < kBefore.size(); ++i)
        EXPECT_FLOAT_EQ(rBackground.GetViewDistanceSets()[i].m_fFarClip, kBefore[i].m_fFarClip);

    // A far clip of 0 falls back to 25600 when it is read, with a log line naming the set.
    rBackground.SetViewDistanceSet(DISTANCE2, 0.0f);
    EXPECT_FLOAT_EQ(rBackground.GetFarClip(), 25600.0f);
    EXPECT_TRUE(Logged("CPythonBackground::GetFarClip m_eViewDistanceNum=2"));
}

TEST_F(BackgroundTest, ShadowLevelsSwitchTheMapOncePerChange)
{
    CTestBackground& rBackground = Make();
    // Without a map object the call reports failure. The same call succeeds further down, once
    // Initialize has run.
    EXPECT_FALSE(rBackground.SetShadowLevel(SHADOW_ALL_HIGH));
    ASSERT_TRUE(rBackground.Initialize());

    EXPECT_TRUE(rBackground.SetShadowLevel(SHADOW_GROUND));
    EXPECT_TRUE(rBackground.Map().DrawsShadow());
    EXPECT_FALSE(rBackground.Map().DrawsCharacterShadow());
    EXPECT_EQ(rBackground.Map().GetShadowTextureSize(), 512);
    // The levels go up and come back, so the last step shows that the texture also shrinks from
    // 2048 to 512.
    for (const auto& [iLevel, wSize] : {std::pair{SHADOW_ALL_HIGH, 1024}, {SHADOW_ALL_MAX, 2048}, {SHADOW_ALL, 512}})
    {
        EXPECT_TRUE(rBackground.SetShadowLevel(iLevel));
        EXPECT_EQ(rBackground.Map().GetShadowTextureSize(), wSize) << iLevel;
    }
    EXPECT_TRUE(rBackground.SetShadowLevel(SHADOW_ALL));
    EXPECT_TRUE(rBackground.Map().DrawsCharacterShadow());
    // Level 0 leaves the character shadows as they were.
    EXPECT_TRUE(rBackground.SetShadowLevel(SHADOW_NONE));
    EXPECT_FALSE(rBackground.Map().DrawsShadow());
    EXPECT_TRUE(rBackground.Map().DrawsCharacterShadow());

    // The same level twice applies once; an unknown level is kept and switches nothing.
    EXPECT_TRUE(rBackground.SetShadowLevel(SHADOW_ALL_HIGH));
    // Switched off behind the background's back: had the second call applied the level again, the
    // flag would be on. It returns true although it did nothing.
    rBackground.Map().SetDrawShadow(false);
    EXPECT_TRUE(rBackground.SetShadowLevel(SHADOW_ALL_HIGH));
    EXPECT_FALSE(rBackground.Map().DrawsShadow());
    // The number 7 is stored and the call returns true, but the map keeps the flag that was set by
    // hand.
    EXPECT_TRUE(rBackground.SetShadowLevel(7));
    EXPECT_EQ(rBackground.GetShadowLevel(), 7);
    EXPECT_FALSE(rBackground.Map().DrawsShadow());
}

TEST_F(BackgroundTest, WarpFindsTheMapHoldingAGlobalPosition)
{
    MakeMap("map_a", 0, 0);
    MakeMap("map_b", 25600, 0);
    CCountingMiniMap miniMap;
    CTestBackground& rBackground = Make();
    ASSERT_EQ(rBackground.GetMapInfoVector().size(), 2u);
    ASSERT_TRUE(rBackground.Initialize());

    // The end of one map is the start of the next.
    rBackground.Warp(25600, 1000);
    ASSERT_TRUE(rBackground.IsMapReady());
    EXPECT_STREQ(rBackground.GetWarpMapName(), "map_b");
    EXPECT_EQ(miniMap.m_iLoads, 1);
    // The conversion changes its arguments in place by the base of the current map: 30000 - 25600
    // = 4400. The way back adds it again.
    LONG lx = 30000, ly = 1000;
    rBackground.GlobalPositionToLocalPosition(lx, ly);
    EXPECT_EQ(lx, 30000 - 25600);
    EXPECT_EQ(ly, 1000);
    rBackground.LocalPositionToGlobalPosition(lx, ly);
    EXPECT_EQ(lx, 30000);
    EXPECT_FALSE(rBackground.Map().IsDungeon());

    // map_b ends at 51200, so no map holds 60000. The refused warp keeps the current map and does
    // not load the mini map's atlas again.
    rBackground.Warp(60000, 10);
    EXPECT_TRUE(Logged("NOT_FOUND_GLOBAL_POSITION(60000, 10)"));
    EXPECT_STREQ(rBackground.GetWarpMapName(), "map_b");
    EXPECT_EQ(miniMap.m_iLoads, 1);

    rBackground.Warp(25599, 25599);
    EXPECT_STREQ(rBackground.GetWarpMapName(), "map_a");
}

TEST_F(BackgroundTest, AMapThatFailsToLoadEndsTheClient)
{
    // The atlas names a map of one by one sector whose files were not written, so the lookup
    // succeeds and the loading fails.
    m_strAtlas = "map_missing 0 0 1 1\r\n";
    CTestBackground& rBackground = Make();
    ASSERT_TRUE(rBackground.Initialize());
    rBackground.Warp(100, 100);
    EXPECT_FALSE(rBackground.IsMapReady());
    MSG msg{};
    // Failure to load posts the quit message. PM_REMOVE takes it off the queue, or a later test in
    // this process would find it. It has to be the first message the queue yields.
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message == WM_QUIT);
}

TEST_F(BackgroundTest, DungeonMapsDrawNoTerrainAndUsePortals)
{
    MakeMap("map_d", 0, 0);
    CTestBackground& rBackground = Make();
    // The name is registered before the warp, because the loaded map is expected to be a dungeon
    // straight away.
    rBackground.RegisterDungeonMapName("map_d");
    ASSERT_TRUE(rBackground.Initialize());
    rBackground.Warp(12800, 12800);
    ASSERT_TRUE(rBackground.IsMapReady());
    EXPECT_TRUE(rBackground.Map().IsDungeon());
    EXPECT_TRUE(rBackground.Map().IsEnablePortal());
    EXPECT_TRUE(rBackground.GetShownPortalIDs().empty());

    // An object above the character carrying portal ids: the first update shows them.
    CCullingManager culling;
    CTestObject object;
    // Scene y is the negative of the y given to Update, so -12800 lies over the character at
    // 12800. The object hangs 2000 above it.
    object.SetPosition(12800.0f, -12800.0f, 2000.0f);
    object.SetPortal(0, 4);
    object.SetPortal(1, 2);
    object.SetPortal(3, 9); // after the first empty slot: not read
    object.RegisterBoundingSphere();
    // The object is registered before this update, and the background asks for objects afterwards,
    // so the order of these steps matters.
    culling.Update();
    rBackground.Update(12800.0f, 12800.0f, 0.0f);
    // Slots 0 and 1 hold 4 and 2, and slot 2 is empty, which ends the reading. The ids come out as
    // a sorted set.
    EXPECT_EQ(rBackground.GetShownPortalIDs(), (CPythonBackground::TPortalIDSet{2, 4}));
}

TEST_F(BackgroundTest, CheckAdvancingAgainstBackgroundObjects)
{
    MakeMap("map_c", 0, 0);
    CTestBackground& rBackground = Make();
    CRecordingCharacters characters;
    // A made-up handle, passed through to the recording characters, which do not follow it.
    CInstanceBase* pInstance = reinterpret_cast<CInstanceBase*>(uintptr_t(1));
    // No map ready: every move goes on.
    EXPECT_TRUE(rBackground.CheckAdvancing(pInstance));
    ASSERT_TRUE(rBackground.Initialize());
    rBackground.Warp(1000, 1000);
    ASSERT_TRUE(rBackground.IsMapReady());

    CCullingManager culling;
    CTestObject wall;
    wall.SetPosition(500.0f, -500.0f, 0.0f);
    wall.RegisterBoundingSphere();
    culling.Update();
    // The actor stands 20 units from the wall's center, close enough for the background to pick
    // the wall as a candidate.
    characters.m_actor.SetPosition(520.0f, -500.0f, 0.0f);

    // The wall is in neither set, so the first pass finds no hit. There is no second pass and the
    // movement is left alone.
    EXPECT_FALSE(rBackground.CheckAdvancing(pInstance));
    EXPECT_EQ(characters.m_calls, (std::vector<std::string>{"avoid"}));

    characters.m_calls.clear();
    // Now the first pass reports a hit and the second finds the way free. The character is sent on
    // to its stored destination, 300, -400.
    characters.m_adjusting.insert(&wall);
    EXPECT_FALSE(rBackground.CheckAdvancing(pInstance));
    EXPECT_EQ(characters.m_calls, (std::vector<std::string>{"avoid", "test", "move"}));
    EXPECT_FLOAT_EQ(characters.m_v3Moved.x, 300.0f);
    EXPECT_FLOAT_EQ(characters.m_v3Moved.y, -400.0f);

    characters.m_calls.clear();
    // The wall is in both sets now. The second pass looks only at the blocking one, so it still
    // hits: the movement is reset and the result is true.
    characters.m_blocking.insert(&wall);
    EXPECT_TRUE(rBackground.CheckAdvancing(pInstance));
    EXPECT_EQ(characters.m_calls, (std::vector<std::string>{"avoid", "test", "reset"}));
}
TEST_F(BackgroundTest, GroundTargetsWaitForTheirTerrain)
{
    MakeMap("map_t", 0, 0, 4);
    CTestBackground& rBackground = Make();
    // Without a map object the marks are only filed.
    rBackground.CreateTargetEffect(1, 100, 100);
    rBackground.CreateCharacterTargetEffect(2, 77);
    rBackground.DeleteTargetEffect(1);
    EXPECT_TRUE(rBackground.GetPendingGroundTargets().empty());

    ASSERT_TRUE(rBackground.Initialize());
    rBackground.Warp(1000, 1000);
    ASSERT_TRUE(rBackground.IsMapReady());
    // The fourth terrain is not loaded from the first: its height reads 0 and the mark waits.
    rBackground.CreateTargetEffect(3, 3 * 25600 + 500, 1000);
    ASSERT_EQ(rBackground.GetPendingGroundTargets().size(), 1u);
    EXPECT_EQ(rBackground.GetPendingGroundTargets().at(3), std::make_pair(LONG(3 * 25600 + 500), LONG(-1000)));
    // A second request under the id keeps the first position.
    rBackground.CreateTargetEffect(3, 3 * 25600 + 900, 1000);
    EXPECT_EQ(rBackground.GetPendingGroundTargets().at(3).first, 3 * 25600 + 500);

    // The character still stands in the first sector, so an update alone does not place the mark.
    rBackground.Update(1000.0f, 1000.0f, 0.0f);
    EXPECT_EQ(rBackground.GetPendingGroundTargets().size(), 1u);
    // Walking there loads the terrain: the frame after, the mark is placed and no longer waits.
    rBackground.Update(2 * 25600 + 12800.0f, 1000.0f, 0.0f);
    rBackground.Update(2 * 25600 + 12800.0f, 1000.0f, 0.0f);
    EXPECT_TRUE(rBackground.GetPendingGroundTargets().empty());

    // Character targets: an existing id keeps its character; ground marks under that id are refused.
    rBackground.CreateCharacterTargetEffect(5, 100);
    rBackground.CreateCharacterTargetEffect(5, 200);
    EXPECT_EQ(rBackground.GetCharacterTargets().at(5), 100u);
    // Without the refusal this far position would be waiting for its terrain, as id 3 did, and the
    // list would not be empty.
    rBackground.CreateTargetEffect(5, 3 * 25600 + 500, 1000);
    EXPECT_TRUE(rBackground.GetPendingGroundTargets().empty());
    rBackground.DeleteTargetEffect(5);
    // Empty also means that the target filed under id 2 before Initialize is gone by now, not just
    // id 5.
    EXPECT_TRUE(rBackground.GetCharacterTargets().empty());
}

TEST_F(BackgroundTest, TheTreeStandsOnTheSnowMapAndItsLevelIsKeptForTheNextWarp)
{
    MakeMap("map_n_snowm_01", 0, 0);
    MakeMap("map_other", 25600, 0);
    // Only the third tree's file exists: a tree stands only when that row is chosen.
    const std::string strTree = testsupport::ReadFile(m_dir.Path() / "tree/test.spt");
    // The test tree's data is stored under the third tree's name. Levels 5 and 3 both show a tree
    // below, so both choose that row.
    WriteText("quor work/tree/christmastree3.spt", strTree);
    CTestBackground& rBackground = Make();
    rBackground.SetXMasTree(5);
    EXPECT_EQ(rBackground.GetXMasTreeLevel(), 0); // no map object: nothing, not even the level
    ASSERT_TRUE(rBackground.Initialize());

    rBackground.Warp(100, 100);
    ASSERT_STREQ(rBackground.GetWarpMapName(), "map_n_snowm_01");
    rBackground.SetXMasTree(5);
    ASSERT_NE(rBackground.Map().GetXMasTree(), nullptr);
    // The tree has a fixed place on this map, which does not depend on where the warp arrived.
    EXPECT_EQ(rBackground.Map().GetXMasTree()->GetPosition(), D3DXVECTOR3(76500.0f, -60900.0f, 20215.0f));
    rBackground.SetXMasTree(-1); // row 0, whose file is missing
    EXPECT_EQ(rBackground.Map().GetXMasTree(), nullptr);
    rBackground.SetXMasTree(3);
    EXPECT_NE(rBackground.Map().GetXMasTree(), nullptr);
    // Sets the level back to 5, so the check after the warp cannot be met by the 3 used just
    // before.
    rBackground.SetXMasTree(5);

    // The other map shows no tree, but the level survives. Returning to the snow map puts the tree
    // up without another SetXMasTree call.
    rBackground.Warp(25600 + 100, 100);
    EXPECT_EQ(rBackground.Map().GetXMasTree(), nullptr);
    EXPECT_EQ(rBackground.GetXMasTreeLevel(), 5);
    rBackground.Warp(100, 100);
    EXPECT_NE(rBackground.Map().GetXMasTree(), nullptr);
}

// Entering a map as the client does makes the shadow texture: no device reset is needed before shadows draw.
TEST_F(BackgroundTest, CharacterShadowsAreDrawnIntoTheShadowTextureByLevel)
{
    MakeMap("map_s", 0, 0);
    CTestBackground& rBackground = Make();
    CRecordingCharacters characters;
    CCameraManager cameras;
    ASSERT_TRUE(rBackground.Initialize());
    rBackground.Warp(12800, 12800);
    ASSERT_TRUE(rBackground.IsMapReady());
    // The recorder has to know the map whose texture is expected; without it every pass would be
    // noted as "elsewhere".
    characters.m_pShadowMap = &rBackground.Map();

    for (const auto& [iLevel, c_szDrawn] : {std::pair{SHADOW_GROUND, ""},
                                            {SHADOW_GROUND_AND_SOLO, "main shadow"},
                                            {SHADOW_ALL, "all shadows"},
                                            {SHADOW_ALL_MAX, "all shadows"}})
    {
        // Cleared in each round, so the comparison sees the passes of one level only.
        characters.m_calls.clear();
        rBackground.SetShadowLevel(iLevel);
        rBackground.RenderCharacterShadowToTexture();
        // An empty text stands for no pass at all. It becomes an empty list, because a list
        // holding one empty string would not match.
        EXPECT_EQ(characters.m_calls, *c_szDrawn ? std::vector<std::string>{c_szDrawn} : std::vector<std::string>{})
            << iLevel;
    }
}

// The game enters every map so: Destroy, Initialize (a fresh map object, without shadows), Warp, and the configured
// level handed on. The second map of a row at the same level draws the same shadows as the first.
TEST_F(BackgroundTest, EveryMapEnteredDrawsTheConfiguredShadows)
{
    MakeMap("map_a", 0, 0);
    MakeMap("map_b", 25600, 0);
    CTestBackground& rBackground = Make();
    // Holds the configured level, which RefreshShadowLevel reads and passes to the background.
    CPythonSystem system;
    CRecordingCharacters characters;
    CCameraManager cameras;

    // One row gives a level and what it must yield: terrain shadows, character shadows, the
    // texture's edge length and the passes drawn. The last row follows the 2048 one, so its 512
    // shows that a fresh map does not inherit the size.
    struct SRow
    {
        int iLevel;
        bool bTerrain;
        bool bCharacter;
        UINT uSize;
        std::vector<std::string> drawn;
    };
    const SRow c_akRows[] = {
        {SHADOW_GROUND, true, false, 512, {}},
        {SHADOW_GROUND_AND_SOLO, true, true, 512, {"main shadow"}},
        {SHADOW_ALL, true, true, 512, {"all shadows"}},
        {SHADOW_ALL_HIGH, true, true, 1024, {"all shadows"}},
        {SHADOW_ALL_MAX, true, true, 2048, {"all shadows"}},
        // Level 0 leaves the character shadows as the fresh map object has them: off.
        {SHADOW_NONE, false, false, 512, {}},
    };
    for (const SRow& c_rkRow : c_akRows)
    {
        system.SetShadowLevel(UINT(c_rkRow.iLevel));
        // Two maps are entered at the same level. A repeated level is normally not applied again,
        // so the second map shows whether its new map object gets the level all the same.
        for (const char* c_szMap : {"map_a", "map_b"})
        {
            const std::string strWhere = std::string(c_szMap) + " at level " + std::to_string(c_rkRow.iLevel);
            rBackground.Destroy();
            ASSERT_TRUE(rBackground.Initialize());
            // The x values are the middles of the two maps: 12800, and 25600 + 12800 = 38400.
            rBackground.Warp(std::string(c_szMap) == "map_a" ? 12800 : 25600 + 12800, 12800);
            // Has to come after Initialize, since the new map object starts without shadows
            // whatever level the background had before.
            rBackground.RefreshShadowLevel();
            ASSERT_TRUE(rBackground.IsMapReady()) << strWhere;
            ASSERT_STREQ(rBackground.GetWarpMapName(), c_szMap);

            // Fetched inside the loop because Destroy and Initialize replaced the map object. The
            // recorder is pointed at the new one for the same reason.
            CTestMap& rMap = rBackground.Map();
            EXPECT_EQ(rMap.DrawsShadow(), c_rkRow.bTerrain) << strWhere;
            EXPECT_EQ(rMap.DrawsCharacterShadow(), c_rkRow.bCharacter) << strWhere;
            characters.m_pShadowMap = &rMap;
            characters.m_calls.clear();
            rBackground.RenderCharacterShadowToTexture();
            EXPECT_EQ(characters.m_calls, c_rkRow.drawn) << strWhere;

            // The texture the characters are drawn into has the level's size.
            IDirect3DTexture8* pTexture = rMap.GetCharacterShadowTexture();
            D3DSURFACE_DESC kDesc{};
            // The pointer is tested before the size is read. A texture is expected at level 0 too,
            // where nothing is drawn into it.
            ASSERT_TRUE(pTexture && SUCCEEDED(pTexture->GetLevelDesc(0, &kDesc))) << strWhere;
            EXPECT_EQ(kDesc.Width, c_rkRow.uSize) << strWhere;
            EXPECT_EQ(rMap.GetShadowTextureSize(), c_rkRow.uSize) << strWhere;
        }
    }
}

TEST_F(BackgroundTest, ACharacterTargetFollowsItsInstance)
{
    MakeMap("map_m", 0, 0);
    // The effect file that the mark needs is written before the background is used; it holds
    // nothing but a bounding sphere radius.
    WriteText("quor work/effect/etc/direction/direction_land.tse", "BoundingSphereRadius 0\n");
    CTestBackground& rBackground = Make();
    CRecordingCharacters characters;
    CEffectManager effects;
    ASSERT_TRUE(rBackground.Initialize());
    rBackground.Warp(12800, 12800);
    ASSERT_TRUE(rBackground.IsMapReady());

    // The mark has id 4 and follows the character with VID 77, which has no position yet and so
    // does not exist for the recorder.
    rBackground.CreateCharacterTargetEffect(4, 77);
    rBackground.Update(12800.0f, 12800.0f, 0.0f);
    EXPECT_TRUE(rBackground.Map().GetTargetEffects().empty()); // no such instance yet: the target waits
    // Giving VID 77 a position makes GetInstancePtr find it, and the next update creates the mark.
    characters.m_positions[77] = TPixelPosition(1000.0f, -2000.0f, 30.0f);
    rBackground.Update(12800.0f, 12800.0f, 0.0f);
    ASSERT_EQ(rBackground.Map().GetTargetEffects().count(4), 1u);
    // The mark follows the instance, y turned back for the scene.
    characters.m_positions[77] = TPixelPosition(1500.0f, -2500.0f, 40.0f);
    rBackground.Update(12800.0f, 12800.0f, 0.0f);
    // The map keeps an effect instance under the target's id. It has to be selected in the effect
    // manager before its matrix can be read.
    ASSERT_TRUE(effects.SelectEffectInstance(rBackground.Map().GetTargetEffects().at(4)));
    const D3DXMATRIX& c_rmatGlobal = effects.GetSelectedInstance()->GetGlobalMatrix();
    // The fourth row of a Direct3D matrix holds the translation. The instance's y of -2500 appears
    // as 2500, while x and z are taken over as they are.
    EXPECT_EQ(D3DXVECTOR3(c_rmatGlobal._41, c_rmatGlobal._42, c_rmatGlobal._43), D3DXVECTOR3(1500.0f, 2500.0f, 40.0f));
}
} // namespace
