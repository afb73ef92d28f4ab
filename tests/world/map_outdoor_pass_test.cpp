// The outdoor map around the character: picking, shadow receivers and PC blockers, guild areas and target marks,
// and the drawing passes as the device records them.
#include "effects/manager/EffectManager.h"
#include "graphics/attribute/AttributeData.h"
#include "graphics/attribute/AttributeInstance.h"
#include "graphics/culling/CullingManager.h"
#include "models/thing/GraphicThingInstance.h"
#include "platform/Clock.h"
#include "tests/world/TerrainFixture.h"
#include "world/map/ActorBuildingTest.h"
#include "world/tree/SpeedTreeWrapper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

namespace
{
using worldtest::CMapOutdoorProbe;

// Height data: one flat triangle at height z, wide enough to cover 1,000 units around the model's origin.
std::unique_ptr<CAttributeData> RoofData(float z)
{
    // The data is built in memory as OnLoad reads it: the header bytes, 32 zero bytes, the vertex
    // count in 4 bytes and then 12 bytes per vertex. For the three vertices here that makes 22 +
    // 32 + 4 + 36 = 94 bytes.
    auto pData = std::make_unique<CAttributeData>("roof.tdatr");
    const std::vector<D3DXVECTOR3> vertices = {{-3000, -3000, z}, {3000, -3000, z}, {0, 3000, z}};
    std::vector<BYTE> bytes = {'A', 't', 't', 'r', 'i', 'b', 'u', 't', 'e', 'D', 'a',
                               't', 'a', 0,   0,   0,   0,   0,   1,   0,   0,   0};
    bytes.resize(bytes.size() + 32, 0);
    const DWORD dwCount = DWORD(vertices.size());
    bytes.insert(bytes.end(), reinterpret_cast<const BYTE*>(&dwCount), reinterpret_cast<const BYTE*>(&dwCount) + 4);
    for (const D3DXVECTOR3& v : vertices)
        bytes.insert(bytes.end(), reinterpret_cast<const BYTE*>(&v), reinterpret_cast<const BYTE*>(&v) + 12);
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_TRUE(pData->OnLoad(int(bytes.size()), bytes.data()));
    return pData;
}

// A placed object of any kind: a sphere of collision and, optionally, height data; it counts its drawing.
class CTestObject : public CGraphicObjectInstance
{
public:
    // The order matters: the position has to be set and transformed before GetTransform is handed
    // to the collision record, and m_fRadius is filled in the initializer list because
    // GetBoundingSphere reports it.
    CTestObject(DWORD dwType, const D3DXVECTOR3& c_rv3Position, float fRadius = 50.0f)
        : m_dwType(dwType), m_fRadius(fRadius)
    {
        SetPosition(c_rv3Position);
        Transform();
        SStaticCollisionRecord record;
        record.dwType = COLLISION_TYPE_SPHERE;
        record.fDimensions[0] = fRadius;
        AddCollision(record, GetTransform());
        RegisterBoundingSphere();
    }
    // Height data is optional, so the pointer may still be null. The instance came from
    // CAttributeInstance::New and goes back through Delete, which has to happen before the fixture
    // calls DestroySystem.
    ~CTestObject() override
    {
        if (m_pHeight)
            CAttributeInstance::Delete(m_pHeight);
    }
    // The object owns the attribute instance but not pData, which has to outlive it; the fixture
    // keeps the data in m_roofs for that. The instance takes the transform as it is at this call,
    // so place the object first.
    void SetHeightData(CAttributeData* pData)
    {
        m_pHeight = CAttributeInstance::New();
        m_pHeight->SetObjectPointer(pData);
        m_pHeight->UpdateTransform(GetTransform());
        UpdateHeightInstance(m_pHeight);
    }

    DWORD GetType() const override { return m_dwType; }
    // Reports the position and the radius given at construction, so a test decides exactly where
    // culling finds the object, with no model loaded.
    bool GetBoundingSphere(D3DXVECTOR3& v3Center, float& fRadius) override
    {
        v3Center = m_v3Position;
        fRadius = m_fRadius;
        return true;
    }
    void OnRender() override { ++m_iRenders; }
    void OnBlendRender() override { ++m_iBlendRenders; }
    void OnRenderShadow() override {}
    void OnRenderShadowReceiver() override { ++m_iReceiverRenders; }
    void OnRenderPCBlocker() override { ++m_iBlockerRenders; }
    void OnUpdateCollisionData(const CStaticCollisionDataVector*) override {}
    void OnUpdateHeightInstance(CAttributeInstance* pAttributeInstance) override
    {
        m_pHeightAttributeInstance = pAttributeInstance;
    }
    // Without height data the null check answers false, and such an object can count only through
    // its collision shape.
    bool OnGetObjectHeight(float fx, float fy, float* pfHeight) override
    {
        return m_pHeightAttributeInstance && m_pHeightAttributeInstance->GetHeight(fx, fy, pfHeight);
    }

    int m_iRenders = 0, m_iBlendRenders = 0, m_iReceiverRenders = 0, m_iBlockerRenders = 0;

private:
    DWORD m_dwType;
    float m_fRadius;
    CAttributeInstance* m_pHeight = nullptr;
};

// A model instance with height data and a large sphere, for picking.
class CTestThing : public CGraphicThingInstance
{
public:
    // Sets up its height data like CTestObject::SetHeightData, but on a real
    // CGraphicThingInstance. The data is borrowed and has to outlive the object.
    CTestThing(const D3DXVECTOR3& c_rv3Position, CAttributeData* pData)
    {
        SetPosition(c_rv3Position);
        Transform();
        m_pHeight = CAttributeInstance::New();
        m_pHeight->SetObjectPointer(pData);
        m_pHeight->UpdateTransform(GetTransform());
        UpdateHeightInstance(m_pHeight);
        RegisterBoundingSphere();
    }
    ~CTestThing() override
    {
        // The base was given the height instance through UpdateHeightInstance, so the object is
        // cleared first and the instance deleted after it.
        Clear();
        CAttributeInstance::Delete(m_pHeight);
    }
    bool GetBoundingSphere(D3DXVECTOR3& v3Center, float& fRadius) override
    {
        // No model is loaded, so the sphere is given by hand. With the object at z 0 it reaches up
        // to z 1,000; a roof at 1,100 lies above it, but a ray straight down through the centre
        // still crosses the sphere.
        v3Center = m_v3Position;
        fRadius = 1000.0f;
        return true;
    }

private:
    CAttributeInstance* m_pHeight = nullptr;
};

// Derives from CScreen to reach its static pick ray, so a test can aim without a mouse position.
// The ray is shared and stays set until the next SetRay.
struct ScreenProbe : CScreen
{
    static void SetRay(const CRay& c_rRay) { ms_Ray = c_rRay; }
};

// Answers yes for any object, which lets an actor count as a building. The map finds it through
// IActorBuildingTest::Register, and the fixture takes it out again after the test.
class CBuildingsAreActors : public IActorBuildingTest
{
public:
    bool IsBuilding(CGraphicObjectInstance*) const override { return true; }
};

// Holds what the tests place in the world and takes it down in a fixed order. Objects refer to
// height data by raw pointer, so the fixture owns both and decides which goes first.
class MapOutdoorPassTest : public worldtest::TerrainFixture
{
protected:
    // The order is needed. The registered building test and the time source can refer to locals of
    // a test body that has already returned, so they are dropped first. Objects and things go
    // before the roofs their attribute instances point to, and DestroySystem runs once those
    // instances have been deleted.
    void TearDown() override
    {
        IActorBuildingTest::Register(nullptr);
        platform::SetTimeSource({});
        platform::d3d::HeadlessMachine().faults.Clear();
        worldtest::DeviceProbe::SetLowTextureMemory(false);
        m_objects.clear();
        m_things.clear();
        m_roofs.clear();
        m_map.reset();
        CAttributeInstance::DestroySystem();
        TerrainFixture::TearDown();
    }

    // Flat ground at 1,000 in slot 4, the viewer's terrain.
    CMapOutdoorProbe& FlatMap()
    {
        // The raw height 1,000 comes out as world z 1,000, the ground level the picking tests
        // expect. Centre coordinate (0, 0) puts terrain (0, 0) in the middle of the loaded block.
        LoadHeights([](int, int) { return uint16_t(1000); });
        CMapOutdoorProbe& map = MakeMap(2, 2);
        map.m_sCenterCoordX = map.m_sCenterCoordY = 0;
        return map;
    }

    // The reference stays valid while more objects are added: the vector may move its unique_ptrs,
    // but not the objects behind them.
    CTestObject& Object(DWORD dwType, const D3DXVECTOR3& c_rv3Position, float fRadius = 50.0f)
    {
        m_objects.push_back(std::make_unique<CTestObject>(dwType, c_rv3Position, fRadius));
        return *m_objects.back();
    }
    // The pointer stays good until TearDown, even after the object using it is gone, so a test may
    // replace objects or share one roof among many.
    CAttributeData* Roof(float z)
    {
        m_roofs.push_back(RoofData(z));
        return m_roofs.back().get();
    }
    void Camera(const D3DXVECTOR3& c_rv3Eye, const D3DXVECTOR3& c_rv3Target)
    {
        m_cameras.GetCurrentCamera()->SetViewParams(c_rv3Eye, c_rv3Target, {0, 0, 1});
    }

    // Declared before the objects, so it is destroyed after them; members go in reverse order of
    // declaration.
    CCullingManager m_culling;
    std::vector<std::unique_ptr<CTestObject>> m_objects;
    std::vector<std::unique_ptr<CTestThing>> m_things;
    std::vector<std::unique_ptr<CAttributeData>> m_roofs;
};

// --- Picking ---

TEST_F(MapOutdoorPassTest, PickingTakesTheNearerOfObjectAndTerrain)
{
    // World y is the negative of the map's y, so y -7,000 lies inside terrain (0, 0), which spans
    // 25,600 units each way.
    CMapOutdoorProbe& map = FlatMap();
    const D3DXVECTOR3 v3Start(5000.0f, -7000.0f, 1300.0f);
    ScreenProbe::SetRay(CRay(v3Start, {0, 0, -1}, 51200.0f));

    // Nothing placed: the terrain 300 below the start.
    D3DXVECTOR3 v3Point;
    ASSERT_TRUE(map.GetPickingPoint(&v3Point));
    EXPECT_NEAR(v3Point.z, 1000.0f, 5.0f);
    EXPECT_FLOAT_EQ(v3Point.x, 5000.0f);

    // The thing stands at z 0, so a roof value is also its world height. From the start at 1,300,
    // a roof at 900 is 400 away and loses to the ground at 300.
    struct
    {
        float fRoof;
        float fExpected;
    } const cases[] = {
        {1100.0f, 1100.0f}, // the roof 200 away beats the ground 300 away
        {900.0f, 1000.0f},  // a surface below the ground is farther
    };
    for (const auto& c : cases)
    {
        // The thing of the row before has to go first, or its roof would still be in the ray's
        // way. Its data stays in m_roofs.
        m_things.clear();
        m_things.push_back(std::make_unique<CTestThing>(D3DXVECTOR3(5000.0f, -7000.0f, 0.0f), Roof(c.fRoof)));
        // The culling manager is updated after each placement, so that the pick works with the
        // sphere the new thing has just registered.
        m_culling.Update();
        ASSERT_TRUE(map.GetPickingPoint(&v3Point)) << c.fRoof;
        EXPECT_NEAR(v3Point.z, c.fExpected, 5.0f) << c.fRoof;
    }

    // In a dungeon only the ground counts.
    map.SetDungeon(true);
    // The same roof at 1,100 that won in the first row, so the ground's height in the result can
    // come only from the dungeon switch.
    m_things.clear();
    m_things.push_back(std::make_unique<CTestThing>(D3DXVECTOR3(5000.0f, -7000.0f, 0.0f), Roof(1100.0f)));
    m_culling.Update();
    ASSERT_TRUE(map.GetPickingPoint(&v3Point));
    EXPECT_NEAR(v3Point.z, 1000.0f, 5.0f);
}

TEST_F(MapOutdoorPassTest, TerrainMarchStopsAtTheGroundOrTheRayEnd)
{
    // The slanted ray falls 20,000 units to the ground and moves 6,000 in x and -4,000 in y on the
    // way. It lands near (14,000, -12,000), still inside the loaded terrain.
    CMapOutdoorProbe& map = FlatMap();
    D3DXVECTOR3 v3Point;
    // Far above the ground the march takes longer steps and still lands within one step of the surface.
    EXPECT_TRUE(map.GetPickingPointWithRay(CRay({8000, -8000, 21000}, {0.3f, -0.2f, -1}, 51200.0f), &v3Point));
    EXPECT_NEAR(v3Point.z, 1000.0f, 100.0f);
    // The march reports a point it has stepped to, at or below the surface, so the error has one
    // direction.
    EXPECT_LE(v3Point.z, 1000.0f);

    // Each row rules out a hit for one reason. The short ray ends at z 1,500, still 500 above the
    // ground. The ray off the block starts at z 500, below the flat ground's level, so being low
    // is not enough without a terrain at that place.
    struct
    {
        const char* name;
        CRay ray;
    } const misses[] = {
        {"too short", CRay({8000, -8000, 3000}, {0, 0, -1}, 1500.0f)},
        {"upwards", CRay({8000, -8000, 3000}, {0, 0, 1}, 51200.0f)},
        {"off the loaded block", CRay({-90000, 8000, 500}, {0, 0, -1}, 51200.0f)},
        {"no length", CRay({8000, -8000, 3000}, {0, 0, -1}, 0.0f)},
    };
    for (const auto& c : misses)
        EXPECT_FALSE(map.GetPickingPointWithRay(c.ray, &v3Point)) << c.name;

    // t stays with the caller: a second call goes on from where the first stopped.
    float t = 0.0f;
    // The ground is 2,000 units down the ray. The first call may march about 100 units, gets to
    // roughly z 2,900 and reports no hit; with 5,000 allowed, the second call gets there from the
    // t left behind.
    EXPECT_FALSE(map.GetPickingPointWithRayOnlyTerrain(&t, {8000, -8000, 3000}, {8000, -8000, -48200}, 5.0f, 51200.0f,
                                                       100.0f, &v3Point));
    EXPECT_GE(t, 100.0f);
    EXPECT_TRUE(map.GetPickingPointWithRayOnlyTerrain(&t, {8000, -8000, 3000}, {8000, -8000, -48200}, 5.0f, 51200.0f,
                                                      5000.0f, &v3Point));
    EXPECT_NEAR(v3Point.z, 1000.0f, 5.0f);
}

// --- Shadow receivers and PC blockers ---

// The character at the origin; the camera 1,000 south of it, looking at a target 200 south of it.
class BlockerTest : public MapOutdoorPassTest
{
protected:
    // Replaces the map with a fresh one without terrain, so what the update finds comes from the
    // placed objects alone.
    void SetUp() override
    {
        MapOutdoorPassTest::SetUp();
        m_map = std::make_unique<CMapOutdoorProbe>();
        Camera({0, -1000, 0}, {0, -200, 0});
    }
    // Culling goes first so that newly placed objects are known to it; then the map sorts what it
    // finds around a character at the origin.
    void Update()
    {
        m_culling.Update();
        m_map->UpdateShadowReceiversAndPCBlockers({0, 0, 0});
    }
    const DWORD c_dwThing = CGraphicThingInstance::Type();
    const DWORD c_dwTree = CSpeedTreeWrapper::c_dwType;
    const DWORD c_dwActor = IActorBuildingTest::c_dwActorType;
};

TEST_F(BlockerTest, WhatStandsBetweenCameraAndCharacter)
{
    // The line of sight runs from y -1,000 to y -200. The names near and far are seen from the
    // character: near is 700 from the eye, the tree 500 and far 200, which gives the expected
    // order. The object beyond is 850 from the eye, past the target at 800.
    CTestObject& tree = Object(c_dwTree, {0, -500, 0});
    CTestObject& near = Object(c_dwThing, {0, -300, 0});
    CTestObject& far = Object(c_dwThing, {0, -800, 0});
    CTestObject& beyond = Object(c_dwThing, {0, -150, 0}); // in the way, but past the target
    CTestObject& actor = Object(c_dwActor, {0, -600, 0});
    CTestObject& effect = Object(486184902, {0, -400, 0});
    CTestObject& aside = Object(c_dwThing, {3000, -500, 0});

    Update();
    // Farthest from the eye first; trees only while see-through trees are on; actors only once asked.
    EXPECT_EQ(m_map->GetPCBlockers(), (CMapOutdoor::TObjectInstanceVector{&near, &tree, &far}));
    EXPECT_FALSE(m_map->IsPCBlocker(&beyond));
    EXPECT_FALSE(m_map->IsPCBlocker(&effect));
    EXPECT_FALSE(m_map->IsPCBlocker(&aside));

    m_map->SetTransparentTree(false);
    // The blockers are worked out anew on each update, so the tree drops out without being removed
    // from the world. The switch stays off for the rest of the test.
    Update();
    EXPECT_FALSE(m_map->IsPCBlocker(&tree));

    // Until a building test is registered the actor at y -600 is passed over. Once it counts, its
    // 400 from the eye puts it between near at 700 and far at 200.
    CBuildingsAreActors buildings;
    IActorBuildingTest::Register(&buildings);
    Update();
    EXPECT_EQ(m_map->GetPCBlockers(), (CMapOutdoor::TObjectInstanceVector{&near, &actor, &far}));
}

TEST_F(BlockerTest, ReceiversFromHeightAndCollisionData)
{
    // Under the character with height data: a receiver, though it also stands in the camera's way.
    CTestObject& bridge = Object(CGraphicThingInstance::Type(), {0, -300, 0}, 400.0f);
    // The sphere of radius 400 around y -300 reaches to y 100, so it takes in the character at the
    // origin, and the roof lies 10 below the character's feet. Being a receiver keeps the bridge
    // out of the blockers.
    bridge.SetHeightData(Roof(-10.0f));
    // Hit by the light's swept sphere from above the character: a receiver by its collision shape.
    CTestObject& rock = Object(CGraphicThingInstance::Type(), {43, 25, -87}, 30.0f);
    // Trees, actors and effects receive no shadow from their collision shapes.
    CTestObject& tree = Object(c_dwTree, {43, 25, -87}, 30.0f);
    // Tree and actor share the rock's centre and radius, so only their type can keep them out.
    CTestObject& actor = Object(c_dwActor, {43, 25, -87}, 30.0f);
    Update();
    EXPECT_EQ(m_map->GetShadowReceivers(), (CMapOutdoor::TObjectInstanceVector{&bridge, &rock}));
    EXPECT_FALSE(m_map->IsPCBlocker(&bridge));
    EXPECT_FALSE(m_map->IsShadowReceiver(&tree));
    EXPECT_FALSE(m_map->IsShadowReceiver(&actor));

    // No camera: nothing at all.
    m_cameras.SetCurrentCamera(200);
    // The bridge and the rock are still in place, so the empty vectors show that an update without
    // a camera drops the earlier result instead of keeping it.
    Update();
    EXPECT_TRUE(m_map->GetShadowReceivers().empty());
    EXPECT_TRUE(m_map->GetPCBlockers().empty());
}

TEST_F(BlockerTest, TheHundredAndFirstHeightReceiverOverflows)
{
    // Trees are used because their collision shapes do not make them receivers, so the object
    // turned away for height cannot come in by the other route. Offsets of at most 10 units on
    // each axis with a radius of 20 keep the character inside each sphere.
    CAttributeData* pRoof = Roof(0.0f);
    for (int i = 0; i < 101; ++i)
        Object(c_dwTree, {float(i % 10), float(i / 10), 0}, 20.0f).SetHeightData(pRoof);
    Update();
    // The tested count includes the object that no longer fits: 101 tested, 1 over, 100 kept.
    EXPECT_EQ(m_map->GetBlockerStats().dwHeightTested, 101u);
    EXPECT_EQ(m_map->GetBlockerStats().dwHeightOverflow, 1u);
    EXPECT_EQ(m_map->GetShadowReceivers().size(), 100u);
}

// --- Guild areas and target marks ---

class GuildAreaTest : public MapOutdoorPassTest
{
protected:
    // Terrains (0, 0) and (1, 0) in slots 4 and 5.
    void SetUp() override
    {
        // The second terrain gets its coordinate but no heights; marking works on cells and needs
        // none.
        MapOutdoorPassTest::SetUp();
        CMapOutdoorProbe& map = FlatMap();
        m_east = CTerrain::New();
        m_east->SetCoordinate(1, 0);
        map.m_pTerrain[5] = m_east;
    }
    // The mark of cell (x, y) of a terrain: the alpha its mark texture holds there.
    static BYTE Mark(CTerrain* pTerrain, int x, int y)
    {
        // Gives 0 also when there is no mark texture or it cannot be locked, so a 0 says more
        // after IsMarked has been checked.
        IDirect3DTexture8* pTexture = pTerrain->GetMarkedTexture();
        D3DLOCKED_RECT locked{};
        if (!pTexture || FAILED(pTexture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
            return 0;
        DWORD dw = 0;
        // Rows are Pitch bytes apart, which may be more than the width times 4. The alpha is the
        // top byte of the 32-bit texel.
        std::memcpy(&dw, static_cast<const BYTE*>(locked.pBits) + size_t(y) * locked.Pitch + size_t(x) * 4, 4);
        pTexture->UnlockRect(0);
        return BYTE(dw >> 24);
    }
    CTerrain* m_east = nullptr;
};

TEST_F(GuildAreaTest, RectanglesMarkTheCellsOfTheLoadedTerrains)
{
    // Across the border between the two terrains.
    m_map->RegisterGuildArea(25500, 1000, 25700, 1100);
    m_map->ShowGuildArea();
    ASSERT_TRUE(m_terrain->IsMarked());
    ASSERT_TRUE(m_east->IsMarked());
    // A cell is 100 units and a terrain 256 cells wide. So x 25,500 is column 255 of the first
    // terrain and x 25,700 is column 257, which is column 1 of the eastern one. Rows run from 10
    // to 11 with the end included, and row 12 stays clear.
    EXPECT_EQ(Mark(m_terrain, 255, 10), 255);
    EXPECT_EQ(Mark(m_terrain, 254, 10), 0);
    EXPECT_EQ(Mark(m_east, 0, 11), 255);
    EXPECT_EQ(Mark(m_east, 2, 11), 0);
    EXPECT_EQ(Mark(m_east, 1, 12), 0);

    m_map->HideGuildArea();
    EXPECT_FALSE(m_terrain->IsMarked());
    EXPECT_FALSE(m_east->IsMarked());

    // Upside down: nothing.
    m_map->ClearGuildArea();
    // The earlier rectangle has been cleared, so a mark here could come only from this one, whose
    // left edge lies right of its right edge.
    m_map->RegisterGuildArea(25700, 1000, 25500, 1100);
    m_map->ShowGuildArea();
    EXPECT_FALSE(m_terrain->IsMarked());
    EXPECT_FALSE(m_east->IsMarked());

    // The whole world: only the loaded cells are walked, so it returns at once.
    m_map->ClearGuildArea();
    // At 100 units a cell this is 20 million cells a side, far too many to visit, while the two
    // loaded terrains hold 2 x 256 x 256 = 131,072.
    m_map->RegisterGuildArea(0, 0, 2000000000, 2000000000);
    const auto start = std::chrono::steady_clock::now();
    m_map->ShowGuildArea();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(Mark(m_terrain, 0, 0), 255);
    EXPECT_EQ(Mark(m_east, 255, 255), 255);
}

TEST_F(GuildAreaTest, OverlayPulsesOverThreeSecondsOnMarkedTerrainsOnly)
{
    DWORD dwNow = 100000;
    platform::SetTimeSource([&dwNow] { return dwNow; });
    LookDownAt(12800, 12800);
    m_map->UpdateShadowMatrices();

    // No marks: nothing drawn.
    Recorder().Clear();
    m_map->RenderGuildArea();
    EXPECT_EQ(Recorder().Count("DrawIndexedPrimitive"), 0u);

    m_map->RegisterGuildArea(0, 0, 1000, 1000);
    m_map->ShowGuildArea();
    // Reads the pulse from the device calls. A known texture factor is set before the recorder is
    // cleared, so the first call found for that state is the pass's own, and its top byte is the
    // alpha. The result -1 lies outside the range of an alpha and means the state was never set.
    const auto Alpha = [this]
    {
        STATEMANAGER.SetRenderState(D3DRS_TEXTUREFACTOR, 0x12345678);
        Recorder().Clear();
        m_map->RenderGuildArea();
        EXPECT_GT(Recorder().Count("DrawIndexedPrimitive"), 0u);
        for (const auto* c_pCall : Recorder().Find("SetRenderState"))
            if (c_pCall->Arg(0) == D3DRS_TEXTUREFACTOR)
                return int(c_pCall->Arg(1) >> 24);
        return -1;
    };
    // Alpha falls evenly from 89 to 26 in 1,500 ms, passing 57 halfway, and climbs back by 3,000
    // ms, where it matches the start.
    struct
    {
        DWORD dwAfter;
        int iAlpha;
    } const steps[] = {{0, 89}, {750, 57}, {1500, 26}, {2250, 57}, {3000, 89}};
    for (const auto& s : steps)
    {
        dwNow = 100000 + s.dwAfter;
        EXPECT_EQ(Alpha(), s.iAlpha) << s.dwAfter;
    }
    // The pass has to put back the texture factor it found, or later drawing would take on the
    // overlay's colour.
    EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_TEXTUREFACTOR), 0x12345678u);
}

TEST_F(MapOutdoorPassTest, TargetMarksMoveAndAreMadeAgainAfterDeletion)
{
    CEffectManager effects;
    WriteText("fx/mark.tse", "BoundingSphereRadius 1\n");
    m_map = std::make_unique<CMapOutdoorProbe>();

    m_map->CreateTargetEffect(7, 10, 20, 30, "fx/mark.tse");
    ASSERT_EQ(m_map->GetTargetEffects().count(7), 1u);
    const DWORD dwFirst = m_map->GetTargetEffects().at(7);
    EXPECT_TRUE(effects.IsAliveEffect(dwFirst));

    // Placed again: the same instance moves.
    m_map->CreateTargetEffect(7, 40, 50, 60, "fx/mark.tse");
    // The record for id 7 still names a living effect, so the second call reuses it rather than
    // making another.
    EXPECT_EQ(m_map->GetTargetEffects().at(7), dwFirst);
    ASSERT_TRUE(effects.SelectEffectInstance(dwFirst));

    m_map->DeleteTargetEffect(7);
    EXPECT_FALSE(effects.IsAliveEffect(dwFirst));
    EXPECT_EQ(m_map->GetTargetEffects().count(7), 1u); // the record stays until replaced
    // The record is still there but its effect is dead, so placing the mark has to make a new
    // instance and not move the old one.
    m_map->CreateTargetEffect(7, 1, 2, 3, "fx/mark.tse");
    EXPECT_TRUE(effects.IsAliveEffect(m_map->GetTargetEffects().at(7)));

    // The seasonal tree's effect goes with it; a fresh map forgets both.
    m_map->SetXMasTree(1, 2, 3, "tree/none.spt", "fx/mark.tse");
    // The tree file is not written in this test, and the effect is made all the same. DWORD(-1)
    // stands for no effect once the tree is deleted.
    const DWORD dwTreeEffect = m_map->GetXMasTreeEffectIndex();
    EXPECT_TRUE(effects.IsAliveEffect(dwTreeEffect));
    m_map->DeleteXMasTree();
    EXPECT_FALSE(effects.IsAliveEffect(dwTreeEffect));
    EXPECT_EQ(m_map->GetXMasTreeEffectIndex(), DWORD(-1));
    // The map has to go while the local effect manager still lives; left to TearDown, it would
    // outlast the manager.
    m_map.reset();
}

// --- Passes ---

class PassTest : public MapOutdoorPassTest
{
protected:
    // Both vectors are filled by hand, so the passes can be tested without camera geometry.
    // UpdateShadowReceiversAndPCBlockers would replace them, so tests here do not call it.
    void SetUp() override
    {
        MapOutdoorPassTest::SetUp();
        FlatMap();
        LookDownAt(12800, 12800);
        m_receiver = &Object(CGraphicThingInstance::Type(), {12800, -12800, 1000});
        m_blocker = &Object(CGraphicThingInstance::Type(), {12900, -12800, 1000});
        m_map->m_ShadowReceiverVector = {m_receiver};
        m_map->m_PCBlockerVector = {m_blocker};
    }
    // Counts the indexed draws of one Render. The test objects only raise counters and issue no
    // draw, so they add nothing to the number.
    size_t TerrainDraws()
    {
        Recorder().Clear();
        m_map->Render();
        return Recorder().Count("DrawIndexedPrimitive");
    }
    CTestObject* m_receiver = nullptr;
    CTestObject* m_blocker = nullptr;
};

TEST_F(PassTest, HiddenObjectsStillLeaveTerrainAndBothShadowSwitchesAreNeeded)
{
    m_map->SetReady(true);
    m_map->SetDrawShadow(true);
    m_map->SetDrawCharacterShadow(true);

    m_map->SetVisiblePart(CMapOutdoor::PART_OBJECT, false);
    EXPECT_GT(TerrainDraws(), 0u);
    EXPECT_EQ(m_receiver->m_iReceiverRenders, 0);
    EXPECT_TRUE(m_blocker->IsShow()); // only the object pass hides the blockers

    m_map->SetVisiblePart(CMapOutdoor::PART_OBJECT, true);
    EXPECT_GT(TerrainDraws(), 0u);
    EXPECT_EQ(m_receiver->m_iReceiverRenders, 1);
    EXPECT_TRUE(m_receiver->IsShow()); // shown again after its shadow pass
    EXPECT_FALSE(m_blocker->IsShow());

    // The blockers come back see-through in their own pass.
    m_map->RenderPCBlocker();
    // Render leaves a blocker hidden, and this pass shows it again, so it has to follow Render in
    // each frame.
    EXPECT_TRUE(m_blocker->IsShow());
    EXPECT_EQ(m_blocker->m_iBlockerRenders, 1);

    m_map->SetDrawCharacterShadow(false);
    // SetDrawShadow is still on; with the character's switch off alone the receiver count stays at
    // 1.
    m_map->Render();
    EXPECT_EQ(m_receiver->m_iReceiverRenders, 1);

    // Dungeons draw no terrain.
    m_map->SetDungeon(true);
    EXPECT_EQ(TerrainDraws(), 0u);
}

TEST_F(PassTest, ShadowTargetSizeAndMemory)
{
    // 512 is already the size, so setting it again changes nothing and leaves no trace; the next
    // trace names it as the old value.
    m_map->SetShadowTextureSize(512);
    EXPECT_FALSE(Traced("ShadowTextureSize changed"));
    m_map->SetShadowTextureSize(256);
    EXPECT_TRUE(Traced("ShadowTextureSize changed 512 -> 256"));

    // The new size is made at the next begin.
    Recorder().Clear();
    EXPECT_TRUE(m_map->BeginRenderCharacterShadowToTexture());
    m_map->EndRenderCharacterShadowToTexture();
    const auto* c_pCreate = Recorder().Last("CreateTexture");
    ASSERT_NE(c_pCreate, nullptr);
    EXPECT_EQ(c_pCreate->Arg(0), 256u);
    // The viewport is two pixels narrower than the texture, 256 - 2 = 254.
    EXPECT_EQ(m_map->GetShadowMapViewport().Width, 254u);

    // With little texture memory the wish for 1,024 gives way to 128, and the size the map reports
    // follows what was really made.
    worldtest::DeviceProbe::SetLowTextureMemory(true);
    m_map->SetShadowTextureSize(1024);
    Recorder().Clear();
    m_map->CreateCharacterShadowTexture();
    c_pCreate = Recorder().Last("CreateTexture");
    ASSERT_NE(c_pCreate, nullptr);
    EXPECT_EQ(c_pCreate->Arg(0), 128u);
    EXPECT_EQ(c_pCreate->Arg(1), 128u);
    EXPECT_EQ(m_map->GetShadowTextureSize(), 128);
}

TEST_F(PassTest, EachFailingShadowTargetCallLogsItsLine)
{
    // The texture is made before a fault is set, so each begin fails at the injected call and not
    // for want of a texture.
    m_map->CreateCharacterShadowTexture();
    ASSERT_NE(m_map->GetCharacterShadowTexture(), nullptr);
    const std::string c_strPrefix = "CMapOutdoor::BeginRenderCharacterShadowToTexture : ";
    struct
    {
        const char* call;
        const char* line;
    } const cases[] = {
        {"GetRenderTarget", "Unable to Save Window Render Target"},
        {"GetDepthStencilSurface", "Unable to Save Window Depth Surface"},
        {"SetRenderTarget", "Unable to Set Shadow Map Render Target"},
        {"Clear", "Unable to Clear Render Target"},
        {"GetViewport", "Unable to Save Window Viewport"},
        {"SetViewport", "Unable to Set Shadow Map viewport"},
    };
    for (const auto& c : cases)
    {
        Faults().Clear();
        Faults().Inject(c.call, D3DERR_INVALIDCALL);
        EXPECT_FALSE(m_map->BeginRenderCharacterShadowToTexture()) << c.call;
        // End runs although begin failed, so it has to cope with a begin that stopped at any of
        // these six calls.
        m_map->EndRenderCharacterShadowToTexture();
        EXPECT_TRUE(Logged(c_strPrefix + c.line)) << c.call;
    }
    // With the faults gone, the refusal below can come only from the missing camera.
    Faults().Clear();

    // No camera: no pass.
    m_cameras.SetCurrentCamera(200);
    EXPECT_FALSE(m_map->BeginRenderCharacterShadowToTexture());
}
} // namespace
