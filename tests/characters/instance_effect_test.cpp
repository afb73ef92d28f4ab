// Character effects and affects: the registry, effects by type and state, markers, affects with their special
// rules, smoke levels, refine glows, damage numbers, emoticons and the affect flag container.
#include "actors/item/ItemManager.h"
#include "effects/data/EffectData.h"
#include "effects/particle/ParticleSystemData.h"
#include "foundation/config/PythonSystem.h"
#include "foundation/timer/Timer.h"
#include "platform/Clock.h"
#include "tests/characters/CharacterFixture.h"
#include "tests/effects/EffectFixture.h"
#include "tests/support/SyserrCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace
{
using chartest::CharacterFixture;
using chartest::TInstancePtr;

// The fixture's SetUp creates the player and monster races. The stone race is created by the smoke
// test itself, since it also needs race data of its own.
constexpr DWORD c_dwEffectPlayerRace = 3;
constexpr DWORD c_dwEffectMonsterRace = 101;
constexpr DWORD c_dwStoneRace = 8001;
constexpr BYTE c_bEffectEnemy = CInstanceBase::INSTANCE_TYPE_ENEMY;
constexpr BYTE c_bEffectNPC = CInstanceBase::INSTANCE_TYPE_NPC;
constexpr BYTE c_bEffectPlayer = CInstanceBase::INSTANCE_TYPE_PLAYER;

// Effect types that get a file of their own; the damage effects get a particle element.
constexpr UINT c_auTypes[] = {1,   3,   9,   11,  12,  24,  25,  30,  42,  44,  45,  54,  221, 222, 223, 224, 225, 226,
                              227, 228, 232, 233, 234, 238, 249, 252, 256, 257, 258, 265, 266, 92,  93,  0,   236};
// These get a particle element with one texture, because the damage code swaps that texture for a
// digit picture and TextureOf reads it back.
constexpr UINT c_auDamageTypes[] = {260, 262, 263};

// Builds a container from a list of bit positions. An empty list gives a container with no flag
// set, which the tests apply to take affects away.
CAffectFlagContainer Flags(const std::vector<UINT>& affects)
{
    CAffectFlagContainer kFlags;
    for (UINT uAffect : affects)
        kFlags.Set(uAffect, true);
    return kFlags;
}

// Tells what the instance sees of its own flags when its actor reports an affect change.
class CAffectRecorder : public CActorInstance::IEventHandler
{
public:
    void OnSetAffect(int iAffect) override { events.push_back({iAffect, true, pkInst->IsAffect(UINT(iAffect))}); }
    void OnResetAffect(int iAffect) override { events.push_back({iAffect, false, pkInst->IsAffect(UINT(iAffect))}); }
    void OnClearAffects() override { ++clears; }

    struct SEvent
    {
        int affect;
        bool set;
        // What IsAffect answered inside the callback. A set event with false here, such as {3,
        // true, false}, means the actor was told before the instance stored its new flags.
        bool seenSet;
        // Compares member by member, so a whole vector of events can be checked in one EXPECT_EQ,
        // order included.
        bool operator==(const SEvent&) const = default;
    };
    // Not owned. It must point at a live instance before the first set or reset event, since both
    // handlers ask it for its flags.
    CInstanceBase* pkInst = nullptr;
    std::vector<SEvent> events;
    int clears = 0;
};

// Gives each test a fake clock, a fixed camera, two races and a set of small effect files. Tests
// act on an instance and then read the effect manager through LiveTypes and LiveOf, so they check
// what is really alive and not just the handles that the instance reports.
class InstanceEffectTest : public CharacterFixture
{
public:
    void SetUp() override
    {
        CharacterFixture::SetUp();
        // Lets a "dds" name become a CGraphicImage, whose file name is what TextureOf compares.
        m_manager->RegisterResourceCreator("dds", [](const char* c_szName)
                                           { return std::make_unique<CGraphicImage>(c_szName); });
        MakeRace(c_dwEffectPlayerRace);
        MakeRace(c_dwEffectMonsterRace);
        // LiveTypes and LiveOf scan the indexes from 1 to 4095 in rising order and call the lowest
        // the oldest. Starting the counter at 1 for each test keeps new instances inside that
        // window.
        CEffectManager::SetIndexCounter(1);
        // The lambda reads m_dwNow on each call, so a test moves time by writing that field. It
        // holds this fixture's address, which is why TearDown has to take it out again.
        platform::SetTimeSource([this] { return m_dwNow; });
        StartRunningTimer();
        // Set after the timer was started at 0, so a test begins with 100 seconds already on the
        // clock.
        m_dwNow = 100000;
        // The camera looks along +y with z up. The damage digit test depends on this, because
        // digits are laid out along the camera's x axis.
        m_cameras->GetCurrentCamera()->SetViewParams(D3DXVECTOR3(0, -1000, 0), D3DXVECTOR3(0, 0, 0),
                                                     D3DXVECTOR3(0, 0, 1));
        for (UINT uType : c_auTypes)
            Register(uType, "BoundingSphereRadius 0\n");
        for (UINT uType : c_auDamageTypes)
            Register(uType, ParticleScript("digit.dds"));
    }
    // The order matters: instances go before the effect manager that holds what hangs on them, and
    // the time source goes before the fixture it reads from.
    void TearDown() override
    {
        CInstanceBase::DestroyPool();
        // The registry belongs to the class and outlives the fixture, so each type is emptied or
        // the next test would find ids of effects that are gone.
        for (UINT uType = 0; uType < CInstanceBase::EFFECT_NUM; ++uType)
            CInstanceBase::SetEffectContainer(uType, "", 0);
        m_effects.Destroy();
        m_items.Destroy();
        platform::SetTimeSource({});
        CharacterFixture::TearDown();
    }

    // Writes a script, registers it under the type and remembers which data belongs to it. Type 3
    // becomes fx/t3.tse, a name the smoke test relies on. The ASSERT lines leave just this helper:
    // the calling test is marked as failed but runs on.
    void Register(UINT uType, const std::string& c_rstScript, const char* c_szBone = "")
    {
        const std::string stName = "fx/t" + std::to_string(uType) + ".tse";
        WriteText(stName, c_rstScript);
        ASSERT_TRUE(CInstanceBase::RegisterEffect(uType, c_szBone, stName.c_str(), false));
        CEffectData* pData = nullptr;
        ASSERT_TRUE(m_effects.GetEffectData(CInstanceBase::GetEffectContainer(uType).dwID, &pData));
        // The data's address is the key that turns a live instance back into its type number. One
        // file per type keeps two types from sharing a key.
        m_typeOfData[pData] = uType;
    }

    // The types of the live effect instances, oldest first.
    std::vector<UINT> LiveTypes() const
    {
        std::vector<UINT> types;
        for (DWORD dwIndex = 1; dwIndex < 4096; ++dwIndex)
            if (const CEffectInstance* pInst = m_effects.GetInstance(dwIndex))
            {
                auto it = m_typeOfData.find(pInst->GetEffectDataPointer());
                // 9999 marks an instance whose data did not come through Register, so an
                // unexpected effect spoils the comparison instead of going unnoticed.
                types.push_back(it == m_typeOfData.end() ? 9999 : it->second);
            }
        return types;
    }
    // The live effect instances of one type, oldest first.
    std::vector<const CEffectInstance*> LiveOf(UINT uType) const
    {
        // The manager keeps ownership, so these pointers must not be used after the effects are
        // deleted. Instances of unknown data are skipped here, where LiveTypes reports them as
        // 9999.
        std::vector<const CEffectInstance*> instances;
        for (DWORD dwIndex = 1; dwIndex < 4096; ++dwIndex)
            if (const CEffectInstance* pInst = m_effects.GetInstance(dwIndex))
                if (auto it = m_typeOfData.find(pInst->GetEffectDataPointer());
                    it != m_typeOfData.end() && it->second == uType)
                    instances.push_back(pInst);
        return instances;
    }

    TInstancePtr Make(BYTE bType, DWORD dwRace, DWORD dwVID, DWORD dwEmpire = 0, bool isMain = false)
    {
        CInstanceBase::SCreateData kData = Record(bType, dwRace, dwVID);
        kData.m_dwEmpireID = dwEmpire;
        kData.m_isMain = isMain;
        TInstancePtr pkInst = Create(kData);
        // An ASSERT cannot be used in a function that returns a value, so after a failed creation
        // the caller still receives the empty pointer.
        EXPECT_TRUE(pkInst);
        return pkInst;
    }

    CItemData* MakeItem(DWORD dwVnum, BYTE bType, BYTE bSubType, BYTE bExtraRefine = 0)
    {
        // The braces zero the fields that are not set below, so an item differs from another just
        // by the arguments given here.
        SItemTable table{};
        table.dwVnum = dwVnum;
        table.bType = bType;
        table.bSubType = bSubType;
        table.bExtraRefineLevel = bExtraRefine;
        CItemData* pItem = m_items.MakeItemData(dwVnum);
        pItem->SetItemTableData(&table);
        return pItem;
    }

    // The picture the type's first particle element draws now.
    std::string TextureOf(UINT uType) const
    {
        // Reads the data shared by the type's instances, not one instance. With several digits
        // alive, the answer is the picture that was set last.
        CEffectData* pData = nullptr;
        if (!m_effects.GetEffectData(CInstanceBase::GetEffectContainer(uType).dwID, &pData) ||
            !pData->GetParticleCount())
            return "(no particle)";
        const std::vector<CGraphicImage*>& c_rkImages =
            pData->GetParticlePointer(0)->GetParticleProperty().m_ImageVector;
        // The bracketed texts are no file names, so a failed comparison tells at once whether the
        // particle was missing or the number of pictures was wrong.
        return c_rkImages.size() == 1 ? c_rkImages[0]->GetFileName() : "(not one picture)";
    }

    // Runs the actor's clock past any alpha blend.
    static void FinishBlend(CInstanceBase& rkInst)
    {
        CActorInstance* pkActor = rkInst.GetActorInstancePtr();
        // Alpha moves in OnUpdate according to the local time, so the time is pushed on first and
        // a single update then lands past the end of the blend.
        pkActor->SetLocalTime(pkActor->GetLocalTime() + 2.0f);
        pkActor->OnUpdate();
    }

    // The fake clock in milliseconds, read by the time source that SetUp installs.
    DWORD m_dwNow = 0;
    CEffectManager m_effects;
    CItemManager m_items;
    CPythonSystem m_system;
    std::map<const CEffectData*, UINT> m_typeOfData;
};

TEST_F(InstanceEffectTest, RegistryRefusesUnknownTypesAndLogsBadFiles)
{
    testsupport::SyserrCapture capture;
    EXPECT_FALSE(CInstanceBase::RegisterEffect(283, "", "fx/t3.tse", false));
    EXPECT_EQ(capture.Text(), "") << "a type past the registry is refused silently";

    // Plants an id that must be gone afterwards. Reading 0 below then shows that the failed
    // registration cleared the old id and did not just leave an empty entry alone.
    CInstanceBase::SetEffectContainer(5, "", 77);
    EXPECT_FALSE(CInstanceBase::RegisterEffect(5, "Bip01", "", true));
    EXPECT_TRUE(capture.Has("CInstanceBase::RegisterEffect(eEftType=5, c_szEftAttachBone=Bip01, c_szEftName=, "
                            "isCache=1) - Error"));
    EXPECT_EQ(CInstanceBase::GetEffectContainer(5).dwID, 0u);
    // The bone name is stored even though the file could not be registered.
    EXPECT_EQ(CInstanceBase::GetEffectContainer(5).strBoneName, "Bip01");
}

TEST_F(InstanceEffectTest, TypedAndStateEffects)
{
    TInstancePtr pkInst = Make(c_bEffectPlayer, c_dwEffectPlayerRace, 1);
    // 283 is the first type refused by the registry test too. Attaching it gives the null handle
    // 0.
    EXPECT_EQ(pkInst->AttachTypedEffect(283), 0u);
    // A part word names the bone the race hangs that part on; this race has none.
    Register(54, "BoundingSphereRadius 0\n", "PART_WEAPON");
    // The type is registered this time, so the 0 comes from the bone that cannot be found.
    EXPECT_EQ(pkInst->AttachTypedEffect(54), 0u);

    const DWORD dwLevelUp = pkInst->AttachStateEffect(CInstanceBase::EFFECT_LEVELUP);
    EXPECT_NE(dwLevelUp, 0u);
    // A second attach of a live state effect returns the handle it already has. Without that rule
    // the first handle would be lost and its effect could not be detached.
    EXPECT_EQ(pkInst->AttachStateEffect(CInstanceBase::EFFECT_LEVELUP), dwLevelUp) << "one per type";
    pkInst->AttachSkillUpEffect();
    // 11 is the level-up effect and 12 the skill-up effect. The latter is not tracked by type,
    // which is why 12 survives both the detach and the clear below.
    EXPECT_EQ(LiveTypes(), (std::vector<UINT>{11, 12}));

    pkInst->DetachStateEffect(CInstanceBase::EFFECT_LEVELUP);
    EXPECT_FALSE(pkInst->HasStateEffect(CInstanceBase::EFFECT_LEVELUP));
    EXPECT_EQ(LiveTypes(), std::vector<UINT>{12});

    pkInst->AttachStateEffect(1);
    pkInst->AttachStateEffect(3);
    pkInst->ClearStateEffects();
    EXPECT_EQ(LiveTypes(), std::vector<UINT>{12});

    // A free special effect stands where the instance stands and is not the instance's.
    pkInst->CreateSpecialEffect(CInstanceBase::EFFECT_SPAWN_APPEAR);
    ASSERT_EQ(LiveOf(9).size(), 1u);
    // Releasing the instance takes 12 with it, as that one hangs on the instance. The free effect
    // 9 stays.
    pkInst.reset();
    EXPECT_EQ(LiveTypes(), std::vector<UINT>{9});
}

TEST_F(InstanceEffectTest, InvisibleInstanceAttachesNothingNotEvenMarkers)
{
    // The main instance comes first and has empire 1, because the marker of the second is decided
    // on creation by comparing the two empires.
    TInstancePtr pkMain = Make(c_bEffectPlayer, c_dwEffectPlayerRace, 1, 1, true);
    TInstancePtr pkInst = Make(c_bEffectPlayer, c_dwEffectPlayerRace, 2, 2);
    EXPECT_EQ(LiveTypes(), std::vector<UINT>{233}) << "the other empire's marker";

    pkInst->ApplyAffectFlags(Flags({3}));
    pkInst->OnSelected();
    // Oldest first: the empire marker 231 + 2, the effect of affect 3 at 3 + 27, and the selection
    // marker 221 + 2.
    ASSERT_EQ(LiveTypes(), (std::vector<UINT>{233, 30, 223}));

    // Affect 1 makes the instance invisible. Affect 3 stays set across the change, yet its effect
    // must go as well.
    pkInst->ApplyAffectFlags(Flags({1, 3}));
    EXPECT_EQ(LiveTypes(), std::vector<UINT>{});
    EXPECT_FALSE(pkInst->IsTextTailAttached());
    EXPECT_FALSE(pkInst->IsVisible());

    // These calls take different ways to an attach: selection, target, empire, level-up and
    // affect. None of them may leave an effect while affect 1 is set.
    pkInst->OnUnselected();
    pkInst->OnSelected();
    pkInst->OnTargeted();
    pkInst->AttachEmpireEffect(2);
    pkInst->AttachLevelUpEffect();
    pkInst->SetAffect(4, true);
    EXPECT_EQ(LiveTypes(), std::vector<UINT>{});

    pkInst->ApplyAffectFlags(Flags({3}));
    EXPECT_TRUE(pkInst->IsTextTailAttached());
    pkInst->OnUntargeted();
    pkInst->OnTargeted();
    // The target marker alone is back. Affect 3 was set before and after the change, so it is no
    // change and its effect is not attached again; the empire marker does not return either.
    EXPECT_EQ(LiveTypes(), std::vector<UINT>{227});
}

TEST_F(InstanceEffectTest, SelectionAndTargetMarkers)
{
    struct SCase
    {
        BYTE bType;
        DWORD dwRace;
        DWORD dwEmpire;
        std::vector<UINT> selected;
        std::vector<UINT> targeted;
    };
    MakeRace(13001);
    // An enemy shows 221 and 228 even with empire 2. For the others the selection marker is 221 +
    // empire, but the target markers do not rise with the empire: empire 1 gives 225 and empire 3
    // gives 226, while the visibility test sees 227 for empire 2. Empire 0 gets neither.
    const SCase c_aCases[] = {
        {c_bEffectEnemy, c_dwEffectMonsterRace, 2, {221}, {228}},
        {c_bEffectPlayer, c_dwEffectPlayerRace, 1, {222}, {225}},
        {c_bEffectNPC, c_dwEffectMonsterRace, 3, {224}, {226}},
        {c_bEffectPlayer, c_dwEffectPlayerRace, 0, {}, {}},
        {CInstanceBase::INSTANCE_TYPE_4, 13001, 1, {}, {}},
    };
    DWORD dwVID = 10;
    for (const SCase& c_rCase : c_aCases)
    {
        SCOPED_TRACE(testing::Message() << "type " << int(c_rCase.bType) << " empire " << c_rCase.dwEmpire);
        // No main instance exists in this test, so no empire marker appears and the lists hold
        // just the marker under test. The instance dies at the end of the round, before the next
        // one is made.
        TInstancePtr pkInst = Make(c_rCase.bType, c_rCase.dwRace, ++dwVID, c_rCase.dwEmpire);
        pkInst->OnSelected();
        EXPECT_EQ(LiveTypes(), c_rCase.selected);
        pkInst->OnUnselected();
        pkInst->OnTargeted();
        EXPECT_EQ(LiveTypes(), c_rCase.targeted);
        pkInst->OnUntargeted();
        EXPECT_EQ(LiveTypes(), std::vector<UINT>{});
    }

    TInstancePtr pkDead = Make(c_bEffectEnemy, c_dwEffectMonsterRace, 99);
    // Death is set directly on the actor. A dead enemy gets no selection marker, where the living
    // one in the table shows 221.
    pkDead->GetActorInstancePtr()->DieEnd();
    pkDead->OnSelected();
    EXPECT_EQ(LiveTypes(), std::vector<UINT>{});
}

TEST_F(InstanceEffectTest, EmpireMarkerAtCreation)
{
    struct SCase
    {
        const char* c_szName;
        BYTE bType;
        DWORD dwRace;
        DWORD dwEmpire;
        std::vector<UINT> mainAffects;
        std::vector<UINT> affects;
        bool isShown;
    };
    // These races appear in the table below and have to exist before an instance of them can be
    // created.
    for (DWORD dwRace : {20035u, 20047u, 30305u})
        MakeRace(dwRace);
    // The main instance has empire 1 in each case. Affect 0 works in two directions: on the main
    // instance it reveals the marker of its own empire, on the other instance it suppresses a
    // marker that empire 2 would otherwise show.
    const SCase c_aCases[] = {
        {"other empire", c_bEffectPlayer, c_dwEffectPlayerRace, 2, {}, {}, true},
        {"same empire", c_bEffectPlayer, c_dwEffectPlayerRace, 1, {}, {}, false},
        {"no empire", c_bEffectPlayer, c_dwEffectPlayerRace, 0, {}, {}, false},
        {"hidden by affect 18", c_bEffectPlayer, c_dwEffectPlayerRace, 2, {}, {18}, false},
        {"a game master sees its own empire", c_bEffectPlayer, c_dwEffectPlayerRace, 1, {0}, {}, true},
        {"a game master shows none", c_bEffectPlayer, c_dwEffectPlayerRace, 2, {}, {0}, false},
        {"portal", CInstanceBase::INSTANCE_TYPE_WARP, c_dwEffectMonsterRace, 2, {}, {}, false},
        {"object", CInstanceBase::INSTANCE_TYPE_OBJECT, c_dwEffectMonsterRace, 2, {}, {}, false},
        {"empire-less race", c_bEffectNPC, 20035, 2, {}, {}, false},
        {"close-range target", c_bEffectNPC, 20047, 2, {}, {}, false},
        {"close-range target", c_bEffectNPC, 30305, 2, {}, {}, false},
    };
    DWORD dwVID = 10;
    for (const SCase& c_rCase : c_aCases)
    {
        SCOPED_TRACE(c_rCase.c_szName);
        CInstanceBase::SCreateData kMain = Record(c_bEffectPlayer, c_dwEffectPlayerRace, ++dwVID);
        kMain.m_dwEmpireID = 1;
        kMain.m_isMain = true;
        // The flags go into the creation record and are not applied later, because the marker is
        // chosen while the instance is being created.
        kMain.m_kAffectFlags = Flags(c_rCase.mainAffects);
        TInstancePtr pkMain = Create(kMain);
        CInstanceBase::SCreateData kData = Record(c_rCase.bType, c_rCase.dwRace, ++dwVID);
        kData.m_dwEmpireID = c_rCase.dwEmpire;
        kData.m_kAffectFlags = Flags(c_rCase.affects);
        TInstancePtr pkInst = Create(kData);
        ASSERT_TRUE(pkInst);
        // For empire 2 this asks for type 233. For empire 1 it asks for 232, which is registered
        // as well, so a marker there would be found.
        EXPECT_EQ(pkInst->HasStateEffect(CInstanceBase::EFFECT_EMPIRE + c_rCase.dwEmpire), c_rCase.isShown);
    }

    // Without a main instance nobody gets one.
    TInstancePtr pkLone = Make(c_bEffectPlayer, c_dwEffectPlayerRace, 1, 2);
    // Same empire as the first case of the table, which shows the marker. The absent main instance
    // is the difference.
    EXPECT_FALSE(pkLone->HasStateEffect(233));
}

TEST_F(InstanceEffectTest, AffectChangesReachTheActorWithTheOldFlagsStillInPlace)
{
    TInstancePtr pkInst = Make(c_bEffectPlayer, c_dwEffectPlayerRace, 1);
    CAffectRecorder kRecorder;
    kRecorder.pkInst = pkInst.get();
    pkInst->SetEventHandler(&kRecorder);

    pkInst->ApplyAffectFlags(Flags({3, 5, 16, 40}));
    // One event per changed flag, in rising order of the bit. The last member is false because the
    // instance replaces its flags after the actor has been told.
    EXPECT_EQ(kRecorder.events, (std::vector<CAffectRecorder::SEvent>{
                                    {3, true, false}, {5, true, false}, {16, true, false}, {40, true, false}}));
    EXPECT_TRUE(pkInst->IsAffect(40));
    EXPECT_TRUE(pkInst->IsStun());
    EXPECT_TRUE(pkInst->GetActorInstance().IsPushImmune());
    // Affect n shows effect n + 27 in its own handle; the others have no registered file.
    EXPECT_EQ(LiveTypes(), std::vector<UINT>{30});
    EXPECT_NE(pkInst->GetAffectEffect(3), 0u);

    kRecorder.events.clear();
    pkInst->ApplyAffectFlags(Flags({5}));
    // Just the differences are reported: 5 was set and stays set, so it gives no event. The last
    // member is true since the old flags are still in place during a reset.
    EXPECT_EQ(kRecorder.events,
              (std::vector<CAffectRecorder::SEvent>{{3, false, true}, {16, false, true}, {40, false, true}}));
    EXPECT_EQ(pkInst->GetAffectEffect(3), 0u);
    EXPECT_TRUE(LiveOf(30).empty());
    // Affect 5 is still set here, so the push immunity came from one of the three affects that
    // were taken away.
    EXPECT_FALSE(pkInst->GetActorInstance().IsPushImmune());

    // SetAffect alone switches the effect side only.
    pkInst->SetAffect(3, true);
    // The flags and the effects are separate state. SetAffect attaches the effect but leaves the
    // stored flags as they were, while ApplyAffectFlags changes both.
    EXPECT_FALSE(pkInst->IsAffect(3));
    EXPECT_EQ(LiveOf(30).size(), 1u);

    pkInst->ClearAllAffects();
    // Clearing is announced through one call of its own.
    EXPECT_EQ(kRecorder.clears, 1);
    EXPECT_EQ(pkInst->GetAffectFlags(), CAffectFlagContainer());
    EXPECT_TRUE(LiveOf(30).empty());
    pkInst->SetAffect(3, true);
    EXPECT_EQ(LiveOf(30).size(), 1u) << "cleared handles do not block the next attach";
    // The recorder was declared after the instance and is therefore destroyed first. The instance
    // must let go of it now or it would keep a dangling handler.
    pkInst->SetEventHandler(CActorInstance::IEventHandler::GetEmptyPtr());
}

TEST_F(InstanceEffectTest, AffectNumberOutOfRangeIsLoggedAndIgnored)
{
    TInstancePtr pkInst = Make(c_bEffectPlayer, c_dwEffectPlayerRace, 7);
    testsupport::SyserrCapture capture;
    // Valid affects run from 0 to 63, so 64 is the first number refused.
    pkInst->SetAffect(64, true);
    EXPECT_TRUE(capture.Has("CInstanceBase[VID:7]::SetAffect(eAffect:64<AFFECT_NUM:64, isVisible=1)"));
    EXPECT_EQ(LiveTypes(), std::vector<UINT>{});
}

TEST_F(InstanceEffectTest, BuildingsIgnoreAffectsAndGameMasterEffectWaitsForVisibility)
{
    TInstancePtr pkBuilding = Make(CInstanceBase::INSTANCE_TYPE_BUILDING, c_dwEffectMonsterRace, 1);
    pkBuilding->ApplyAffectFlags(Flags({3}));
    // For a building the flag is not even stored, so nothing that later asks for the affect can
    // find it.
    EXPECT_FALSE(pkBuilding->IsAffect(3));
    EXPECT_EQ(LiveTypes(), std::vector<UINT>{});

    // Affect 0 shows its effect (27) only while the instance is visible.
    Register(27, "BoundingSphereRadius 0\n");
    TInstancePtr pkInst = Make(c_bEffectPlayer, c_dwEffectPlayerRace, 2);
    // Affect 1 makes the instance invisible before affect 0 is switched on.
    pkInst->ApplyAffectFlags(Flags({1}));
    pkInst->SetAffect(0, true);
    EXPECT_EQ(pkInst->GetAffectEffect(0), 0u);
    pkInst->ApplyAffectFlags(Flags({}));
    // Asked for again once the instance is visible. The refused attempt has left no handle behind
    // that would block this one.
    pkInst->SetAffect(0, true);
    EXPECT_EQ(LiveTypes(), std::vector<UINT>{27});
}

TEST_F(InstanceEffectTest, WalkingTrailAffectsWaitForWalking)
{
    TInstancePtr pkInst = Make(c_bEffectPlayer, c_dwEffectPlayerRace, 1);
    // The flags are stored at once, but the trail is held back until the instance walks.
    pkInst->ApplyAffectFlags(Flags({17, 24}));
    EXPECT_TRUE(pkInst->IsAffect(17));
    EXPECT_EQ(LiveTypes(), std::vector<UINT>{}) << "standing: nothing now";
    pkInst->StartWalking();
    // 44 is 17 + 27, the usual affect effect number.
    EXPECT_EQ(LiveTypes(), std::vector<UINT>{44}) << "walking: the first affect's trail";
    pkInst->EndWalking();
    EXPECT_EQ(LiveTypes(), std::vector<UINT>{});
    // Taken away while standing, when no trail is alive. The removal has to cope with that.
    pkInst->ApplyAffectFlags(Flags({}));
    EXPECT_EQ(LiveTypes(), std::vector<UINT>{});
}

TEST_F(InstanceEffectTest, WeaponLengthAffect)
{
    struct SCase
    {
        const char* c_szName;
        WORD wMode;
        DWORD dwArmor;
        UINT uEffect; // 0: none
        float fScale;
    };
    // The two-handed mode gets glow 25 and the other modes here get 24, each with the weapon 1.5
    // times as long. The wedding dress suppresses both the glow and the longer weapon, though its
    // mode is two-handed.
    const SCase c_aCases[] = {
        {"two-handed sword", MOTION_MODE_TWOHAND_SWORD, 0, 25, 1.5f},
        {"one-handed", MOTION_MODE_ONEHAND_SWORD, 0, 24, 1.5f},
        {"no weapon", MOTION_MODE_GENERAL, 0, 24, 1.5f},
        {"wedding dress", MOTION_MODE_TWOHAND_SWORD, CInstanceBase::SHAPE_WEDDING_DRESS, 0, 1.0f},
    };
    DWORD dwVID = 0;
    for (const SCase& c_rCase : c_aCases)
    {
        SCOPED_TRACE(c_rCase.c_szName);
        CInstanceBase::SCreateData kData = Record(c_bEffectPlayer, c_dwEffectPlayerRace, ++dwVID);
        kData.m_dwArmor = c_rCase.dwArmor;
        TInstancePtr pkInst = Create(kData);
        ASSERT_TRUE(pkInst);
        // Set before the affect arrives, since the glow depends on the motion mode.
        pkInst->GetActorInstancePtr()->SetMotionMode(c_rCase.wMode);
        pkInst->ApplyAffectFlags(Flags({CInstanceBase::AFFECT_GEOMGYEONG}));
        EXPECT_FLOAT_EQ(pkInst->GetActorInstance().GetWeaponLengthScale(), c_rCase.fScale);
        EXPECT_EQ(LiveTypes(), c_rCase.uEffect ? std::vector<UINT>{c_rCase.uEffect} : std::vector<UINT>{});
        // The glow is kept apart from the affect handles. Code that removes the affect therefore
        // has to drop the glow and reset the weapon scale explicitly.
        EXPECT_EQ(pkInst->GetAffectEffect(CInstanceBase::AFFECT_GEOMGYEONG), 0u) << "no affect effect of its own";

        pkInst->ApplyAffectFlags(Flags({}));
        EXPECT_FLOAT_EQ(pkInst->GetActorInstance().GetWeaponLengthScale(), 1.0f);
        EXPECT_EQ(LiveTypes(), std::vector<UINT>{});
    }

    // Clearing every affect takes the glow with the flag.
    TInstancePtr pkInst = Make(c_bEffectPlayer, c_dwEffectPlayerRace, 50);
    pkInst->ApplyAffectFlags(Flags({CInstanceBase::AFFECT_GEOMGYEONG}));
    // This path does not go through the flag differences, so it is checked separately for the glow
    // and the scale.
    pkInst->ClearAllAffects();
    EXPECT_FLOAT_EQ(pkInst->GetActorInstance().GetWeaponLengthScale(), 1.0f);
    EXPECT_EQ(LiveTypes(), std::vector<UINT>{});
}

TEST_F(InstanceEffectTest, SeeThroughBlendsTheMainInstanceHalfAndOthersOut)
{
    // Empire 0 on both, so no empire marker mixes with the effects counted below.
    TInstancePtr pkMain = Make(c_bEffectPlayer, c_dwEffectPlayerRace, 1, 0, true);
    TInstancePtr pkOther = Make(c_bEffectPlayer, c_dwEffectPlayerRace, 2);
    for (CInstanceBase* pkInst : {pkMain.get(), pkOther.get()})
    {
        // A blend of zero length brings the actor to full alpha, so the values read later come
        // from the affect alone.
        pkInst->GetActorInstancePtr()->BlendAlphaValue(1.0f, 0.0f);
        pkInst->SetAlpha(1.0f);
        // Affect 3 is there as a witness: its effect 30 hangs on the instance and shows whether
        // attached effects follow the blend.
        pkInst->ApplyAffectFlags(Flags({3, CInstanceBase::AFFECT_EUNHYEONG}));
    }
    for (CInstanceBase* pkInst : {pkMain.get(), pkOther.get()})
        FinishBlend(*pkInst);
    EXPECT_FLOAT_EQ(pkMain->GetAlpha(), 0.5f);
    EXPECT_FLOAT_EQ(pkOther->GetAlpha(), 0.0f);
    ASSERT_EQ(LiveOf(30).size(), 2u);
    ASSERT_EQ(LiveOf(45).size(), 2u) << "affect 18 shows its own effect as well";
    // The main instance was handled first, so index 0 is its effect and index 1 belongs to the
    // other one.
    EXPECT_TRUE(LiveOf(30)[0]->IsShow());
    // Hidden, not deleted: the effect is still counted among the two above, and it can be shown
    // again once the affect ends.
    EXPECT_FALSE(LiveOf(30)[1]->IsShow()) << "the other instance hides what hangs on it";

    // Affect 3 stays and the see-through affect goes, which blends back to full alpha and shows
    // the same effect again.
    pkOther->ApplyAffectFlags(Flags({3}));
    FinishBlend(*pkOther);
    EXPECT_FLOAT_EQ(pkOther->GetAlpha(), 1.0f);
    EXPECT_TRUE(LiveOf(30)[1]->IsShow());
}

TEST_F(InstanceEffectTest, StoneSmokeLevelFollowsTheHighestFlagGroup)
{
    MakeRace(c_dwStoneRace);
    // Each smoke level names a file that Register wrote, so the live type tells the level: 3 is
    // level 0, 24 is level 1, 25 is level 2 and 30 is level 3.
    WriteText("stone.tsm", "SmokeFileName 0 \"fx/t3.tse\" 1 \"fx/t24.tse\" 2 \"fx/t25.tse\" 3 \"fx/t30.tse\"\n");
    m_races->SelectRace(c_dwStoneRace);
    ASSERT_TRUE(m_races->GetSelectedRaceData()->LoadRaceData("stone.tsm"));

    struct SCase
    {
        std::vector<UINT> flags;
        UINT uSmokeType; // the file registered for the level
    };
    // The highest group wins: 2 alone gives level 1, but together with 5 it gives level 2. Flags 8
    // and 40 belong to no group and leave level 0. Affect 1 does not hide a stone, as {1, 6} still
    // smokes at level 2.
    const SCase c_aCases[] = {
        {{}, 3}, {{2}, 24}, {{2, 5}, 25}, {{1, 6}, 25}, {{7}, 30}, {{3, 7}, 30}, {{8, 40}, 3},
    };
    TInstancePtr pkStone = Make(CInstanceBase::INSTANCE_TYPE_2, c_dwStoneRace, 1);
    for (const SCase& c_rCase : c_aCases)
    {
        SCOPED_TRACE(testing::Message() << "flags " << testing::PrintToString(c_rCase.flags));
        pkStone->ApplyAffectFlags(Flags(c_rCase.flags));
        // One stone goes through all the cases, so a single entry also shows that the smoke of the
        // previous level was removed.
        EXPECT_EQ(LiveTypes(), std::vector<UINT>{c_rCase.uSmokeType});
        EXPECT_EQ(pkStone->GetAffectFlags(), Flags(c_rCase.flags));
        EXPECT_EQ(pkStone->GetAffectEffect(2), 0u) << "no affect effects for type 2";
    }
    pkStone->ClearAllAffects();
    // Clearing takes even the level 0 smoke, unlike applying an empty set of flags, which shows it
    // in the first case.
    EXPECT_EQ(LiveTypes(), std::vector<UINT>{});
    EXPECT_EQ(pkStone->GetSmokeEffect(), 0u);
}

TEST_F(InstanceEffectTest, RefineGlows)
{
    struct SCase
    {
        const char* c_szName;
        DWORD dwVnum; // the last digit is the refine level
        BYTE bType;
        BYTE bSubType;
        BYTE bExtra;
        std::vector<UINT> glows;
    };
    // The level is the last digit of the vnum plus the extra refine. 29 gives 9 + 1 = 10 and glow
    // 238, while 19 gives 9 + 0 = 9 and no glow. 1009 gives 9 + 3 = 12 and two effects. Armour
    // 12010 glows even at level 0, and armour of subtype 1 stays plain at 10.
    const SCase c_aCases[] = {
        {"sword 9 + 0", 19, ITEM_TYPE_WEAPON, 0, 0, {}},
        {"sword 9 + 1", 29, ITEM_TYPE_WEAPON, 0, 1, {238}},
        {"dagger 12", 1009, ITEM_TYPE_WEAPON, 1, 3, {249, 252}},
        {"bow 3 + 7", 2003, ITEM_TYPE_WEAPON, 2, 7, {241}},
        {"fan 5 + 5", 7005, ITEM_TYPE_WEAPON, 5, 5, {244}},
        {"armour 12010 at 0", 12010, ITEM_TYPE_ARMOR, 0, 0, {256, 257}},
        {"body armour 9 + 1", 11209, ITEM_TYPE_ARMOR, 0, 1, {253}},
        {"other armour 9 + 1", 11309, ITEM_TYPE_ARMOR, 1, 1, {}},
    };
    // These three glows appear in the table but are not among the types SetUp registers.
    for (UINT uType : {241u, 244u, 253u})
        Register(uType, "BoundingSphereRadius 0\n");
    DWORD dwVID = 0;
    for (const SCase& c_rCase : c_aCases)
    {
        SCOPED_TRACE(c_rCase.c_szName);
        // A new instance for each case, and the old one takes its glows with it, so the list holds
        // the glows of this item alone.
        TInstancePtr pkInst = Make(c_bEffectPlayer, c_dwEffectPlayerRace, ++dwVID);
        pkInst->AttachRefineEffects(MakeItem(c_rCase.dwVnum, c_rCase.bType, c_rCase.bSubType, c_rCase.bExtra));
        EXPECT_EQ(LiveTypes(), c_rCase.glows);
    }
}

// A race's own effects (an aura on the origin, a glow on a bone) ride on each of its characters once, whatever the
// armour and weapon changes rebuild; a polymorphed player's body is rebuilt the same way.
TEST_F(InstanceEffectTest, RaceEffectsRideOnceThroughArmourAndWeaponChanges)
{
    const auto group = [](const std::string& name, const std::string& body)
    { return "Group " + name + "\n{\n" + body + "}\n"; };
    // An empty bone name writes IsAttaching 0, which places the effect on the origin. A name
    // writes 1 and hangs it on that bone.
    const auto effect = [&](const std::string& name, const std::string& file, const std::string& bone)
    {
        return group(name, "AttachingDataType 2\nIsAttaching " + std::string(bone.empty() ? "0" : "1") +
                               "\nAttachingModelIndex 0\nAttachingBoneName \"" + bone + "\"\nEffectScriptName \"" +
                               file + "\"\n");
    };
    WriteText("fx/aura.tse", "BoundingSphereRadius 0\n");
    WriteText("fx/glow.tse", "BoundingSphereRadius 0\n");
    WriteText("pc/aura.tsm",
              group("AttachingData", "AttachingDataCount 2\n" + effect("AttachingData00", "fx/aura.tse", "") +
                                         effect("AttachingData01", "fx/glow.tse", "root")));
    m_races->SelectRace(c_dwEffectPlayerRace);
    // Loaded before the characters are made, because they take the race's effects on creation.
    ASSERT_TRUE(m_races->GetSelectedRaceData()->LoadRaceData("pc/aura.tsm"));
    // The two weapons exist as items so that the weapon changes below have something to find.
    MakeItem(10, ITEM_TYPE_WEAPON, 0);
    MakeItem(20, ITEM_TYPE_WEAPON, 0);
    // Counts by file, since these effects are not in the registry and LiveTypes would show them as
    // 9999. It returns -1 if the file was not loaded, which keeps that apart from loaded with none
    // alive.
    const auto liveOf = [&](const char* c_szFile)
    {
        CEffectData* pData = nullptr;
        if (!m_effects.GetEffectData(CEffectManager::GetEffectKey(c_szFile), &pData))
            return -1;
        int iCount = 0;
        for (DWORD dwIndex = 1; dwIndex < 4096; ++dwIndex)
            if (const CEffectInstance* pInst = m_effects.GetInstance(dwIndex))
                iCount += pInst->GetEffectDataPointer() == pData ? 1 : 0;
        return iCount;
    };

    DWORD dwVID = 0;
    for (BYTE bType : {c_bEffectPlayer, BYTE(CInstanceBase::INSTANCE_TYPE_POLY)})
    {
        SCOPED_TRACE(int(bType));
        TInstancePtr pkInst = Make(bType, c_dwEffectPlayerRace, ++dwVID);
        EXPECT_EQ(liveOf("fx/aura.tse"), 1) << "made";
        EXPECT_EQ(liveOf("fx/glow.tse"), 1) << "made";
        // Three armour and two weapon changes. A rebuild that attached again without dropping the
        // old effects would raise the count above 1.
        for (DWORD dwArmor : {7u, 8u, 9u})
            ASSERT_TRUE(pkInst->ChangeArmor(dwArmor));
        for (DWORD dwWeapon : {10u, 20u})
            pkInst->ChangeWeapon(dwWeapon);
        EXPECT_EQ(liveOf("fx/aura.tse"), 1);
        EXPECT_EQ(liveOf("fx/glow.tse"), 1);
        pkInst.reset();
        // The effects end with the character, which also lets the next type start again from zero.
        EXPECT_EQ(liveOf("fx/aura.tse"), 0);
    }
}

TEST_F(InstanceEffectTest, DamageNumbersShowOneRecordPerFrameDigitByDigit)
{
    TInstancePtr pkMain = Make(c_bEffectPlayer, c_dwEffectPlayerRace, 1, 0, true);

    pkMain->AddDamageEffect(12345, 0, true, false);
    pkMain->AddDamageEffect(7, 0, true, false);
    EXPECT_EQ(pkMain->GetDamageQueueSize(), 2u);
    // One call takes one record from the queue and leaves the 7 waiting.
    pkMain->ProcessDamage();
    EXPECT_EQ(pkMain->GetDamageQueueSize(), 1u);

    const std::vector<const CEffectInstance*> digits = LiveOf(262);
    // One effect instance per digit of 12345.
    ASSERT_EQ(digits.size(), 5u);
    auto Place = [](const CEffectInstance* pInst)
    {
        const D3DXMATRIX& c_rmat = pInst->GetGlobalMatrix();
        return D3DXVECTOR3(c_rmat._41, c_rmat._42, c_rmat._43);
    };
    const D3DXVECTOR3& c_rv3Actor = pkMain->GetActorInstance().GetActorPosition();
    EXPECT_EQ(Place(digits[0]), c_rv3Actor) << "the first digit over the actor, a model without height";
    // Each further digit steps 30 along the camera's -x: here, looking along +y, that is world -x.
    for (size_t i = 0; i < digits.size(); ++i)
    {
        const D3DXVECTOR3 v3Step = Place(digits[i]) - c_rv3Actor;
        // The lowest digit comes first: the 5 stands at 0, the 4 at -30 and the leading 1 at -120.
        EXPECT_NEAR(v3Step.x, -30.0f * float(i), 0.01f) << "digit " << i;
        EXPECT_NEAR(v3Step.y, 0.0f, 0.01f);
        EXPECT_NEAR(v3Step.z, 0.0f, 0.01f);
    }
    // The shared texture is the last digit's: the most significant.
    EXPECT_EQ(TextureOf(262), "d:\\quor work\\effect\\affect\\damagevalue\\damage_1.dds");

    // The main instance's numbers alternate between two effects.
    pkMain->ProcessDamage();
    // The waiting 7 has one digit and uses the other effect, 263.
    EXPECT_EQ(LiveOf(263).size(), 1u);
    pkMain->AddDamageEffect(3, 0, true, false);
    pkMain->ProcessDamage();
    // The third record returns to 262 and adds one digit to the five that are still alive.
    EXPECT_EQ(LiveOf(262).size(), 6u);
}

TEST_F(InstanceEffectTest, DamageRecordsByVictimAndMiss)
{
    struct SCase
    {
        const char* c_szName;
        DWORD dwDamage;
        DWORD dwFlag;
        bool bSelf;
        bool bTarget;
        std::vector<UINT> shown;
        const char* c_szTexture; // of the target effect, or null
    };
    // Bits 2 and 3 of the flag replace the number by a single picture, 265 on the main instance
    // and 266 elsewhere, whatever the damage is. A plain hit shows digits just for the main
    // instance or the target, and zero damage shows nothing. The 80 gives two digits, with the 8
    // set last in the shared texture.
    const SCase c_aCases[] = {
        {"block on neither", 50, 1u << 2, false, false, {266}, nullptr},
        {"dodge on the target", 50, 1u << 3, false, true, {266}, nullptr},
        {"miss on the main instance", 50, 1u << 3, true, false, {265}, nullptr},
        {"hit on the target",
         80,
         1,
         false,
         true,
         {260, 260},
         "d:\\quor work\\effect\\affect\\damagevalue\\target_8.dds"},
        {"hit on neither", 80, 0, false, false, {}, nullptr},
        {"zero damage", 0, 0, true, true, {}, nullptr},
    };
    TInstancePtr pkInst = Make(c_bEffectEnemy, c_dwEffectMonsterRace, 5);
    for (const SCase& c_rCase : c_aCases)
    {
        SCOPED_TRACE(c_rCase.c_szName);
        pkInst->AddDamageEffect(c_rCase.dwDamage, c_rCase.dwFlag, c_rCase.bSelf, c_rCase.bTarget);
        pkInst->ProcessDamage();
        EXPECT_EQ(LiveTypes(), c_rCase.shown);
        if (c_rCase.c_szTexture)
            EXPECT_EQ(TextureOf(260), c_rCase.c_szTexture);
        // The same instance serves each case, so what it has shown is removed by hand before the
        // next list is compared.
        m_effects.DeleteAllInstances();
    }
}

TEST_F(InstanceEffectTest, DamageOfNineDigitsStopsAfterEight)
{
    TInstancePtr pkInst = Make(c_bEffectEnemy, c_dwEffectMonsterRace, 5);
    testsupport::SyserrCapture capture;
    pkInst->AddDamageEffect(123456789, 0, false, true);
    pkInst->ProcessDamage();
    // The ninth digit is dropped and the event is logged.
    EXPECT_EQ(LiveOf(260).size(), 8u);
    // Logged in code page 949, as the log files always had it.
    EXPECT_TRUE(capture.Has("ProcessDamage\xB9\xAB\xC7\xD1\xB7\xE7\xC7\xC1 \xB0\xA1\xB4\xC9\xBC\xBA"));
    EXPECT_FALSE(capture.Has("\xEB\xAC\xB4")) << "no UTF-8";

    m_effects.DeleteAllInstances();
    // The largest number that still fits, eight digits.
    pkInst->AddDamageEffect(99999999, 0, false, true);
    pkInst->ProcessDamage();
    EXPECT_EQ(LiveOf(260).size(), 8u);
}

TEST_F(InstanceEffectTest, DamageQueueKeepsTheNewest128AndLogsOncePerFlood)
{
    TInstancePtr pkInst = Make(c_bEffectEnemy, c_dwEffectMonsterRace, 5);
    testsupport::SyserrCapture capture;
    const std::string c_stLog = "CInstanceBase[VID:5]::AddDamageEffect - more than 128 damage numbers wait";
    // Counts how often the message was logged by searching on from one character past each hit, so
    // it sees repeats that Has cannot tell apart.
    auto LogCount = [&]
    {
        size_t uCount = 0;
        const std::string stText = capture.Text();
        for (size_t uPos = stText.find(c_stLog); uPos != std::string::npos; uPos = stText.find(c_stLog, uPos + 1))
            ++uCount;
        return uCount;
    };

    for (DWORD dwDamage = 1; dwDamage <= 300; ++dwDamage)
        pkInst->AddDamageEffect(dwDamage % 10 ? 1 : 2, 0, false, true);
    // 300 records against a limit of 128: the oldest 172 are dropped and records 173 to 300
    // remain.
    EXPECT_EQ(pkInst->GetDamageQueueSize(), 128u);
    EXPECT_EQ(LogCount(), 1u);

    // The records left are the newest: the last shown is record 300, a "2" (record 128 would be a "1").
    for (int i = 0; i < 128; ++i)
        pkInst->ProcessDamage();
    EXPECT_EQ(pkInst->GetDamageQueueSize(), 0u);
    // Each record has one digit, so 128 records leave 128 instances.
    EXPECT_EQ(LiveOf(260).size(), 128u);
    EXPECT_EQ(TextureOf(260), "d:\\quor work\\effect\\affect\\damagevalue\\target_2.dds");

    // Emptied: the next flood logs again.
    for (int i = 0; i < 129; ++i)
        pkInst->AddDamageEffect(1, 0, false, true);
    // 129 records are one more than the queue holds, which is enough for a second message.
    EXPECT_EQ(LogCount(), 2u);

    // With the option off nothing is queued.
    m_system.SetShowDamageFlag(0);
    // A new instance, because the queue of the first one is still full from the flood.
    TInstancePtr pkOther = Make(c_bEffectEnemy, c_dwEffectMonsterRace, 6);
    pkOther->AddDamageEffect(10, 0, false, true);
    EXPECT_EQ(pkOther->GetDamageQueueSize(), 0u);
}

TEST_F(InstanceEffectTest, EmoticonsAtMostOneASecond)
{
    TInstancePtr pkInst = Make(c_bEffectPlayer, c_dwEffectPlayerRace, 9);
    testsupport::SyserrCapture capture;
    pkInst->SetEmoticon(0);
    // Emoticon n shows effect 92 + n.
    EXPECT_EQ(LiveTypes(), std::vector<UINT>{92});
    EXPECT_EQ(capture.Text(), "");

    // One millisecond short of the second, so the next emoticon must be refused.
    m_dwNow += 999;
    EXPECT_FALSE(pkInst->IsPossibleEmoticon());
    pkInst->SetEmoticon(1);
    EXPECT_EQ(LiveTypes(), std::vector<UINT>{92});
    EXPECT_TRUE(capture.Has("ELTimer_GetMSec() - m_dwEmoticonTime"));

    // Exactly 1000 now counts as enough. The refused attempt in between did not restart the wait,
    // or this one would be refused too.
    m_dwNow += 1;
    pkInst->SetEmoticon(1);
    EXPECT_EQ(LiveTypes(), (std::vector<UINT>{92, 93}));

    // Emoticons run from 0 to 127, so 128 is the first number outside the range.
    pkInst->SetEmoticon(128);
    EXPECT_TRUE(capture.Has("CInstanceBase[VID:9]::SetEmoticon(eEmoticon:128<EMOTICON_NUM:128, isVisible=0)"));

    // The clock wrapping past 2^32 still counts the time since the last one.
    m_dwNow = 0xFFFFFF00u;
    pkInst->SetEmoticon(0);
    // The unsigned difference is 0x200, or 512 milliseconds, although the clock now reads less
    // than before.
    m_dwNow = 0x00000100u;
    EXPECT_FALSE(pkInst->IsPossibleEmoticon());
    // The difference is 0x500, or 1280 milliseconds, which is past the second.
    m_dwNow = 0x00000400u;
    EXPECT_TRUE(pkInst->IsPossibleEmoticon());
}

TEST(AffectFlagContainerTest, BitsPositionsAndHalves)
{
    CAffectFlagContainer kFlags;
    kFlags.Set(0, true);
    kFlags.Set(9, true);
    kFlags.Set(63, true);
    // Bits 0 and 9 give 0x001 + 0x200. Flag 63 is bit 31 of the high part.
    EXPECT_EQ(kFlags.GetLowPart(), 0x201u);
    EXPECT_EQ(kFlags.GetHighPart(), 0x80000000u);
    kFlags.Set(9, false);
    EXPECT_FALSE(kFlags.IsSet(9));

    // 32 flags from a bit position, lowest bit of each byte first.
    const BYTE c_abData[] = {0x81, 0x00, 0x02, 0x40};
    CAffectFlagContainer kCopy;
    // The 99 is larger than the array, yet 32 flags are copied, the same number as with the 4
    // further down. Starting at 32, they fill the high part exactly.
    kCopy.CopyData(32, 99, c_abData);
    EXPECT_EQ(kCopy.GetLowPart(), 0u);
    EXPECT_EQ(kCopy.GetHighPart(), 0x40020081u);
    // The copy overwrites and does not merge: the top hex digit 4 replaces the 1 in bits 32 to 35,
    // so flag 32, set before, is cleared.
    kCopy.CopyData(4, 4, c_abData);
    EXPECT_EQ(kCopy.GetLowPart(), 0x40020081u << 4);
    EXPECT_EQ(kCopy.GetHighPart(), 0x40020084u) << "bits 32 to 35 take the copy's last four";

    testsupport::SyserrCapture capture;
    // 64 is the first position outside. Setting it changes nothing, and asking for it gives false
    // with a log line of its own.
    kFlags.Set(64, true);
    EXPECT_FALSE(kFlags.IsSet(64));
    EXPECT_FALSE(kFlags.IsSet(0xFFFFFFFFu));
    EXPECT_TRUE(capture.Has("CAffectFlagContainer::Set(uPos=64>64, isSet=1"));
    EXPECT_TRUE(capture.Has("CAffectFlagContainer::IsSet(uPos=64>64"));
    // A copy that runs past the end logs each position beyond and wraps onto no low flag.
    CAffectFlagContainer kEdge;
    // 16 positions after the start a 32-bit sum comes back to 0. The copy's bits 17 and 30 would
    // then land on flags 1 and 14, so an empty container shows that the wrapped positions were
    // refused.
    kEdge.CopyData(0xFFFFFFF0u, 4, c_abData);
    EXPECT_EQ(kEdge, CAffectFlagContainer());
}
} // namespace
