// The character manager: the registry and its logs, far removal, fading, the special slots, instances deleted from
// inside their own callbacks, and the state text.
#include "characters/manager/PythonCharacterManager.h"
#include "effects/data/EffectData.h"
#include "effects/instance/EffectInstance.h"
#include "effects/manager/EffectManager.h"
#include "graphics/culling/CullingManager.h"
#include "graphics/screen/Screen.h"
#include "tests/characters/CharacterFixture.h"
#include "tests/features/FakePlayer.h"
#include "tests/models/LODFixture.h"
#include "tests/support/SyserrCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace
{
constexpr DWORD c_dwRace = 101;
constexpr BYTE c_bEnemy = CInstanceBase::INSTANCE_TYPE_ENEMY;
constexpr BYTE c_bPlayer = CInstanceBase::INSTANCE_TYPE_PLAYER;

// Records what the player is told.
class CNotifiedPlayer : public testsupport::CFakePlayer
{
public:
    void NotifyDeletingCharacterInstance(DWORD dwVID) override { deleting.push_back(dwVID); }
    std::vector<DWORD> deleting;
};

// Runs the test's action whenever the transform pass tells the instance it waits or moves.
class CActingHandler : public CActorInstance::IEventHandler
{
public:
    void OnWaitingUpdate(const SEventState&) override { act(); }
    void OnMovingUpdate(const SEventState&) override { act(); }
    std::function<void()> act;
};

// The picking ray meets the hit spheres and the bound boxes of the instances the test names.
class CRayManager : public CPythonCharacterManager
{
public:
    std::set<DWORD> spheres;
    std::set<DWORD> boxes;
    // The background's collision check asks for the actor first.
    int iActorLookups = 0;

    CGraphicObjectInstance* GetActorInstancePtr(CInstanceBase* pInstance) override
    {
        ++iActorLookups;
        return CPythonCharacterManager::GetActorInstancePtr(pInstance);
    }

protected:
    bool __IsOnPickingRay(CInstanceBase* pInstance) override { return spheres.count(pInstance->GetVirtualID()) != 0; }
    bool __IsBoundBoxOnPickingRay(CInstanceBase* pInstance) override
    {
        return boxes.count(pInstance->GetVirtualID()) != 0;
    }
};

class CharacterManagerTest : public chartest::CharacterWorldFixture
{
public:
    void SetUp() override
    {
        CharacterWorldFixture::SetUp();
        m_log = std::make_unique<testsupport::SyserrCapture>(true);
        MakeRace(c_dwRace, {MOTION_WAIT, MOTION_SPAWN, MOTION_DEAD, MOTION_WALK, MOTION_RUN});
        m_manager = std::make_unique<CRayManager>();
    }
    void TearDown() override
    {
        m_manager.reset();
        m_log.reset();
        CharacterWorldFixture::TearDown();
    }

    CInstanceBase* Make(DWORD dwVID, BYTE bType = c_bEnemy, LONG lx = 12800, LONG ly = 12800, bool isMain = false)
    {
        CInstanceBase::SCreateData kData = Record(bType, c_dwRace, dwVID, lx, ly);
        kData.m_isMain = isMain;
        return m_manager->CreateInstance(kData);
    }
    // Frames of the given seconds each.
    void Frames(int iCount, float fElapsed = 1.0f / 60.0f)
    {
        m_app.fElapsed = fElapsed;
        for (int i = 0; i < iCount; ++i)
        {
            m_manager->Update();
            m_manager->Deform();
            m_manager->Render();
        }
    }
    std::string Info()
    {
        std::string strInfo;
        m_manager->GetInfo(&strInfo);
        return strInfo;
    }
    static size_t Count(const std::string& c_rText, const std::string& c_rLine)
    {
        size_t uCount = 0;
        for (size_t i = c_rText.find(c_rLine); i != std::string::npos; i = c_rText.find(c_rLine, i + 1))
            ++uCount;
        return uCount;
    }

    std::unique_ptr<testsupport::SyserrCapture> m_log;
    std::unique_ptr<CRayManager> m_manager;
    CNotifiedPlayer m_player;
};

TEST_F(CharacterManagerTest, ExistingVIDLogsOnceAndChangesNothing)
{
    CInstanceBase* pMain = Make(7, c_bPlayer, 12800, 12800, true);
    ASSERT_NE(pMain, nullptr);
    EXPECT_EQ(m_manager->GetMainInstancePtr(), pMain);
    EXPECT_EQ(m_manager->GetSelectedInstancePtr(), pMain);

    EXPECT_EQ(Make(7, c_bEnemy, 500, 500), nullptr);
    EXPECT_EQ(Count(m_log->Text(), "CPythonCharacterManager::CreateInstance: VID[7] - ALREADY EXIST"), 1u);
    EXPECT_EQ(m_manager->GetInstancePtr(7), pMain);
    EXPECT_TRUE(pMain->IsPC());
    EXPECT_EQ(m_manager->GetMainInstancePtr(), pMain);
    EXPECT_EQ(m_manager->GetAliveCount(), 1u);

    // A race without data: the race log, and the half-made instance goes again.
    CInstanceBase::SCreateData kData = Record(c_bEnemy, 999, 8);
    EXPECT_EQ(m_manager->CreateInstance(kData), nullptr);
    EXPECT_TRUE(m_log->Has("CPythonCharacterManager::CreateInstance VID[8] Race[999]"));
    EXPECT_FALSE(m_manager->IsAliveVID(8));
    EXPECT_EQ(m_manager->GetAliveCount(), 1u);
}

TEST_F(CharacterManagerTest, FarInstancesFadeOnlyAroundAMainInstance)
{
    // Without a main instance nothing leaves, however far.
    ASSERT_NE(Make(2, c_bEnemy, 12800 + 40000, 12800), nullptr);
    Frames(1);
    EXPECT_TRUE(m_manager->IsAliveVID(2));
    EXPECT_EQ(CInstanceBase::GetUpdatedCount(), 1);

    ASSERT_NE(Make(1, c_bPlayer, 12800, 12800, true), nullptr);
    struct SCase
    {
        DWORD dwVID;
        BYTE bType;
        UINT uAffect; // AFFECT_NUM: none
        float fDistance;
        bool isKept;
    } cases[] = {
        {10, c_bEnemy, CInstanceBase::AFFECT_NUM, 20010.9f, true},
        {11, c_bEnemy, CInstanceBase::AFFECT_NUM, 20011.0f, false},
        {12, CInstanceBase::INSTANCE_TYPE_NPC, CInstanceBase::AFFECT_NUM, 30000.0f, false},
        {13, CInstanceBase::INSTANCE_TYPE_OBJECT, CInstanceBase::AFFECT_NUM, 50000.0f, true},
        {14, CInstanceBase::INSTANCE_TYPE_BUILDING, CInstanceBase::AFFECT_NUM, 50000.0f, true},
        {15, CInstanceBase::INSTANCE_TYPE_4, CInstanceBase::AFFECT_NUM, 50000.0f, true},
        {16, c_bEnemy, CInstanceBase::AFFECT_SHOW_ALWAYS, 50000.0f, true},
    };
    for (const SCase& c_rCase : cases)
    {
        CInstanceBase::SCreateData kData = Record(c_rCase.bType, c_dwRace, c_rCase.dwVID);
        if (c_rCase.uAffect != CInstanceBase::AFFECT_NUM)
            kData.m_kAffectFlags.Set(c_rCase.uAffect, true);
        CInstanceBase* pInstance = m_manager->CreateInstance(kData);
        ASSERT_NE(pInstance, nullptr);
        pInstance->SetPixelPosition(TPixelPosition(12800.0f, 12800.0f + c_rCase.fDistance, 0.0f));
    }
    Frames(1);
    for (const SCase& c_rCase : cases)
    {
        EXPECT_EQ(m_manager->IsAliveVID(c_rCase.dwVID), c_rCase.isKept) << c_rCase.dwVID;
        EXPECT_EQ(m_manager->IsDeadVID(c_rCase.dwVID), !c_rCase.isKept) << c_rCase.dwVID;
    }
    EXPECT_FALSE(m_manager->IsAliveVID(2));
    EXPECT_EQ(m_player.deleting, (std::vector<DWORD>{2, 11, 12}));
}

TEST_F(CharacterManagerTest, TheBackgroundChecksCollisionsOnlyAroundAMainInstance)
{
    CCullingManager kCulling;
    LoadMap();
    // 2 is pushed: each frame the background checks it, and the main instance, but only while there is one.
    CInstanceBase* pPushed = Make(2);
    ASSERT_NE(pPushed, nullptr);
    CActorInstance* pActor = pPushed->GetActorInstancePtr();
    pActor->BlendPositionTo(pActor->GetPosition() + D3DXVECTOR3(300.0f, 0.0f, 0.0f), 1.0f);
    ASSERT_TRUE(pPushed->IsPushing());
    Frames(2);
    EXPECT_EQ(m_manager->iActorLookups, 0);
    ASSERT_NE(Make(1, c_bPlayer, 12800, 12800, true), nullptr);
    Frames(2);
    EXPECT_TRUE(pPushed->IsPushing());
    EXPECT_EQ(m_manager->iActorLookups, 4);
}

TEST_F(CharacterManagerTest, APushedPlayerStopsAtAStaticObjectOnly)
{
    // Race 20: a figure with a body sphere and a hit sphere (a waiting actor tests its hit spheres), radius 60 each,
    // on its origin.
    MakeRace(20);
    const std::vector<uint8_t> bytes = modelmaker::WriteModelFile(modeltest::Figure({6}));
    Write("body.gr2", testsupport::Bytes(bytes.begin(), bytes.end()));
    std::string strShape = "BaseModelFileName \"body.gr2\"\nGroup AttachingData\n{\nAttachingDataCount 2\n";
    for (int iType : {1, 3})
        strShape +=
            "Group AttachingData0" + std::to_string(iType / 2) +
            "\n{\nAttachingDataType 1\nIsAttaching 0\nAttachingModelIndex 0\nAttachingBoneName \"\"\nCollisionType " +
            std::to_string(iType) + "\nSphereDataCount 1\nGroup SphereData00\n{\nRadius 60\nPosition 0 0 0\n}\n}\n";
    WriteText("race20.tsm", strShape + "}\n");
    m_races->SelectRace(20);
    ASSERT_TRUE(m_races->GetSelectedRaceData()->LoadRaceData("race20.tsm"));

    const auto Place = [&](DWORD dwVID, BYTE bType, LONG lx)
    {
        CInstanceBase::SCreateData kData = Record(bType, 20, dwVID, lx, 12800);
        kData.m_isMain = dwVID == 1;
        return m_manager->CreateInstance(kData);
    };
    CInstanceBase* pPlayer = Place(1, c_bPlayer, 12800);
    ASSERT_NE(pPlayer, nullptr);
    Frames(2);
    CActorInstance* pActor = pPlayer->GetActorInstancePtr();
    const auto PushedX = [&]
    {
        pActor->BlendPositionTo(pActor->GetPosition() + D3DXVECTOR3(300.0f, 0.0f, 0.0f), 1.0f);
        m_manager->AdjustCollisionWithOtherObjects(pActor);
        return pActor->GetPushedPixelPositionRef().x;
    };
    // 200 ahead, an enemy lets the push through, and so does an object out of the way; an object in it stops it.
    ASSERT_NE(Place(2, c_bEnemy, 13000), nullptr);
    ASSERT_NE(Place(3, CInstanceBase::INSTANCE_TYPE_OBJECT, 14500), nullptr);
    Frames(2);
    EXPECT_FLOAT_EQ(PushedX(), 12800.0f + 300.0f);
    m_manager->DeleteCharacterInstance(2);
    ASSERT_NE(Place(4, CInstanceBase::INSTANCE_TYPE_OBJECT, 13000), nullptr);
    Frames(2);
    EXPECT_FLOAT_EQ(PushedX(), pActor->GetPixelPosition().x);
}

// The record beside a screenshot lists a character where the game holds it, not where its body was last drawn: a body
// drawn off its place then shows missing from its box on the picture.
TEST_F(CharacterManagerTest, TheSceneListsACharacterWhereTheGameHoldsIt)
{
    MakeRace(20, {MOTION_WAIT, MOTION_SPAWN, MOTION_DEAD, MOTION_WALK, MOTION_RUN});
    const std::vector<uint8_t> bytes = modelmaker::WriteModelFile(modeltest::Figure({6}));
    Write("body.gr2", testsupport::Bytes(bytes.begin(), bytes.end()));
    WriteText("race20.tsm", "BaseModelFileName \"body.gr2\"\n");
    m_races->SelectRace(20);
    ASSERT_TRUE(m_races->GetSelectedRaceData()->LoadRaceData("race20.tsm"));
    CInstanceBase* pInstance = m_manager->CreateInstance(Record(c_bEnemy, 20, 5, 12800, 12800));
    ASSERT_NE(pInstance, nullptr);
    Frames(2);
    // Looking along world +y at the instance from 1000 away.
    CGraphicBase::SetPerspective(30.0f, 800.0f / 600.0f, 100.0f, 10000.0f);
    CGraphicBase::SetPositionCamera(12800.0f, -12800.0f, 0.0f, 1000.0f, 0.0f, 0.0f);
    const auto Listed = [&]
    {
        TSceneThings kThings;
        m_manager->ListSceneThings(kThings);
        std::vector<float> afPlace;
        for (const SSceneThing& c_rThing : kThings)
            if (c_rThing.strKind == "character" && c_rThing.strName == "5 other")
            {
                std::istringstream more(c_rThing.strMore.substr(c_rThing.strMore.find(" feet ") + 6));
                float fx = 0.0f, fy = 0.0f;
                more >> fx >> fy;
                afPlace = {fx, fy, (c_rThing.fLeft + c_rThing.fRight) / 2.0f};
            }
        return afPlace;
    };
    const std::vector<float> afDrawn = Listed();
    ASSERT_EQ(afDrawn.size(), 3u);

    // Moved by the game, its body not drawn there yet: listed where the game holds it.
    const TPixelPosition kMoved = pInstance->GetPixelPositionRef() + TPixelPosition(200.0f, 0.0f, 0.0f);
    pInstance->SetPixelPosition(kMoved);
    float fx = 0.0f, fy = 0.0f, fz = 0.0f;
    CScreen::ProjectPosition(kMoved.x, -kMoved.y, kMoved.z, &fx, &fy, &fz);
    const std::vector<float> afMoved = Listed();
    ASSERT_EQ(afMoved.size(), 3u);
    EXPECT_GT(fx, afDrawn[0] + 20.0f);
    EXPECT_NEAR(afMoved[0], fx, 1.0f);
    EXPECT_NEAR(afMoved[1], fy, 1.0f);
    EXPECT_NEAR(afMoved[2] - afDrawn[2], afMoved[0] - afDrawn[0], 10.0f);

    // The world's axes at the feet on the screen: a metre along x and along y from where the game holds it.
    const auto Axis = [&](std::string_view c_svKey)
    {
        TSceneThings kThings;
        m_manager->ListSceneThings(kThings);
        std::vector<float> afPoint;
        for (const SSceneThing& c_rThing : kThings)
            if (c_rThing.strKind == "character" && c_rThing.strName == "5 other" &&
                c_rThing.strMore.find(c_svKey) != std::string::npos)
            {
                std::istringstream more(c_rThing.strMore.substr(c_rThing.strMore.find(c_svKey) + c_svKey.size()));
                float fPointX = 0.0f, fPointY = 0.0f;
                more >> fPointX >> fPointY;
                afPoint = {fPointX, fPointY};
            }
        return afPoint;
    };
    for (const auto& [c_szKey, c_v3Step] : {std::pair{" axis_x ", D3DXVECTOR3(100.0f, 0.0f, 0.0f)},
                                            std::pair{" axis_y ", D3DXVECTOR3(0.0f, 100.0f, 0.0f)}})
    {
        CScreen::ProjectPosition(kMoved.x + c_v3Step.x, -kMoved.y + c_v3Step.y, kMoved.z, &fx, &fy, &fz);
        const std::vector<float> afAxis = Axis(c_szKey);
        ASSERT_EQ(afAxis.size(), 2u) << c_szKey;
        EXPECT_NEAR(afAxis[0], fx, 1.0f) << c_szKey;
        EXPECT_NEAR(afAxis[1], fy, 1.0f) << c_szKey;
    }
    // Looking along +y: the x axis runs across the screen.
    EXPECT_GT(std::fabs(Axis(" axis_x ")[0] - afMoved[0]), 20.0f);

    // Whether the game has it walking, the motion it chose: a figure told to walk whose pose never changes is judged
    // on that, wherever its feet went.
    const auto Walking = [&]
    {
        TSceneThings kThings;
        m_manager->ListSceneThings(kThings);
        for (const SSceneThing& c_rThing : kThings)
            if (c_rThing.strKind == "character" && c_rThing.strName == "5 other")
                return c_rThing.strMore.substr(0, c_rThing.strMore.find(" feet "));
        return std::string();
    };
    EXPECT_EQ(Walking(), " race 20 walking 0");
    ASSERT_TRUE(pInstance->MoveToDestPixelPosition(kMoved + TPixelPosition(500.0f, 0.0f, 0.0f)));
    EXPECT_EQ(Walking(), " race 20 walking 1");
}

// The hand bone's point and one a metre along its z axis, where a held item hangs: the picture checks judge what the
// server handed the character along it.
TEST_F(CharacterManagerTest, TheSceneListsTheHandBoneAndItsAxis)
{
    MakeRace(20, {MOTION_WAIT, MOTION_SPAWN, MOTION_DEAD, MOTION_WALK, MOTION_RUN});
    auto kFigure = modeltest::Figure({6});
    kFigure.skeletons[0].bones[2].name = "hand_r";
    const std::vector<uint8_t> bytes = modelmaker::WriteModelFile(kFigure);
    Write("body.gr2", testsupport::Bytes(bytes.begin(), bytes.end()));
    WriteText("race20.tsm", "BaseModelFileName \"body.gr2\"\n");
    m_races->SelectRace(20);
    ASSERT_TRUE(m_races->GetSelectedRaceData()->LoadRaceData("race20.tsm"));
    ASSERT_NE(m_manager->CreateInstance(Record(c_bEnemy, 20, 5, 12800, 12800)), nullptr);
    Frames(2);
    // Looking along world +y from 1000 away: a metre up is about 112 pixels up the screen.
    CGraphicBase::SetPerspective(30.0f, 800.0f / 600.0f, 100.0f, 10000.0f);
    CGraphicBase::SetPositionCamera(12800.0f, -12800.0f, 0.0f, 1000.0f, 0.0f, 0.0f);
    TSceneThings kThings;
    m_manager->ListSceneThings(kThings);
    int aiHand[4] = {};
    for (const SSceneThing& c_rThing : kThings)
        if (c_rThing.strKind == "character" && c_rThing.strName == "5 other")
        {
            const size_t at = c_rThing.strMore.find(" hand ");
            ASSERT_NE(at, std::string::npos) << c_rThing.strMore;
            ASSERT_EQ(std::sscanf(c_rThing.strMore.c_str() + at, " hand %d %d hand_z %d %d", &aiHand[0], &aiHand[1],
                                  &aiHand[2], &aiHand[3]),
                      4)
                << c_rThing.strMore;
        }
    EXPECT_NEAR(aiHand[2], aiHand[0], 3);
    EXPECT_NEAR(aiHand[3] - aiHand[1], -112, 10);
}

TEST_F(CharacterManagerTest, FadingInstanceIsFoundOnlyAsDeadUntilItIsGone)
{
    ASSERT_NE(Make(1, c_bPlayer, 12800, 12800, true), nullptr);
    ASSERT_NE(Make(5), nullptr);
    m_manager->DeleteInstanceByFade(5);
    m_manager->DeleteInstanceByFade(6); // unknown: nothing, no log
    EXPECT_EQ(m_manager->GetInstancePtr(5), nullptr);
    EXPECT_FALSE(m_manager->IsAliveVID(5));
    EXPECT_FALSE(m_manager->IsRegisteredVID(5));
    EXPECT_TRUE(m_manager->IsDeadVID(5));
    EXPECT_NE(Info().find("Container - Live 1, Dead 1"), std::string::npos) << Info();
    EXPECT_EQ(m_player.deleting, std::vector<DWORD>{5});

    // The fade loses 1.5 alpha a second: after 0.6 s it is still there, after 0.7 s gone.
    Frames(2, 0.3f);
    EXPECT_TRUE(m_manager->IsDeadVID(5));
    Frames(1, 0.1f);
    EXPECT_FALSE(m_manager->IsDeadVID(5));
    EXPECT_NE(Info().find("Container - Live 1, Dead 0"), std::string::npos) << Info();

    // The VID can come again at once.
    EXPECT_NE(Make(5), nullptr);
    EXPECT_FALSE(m_log->Has("ALREADY EXIST"));
}

TEST_F(CharacterManagerTest, SlotsNeverNameAnInstanceBackInThePool)
{
    CInstanceBase* pMain = Make(1, c_bPlayer, 12800, 12800, true);
    ASSERT_NE(pMain, nullptr);
    ASSERT_NE(Make(2), nullptr);
    ASSERT_NE(Make(3), nullptr);

    // Deleted at once: the main slot (and the selection the record made) empty.
    m_manager->DeleteCharacterInstance(1);
    EXPECT_EQ(m_manager->GetMainInstancePtr(), nullptr);
    EXPECT_EQ(m_manager->GetSelectedInstancePtr(), nullptr);
    m_manager->DeleteCharacterInstance(1);
    EXPECT_NE(m_log->LogText().find("DeleteCharacterInstance: no vid by 1"), std::string::npos);
    m_manager->SelectCharacterInstance(1);
    EXPECT_NE(m_log->LogText().find("SelectCharacterInstance: no vid by 1"), std::string::npos);

    // The selection and the main slot follow a fade to its end, also one that ends in the frame that began it.
    ASSERT_TRUE(m_manager->SetMainInstance(2));
    m_manager->SelectCharacterInstance(2);
    m_manager->DeleteInstanceByFade(2);
    EXPECT_EQ(m_manager->GetSelectedInstancePtr(), m_manager->GetMainInstancePtr());
    EXPECT_NE(m_manager->GetSelectedInstancePtr(), nullptr);
    Frames(1, 1.0f);
    EXPECT_EQ(m_manager->GetSelectedInstancePtr(), nullptr);
    EXPECT_EQ(m_manager->GetMainInstancePtr(), nullptr);
    DWORD dwPicked = 0;
    EXPECT_FALSE(m_manager->GetPickedVID(&dwPicked));

    // Given back to the pool behind the manager's back: the manager lets go of it as well.
    ASSERT_NE(Make(4), nullptr);
    m_manager->SelectCharacterInstance(4);
    CInstanceBase::Delete(m_manager->GetInstancePtr(4));
    EXPECT_EQ(m_manager->GetInstancePtr(4), nullptr);
    EXPECT_EQ(m_manager->GetSelectedInstancePtr(), nullptr);
    EXPECT_EQ(m_manager->GetAliveCount(), 1u);
    Frames(1);

    // Destroy empties everything and the pool.
    m_manager->SelectCharacterInstance(3);
    m_manager->Destroy();
    EXPECT_EQ(m_manager->GetSelectedInstancePtr(), nullptr);
    EXPECT_EQ(m_manager->GetAliveCount() + m_manager->GetDeadCount(), 0u);
    EXPECT_EQ(CInstanceBase::GetPoolSize(), 0u);
}

TEST_F(CharacterManagerTest, PickPrefersABoundBoxThenTheNearestAndTheMainInstanceOnlyAlone)
{
    // The eye stands next to the main instance: it is the nearest, then 2, then 3.
    m_cameras->GetCurrentCamera()->SetViewParams(D3DXVECTOR3(12700.0f, -12800.0f, 100.0f),
                                                 D3DXVECTOR3(12800.0f, -12800.0f, 0.0f), D3DXVECTOR3(0, 0, 1));
    ASSERT_NE(Make(1, c_bPlayer, 12800, 12800, true), nullptr);
    ASSERT_NE(Make(2, c_bEnemy, 13000, 12800), nullptr);
    ASSERT_NE(Make(3, c_bEnemy, 13400, 12800), nullptr);
    struct SCase
    {
        std::set<DWORD> spheres;
        std::set<DWORD> boxes;
        DWORD dwPicked; // 0: none
    } cases[] = {
        {{1}, {}, 1}, {{1, 2, 3}, {}, 2}, {{1, 2, 3}, {3}, 3}, {{1, 2, 3}, {1}, 2}, {{3}, {2}, 3}, {{}, {}, 0},
    };
    for (const SCase& c_rCase : cases)
    {
        m_manager->spheres = c_rCase.spheres;
        m_manager->boxes = c_rCase.boxes;
        Frames(1);
        DWORD dwPicked = 0;
        EXPECT_EQ(m_manager->GetPickedVID(&dwPicked), c_rCase.dwPicked != 0);
        EXPECT_EQ(c_rCase.dwPicked != 0 ? dwPicked : 0, c_rCase.dwPicked);
    }
    m_manager->spheres = {2, 3};
    EXPECT_EQ(m_manager->PickAll(), 2u);
    m_manager->spheres.clear();
    EXPECT_EQ(m_manager->PickAll(), CPythonCharacterManager::c_dwNoVID);

    // A selected, picked instance fades out in one long frame: no slot keeps it, and nothing is picked.
    m_manager->spheres = {3};
    Frames(1);
    ASSERT_EQ(m_manager->GetPickedInstancePtr(), m_manager->GetInstancePtr(3));
    m_manager->SelectCharacterInstance(3);
    m_manager->DeleteInstanceByFade(3);
    Frames(1, 1.0f);
    EXPECT_EQ(m_manager->GetPickedInstancePtr(), nullptr);
    EXPECT_EQ(m_manager->GetSelectedInstancePtr(), nullptr);
    EXPECT_FALSE(m_manager->IsDeadVID(3));
}

TEST_F(CharacterManagerTest, HandlersMayDeleteInstancesTheirOwnAndAllDuringTheTransformPass)
{
    std::vector<CActingHandler> handlers(3);
    for (DWORD dwVID = 1; dwVID <= 6; ++dwVID)
        ASSERT_NE(Make(dwVID, c_bEnemy, 12800, 12800, dwVID == 1), nullptr);
    const auto Walk = [&](DWORD dwVID, CActingHandler& rHandler)
    {
        CInstanceBase* pInstance = m_manager->GetInstancePtr(dwVID);
        pInstance->SetEventHandler(&rHandler);
        pInstance->StartWalking();
    };

    // 2 deletes 3 (still to come in the pass) and itself; 4 starts the fade of 5 and of the main instance.
    int iCalls = 0;
    handlers[0].act = [&]
    {
        ++iCalls;
        m_manager->DeleteCharacterInstance(3);
        m_manager->DeleteCharacterInstance(2);
    };
    handlers[1].act = [&]
    {
        m_manager->DeleteInstanceByFade(5);
        m_manager->DeleteInstanceByFade(1);
    };
    Walk(2, handlers[0]);
    Walk(3, handlers[0]);
    Walk(4, handlers[1]);
    Frames(1);
    EXPECT_EQ(iCalls, 1);
    for (DWORD dwVID : {1u, 2u, 3u, 5u})
        EXPECT_FALSE(m_manager->IsAliveVID(dwVID)) << dwVID;
    EXPECT_TRUE(m_manager->IsDeadVID(1));
    EXPECT_TRUE(m_manager->IsDeadVID(5));
    EXPECT_EQ(m_manager->GetAliveCount(), 2u);

    // 6 destroys everything, its own instance with it, and makes a new one; the fading ones go in the same pass.
    handlers[2].act = [&]
    {
        m_manager->Destroy();
        Make(9);
    };
    Walk(6, handlers[2]);
    Frames(2);
    EXPECT_EQ(m_manager->GetAliveCount(), 1u);
    EXPECT_EQ(m_manager->GetDeadCount(), 0u);
    ASSERT_NE(m_manager->GetInstancePtr(9), nullptr);
    EXPECT_EQ(m_manager->GetInstancePtr(9)->GetVirtualID(), 9u);
    // The pool outlived the Destroy that asked for its end, since 9 is in use.
    EXPECT_GT(CInstanceBase::GetPoolSize(), 0u);
    m_manager->Destroy();
    EXPECT_EQ(CInstanceBase::GetPoolSize(), 0u);
}

TEST_F(CharacterManagerTest, InstancesWithoutRaceDataGoThroughThePassesQuietly)
{
    ASSERT_NE(Make(1, c_bPlayer, 12800, 12800, true), nullptr);
    ASSERT_NE(m_manager->RegisterInstance(2), nullptr);
    EXPECT_EQ(m_manager->RegisterInstance(2), nullptr);
    const std::string strErrors = m_log->Text();
    const std::string strNotes = m_log->LogText();
    Frames(3);
    m_manager->RenderShadowAllInstances();
    m_manager->RenderCollision();
    EXPECT_EQ(m_log->Text(), strErrors);
    EXPECT_EQ(m_log->LogText(), strNotes);
    EXPECT_TRUE(m_manager->IsAliveVID(2));
}

// RegisterInstance files a pooled instance under the key and leaves it as the pool gives it: Create sets its VID.
TEST_F(CharacterManagerTest, RegisterInstanceLeavesTheVidToCreate)
{
    CInstanceBase* pkInst = m_manager->RegisterInstance(2);
    ASSERT_NE(pkInst, nullptr);
    EXPECT_EQ(pkInst->GetVirtualID(), 0u);
    EXPECT_EQ(m_manager->GetInstancePtr(2), pkInst);
    CInstanceBase::SCreateData kData = Record(c_bPlayer, c_dwRace, 2);
    ASSERT_TRUE(pkInst->Create(kData));
    EXPECT_EQ(pkInst->GetVirtualID(), 2u);
}

TEST_F(CharacterManagerTest, PointEffectsAndStateText)
{
    // Indexes are unsigned: 255 and "-1" are refused alike.
    EXPECT_TRUE(m_manager->RegisterPointEffect(254, "levelup.mse"));
    EXPECT_FALSE(m_manager->RegisterPointEffect(255, "levelup.mse"));
    EXPECT_FALSE(m_manager->RegisterPointEffect(DWORD(-1), "levelup.mse"));
    EXPECT_EQ(m_manager->GetPointEffect(255), 0u);

    // No instance: nothing, no log.
    m_manager->ShowPointEffect(25, CPythonCharacterManager::c_dwMainVID);
    m_manager->ShowPointEffect(1, 77);

    ASSERT_NE(Make(1), nullptr);
    ASSERT_NE(Make(2), nullptr);
    m_manager->DeleteInstanceByFade(2);
    Frames(1);
    EXPECT_EQ(Info(), "Actor: Inst - UC 2, RC 2 Pool - 2 Container - Live 1, Dead 1");
}
} // namespace

TEST_F(CharacterManagerTest, BattleWalkVisitsLiveInstancesInOrderSkippingTheDeletedAndStopsWhenAsked)
{
    for (DWORD dwVID : {5u, 3u, 9u, 7u})
        ASSERT_NE(Make(dwVID), nullptr);
    std::vector<DWORD> visited;
    IAbstractCharacterManager& rManager = *m_manager;
    rManager.VisitLiveInstances(
        [&](CInstanceBase& rInstance)
        {
            visited.push_back(rInstance.GetVirtualID());
            if (rInstance.GetVirtualID() == 3)
                m_manager->DeleteCharacterInstance(5);
            return rInstance.GetVirtualID() != 7;
        });
    EXPECT_EQ(visited, (std::vector<DWORD>{3, 7}));
}

TEST_F(CharacterManagerTest, WalksKeepTheirListWhileCallbacksMakeAndDeleteInstances)
{
    for (DWORD dwVID : {3u, 5u, 7u, 9u})
        ASSERT_NE(Make(dwVID), nullptr);
    std::vector<DWORD> outer;
    std::vector<DWORD> nested;
    IAbstractCharacterManager& rManager = *m_manager;
    rManager.VisitLiveInstances(
        [&](CInstanceBase& rInstance)
        {
            outer.push_back(rInstance.GetVirtualID());
            if (rInstance.GetVirtualID() != 3)
                return true;
            // Made and deleted under the running walk; a walk started meanwhile sees the live set as it is now.
            EXPECT_NE(Make(4), nullptr);
            EXPECT_NE(Make(11), nullptr);
            m_manager->DeleteCharacterInstance(7);
            m_manager->DeleteCharacterInstance(9);
            EXPECT_NE(Make(9), nullptr);
            rManager.VisitLiveInstances(
                [&](CInstanceBase& rOther)
                {
                    nested.push_back(rOther.GetVirtualID());
                    if (rOther.GetVirtualID() == 4)
                        m_manager->DeleteCharacterInstance(5);
                    return true;
                });
            return true;
        });
    EXPECT_EQ(nested, (std::vector<DWORD>{3, 4, 9, 11}));
    // The deleted 5, 7 and the 9 that was deleted are skipped; what was made meanwhile waits for the next walk.
    EXPECT_EQ(outer, (std::vector<DWORD>{3}));

    std::vector<DWORD> next;
    m_manager->ForEachInstance([&](CInstanceBase* pInstance) { next.push_back(pInstance->GetVirtualID()); });
    EXPECT_EQ(next, (std::vector<DWORD>{3, 4, 9, 11}));
}

TEST_F(CharacterManagerTest, PointEffectsAttachTheInstancesOwnLevelAndSkillUpEffects)
{
    CEffectManager::SetIndexCounter(1);
    CEffectManager kEffects;
    std::map<const CEffectData*, UINT> typeOfData;
    for (UINT uType : {UINT(CInstanceBase::EFFECT_LEVELUP), UINT(CInstanceBase::EFFECT_SKILLUP)})
    {
        const std::string stName = "fx/t" + std::to_string(uType) + ".tse";
        WriteText(stName, "BoundingSphereRadius 0\n");
        ASSERT_TRUE(CInstanceBase::RegisterEffect(uType, "", stName.c_str(), false));
        CEffectData* pData = nullptr;
        ASSERT_TRUE(kEffects.GetEffectData(CInstanceBase::GetEffectContainer(uType).dwID, &pData));
        typeOfData[pData] = uType;
    }
    auto liveTypes = [&]
    {
        std::vector<UINT> types;
        for (DWORD dwIndex = 0; dwIndex < 256; ++dwIndex)
            if (const CEffectInstance* pInst = kEffects.GetInstance(dwIndex))
                types.push_back(
                    typeOfData.count(pInst->GetEffectDataPointer()) ? typeOfData.at(pInst->GetEffectDataPointer()) : 0);
        return types;
    };

    ASSERT_NE(Make(1, c_bPlayer, 12800, 12800, true), nullptr);
    ASSERT_NE(Make(2), nullptr);
    ASSERT_EQ(m_manager->GetMainInstancePtr(), m_manager->GetInstancePtr(1));
    const DWORD c_dwMain = CPythonCharacterManager::c_dwMainVID;
    struct SCase
    {
        DWORD dwPointType;
        DWORD dwVID;
        std::vector<UINT> live;
    };
    const SCase c_akCases[] = {
        {25, c_dwMain, {12}}, {2, c_dwMain, {12}}, {2, 2, {12}}, {1, 2, {12, 11}}, {25, 77, {12, 11}},
    };
    for (const SCase& c_rCase : c_akCases)
    {
        m_manager->ShowPointEffect(c_rCase.dwPointType, c_rCase.dwVID);
        EXPECT_EQ(liveTypes(), c_rCase.live) << c_rCase.dwPointType << " on " << c_rCase.dwVID;
    }
    // The skill-up effect went with the main instance, the level-up one stays with 2.
    m_manager->DeleteCharacterInstance(1);
    EXPECT_EQ(liveTypes(), (std::vector<UINT>{11}));

    m_manager->Destroy();
    for (UINT uType : {UINT(CInstanceBase::EFFECT_LEVELUP), UINT(CInstanceBase::EFFECT_SKILLUP)})
        CInstanceBase::SetEffectContainer(uType, "", 0);
}
