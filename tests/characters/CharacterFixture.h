#pragma once
// The character layer's test world: a headless device, packs and resources on the test's folder, a small mapmaker
// map loaded into the background, tiny races (a root bone and a few motions each), and fakes of the layers the
// instances call upwards: the application clock, the character manager's main slot and the monster table.
#include "actors/actor/ActorInstance.h"
#include "actors/race/RaceManager.h"
#include "characters/instance/InstanceBase.h"
#include "graphics/camera/CameraManager.h"
#include "models/thing/GraphicThing.h"
#include "tests/characters/FakeCharacterLayers.h"
#include "tests/support/StubApplication.h"
#include "tests/world/MapMakerMap.h"
#include "tests/world/WorldFixture.h"
#include "tools/modelmaker/ModelBuilder.h"
#include "world/area/Area.h"
#include "world/background/PythonBackground.h"
#include "world/map/MapOutdoor.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/TerrainPatch.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace chartest
{
// The clock the fades read: the seconds since the last frame are whatever the test sets.
class CTestApplication : public testsupport::CStubApplication
{
public:
    float GetGlobalElapsedTime() override { return fElapsed; }
    void DelayFarClipAdjust(DWORD dwMilliseconds) override { adwFarClipDelays.push_back(dwMilliseconds); }

    float fElapsed = 0.0f;
    std::vector<DWORD> adwFarClipDelays;
};

// Deletes pooled instances at the end of a test, so that no pool object outlives the world it was made in.
struct SInstanceDeleter
{
    void operator()(CInstanceBase* pkInst) const { CInstanceBase::Delete(pkInst); }
};
using TInstancePtr = std::unique_ptr<CInstanceBase, SInstanceDeleter>;

// The world without a character manager: for tests that bring the real one.
class CharacterWorldFixture : public worldtest::WorldFixture
{
public:
    static constexpr const char* c_szMapName = "chrmap";

    void SetUp() override
    {
        WorldFixture::SetUp();
        CreateWindowed();
        CMapOutdoor::ResetReleaseStamp();
        CPythonBackground::ResetPropertyRegistration();
        m_manager->RegisterResourceCreator("gr2", [](const char* c_szName)
                                           { return std::make_unique<CGraphicThing>(c_szName); });
        m_cameras = std::make_unique<CCameraManager>();
        m_races = std::make_unique<CRaceManager>();
        m_background = std::make_unique<CPythonBackground>();
    }

    void TearDown() override
    {
        CInstanceBase::DestroyPool();
        m_background.reset();
        m_races.reset();
        m_cameras.reset();
        CMapOutdoor::ResetReleaseStamp();
        CTerrain::DestroySystem();
        CArea::DestroySystem();
        CTerrainPatch::SOFTWARE_TRANSFORM_PATCH_ENABLE = false;
        WorldFixture::TearDown();
    }

    // A one-terrain map with its environment where the map's name resolves, loaded around its middle.
    void LoadMap()
    {
        worldtest::WriteMapmakerMap(c_szMapName, 1, 1,
                                    [](mapmaker::TFileMap& files)
                                    {
                                        files[std::string("quor work/environment/") + c_szMapName + ".tsenv"] =
                                            files[std::string("environment/") + c_szMapName + ".tsenv"];
                                    });
        m_background->Create();
        ASSERT_TRUE(m_background->LoadMap(c_szMapName, 12800.0f, 12800.0f, 0.0f));
    }

    // The fixture's map with a safe area (attribute 4) from pixel x 13000 on.
    void LoadMapWithSafeArea()
    {
        worldtest::WriteMapmakerMap(c_szMapName, 1, 1,
                                    [](mapmaker::TFileMap& files)
                                    {
                                        files[std::string("quor work/environment/") + c_szMapName + ".tsenv"] =
                                            files[std::string("environment/") + c_szMapName + ".tsenv"];
                                        for (auto& [name, bytes] : files)
                                            if (name.ends_with("attr.atr"))
                                                for (size_t i = 6; i < bytes.size(); ++i)
                                                    bytes[i] = (i - 6) % 256 >= 130 ? 4 : 0;
                                    });
        m_background->Create();
        ASSERT_TRUE(m_background->LoadMap(c_szMapName, 12800.0f, 12800.0f, 0.0f));
    }

    // A race of a root bone, with the motions of the general mode lasting the seconds each.
    void MakeRace(DWORD dwRace, const std::vector<WORD>& c_rMotions = {MOTION_WAIT, MOTION_SPAWN, MOTION_DEAD},
                  float fDuration = 1.0f)
    {
        m_races->CreateRace(dwRace);
        m_races->SelectRace(dwRace);
        CRaceData* pRace = m_races->GetSelectedRaceData();
        ASSERT_NE(pRace, nullptr);
        pRace->RegisterMotionMode(MOTION_MODE_GENERAL);
        for (WORD wMotion : c_rMotions)
        {
            const std::string name = "race" + std::to_string(dwRace) + "_" + std::to_string(wMotion);
            modelmaker::SModelFile file;
            file.skeletons.push_back({"s", {{"root", -1, {0, 0, 0}, {0, 0, 0, 1}}}});
            file.animations.push_back({"a", fDuration, false, {{"root", {}, {}}}});
            const std::vector<uint8_t> bytes = modelmaker::WriteModelFile(file);
            Write(name + ".gr2", testsupport::Bytes(bytes.begin(), bytes.end()));
            WriteText(name + ".tsa",
                      "MotionFileName \"" + name + ".gr2\"\nMotionDuration " + std::to_string(fDuration) + "\n");
            ASSERT_NE(pRace->RegisterMotionData(MOTION_MODE_GENERAL, wMotion, (name + ".tsa").c_str()), nullptr);
        }
    }

    // A race whose shape 0 is a small model carrying one body sphere and one hit sphere at its origin.
    void MakeBodyRace(DWORD dwRace,
                      const std::vector<WORD>& c_rMotions = {MOTION_WAIT, MOTION_RUN, MOTION_SPAWN, MOTION_DEAD})
    {
        MakeRace(dwRace, c_rMotions);
        modelmaker::SModelFile file;
        file.skeletons.push_back({"s", {{"root", -1, {0, 0, 0}, {0, 0, 0, 1}}}});
        file.models.push_back({"body", 0, {}});
        const std::vector<uint8_t> bytes = modelmaker::WriteModelFile(file);
        Write("battle/body.gr2", testsupport::Bytes(bytes.begin(), bytes.end()));
        const auto group = [](const std::string& name, const std::string& body)
        { return "Group " + name + "\n{\n" + body + "}\n"; };
        const auto sphere = [&](const std::string& name, int iType, float fRadius)
        {
            return group(name, "AttachingDataType 1\nIsAttaching 0\nAttachingModelIndex 0\nAttachingBoneName \"\"\n"
                               "CollisionType " +
                                   std::to_string(iType) + "\nSphereDataCount 1\n" +
                                   group("SphereData00", "Radius " + std::to_string(fRadius) + "\nPosition 0 0 0\n"));
        };
        WriteText("battle/race.tsm",
                  "BaseModelFileName \"battle/body.gr2\"\n" +
                      group("ShapeData", "PathName \"battle/\"\nShapeDataCount 1\n" +
                                             group("ShapeData00", "ShapeIndex 0\nModel \"body.gr2\"\n")) +
                      group("AttachingData", "AttachingDataCount 2\n" + sphere("AttachingData00", 1, 20.0f) +
                                                 sphere("AttachingData01", 3, 10.0f)));
        m_races->SelectRace(dwRace);
        ASSERT_TRUE(m_races->GetSelectedRaceData()->LoadRaceData("battle/race.tsm"));
    }

    // The race's normal attack: a swing whose weapon lies along +x of the model from 0 to 400 units for its whole
    // second, a damaging blow of the external force.
    void AddSwing(DWORD dwRace, float fExternalForce = 0.0f)
    {
        m_races->SelectRace(dwRace);
        CRaceData* pRace = m_races->GetSelectedRaceData();
        ASSERT_NE(pRace, nullptr);
        modelmaker::SModelFile file;
        file.skeletons.push_back({"s", {{"root", -1, {0, 0, 0}, {0, 0, 0, 1}}}});
        file.animations.push_back({"a", 1.0f, false, {{"root", {}, {}}}});
        const std::vector<uint8_t> bytes = modelmaker::WriteModelFile(file);
        const std::string name = "battle/swing" + std::to_string(dwRace);
        Write(name + ".gr2", testsupport::Bytes(bytes.begin(), bytes.end()));
        WriteText(name + ".tsa", "MotionFileName \"" + name +
                                     ".gr2\"\nMotionDuration 1.0\n"
                                     "Group AttackingData\n{\nAttackingType 1\nHittingType 2\nStiffenTime 0\n"
                                     "InvisibleTime 0.5\nExternalForce " +
                                     std::to_string(fExternalForce) +
                                     "\nHitDataCount 1\nGroup HitData0\n{\n"
                                     "AttackingStartTime 0\nAttackingEndTime 1\nHitPosition 0.5 0 0 0 400 0 0\n}\n}\n");
        ASSERT_NE(pRace->RegisterMotionData(MOTION_MODE_GENERAL, MOTION_NORMAL_ATTACK, (name + ".tsa").c_str()),
                  nullptr);
        pRace->RegisterNormalAttack(MOTION_MODE_GENERAL, MOTION_NORMAL_ATTACK);
    }

    // A record of the type and race at the pixel position.
    static CInstanceBase::SCreateData Record(BYTE bType, DWORD dwRace, DWORD dwVID, LONG lx = 12800, LONG ly = 12800)
    {
        CInstanceBase::SCreateData kData;
        kData.m_bType = bType;
        kData.m_dwRace = dwRace;
        kData.m_dwVID = dwVID;
        kData.m_lPosX = lx;
        kData.m_lPosY = ly;
        kData.m_dwMovSpd = 100;
        kData.m_dwAtkSpd = 100;
        kData.m_stName = "name";
        return kData;
    }

    CTestApplication m_app;
    CFakeMonsterTable m_monsters;
    std::unique_ptr<CCameraManager> m_cameras;
    std::unique_ptr<CRaceManager> m_races;
    std::unique_ptr<CPythonBackground> m_background;
};

// The world with a fake of the manager's slots.
class CharacterFixture : public CharacterWorldFixture
{
public:
    // A pooled instance made from the record; null when Create refuses it.
    TInstancePtr Create(const CInstanceBase::SCreateData& c_rkData)
    {
        TInstancePtr pkInst(CInstanceBase::New());
        m_characters.instances[c_rkData.m_dwVID] = pkInst.get();
        if (!pkInst->Create(c_rkData))
        {
            m_characters.instances.erase(c_rkData.m_dwVID);
            return nullptr;
        }
        return pkInst;
    }

    CFakeCharacterManager m_characters;
};
} // namespace chartest
