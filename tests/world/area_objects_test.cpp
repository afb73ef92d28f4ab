// Area objects made from their properties: buildings with their levels of detail and automatic collision box, dungeon
// blocks and trees, portals deciding what is drawn, effects that cannot be had, and everything returned on clear.
#include "effects/manager/EffectManager.h"
#include "graphics/attribute/AttributeData.h"
#include "graphics/attribute/AttributeInstance.h"
#include "platform/tree/TreeFormat.h"
#include "tests/world/WorldModelFixture.h"
#include "tools/mapmaker/MapMaker.h"
#include "world/area/Area.h"
#include "world/dungeon/DungeonBlock.h"
#include "world/property/PropertyManager.h"
#include "world/tree/SpeedTreeForestDirectX8.h"

#include <cstring>

namespace
{
using namespace worldtest;

// Gives each test one empty area together with the property manager and forest it draws on. A test
// writes its model, tree or effect files, registers properties that name them, and then loads an
// area file whose object lines refer to the properties by CRC. Loading creates the objects, so
// files and properties must be in place before it.
class AreaObjectsTest : public WorldModelFixture
{
public:
    void SetUp() override
    {
        WorldModelFixture::SetUp();
        // Lets the resource manager turn collision and height files into attribute data; the tests
        // with such files depend on it.
        m_manager->RegisterResourceCreator("tdatr", [](const char* c_szName)
                                           { return std::make_unique<CAttributeData>(c_szName); });
        WriteBlockTextures(*this);
        m_properties = std::make_unique<CPropertyManager>();
        m_forest = std::make_unique<CSpeedTreeForestDirectX8>();
        m_area = CArea::New();
    }
    void TearDown() override
    {
        // The area goes first, while the forest, effect manager and properties its objects came
        // from still exist. The thing pool is destroyed after the area has let go of its
        // buildings.
        CArea::Delete(m_area);
        CArea::DestroySystem();
        m_forest.reset();
        m_effects.reset();
        m_properties.reset();
        CGraphicThingInstance::DestroySystem();
        WorldModelFixture::TearDown();
    }

    void Model(const std::string& name, const modelmaker::SModelFile& file)
    {
        const auto bytes = modelmaker::WriteModelFile(file);
        Write(name, testsupport::Bytes(bytes.begin(), bytes.end()));
    }
    // Writes a property file whose second line is the CRC that object lines use, and registers it.
    // A failed ASSERT here leaves only this helper, so the test itself goes on.
    void Property(DWORD dwCRC, const std::string& body)
    {
        const std::string name = "property/" + std::to_string(dwCRC) + ".prb";
        WriteText(name, "QPRT\r\n" + std::to_string(dwCRC) + "\r\n" + body);
        ASSERT_TRUE(m_properties->Register(name.c_str()));
    }
    // Object lines read: position, property CRC, then optionally rotation, height offset and
    // portal ids. The rotation is one number or three joined by '#', and the count must match the
    // lines given.
    void Load(const std::string& lines, int count)
    {
        WriteText("a/AreaData.txt", "AreaDataFile\nObjectCount " + std::to_string(count) + "\n" + lines);
        ASSERT_TRUE(m_area->Load("a/"));
    }
    // On a missing instance the failure is recorded and an empty static one is returned, so
    // callers can go on reading fields without following a null pointer.
    const CArea::SObjectInstance& Instance(DWORD i)
    {
        const CArea::SObjectInstance* pInstance = nullptr;
        EXPECT_TRUE(m_area->GetObjectInstancePointer(i, &pInstance));
        static const CArea::SObjectInstance none;
        return pInstance ? *pInstance : none;
    }

    std::unique_ptr<CPropertyManager> m_properties;
    std::unique_ptr<CSpeedTreeForestDirectX8> m_forest;
    // Stays null unless a test creates it, which must happen before Load for areas with effects.
    std::unique_ptr<CEffectManager> m_effects;
    // Comes from the area pool, so it is handed back with CArea::Delete and is not held by a smart
    // pointer.
    CArea* m_area = nullptr;
};

TEST_F(AreaObjectsTest, BuildingsGetLevelsUpToTheFirstGapAndAnAutomaticBox)
{
    Model("house/a.gr2", BlockFile({4}));
    Model("house/a_lod_01.gr2", BlockFile({4}));
    // Exists but must not be used: the search for levels ends at the missing 02.
    Model("house/a_lod_03.gr2", BlockFile({4}));
    Model("zone/dungeon/b.gr2", BlockFile({4}));
    Property(10, "PropertyType Building\r\nPropertyName a\r\nBuildingFile house/a.gr2\r\n");
    Property(11, "PropertyType Building\r\nPropertyName b\r\nBuildingFile zone/dungeon/b.gr2\r\n");
    Property(12, "PropertyType Building\r\nPropertyName c\r\nBuildingFile house/missing.gr2\r\n");
    // The first two objects share a property, to show that they also share collision data. The
    // CRCs rise with the object numbers, so sorting by CRC keeps the instance indices below in
    // step with these lines.
    Load("Object000 0 0 0 10 0#0#90\nObject001 100 0 0 10\nObject002 0 0 0 11\nObject003 0 0 0 12\n", 4);

    ASSERT_EQ(m_area->GetObjectInstanceCount(), 4u);
    const CArea::SObjectInstance& a = Instance(0);
    ASSERT_EQ(a.dwType, DWORD(PROPERTY_TYPE_BUILDING));
    ASSERT_TRUE(a.pThingInstance);
    EXPECT_EQ(a.pThingInstance->GetModelThingSetSize(0), 2) << "a.gr2 and a_lod_01.gr2; a_lod_02.gr2 is missing";
    EXPECT_EQ(a.pThingInstance->GetRoll(), 90);

    // Without an attribute file and outside a dungeon folder: one box from the model's box, shared by the file.
    ASSERT_TRUE(a.pAttributeInstance);
    const CAttributeData* pData = a.pAttributeInstance->GetObjectPointer();
    ASSERT_EQ(pData->GetCollisionDataVector()->size(), 1u);
    const SStaticCollisionRecord& box = pData->GetCollisionDataVector()->front();
    EXPECT_EQ(box.dwType, DWORD(COLLISION_TYPE_OBB));
    EXPECT_STREQ(box.szName, "DummyCollisionOBB");
    D3DXVECTOR3 v3Min, v3Max;
    a.pThingInstance->GetBoundingAABB(v3Min, v3Max);
    // The box is stored as a centre and half extents: bounds from 0 to 4 would give position 2 and
    // dimension 2.
    EXPECT_FLOAT_EQ(box.v3Position.x, (v3Min.x + v3Max.x) / 2);
    EXPECT_FLOAT_EQ(box.fDimensions[0], (v3Max.x - v3Min.x) / 2);
    // The same pointer, not an equal copy: the second building reuses the box made for the first.
    EXPECT_EQ(Instance(1).pAttributeInstance->GetObjectPointer(), pData);
    EXPECT_EQ(Instance(1).pThingInstance->GetCollisionInstanceCount(), 1u);

    EXPECT_EQ(Instance(2).dwType, DWORD(PROPERTY_TYPE_BUILDING));
    EXPECT_EQ(Instance(2).pAttributeInstance, nullptr) << "no automatic box under a dungeon folder";
    EXPECT_EQ(Instance(3).dwType, DWORD(PROPERTY_TYPE_NONE)) << "a missing model makes nothing";
    EXPECT_EQ(m_area->GetBuildingCount(), 3u);
    EXPECT_EQ(m_area->GetAnimatedBuildingCount(), 0u);
    std::vector<CGraphicThingInstance*> opaque, blend;
    m_area->CollectRenderingObject(opaque);
    m_area->CollectBlendRenderingObject(blend);
    // Only the sum is checked, so it does not matter which of the two lists a building lands in.
    // The missing model adds to neither.
    EXPECT_EQ(opaque.size() + blend.size(), 3u);
}

TEST_F(AreaObjectsTest, ABuildingWithMotionsIsAnimated)
{
    modelmaker::SModelFile file = BlockFile({4});
    // One track moves the root bone from height 0 to 10 within a second. The animation sits in the
    // model file itself, and that is enough to make the building count as animated.
    file.animations.push_back({"sway", 1.0f, false, {{"root", {{0, {0, 0, 0}}, {1, {0, 0, 10}}}, {}}}});
    Model("mill.gr2", file);
    Property(10, "PropertyType Building\r\nPropertyName m\r\nBuildingFile mill.gr2\r\n");
    Load("Object000 0 0 0 10\n", 1);
    ASSERT_TRUE(Instance(0).pThingInstance);
    EXPECT_TRUE(Instance(0).pThingInstance->HasMotionThings());
    EXPECT_EQ(m_area->GetAnimatedBuildingCount(), 1u);
    m_area->Update();
}

TEST_F(AreaObjectsTest, PortalsDecideWhichBuildingsAndBlocksAreDrawn)
{
    Model("house/a.gr2", BlockFile({4}));
    Model("dungeon/room.gr2", BlockFile({4, 5}));
    Property(10, "PropertyType Building\r\nPropertyName a\r\nBuildingFile house/a.gr2\r\n");
    Property(20, "PropertyType DungeonBlock\r\nPropertyName r\r\nDungeonBlockFile dungeon/room.gr2\r\n");
    // The building belongs to portal 3, the first block to portals 5 and 3, and the second block
    // to portal 7.
    Load("Object000 0 0 0 10 0 0 3\nObject001 0 0 0 20 0 0 5 3\nObject002 0 0 0 20 0 0 7\n", 3);
    ASSERT_EQ(Instance(2).dwType, DWORD(PROPERTY_TYPE_DUNGEON_BLOCK)) << Log();
    ASSERT_TRUE(Instance(2).pDungeonBlock);
    EXPECT_EQ(Instance(2).pDungeonBlock->GetModelInstanceCount(), 2u);
    EXPECT_EQ(m_area->GetBuildingCount(), 1u);
    EXPECT_EQ(m_area->GetDungeonBlockCount(), 2u);

    // With portals on and no id visible, everything that has portal ids drops out of the lists.
    // The counts are read after RefreshPortal, which applies the current ids.
    m_area->EnablePortal(true);
    m_area->RefreshPortal();
    EXPECT_EQ(m_area->GetBuildingCount(), 0u);
    EXPECT_EQ(m_area->GetDungeonBlockCount(), 0u);
    m_area->AddVisiblePortalID(3);
    m_area->RefreshPortal();
    EXPECT_EQ(m_area->GetBuildingCount(), 1u);
    EXPECT_EQ(m_area->GetDungeonBlockCount(), 1u) << "the block of portals 5 and 3";
    Recorder().Clear();
    m_area->RenderDungeon();
    // One draw for each of the two models in the only visible block; the block of portal 7 would
    // have added two more.
    EXPECT_EQ(Recorder().Count("DrawIndexedPrimitive"), 2u);
    m_area->ClearPortal();
    m_area->AddVisiblePortalID(7);
    m_area->RefreshPortal();
    EXPECT_EQ(m_area->GetBuildingCount(), 0u);
    EXPECT_EQ(m_area->GetDungeonBlockCount(), 1u);
}

TEST_F(AreaObjectsTest, TreesComeFromTheForestAndGoBackOnClear)
{
    WriteText("tree/oak.spt", platform::tree::WriteTree(platform::tree::STreeDescription{}));
    Property(30, "PropertyType Tree\r\nPropertyName t\r\nTreeFile tree/oak.spt\r\n");
    Load("Object000 5 6 7 30 0 3\nObject001 1 1 1 30\n", 2);
    const CArea::SObjectInstance& tree = Instance(0);
    ASSERT_EQ(tree.dwType, DWORD(PROPERTY_TYPE_TREE));
    ASSERT_TRUE(tree.pTree);
    // 7 from the object's position plus the offset 3 from its line.
    EXPECT_EQ(tree.pTree->GetSpeedTree()->GetTreePosition()[2], 10) << "z plus the height offset";
    UINT uCount = 0;
    tree.pTree->GetModel()->GetInstances(&uCount);
    EXPECT_EQ(uCount, 2u);
    // Taken before Clear, because the instance and its tree pointer must not be used afterwards.
    // The model outlives them in the forest, so its instance count can show that both trees were
    // given back.
    CSpeedTreeWrapper* pModel = tree.pTree->GetModel();
    m_area->Clear();
    pModel->GetInstances(&uCount);
    EXPECT_EQ(uCount, 0u);
    EXPECT_EQ(m_area->GetObjectInstanceCount(), 0u);
}

TEST_F(AreaObjectsTest, AnEffectThatCannotBeRegisteredIsLoggedAndHoldsNoKey)
{
    m_effects = std::make_unique<CEffectManager>();
    Property(40, "PropertyType Effect\r\nPropertyName e\r\nEffectFile fx/missing.mse\r\n");
    Load("Object000 0 0 0 40\n", 1);
    EXPECT_TRUE(Logged("CArea::SetEffect effect register error fx/missing.mse")) << Log();
    EXPECT_EQ(Instance(0).dwType, DWORD(PROPERTY_TYPE_EFFECT));
    // The object keeps its effect type, but both ids stay at the "none" value, so the later Render
    // has no effect instance to look for.
    EXPECT_EQ(Instance(0).dwEffectID, DWORD(-1));
    EXPECT_EQ(Instance(0).dwEffectInstanceIndex, DWORD(-1));
    EXPECT_EQ(m_area->GetEffectCount(), 0u);
    m_area->Render();
}

TEST_F(AreaObjectsTest, EffectsKeepTheirKeysWhenAnEarlierOneEnds)
{
    m_effects = std::make_unique<CEffectManager>();
    WriteText("fx/once.mse", "BoundingSphereRadius 10\n"); // nothing in it: ends at its first update
    WriteText("fx/glow.mse", "Group light\n{\n\tAmbientColor 1 1 1 1\n\tDiffuseColor 1 1 1 1\n\tMaxRange 300\n"
                             "\tDuration 1\n\tLoopFlag 1\n\tLoopCount 0\n}\n");
    Property(40, "PropertyType Effect\r\nPropertyName once\r\nEffectFile fx/once.mse\r\n");
    Property(41, "PropertyType Effect\r\nPropertyName glow\r\nEffectFile fx/glow.mse\r\n");
    // Loading hands out keys 0, 1 and 2 in object order. The two glows loop, so they outlast the
    // first effect.
    Load("Object000 0 0 0 40\nObject001 10 0 0 41\nObject002 20 0 0 41\n", 3);
    ASSERT_EQ(m_area->GetEffectCount(), 3u) << Log();
    for (DWORD i = 0; i < 3; ++i)
        EXPECT_EQ(Instance(i).dwEffectInstanceIndex, i);

    // Rendering the area also advances its effects, so no Update call is needed for the first one
    // to end.
    m_area->Render();
    m_area->Render();
    EXPECT_EQ(m_area->GetEffectCount(), 2u) << "the first has ended";
    // Index 0 still holds key 0 although its effect is gone, and the glows keep 1 and 2 rather
    // than moving down.
    for (DWORD i = 0; i < 3; ++i)
        EXPECT_EQ(Instance(i).dwEffectInstanceIndex, i) << "keys are not handed out again";
    m_area->Clear();
    EXPECT_EQ(m_area->GetEffectCount(), 0u);
}

TEST_F(AreaObjectsTest, AnAttributeFileWithoutCollisionGetsNoBox)
{
    // The magic, no collision record, and either one height record (a small floor) or none.
    const auto attributes = [](bool withHeight)
    {
        testsupport::Bytes bytes;
        // The length 14 takes in the terminating zero after the 13 letters, which is part of the
        // magic.
        for (char c : std::string("AttributeData", 14))
            bytes.push_back(BYTE(c));
        const auto dword = [&bytes](uint32_t dw)
        {
            // Lowest byte first: 3 becomes 03 00 00 00.
            for (int i = 0; i < 4; ++i)
                bytes.push_back(BYTE(dw >> (8 * i)));
        };
        dword(0);
        dword(withHeight ? 1 : 0);
        if (withHeight)
        {
            bytes.insert(bytes.end(), 32, 0);
            // Three vertices follow, as nine floats: (0, 0, 1), (10, 0, 1) and (0, 10, 1), a flat
            // triangle at height 1.
            dword(3);
            for (float f : {0.0f, 0.0f, 1.0f, 10.0f, 0.0f, 1.0f, 0.0f, 10.0f, 1.0f})
            {
                uint32_t dw;
                // Copies the float's bits unchanged, so 1.0f is written as 0x3F800000 and not as
                // the integer 1.
                std::memcpy(&dw, &f, 4);
                dword(dw);
            }
        }
        return bytes;
    };
    Model("house/floor.gr2", BlockFile({4}));
    Model("house/bare.gr2", BlockFile({4}));
    Write("house/floor.tdatr", attributes(true));
    Write("house/bare.tdatr", attributes(false));
    Property(10, "PropertyType Building\r\nPropertyName f\r\nBuildingFile house/floor.gr2\r\n");
    Property(11, "PropertyType Building\r\nPropertyName b\r\nBuildingFile house/bare.gr2\r\n");
    Load("Object000 0 0 0 10\nObject001 0 0 0 11\n", 2);

    ASSERT_TRUE(Instance(0).pThingInstance);
    ASSERT_TRUE(Instance(0).pAttributeInstance) << "kept for its height";
    // Having an attribute file is what rules out the automatic box, even when that file holds no
    // collision record.
    EXPECT_TRUE(Instance(0).pAttributeInstance->GetObjectPointer()->GetCollisionDataVector()->empty());
    EXPECT_EQ(Instance(0).pThingInstance->GetCollisionInstanceCount(), 0u);
    ASSERT_TRUE(Instance(1).pThingInstance);
    EXPECT_EQ(Instance(1).pAttributeInstance, nullptr) << "nothing in it: no attribute, and no box either";
    EXPECT_EQ(Instance(1).pThingInstance->GetCollisionInstanceCount(), 0u);
}

TEST_F(AreaObjectsTest, TheMapMakersSectorPlacesEveryKind)
{
    // The generated sector contains an effect, so the manager has to exist before the area is
    // loaded.
    m_effects = std::make_unique<CEffectManager>();
    mapmaker::SMapOptions options;
    const mapmaker::TFileMap files = mapmaker::MakeMapFiles(options);
    std::string error;
    ASSERT_TRUE(mapmaker::WriteFolder(files, m_dir.Path().string(), &error)) << error;
    // Registers just the files under "property/", leaving out the reserve list, which is not a
    // property. They must be known before the area resolves its CRCs.
    for (const auto& [name, bytes] : files)
        if (name.rfind("property/", 0) == 0 && name != "property/reserve")
            ASSERT_TRUE(m_properties->Register(name.c_str())) << name;
    ASSERT_TRUE(m_area->Load("testmap/000000/"));
    ASSERT_EQ(m_area->GetObjectDataCount(), 5);
    std::vector<DWORD> types;
    // The types come out as 1 to 5 in index order, which is why the checks below find the tree at
    // 0, the building at 1 and the dungeon block at 4.
    for (DWORD i = 0; i < 5; ++i)
        types.push_back(Instance(i).dwType);
    EXPECT_EQ(types, (std::vector<DWORD>{1, 2, 3, 4, 5})) << "sorted by CRC, one of each kind";
    EXPECT_TRUE(Instance(0).pTree);
    EXPECT_TRUE(Instance(1).pThingInstance);
    EXPECT_EQ(Instance(1).pThingInstance->GetRoll(), 90);
    EXPECT_TRUE(Instance(4).pDungeonBlock);
    EXPECT_EQ(m_area->GetAmbienceCount(), 1u);
    EXPECT_EQ(m_area->GetDungeonBlockCount(), 1u);
}

} // namespace
