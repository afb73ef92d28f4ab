// The demo's generated client folder (the demo_data target) holds what the client opens: its packs through the pack
// list, the locale tables, the races with their models and motions, the map with its atlas, and the minimap's images,
// each read by the client's own readers without an error line.
#include "actors/item/ItemManager.h"
#include "actors/motion/RaceMotionData.h"
#include "actors/race/RaceData.h"
#include "actors/race/RaceManager.h"
#include "app/startup/PackInitialize.h"
#include "characters/manager/PythonCharacterManager.h"
#include "features/minimap/PythonMiniMap.h"
#include "features/nonplayer/PythonNonPlayer.h"
#include "foundation/locale/LocaleService.h"
#include "graphics/image/GraphicImage.h"
#include "graphics/resource/TypedResource.h"
#include "models/lod/GrannyLODController.h"
#include "models/thing/GraphicThing.h"
#include "platform/movie/MovieDecoder.h"
#include "tests/app/ApplicationFixture.h"
#include "tests/app/DemoLayout.h"
#include "tests/support/TempDir.h"
#include "world/background/PythonBackground.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace
{
namespace fs = std::filesystem;

class DemoDataTest : public testsupport::ApplicationTest
{
protected:
    // The packs are open before the application is made, as at start-up: its background reads the atlas then.
    void SetUp() override
    {
        testsupport::LayOutDemo();
        ASSERT_TRUE(PackInitialize());
        ApplicationTest::SetUp();
    }

    // The pack names the list gives, every second line after "PACK".
    static std::vector<std::string> IndexedPacks()
    {
        std::istringstream lines(testsupport::ReadFile("pack/Index"));
        std::vector<std::string> packs;
        std::string line;
        for (int i = 0; std::getline(lines, line); ++i)
        {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (i > 0 && i % 2 == 0)
                packs.push_back(line);
        }
        return packs;
    }

    // The demo's map loaded round the point, as the game phase's warp does.
    void Warp(DWORD dwX, DWORD dwY)
    {
        CPythonBackground& rBackground = CPythonBackground::Instance();
        CPythonBackground::ResetPropertyRegistration();
        ASSERT_TRUE(rBackground.Initialize());
        rBackground.Warp(dwX, dwY);
        ASSERT_TRUE(rBackground.IsMapCreated());
    }

    // The resource read from its file, as its first reference would; null when it is missing or read empty.
    template <typename T>
    static T* Loaded(T* pResource)
    {
        if (pResource && !pResource->IsData())
            pResource->Load();
        return pResource && !pResource->IsEmpty() ? pResource : nullptr;
    }
};

TEST_F(DemoDataTest, EveryListedPackOpensAndTheLocaleTablesLoad)
{
    const std::vector<std::string> packs = IndexedPacks();
    for (const char* c_szPack : {"character", "demo_field", "effect", "item", "locale", "property", "ui"})
        EXPECT_NE(std::find(packs.begin(), packs.end(), c_szPack), packs.end()) << c_szPack;
    for (const std::string& c_rPack : packs)
        EXPECT_NE(packManager.FindPack(("pack/" + c_rPack).c_str()), nullptr) << c_rPack;
    EXPECT_TRUE(packManager.IsExistInPack("system.py")); // the root pack

    ASSERT_TRUE(Create());
    ASSERT_TRUE(m_app->LoadLocaleData(LocaleService_GetLocalePath()));
    // The ground drop: an item of the table, lying as the bag model, with its icon.
    CItemData* pItem = nullptr;
    ASSERT_TRUE(CItemManager::Instance().GetItemDataPointer(27001, &pItem));
    EXPECT_STREQ(pItem->GetName(), "Red Potion");
    ASSERT_NE(Loaded(pItem->GetModelThing()), nullptr);
    EXPECT_EQ(pItem->GetModelThing()->GetModelCount(), 1);
    ASSERT_NE(Loaded(pItem->GetIconImage()), nullptr);
    EXPECT_EQ(pItem->GetIconImage()->GetWidth(), 32);
    // The monster race's number is a monster of the table.
    EXPECT_EQ(CPythonNonPlayer::Instance().GetMonsterName(101), "Wild Dog");
    EXPECT_EQ(ErrorLog(), "");
}

TEST_F(DemoDataTest, RacesLoadWithTheirModelsAndMotions)
{
    ASSERT_TRUE(Create());
    struct SRace
    {
        DWORD dwRace;
        const char* c_szName; // as the scripts register it
        std::vector<WORD> motions;
    };
    const SRace races[] = {
        {0, "#d:/quor work/pc/walker/", {MOTION_WAIT, MOTION_WALK, MOTION_RUN}},
        {101, "wild_dog", {MOTION_WAIT, MOTION_WALK, MOTION_RUN}},
        {20300, "general_store", {MOTION_WAIT}},
    };
    CRaceManager& rRaces = CRaceManager::Instance();
    for (const SRace& c_rRace : races)
    {
        SCOPED_TRACE(c_rRace.c_szName);
        rRaces.RegisterRaceName(c_rRace.dwRace, c_rRace.c_szName);
        CRaceData* pRace = nullptr;
        ASSERT_TRUE(rRaces.GetRaceDataPointer(c_rRace.dwRace, &pRace));
        ASSERT_NE(Loaded(pRace->GetBaseModelThing()), nullptr);
        EXPECT_EQ(pRace->GetBaseModelThing()->GetModelCount(), 1);
        for (WORD wMotion : c_rRace.motions)
        {
            CRaceMotionData* pMotion = nullptr;
            ASSERT_TRUE(pRace->GetMotionDataPointer(MOTION_MODE_GENERAL, wMotion, 0, &pMotion)) << wMotion;
            EXPECT_GT(pMotion->GetDuration(), 0.0f);
            const CRaceData::TMotionVector* pMotions = nullptr;
            ASSERT_TRUE(pRace->GetMotionVectorPointer(MOTION_MODE_GENERAL, wMotion, &pMotions));
            ASSERT_NE(Loaded(pMotions->front().pMotion), nullptr);
            EXPECT_EQ(pMotions->front().pMotion->GetMotionCount(), 1) << pMotion->GetMotionFileName();
        }
    }
    EXPECT_EQ(ErrorLog(), "");
}

TEST_F(DemoDataTest, MapLoadsWithItsAtlasMarksAndMinimapImages)
{
    ASSERT_TRUE(Create());
    Warp(12800, 12800);
    EXPECT_STREQ(CPythonBackground::Instance().GetWarpMapName(), "demo_field");

    // The warp loads the atlas: its picture, 128 pixels a terrain, and the marks of the locale's point file.
    CPythonMiniMap& rMiniMap = CPythonMiniMap::Instance();
    EXPECT_TRUE(rMiniMap.IsAtlas());
    float fWidth = 0.0f, fHeight = 0.0f;
    ASSERT_TRUE(rMiniMap.GetAtlasSize(&fWidth, &fHeight));
    EXPECT_EQ(fWidth, 256.0f);
    EXPECT_EQ(fHeight, 256.0f);
    ASSERT_EQ(rMiniMap.GetAtlasNPCMarks().size(), 1u);
    EXPECT_EQ(rMiniMap.GetAtlasNPCMarks()[0].m_strText, "General Store");
    EXPECT_EQ(rMiniMap.GetAtlasWarpMarks().size(), 1u);

    EXPECT_TRUE(rMiniMap.Create());
    for (const char* c_szImage :
         {"d:/quor work/ui/minimap_image_filter.dds", "d:/quor work/ui/minimap_camera.dds",
          "d:/quor work/ui/minimap/playermark.sub", "d:/quor work/ui/minimap/whitemark.sub",
          "d:/quor work/ui/minimap/waypoint15.sub", "d:/quor work/ui/minimap/mini_waypoint12.sub",
          "d:/quor work/ui/minimap/targetmark02.sub", "d:/quor work/ui/minimap/GuildArea01.sub"})
        EXPECT_NE(Loaded(GetTypedResource<CGraphicImage>(c_szImage)), nullptr) << c_szImage;
    EXPECT_EQ(ErrorLog(), "");
}

TEST_F(DemoDataTest, CharactersOfEveryRaceStandOnTheMapAndAFrameIsDrawn)
{
    ASSERT_TRUE(Create());
    ASSERT_TRUE(m_app->LoadLocaleData(LocaleService_GetLocalePath()));
    Warp(12800, 12800);
    CRaceManager& rRaces = CRaceManager::Instance();
    rRaces.RegisterRaceName(0, "#d:/quor work/pc/walker/");
    rRaces.RegisterRaceName(101, "wild_dog");
    rRaces.RegisterRaceName(20300, "general_store");

    // The scenario's four: the player, a monster, a shopkeeper and another player.
    struct SCharacter
    {
        BYTE bType;
        DWORD dwRace;
        LONG lx, ly;
    };
    const SCharacter characters[] = {{CInstanceBase::INSTANCE_TYPE_PLAYER, 0, 12800, 12800},
                                     {CInstanceBase::INSTANCE_TYPE_ENEMY, 101, 13200, 12800},
                                     {CInstanceBase::INSTANCE_TYPE_NPC, 20300, 13400, 12400},
                                     {CInstanceBase::INSTANCE_TYPE_PLAYER, 0, 12400, 13000}};
    CPythonCharacterManager& rCharacters = CPythonCharacterManager::Instance();
    DWORD dwVID = 1;
    for (const SCharacter& c_rCharacter : characters)
    {
        CInstanceBase::SCreateData kData;
        kData.m_bType = c_rCharacter.bType;
        kData.m_dwRace = c_rCharacter.dwRace;
        kData.m_dwVID = dwVID;
        kData.m_lPosX = c_rCharacter.lx;
        kData.m_lPosY = c_rCharacter.ly;
        kData.m_dwMovSpd = kData.m_dwAtkSpd = 100;
        kData.m_stName = "chr" + std::to_string(dwVID);
        kData.m_isMain = dwVID == 1;
        CInstanceBase* pInstance = rCharacters.CreateInstance(kData);
        ASSERT_NE(pInstance, nullptr) << c_rCharacter.dwRace;
        const CGrannyLODController* c_pBody =
            pInstance->GetActorInstancePtr()->GetLODControllerPointer(CActorInstance::PART_BODY);
        ASSERT_NE(c_pBody, nullptr) << c_rCharacter.dwRace;
        EXPECT_NE(c_pBody->GetModelInstance(), nullptr) << c_rCharacter.dwRace;
        ++dwVID;
    }

    Run("import app");
    for (int iFrame = 0; iFrame < 3; ++iFrame)
    {
        m_dwNow += 33;
        ExpectNone({"app.UpdateGame()", "app.RenderGame()"});
    }
    EXPECT_EQ(ErrorLog(), "");
}
TEST_F(DemoDataTest, TheLogoMovieIsTwoSecondsOfMpegWithSound)
{
    std::string error;
    auto pDecoder = platform::CMovieDecoder::OpenFile("logo.mpg", &platform::c_kMpegDemand, &error);
    ASSERT_NE(pDecoder, nullptr) << error;
    EXPECT_TRUE(pDecoder->HasAudio());
    double time = 0.0;
    double duration = 0.0;
    double first = -1.0;
    int frames = 0;
    while (pDecoder->NextFrame(&time, &duration) == platform::CMovieDecoder::ENext::Frame)
    {
        first = first < 0.0 ? time : first;
        ++frames;
    }
    EXPECT_EQ(frames, 50);
    EXPECT_NEAR(time + duration - first, 2.0, 0.01);
}
} // namespace
