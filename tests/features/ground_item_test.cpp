// Ground items: the drop on an injected clock, the rest pose over seeds, placement without a drop, deletion and
// replacement, the nearest item, picking, the item sounds and the info line.
#include "actors/item/ItemManager.h"
#include "characters/texttail/PythonTextTail.h"
#include "effects/manager/EffectManager.h"
#include "features/item/GroundItemDrop.h"
#include "features/item/PythonItem.h"
#include "foundation/base/Random.h"
#include "foundation/timer/Timer.h"
#include "graphics/base/GraphicBase.h"
#include "graphics/light/Light.h"
#include "graphics/screen/Screen.h"
#include "platform/sound/SoundRuntime.h"
#include "sound/data/SoundData.h"
#include "sound/manager/SoundManager.h"
#include "tests/models/LODFixture.h"
#include "tools/soundmaker/SoundMaker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace
{
using namespace modeltest;

constexpr DWORD c_dwFlat = 101;   // 40 x 20 x 6: thinnest along z
constexpr DWORD c_dwCube = 102;   // equal sides
constexpr DWORD c_dwBow = 103;    // weapon, bow
constexpr DWORD c_dwPotion = 104; // use, potion

// Time stands still between calls here: the timer reads m_dwNow, which changes only when Frame or
// a test changes it. The managers are built once per test, and the item data, sounds and effect
// script are in place before a test creates its first item.
class GroundItemTest : public LODFixture
{
protected:
    void SetUp() override
    {
        LODFixture::SetUp();
        platform::SetTimeSource([this] { return m_dwNow; });
        m_timer = std::make_unique<CTimer>();
        // Takes the starting time of 5000 into the timer, so items created before the first Frame
        // start from it.
        m_timer->Advance();
        m_lights.Initialize();
        soundrt::ResetForTests();
        CSoundData::InstallPackFileCallbacks();
        const auto sine = soundmaker::MakeSine(8000, 1, 0.2f, 440.0f, 0.5f);
        const auto wav = soundmaker::MakeWav(soundmaker::EFormat::Pcm16, 8000, 1, sine);
        // The three names hold the same bytes, since the tests ask which file is chosen and how
        // often a sound starts, not what it contains.
        for (const char* c_szName : {"drop.wav", "bow.wav", "use.wav"})
            Write(c_szName, testsupport::Bytes(wav.begin(), wav.end()));
        m_sound.Create();
        WriteText("quor work/effect/etc/dropitem/dropitem.tse",
                  "BoundingSphereRadius 0\nGroup light\n{\n\tAmbientColor 1 1 1 1\n\tDiffuseColor 1 1 1 1\n"
                  "\tMaxRange 300\n\tAttenuation0 0\n\tAttenuation1 0.1\n\tAttenuation2 0\n}\n");

        LoadThing("item/flat.gr2", Figure({4}, {40, 20, 6}));
        LoadThing("item/cube.gr2", Figure({4}, {10, 10, 10}));
        AddItem(c_dwFlat, "item/flat.gr2", 5, 0);
        AddItem(c_dwCube, "item/cube.gr2", 5, 0);
        // The bow and the potion share the flat model, so only their type and subtype can tell
        // them apart when a sound is chosen.
        AddItem(c_dwBow, "item/flat.gr2", ITEM_TYPE_WEAPON, 2);
        AddItem(c_dwPotion, "item/flat.gr2", ITEM_TYPE_USE, 0);

        m_item = std::make_unique<CPythonItem>();
        m_item->Create();
        for (DWORD i = 0; i < CPythonItem::DROPSOUND_NUM; ++i)
            m_item->SetDropSoundFileName(i, "drop.wav");
        // Has to follow the loop, which would otherwise put drop.wav back over the bow's own file.
        m_item->SetDropSoundFileName(CPythonItem::DROPSOUND_BOW, "bow.wav");
        for (DWORD i = 0; i < CPythonItem::USESOUND_NUM; ++i)
            m_item->SetUseSoundFileName(i, "use.wav");
        // Throws away the calls recorded during setup, so that a test counts only its own sounds.
        soundrt::TakeCalls();
        // Away from every model.
        PickProbe::Set(D3DXVECTOR3(0, 0, 2000), D3DXVECTOR3(0, 0, -1));
    }
    void TearDown() override
    {
        // The ground items go first, while the labels, effects and item data they refer to still
        // stand.
        m_item.reset();
        m_tails.Destroy();
        m_effects.Destroy();
        m_items.Destroy();
        m_sound.Destroy();
        soundrt::ResetForTests();
        m_timer.reset();
        // The time source captures this fixture, so it is taken back before the fixture dies, and
        // after the timer that reads it.
        platform::SetTimeSource({});
        LODFixture::TearDown();
    }

    void AddItem(DWORD dwVnum, const char* c_szModel, BYTE bType, BYTE bSubType)
    {
        CItemData* pData = m_items.MakeItemData(dwVnum);
        pData->SetDefaultItemData(nullptr, c_szModel);
        SItemTable table;
        table.dwVnum = dwVnum;
        table.bType = bType;
        table.bSubType = bSubType;
        // The name is made from the vnum, "item101" for the flat item, and is cut to the size of
        // the field.
        std::snprintf(table.szLocaleName, sizeof(table.szLocaleName), "item%u", dwVnum);
        pData->SetItemTableData(&table);
    }

    // Moves the clock on and runs one update with the cursor off every label.
    void Frame(DWORD dwMilliseconds)
    {
        // The clock has to move before Advance, or the update would still run at the old time. The
        // sum may wrap past 32 bits, which the clock wrap test relies on. Frame(0) runs an update
        // with no time passed, which shows the first pose of a drop.
        m_dwNow += dwMilliseconds;
        m_timer->Advance();
        m_item->Update(POINT{400, 300});
    }

    // Gives the model for changing, which FindGroundItem allows only for reading: the tests move
    // it and refresh its box. The vid must belong to an item on the ground.
    CGraphicThingInstance& Model(DWORD dwVID)
    {
        const CPythonItem::SGroundItemInstance* pInstance = m_item->FindGroundItem(dwVID);
        EXPECT_TRUE(pInstance);
        return const_cast<CGraphicThingInstance&>(pInstance->ThingInstance);
    }
    // The middle of the model's box in the world.
    D3DXVECTOR3 Centre(DWORD dwVID)
    {
        CGraphicThingInstance& rThing = Model(dwVID);
        // The box is brought up to date first, so that the middle belongs to the pose of the last
        // update.
        rThing.UpdateBoundingBox();
        return (rThing.GetWorldBoundBoxMin() + rThing.GetWorldBoundBoxMax()) * 0.5f;
    }
    static size_t Count(const std::vector<std::string>& c_rCalls, const char* c_szPrefix)
    {
        // Finding the prefix at position 0 accepts a call whatever follows its name.
        // "AIL_start_sample" therefore does not count "AIL_start_3D_sample", which keeps interface
        // sounds and landing sounds apart.
        return size_t(std::count_if(c_rCalls.begin(), c_rCalls.end(),
                                    [&](const std::string& c) { return c.rfind(c_szPrefix, 0) == 0; }));
    }

    DWORD m_dwNow = 5000;
    std::unique_ptr<CTimer> m_timer;
    CLightManager m_lights;
    CSoundManager m_sound;
    CEffectManager m_effects;
    CItemManager m_items;
    CPythonTextTail m_tails;
    std::unique_ptr<CPythonItem> m_item;
};

// The frames add up to 0, 100, 200 and 301 ms. The item starts 100 above its rest height, is
// higher still at 100 ms, has made no sound at 200 ms, and lies still after one sound at 301 ms.
TEST_F(GroundItemTest, TheDropRisesSettlesAndSoundsOnceOnLanding)
{
    // Fixing the seed makes the rest pose and the tumble the same on every run.
    SetRandomSeed(7);
    // The height of 555 plays no part in a drop without a map: the item still comes to rest at 10.
    m_item->CreateItem(1, c_dwFlat, 1000.0f, 2000.0f, 555.0f, true);
    // No map: the ground is at 0, the item rests 10 above it, at the render position (x, -y).
    Frame(0);
    EXPECT_NEAR(Centre(1).z, 10.0f + 100.0f, 0.01f);
    // A copy, because the later frames write a new pose into the model's matrix.
    const D3DXMATRIX mStart = *Model(1).GetTransform();
    Frame(100);
    EXPECT_NEAR(Centre(1).z, 10.0f + 133.333f, 0.01f);
    Frame(100);
    // TakeCalls also empties the record, so each count covers only the time since the one before.
    EXPECT_EQ(Count(soundrt::TakeCalls(), "AIL_start_3D_sample"), 0u);
    Frame(101);
    const D3DXVECTOR3 v3Rest = Centre(1);
    EXPECT_NEAR(v3Rest.x, 1000.0f, 0.01f);
    EXPECT_NEAR(v3Rest.y, -2000.0f, 0.01f);
    EXPECT_NEAR(v3Rest.z, 10.0f, 0.01f);
    EXPECT_EQ(Count(soundrt::TakeCalls(), "AIL_start_3D_sample"), 1u);
    Frame(500);
    EXPECT_EQ(Count(soundrt::TakeCalls(), "AIL_start_3D_sample"), 0u);
    EXPECT_NEAR(Centre(1).z, 10.0f, 0.01f);

    // The first frame is turned -9 radians about the tumble axis from the rest pose: trace(A^T B) = 1 + 2 cos 9.
    const D3DXMATRIX& mEnd = *Model(1).GetTransform();
    // Summing the products of matching elements gives the trace of A^T B. Only the upper 3 x 3
    // part is used, so the fall itself does not count. The expected value is 1 + 2 * -0.911, about
    // -0.822.
    float fTrace = 0.0f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            fTrace += mStart.m[i][j] * mEnd.m[i][j];
    EXPECT_NEAR(fTrace, 1.0f + 2.0f * std::cos(9.0f), 1e-3f);

    D3DXVECTOR3 v3Position;
    ASSERT_TRUE(m_item->GetGroundItemPosition(1, &v3Position));
    EXPECT_GT(v3Position.y, 0.0f); // game coordinates again
}

// The record beside a screenshot lists an item where it was dropped, once it rests there: its model drawn elsewhere
// then shows missing from its box on the picture.
TEST_F(GroundItemTest, TheSceneListsAnItemWhereItRests)
{
    SetRandomSeed(7);
    CCameraManager cameras;
    CGraphicBase::SetPerspective(30.0f, 800.0f / 600.0f, 100.0f, 10000.0f);
    // The camera is given the point where the cube will rest, (1000, -2000, 10), so that its box
    // falls inside the picture.
    CGraphicBase::SetPositionCamera(1000.0f, -2000.0f, 10.0f, 1000.0f, 0.0f, 0.0f);
    const auto Listed = [&]
    {
        TSceneThings kThings;
        m_item->ListSceneThings(kThings);
        return kThings;
    };
    m_item->CreateItem(1, c_dwCube, 1000.0f, 2000.0f, 0.0f, true);
    Frame(0);
    EXPECT_TRUE(Listed().empty()); // still falling
    // 400 ms is past the end of the drop, so the item now counts as resting.
    Frame(400);
    const TSceneThings kRest = Listed();
    ASSERT_EQ(kRest.size(), 1u);
    EXPECT_EQ(kRest[0].strKind + " " + kRest[0].strName + kRest[0].strMore, "item 1 vnum " + std::to_string(c_dwCube));
    float fx = 0.0f, fy = 0.0f, fz = 0.0f;
    // Projects the rest point independently of the list. The middle of the listed box must lie
    // within 2 pixels of it, and the width check below rules out a box shrunk to a point.
    CScreen::ProjectPosition(1000.0f, -2000.0f, 10.0f, &fx, &fy, &fz);
    EXPECT_NEAR((kRest[0].fLeft + kRest[0].fRight) / 2.0f, fx, 2.0f);
    EXPECT_NEAR((kRest[0].fTop + kRest[0].fBottom) / 2.0f, fy, 2.0f);
    EXPECT_GT(kRest[0].fRight - kRest[0].fLeft, 4.0f);

    // The model drawn elsewhere: the item is still listed where it rests.
    Model(1).SetPosition(Model(1).GetPosition() + D3DXVECTOR3(200.0f, 0.0f, 0.0f));
    // Carries the new position into the model's matrix, so the model really is elsewhere when the
    // list is made.
    Model(1).Transform();
    const TSceneThings kMoved = Listed();
    ASSERT_EQ(kMoved.size(), 1u);
    // Compared exactly: the box comes from the rest place, so moving the model must not change it
    // at all.
    EXPECT_EQ(kMoved[0].fLeft, kRest[0].fLeft);
    EXPECT_EQ(kMoved[0].fTop, kRest[0].fTop);
}

TEST_F(GroundItemTest, TheDropSurvivesTheClockWrap)
{
    m_dwNow = 0xffffffff - 50;
    // The timer must reach the new time before the item is created, or the drop would start at
    // 5000.
    m_timer->Advance();
    m_item->CreateItem(1, c_dwFlat, 0.0f, 0.0f, 0.0f, true);
    // The clock goes from 0xffffffff - 50 to 49. Unsigned subtraction still gives 100 ms, hence
    // the same height as in the plain drop at 100 ms.
    Frame(100); // past the wrap, 100 ms in
    EXPECT_NEAR(Centre(1).z, 10.0f + 133.333f, 0.01f);
    Frame(201);
    EXPECT_NEAR(Centre(1).z, 10.0f, 0.01f);
}

TEST_F(GroundItemTest, FlatItemsLieOnTheirThinSideFaceUpOrDownAndEqualSidesTakeTheLowerAxis)
{
    int iUp = 0, iDown = 0;
    for (int32_t lSeed = 1; lSeed <= 16; ++lSeed)
    {
        SetRandomSeed(lSeed);
        // The same vid each round: the new item replaces the one of the seed before, so nothing
        // has to be deleted.
        m_item->CreateItem(1, c_dwFlat, 0.0f, 0.0f, 0.0f, true);
        m_item->CreateItem(2, c_dwCube, 0.0f, 0.0f, 0.0f, true);
        Frame(400);
        // Row 3 is where the model's z axis went, row 1 its x axis.
        const D3DXMATRIX& mFlat = *Model(1).GetTransform();
        // 0.95 leaves room for a tilt of about 18 degrees from the vertical. The sign is free,
        // since either face may be up.
        EXPECT_GT(std::fabs(mFlat._33), 0.95f) << lSeed;
        (mFlat._33 > 0.0f ? iUp : iDown) += 1;
        // The cube's sides are equal, so the tie goes to x: its x axis stands upright, where the
        // flat item has its z axis.
        EXPECT_GT(std::fabs(Model(2).GetTransform()->_13), 0.95f) << lSeed;
    }
    // Both faces must turn up within the sixteen seeds, which shows that the side is drawn at
    // random.
    EXPECT_GT(iUp, 0);
    EXPECT_GT(iDown, 0);
}

// The cross product of opposite vectors is zero and names no axis to turn about, so this pair
// needs a case of its own. The result must be finite and must carry down to up.
TEST_F(GroundItemTest, OppositeDirectionsTurnByAHalfTurnAboutX)
{
    const D3DXVECTOR3 v3Down(0, 0, -1), v3Up(0, 0, 1);
    const D3DXQUATERNION q = ShortestTurn(v3Down, v3Up);
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &q);
    D3DXVECTOR3 v3Turned;
    D3DXVec3TransformCoord(&v3Turned, &v3Down, &m);
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
    EXPECT_NEAR(v3Turned.z, 1.0f, 1e-5f);
    // Any other pair: the shortest turn.
    const D3DXVECTOR3 v3Side(1, 0, 0);
    // The cast binds the returned quaternion to a const reference so that its address can be
    // taken. It lives until the end of this statement, long enough for the call.
    D3DXMatrixRotationQuaternion(&m, &(static_cast<const D3DXQUATERNION&>(ShortestTurn(v3Side, v3Up))));
    D3DXVec3TransformCoord(&v3Turned, &v3Side, &m);
    EXPECT_NEAR(v3Turned.z, 1.0f, 1e-5f);
}

// The first item is dropped and deleted only to leave a turned model in the pool, so a pose
// carried over from it would show in the second.
TEST_F(GroundItemTest, WithoutADropTheItemStandsAtOnceUnturnedWithItsEffectAndLabel)
{
    SetRandomSeed(3);
    m_item->CreateItem(1, c_dwFlat, 0.0f, 0.0f, 0.0f, true);
    Frame(400);
    soundrt::TakeCalls();
    m_item->DeleteItem(1);
    // The pooled model that lay turned comes back for this one.
    m_item->CreateItem(2, c_dwFlat, 100.0f, 200.0f, 50.0f, false);
    const D3DXVECTOR3& c_rv3Position = Model(2).GetPosition();
    // Without a drop the given height of 50 is kept, and only y changes sign.
    EXPECT_EQ(c_rv3Position, D3DXVECTOR3(100.0f, -200.0f, 50.0f));
    EXPECT_NEAR(Model(2).GetTransform()->_11, 1.0f, 1e-6f);
    EXPECT_NEAR(Model(2).GetTransform()->_33, 1.0f, 1e-6f);
    Frame(400);
    EXPECT_EQ(Count(soundrt::TakeCalls(), "AIL_start_3D_sample"), 0u);
    EXPECT_EQ(Model(2).GetPosition(), c_rv3Position);
    EXPECT_TRUE(m_effects.IsAliveEffect(m_item->FindGroundItem(2)->dwEffectInstanceIndex));
    EXPECT_TRUE(m_tails.IsItemTextTail(2));
    // A capacity of 1 after two items proves that the second really used the first one's model.
    EXPECT_EQ(m_item->GetPoolCapacity(), 1u);
}

TEST_F(GroundItemTest, DeletionOwnershipAndASecondItemUnderOneVid)
{
    m_item->CreateItem(1, c_dwFlat, 0.0f, 0.0f, 0.0f, false);
    // Kept by value, because the instance it is read from is gone after the replacement.
    const DWORD dwFirstEffect = m_item->FindGroundItem(1)->dwEffectInstanceIndex;
    m_item->SetOwnership(1, "Kim");
    std::string strOwner;
    ASSERT_TRUE(m_item->GetOwnership(1, &strOwner));
    EXPECT_EQ(strOwner, "Kim");

    // The second item replaces the first: its effect and owner go with it, its label is new.
    m_item->CreateItem(1, c_dwCube, 300.0f, 0.0f, 0.0f, false);
    EXPECT_FALSE(m_effects.IsAliveEffect(dwFirstEffect));
    EXPECT_EQ(m_item->GetGroundItemVnum(1), c_dwCube);
    ASSERT_TRUE(m_item->GetOwnership(1, &strOwner));
    EXPECT_EQ(strOwner, "");
    EXPECT_EQ(m_item->GetGroundItemCount(), 1u);

    // A vnum the table lacks creates nothing and leaves the item there.
    m_item->CreateItem(1, 99999, 0.0f, 0.0f, 0.0f, false);
    m_item->CreateItem(2, 99999, 0.0f, 0.0f, 0.0f, false);
    EXPECT_EQ(m_item->GetGroundItemVnum(1), c_dwCube);
    // A vnum of 0 is the answer for a vid with no item.
    EXPECT_EQ(m_item->GetGroundItemVnum(2), 0u);

    const DWORD dwEffect = m_item->FindGroundItem(1)->dwEffectInstanceIndex;
    // Vid 7 was never created: deleting it or giving it an owner does nothing, and asking for its
    // owner fails.
    m_item->DeleteItem(7);
    m_item->SetOwnership(7, "x");
    EXPECT_FALSE(m_item->GetOwnership(7, &strOwner));
    m_item->DeleteItem(1);
    EXPECT_FALSE(m_effects.IsAliveEffect(dwEffect));
    EXPECT_FALSE(m_tails.IsItemTextTail(1));
    D3DXVECTOR3 v3Position;
    EXPECT_FALSE(m_item->GetGroundItemPosition(1, &v3Position));

    m_item->CreateItem(3, c_dwFlat, 0.0f, 0.0f, 0.0f, false);
    std::string strInfo;
    m_item->GetInfo(&strInfo);
    // Several items were made but never two at a time. The pool stays at 1, so the replacement
    // under vid 1 also gave its model back before taking another.
    EXPECT_EQ(strInfo, "Item: Inst 1, Pool 1");
    m_item->Destroy();
    EXPECT_FALSE(m_tails.IsItemTextTail(3));
    strInfo.clear();
    m_item->GetInfo(&strInfo);
    EXPECT_EQ(strInfo, "Item: Inst 0, Pool 0");
}

// Items differ from the searcher only in x, so each number in afItemX is the distance itself. The
// cases cover both orders of creation and the values just inside and outside the limit.
TEST_F(GroundItemTest, TheNearestItemWithinTheLimit)
{
    struct SCase
    {
        std::vector<float> afItemX;
        DWORD dwLimit;
        DWORD dwExpected; // 0: none
    };
    // A distance of 1000 is not found even with a limit of 5000, while 999 is found with a limit
    // of 1000: the search has a bound of its own besides the caller's.
    const SCase c_aCases[] = {
        {{299.0f, 301.0f}, 300, 1},
        {{301.0f, 299.0f}, 300, 2},
        {{301.0f}, 300, 0},
        {{999.0f}, 1000, 1},
        {{1000.0f}, 5000, 0},
        // 65,536 units away: a 32-bit sum of squares wraps to 0.
        {{65536.0f}, 300, 0},
        {{65536.0f, 200.0f}, 300, 2},
    };
    for (const SCase& c_rCase : c_aCases)
    {
        m_item->DeleteAllItems();
        // Vids start at 1, which leaves 0 free to mean that nothing was found.
        for (size_t i = 0; i < c_rCase.afItemX.size(); ++i)
            m_item->CreateItem(DWORD(i + 1), c_dwFlat, 1000.0f + c_rCase.afItemX[i], 5000.0f, 0.0f, false);
        DWORD dwVID = 0;
        const bool isFound = m_item->GetCloseItem(D3DXVECTOR3(1000.0f, 5000.0f, 0.0f), &dwVID, c_rCase.dwLimit);
        EXPECT_EQ(isFound ? dwVID : 0u, c_rCase.dwExpected) << c_rCase.afItemX[0];
    }
    DWORD dwVID = 0;
    // The two items of the last case are still on the ground, so it is the position that is not a
    // number, not an empty list, that makes the search fail.
    EXPECT_FALSE(m_item->GetCloseItem(D3DXVECTOR3(NAN, INFINITY, 0.0f), &dwVID, 300));
}

TEST_F(GroundItemTest, PickingPrefersTheModelToALabel)
{
    m_item->CreateItem(1, c_dwFlat, 0.0f, 0.0f, 0.0f, false);
    m_item->CreateItem(2, c_dwFlat, 500.0f, 0.0f, 0.0f, false);
    // Labels no frame has placed yet stand at (-100, -100).
    const POINT c_ptOnLabel{-100, -101};
    DWORD dwVID = 0;

    m_item->Update(c_ptOnLabel);
    ASSERT_TRUE(m_item->GetPickedItemID(&dwVID));
    EXPECT_EQ(dwVID, 1u);

    // The ray now falls at x = 500, onto the second item, while the cursor stays on the labels.
    // Getting vid 2 shows that the model wins.
    PickProbe::Set(D3DXVECTOR3(500, 0, 2000), D3DXVECTOR3(0, 0, -1));
    m_item->Update(c_ptOnLabel);
    ASSERT_TRUE(m_item->GetPickedItemID(&dwVID));
    EXPECT_EQ(dwVID, 2u);

    // Here the ray passes both models and the cursor is away from the labels, so the earlier pick
    // must be dropped too.
    PickProbe::Set(D3DXVECTOR3(3000, 0, 2000), D3DXVECTOR3(0, 0, -1));
    m_item->Update(POINT{400, 300});
    EXPECT_FALSE(m_item->GetPickedItemID(&dwVID));
}

TEST_F(GroundItemTest, UseAndDropSoundsByKind)
{
    EXPECT_EQ(m_item->GetDropSoundFileName(CPythonItem::DROPSOUND_ACCESSORY), "drop.wav");
    // The size of the log before the two calls below shows whether they wrote to it. An index past
    // the last kind is ignored without a note, and reading it gives an empty name.
    const size_t uNotes = m_log->LogText().size();
    m_item->SetDropSoundFileName(5, "five.wav");
    m_item->SetUseSoundFileName(8, "eight.wav");
    EXPECT_EQ(m_item->GetDropSoundFileName(5), "");
    EXPECT_EQ(m_log->LogText().size(), uNotes);
    EXPECT_NE(m_log->LogText().find("SetDropSoundFile 4 : drop.wav"), std::string::npos);

    struct SCase
    {
        // A pointer to member lets one table drive both the use sounds and the drop sounds.
        void (CPythonItem::*pPlay)(DWORD);
        DWORD dwVnum;
        size_t uSounds;
    };
    // A potion is silent through PlayUseSound and has its own call, PlayUsePotionSound, checked
    // after the loop. A vnum with no item data plays nothing.
    const SCase c_aCases[] = {
        {&CPythonItem::PlayUseSound, c_dwPotion, 0}, {&CPythonItem::PlayUseSound, c_dwBow, 1},
        {&CPythonItem::PlayUseSound, 99999, 0},      {&CPythonItem::PlayDropSound, c_dwPotion, 1},
        {&CPythonItem::PlayDropSound, 99999, 0},
    };
    for (const SCase& c_rCase : c_aCases)
    {
        (m_item.get()->*c_rCase.pPlay)(c_rCase.dwVnum);
        EXPECT_EQ(Count(soundrt::TakeCalls(), "AIL_start_sample"), c_rCase.uSounds) << c_rCase.dwVnum;
    }
    m_item->PlayUsePotionSound();
    EXPECT_EQ(Count(soundrt::TakeCalls(), "AIL_start_sample"), 1u);

    // The landing sound of a bow is the bow's.
    const CItemData* pBow = nullptr;
    CItemData* pData = nullptr;
    ASSERT_TRUE(m_items.GetItemDataPointer(c_dwBow, &pData));
    pBow = pData;
    // The kind follows from the item's type and subtype, weapon and 2, since its model is the one
    // the flat item uses.
    EXPECT_EQ(CPythonItem::GetDropSoundType(*pBow), DWORD(CPythonItem::DROPSOUND_BOW));
    EXPECT_EQ(CPythonItem::GetUseSoundType(*pBow), DWORD(CPythonItem::USESOUND_BOW));
}
} // namespace
