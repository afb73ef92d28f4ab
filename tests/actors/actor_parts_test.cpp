// An actor's look on a headless device: the body shape with its levels of detail, weapons in the hands with their
// trails, the spheres the race and the worn items bring, effects that ride on bones, and a tree in place of a body.
#include "actors/actor/ActorInstance.h"
#include "actors/item/ItemManager.h"
#include "actors/parts/WeaponSpecular.h"
#include "actors/race/RaceManager.h"
#include "actors/trace/WeaponTrace.h"
#include "effects/instance/EffectInstance.h"
#include "effects/manager/EffectManager.h"
#include "foundation/text/TextFileLoader.h"
#include "platform/tree/TreeFormat.h"
#include "tests/models/LODFixture.h"
#include "world/tree/SpeedTreeForestDirectX8.h"

#include <string>
#include <vector>

namespace
{
using namespace modeltest;

constexpr DWORD c_dwPartsRace = 1;
constexpr DWORD c_dwTreeRace = 2;

// The actor's own lists, read as they are.
struct PartsProbe : CActorInstance
{
    using CActorInstance::m_AttachingEffectList;
    using CActorInstance::m_BodyPointInstanceList;
    using CActorInstance::m_DefendingPointInstanceList;
    using CActorInstance::m_WeaponTraceVector;

    // A part the actor lacks has no controller, and a part that exists may hold no model; both
    // count as having none.
    bool HasModel(int iPart) const
    {
        const CGrannyLODController* pLOD = GetLODControllerPointer(iPart);
        return pLOD && pLOD->GetModelInstance();
    }
    // The radii come group by group in list order, so one comparison checks which spheres exist,
    // how often, and in what order they were made.
    std::vector<float> BodyRadii() const
    {
        std::vector<float> radii;
        for (const SCollisionPointInstance& c_rInstance : m_BodyPointInstanceList)
            for (const SDynamicSphere* pSphere : c_rInstance.SphereInstanceVector)
                radii.push_back(pSphere->fRadius);
        return radii;
    }
};

std::string Group(const std::string& name, const std::string& body)
{
    return "Group " + name + "\n{\n" + body + "}\n";
}

// Attaching data of one kind as a script reads them: collision spheres of the type and radius, or an effect.
std::string CollisionEntry(const std::string& name, int iType, float fRadius, const std::string& bone = "")
{
    // Without a bone name the entry is not attached: IsAttaching is 0 and the name stays an empty
    // string. Type 1 ends up among the body spheres and type 3 among the defending ones; type 2
    // makes neither.
    return Group(name, "AttachingDataType 1\nIsAttaching " + std::string(bone.empty() ? "0" : "1") +
                           "\nAttachingModelIndex 0\nAttachingBoneName \"" + bone + "\"\nCollisionType " +
                           std::to_string(iType) + "\nSphereDataCount 1\n" +
                           Group("SphereData00", "Radius " + std::to_string(fRadius) + "\nPosition 0 0 0\n"));
}
std::string EffectEntry(const std::string& name, const std::string& file, const std::string& bone)
{
    return Group(name, "AttachingDataType 2\nIsAttaching 1\nAttachingModelIndex 0\nAttachingBoneName \"" + bone +
                           "\"\nEffectScriptName \"" + file + "\"\n");
}
std::string AttachingGroup(const std::vector<std::string>& entries)
{
    // The count is taken from the list so that the two agree; numbering the entries, from
    // AttachingData00 upwards, is left to the caller.
    std::string body = "AttachingDataCount " + std::to_string(entries.size()) + "\n";
    for (const std::string& c_rEntry : entries)
        body += c_rEntry;
    return Group("AttachingData", body);
}

class ActorPartsTest : public LODFixture
{
public:
    void SetUp() override
    {
        LODFixture::SetUp();
        WriteText("fx/aura.tse", "BoundingSphereRadius 10\n");
        WriteThing("pc/body.gr2", Figure({6}));
        WriteThing("item/blade.gr2", Weapon());

        m_races.CreateRace(c_dwPartsRace);
        m_races.SelectRace(c_dwPartsRace);
        // The pointer is kept because GetSelectedRaceData follows the selection, and some tests go
        // on to select another race.
        m_pRace = m_races.GetSelectedRaceData();
        // The race brings one sphere of each type: 40 on the hand as a body sphere, 30 as a hit
        // sphere, and 99, which must show up in neither list. The radii expected in the tests
        // start from these.
        WriteText("pc/race.tsm",
                  "BaseModelFileName \"pc/body.gr2\"\n" +
                      Group("ShapeData", "PathName \"pc/\"\nShapeDataCount 1\n" +
                                             Group("ShapeData00", "ShapeIndex 0\nModel \"body.gr2\"\n")) +
                      AttachingGroup({CollisionEntry("AttachingData00", 1, 40.0f, "hand"),
                                      CollisionEntry("AttachingData01", 3, 30.0f),
                                      CollisionEntry("AttachingData02", 2, 99.0f)}));
        ASSERT_TRUE(m_pRace->LoadRaceData("pc/race.tsm"));
        m_pRace->RegisterAttachingBoneName(CActorInstance::PART_WEAPON, "hand");
        m_pRace->RegisterAttachingBoneName(CActorInstance::PART_WEAPON_LEFT, "arm");
        SetWeaponSpecularEnable(true);
    }
    void TearDown() override
    {
        // The actor goes first, while the managers and the trail pool it uses still exist. The
        // base fixture is torn down last.
        m_actor.Destroy();
        NRaceData::ReleaseAttachingData(&m_itemAttaching);
        m_items.Destroy();
        m_effects.Destroy();
        m_races.Destroy();
        CWeaponTrace::DestroySystem();
        LODFixture::TearDown();
    }

    void WriteThing(const std::string& name, const SModelFile& file)
    {
        const std::vector<uint8_t> bytes = WriteModelFile(file);
        Write(name, testsupport::Bytes(bytes.begin(), bytes.end()));
    }

    // An item of the weapon type with the blade as its model, carrying the given attaching data.
    void MakeItem(DWORD dwVnum, BYTE bWeaponType, const std::vector<std::string>& attaching = {})
    {
        CItemData* pItem = m_items.MakeItemData(dwVnum);
        SItemTable table{};
        table.dwVnum = dwVnum;
        table.bType = 1;
        table.bSubType = bWeaponType;
        pItem->SetItemTableData(&table);
        pItem->SetDefaultItemData("", "item/blade.gr2");
        if (attaching.empty())
            return;
        // The kept list may already hold entries of earlier items. This index marks where the new
        // ones begin, so that an item is given its own and not the others'.
        const size_t uFirst = m_itemAttaching.size();
        std::string script = "AttachingDataCount " + std::to_string(attaching.size()) + "\n";
        for (const std::string& c_rEntry : attaching)
            script += c_rEntry;
        WriteText("item.msm", script);
        CTextFileLoader loader;
        ASSERT_TRUE(loader.Load("item.msm"));
        NRaceData::TAttachingDataVector read;
        ASSERT_TRUE(NRaceData::LoadAttachingData(loader, &read));
        // The item points into the kept list: reserve so it never moves.
        m_itemAttaching.reserve(64);
        // The pointers handed to the items hold while the list stays within 64 entries. A 65th
        // would make it reallocate and leave earlier items pointing at freed memory.
        m_itemAttaching.insert(m_itemAttaching.end(), read.begin(), read.end());
        for (size_t i = uFirst; i < m_itemAttaching.size(); ++i)
            pItem->AppendAttachingData(&m_itemAttaching[i]);
    }

    // A player of the race in its shape 0.
    void Dress(PartsProbe& rActor, DWORD dwType = CActorInstance::TYPE_PC)
    {
        // The type is set before the race and shape because it affects which parts the actor gets:
        // as TYPE_ENEMY the same race yields a single part, as a player it has weapon parts too.
        rActor.SetActorType(dwType);
        ASSERT_TRUE(rActor.SetRace(c_dwPartsRace));
        rActor.SetShape(0);
    }

    CRaceManager m_races;
    CItemManager m_items;
    CEffectManager m_effects;
    CRaceData* m_pRace = nullptr;
    NRaceData::TAttachingDataVector m_itemAttaching;
    PartsProbe m_actor;
};
} // namespace

// Levels are looked for in turn and the first gap ends the search. Files 1 and 3 give the body
// plus level 1, so 2 models; files 2 and 3 without 1 give the body alone. An unreadable level 1
// ends it the same way, even with level 2 present.
TEST_F(ActorPartsTest, ShapeLevelsOfDetailEndAtTheFirstMissingOrUnreadableLevel)
{
    struct SCase
    {
        std::vector<int> levels; // 0 stands for an unreadable level-1 file
        int iExpectedModels;
    };
    for (const SCase& c : {SCase{{}, 1}, SCase{{1, 2, 3}, 4}, SCase{{1, 3}, 2}, SCase{{2, 3}, 1}, SCase{{0, 2}, 1}})
    {
        for (int i = 1; i <= 3; ++i)
            std::filesystem::remove(m_dir.Path() / ("pc/body_lod_0" + std::to_string(i) + ".gr2"));
        // Emptied so that levels loaded in the case before are not found again after their files
        // are gone.
        m_manager->__DestroyResourceMap();
        for (int iLevel : c.levels)
        {
            if (iLevel == 0)
                WriteText("pc/body_lod_01.gr2", "not a model");
            else
                WriteThing("pc/body_lod_0" + std::to_string(iLevel) + ".gr2", Figure({4}));
        }
        PartsProbe actor;
        Dress(actor);
        EXPECT_EQ(actor.GetModelThingSetSize(CActorInstance::PART_BODY), c.iExpectedModels) << c.levels.size();
        const CGrannyLODController* pBody = actor.GetLODControllerPointer(CActorInstance::PART_BODY);
        ASSERT_NE(pBody, nullptr);
        EXPECT_EQ(int(pBody->GetModelInstanceCount()), c.iExpectedModels);
        // The actor must let go of its models before the next turn empties the resource map.
        actor.Destroy();
    }
}

// Type 1 fills both hands and has two trails, type 2 fills the left hand with none, types 0 and 3
// the right with one, and types 4 and 5 the right with none. Type 5 fills both hands once the
// actor is mounted.
TEST_F(ActorPartsTest, WeaponKindsTakeTheirHandsAndTrails)
{
    struct SCase
    {
        BYTE bWeaponType;
        bool isMounted;
        bool isRight, isLeft;
        size_t uTraces;
    };
    PartsProbe horse;
    ASSERT_TRUE(horse.SetRace(c_dwPartsRace));
    for (const SCase& c :
         {SCase{0, false, true, false, 1}, SCase{1, false, true, true, 2}, SCase{2, false, false, true, 0},
          SCase{3, false, true, false, 1}, SCase{4, false, true, false, 0}, SCase{5, false, true, false, 0},
          SCase{5, true, true, true, 0}})
    {
        MakeItem(100 + c.bWeaponType, c.bWeaponType);
        PartsProbe actor;
        Dress(actor);
        if (c.isMounted)
            ASSERT_TRUE(actor.SetLinkedInstance(&horse));
        actor.AttachWeapon(100 + c.bWeaponType);
        const std::string c_strCase = "type " + std::to_string(c.bWeaponType) + (c.isMounted ? " mounted" : "");
        EXPECT_EQ(actor.GetPartIndex(CActorInstance::PART_WEAPON), 100u + c.bWeaponType) << c_strCase;
        EXPECT_EQ(actor.HasModel(CActorInstance::PART_WEAPON), c.isRight) << c_strCase;
        EXPECT_EQ(actor.HasModel(CActorInstance::PART_WEAPON_LEFT), c.isLeft) << c_strCase;
        EXPECT_EQ(actor.m_WeaponTraceVector.size(), c.uTraces) << c_strCase;
        actor.Destroy();
    }

    // A later weapon replaces the trails, and the hand it leaves free lets go of the dagger's second blade.
    Dress(m_actor);
    m_actor.AttachWeapon(101);
    const size_t uPoolAfterDagger = CWeaponTrace::GetPoolCapacity();
    m_actor.AttachWeapon(100);
    EXPECT_TRUE(m_actor.HasModel(CActorInstance::PART_WEAPON));
    EXPECT_FALSE(m_actor.HasModel(CActorInstance::PART_WEAPON_LEFT));
    EXPECT_EQ(m_actor.m_WeaponTraceVector.size(), 1u);
    // The trail of the new weapon is taken from those the dagger gave back, so the pool does not
    // have to grow.
    EXPECT_EQ(CWeaponTrace::GetPoolCapacity(), uPoolAfterDagger);
}

TEST_F(ActorPartsTest, WeaponSlotsItemsAndActorsWithoutHands)
{
    // Here item 100 is of type 1, not 0 as in the test above, so that the left hand has something
    // to lose.
    MakeItem(100, 1);
    Dress(m_actor);
    m_actor.AttachWeapon(100);
    ASSERT_TRUE(m_actor.HasModel(CActorInstance::PART_WEAPON_LEFT));

    // Slot 6 is no slot: nothing changes.
    m_actor.AttachWeapon(555, CActorInstance::PART_BODY, 6);
    EXPECT_EQ(m_actor.GetPartIndex(CActorInstance::PART_WEAPON), 100u);
    EXPECT_TRUE(m_actor.HasModel(CActorInstance::PART_WEAPON));
    EXPECT_EQ(m_actor.m_WeaponTraceVector.size(), 2u);

    // An item the manager lacks empties the slot and the left hand, and refreshes the spheres.
    m_actor.AttachWeapon(555);
    // The number is stored even though no item answers to it, so a part's number alone does not
    // prove that the part has a model.
    EXPECT_EQ(m_actor.GetPartIndex(CActorInstance::PART_WEAPON), 555u);
    EXPECT_FALSE(m_actor.HasModel(CActorInstance::PART_WEAPON));
    EXPECT_FALSE(m_actor.HasModel(CActorInstance::PART_WEAPON_LEFT));
    EXPECT_EQ(m_actor.BodyRadii(), std::vector<float>{40.0f});

    // A monster has one part: the number is kept, no model or trail is made and nothing complains.
    PartsProbe monster;
    Dress(monster, CActorInstance::TYPE_ENEMY);
    ASSERT_EQ(monster.GetModelInstanceCount(), 1);
    // The log may already hold lines about the missing item 555, so the monster's silence is
    // judged against this snapshot and not against an empty log.
    const std::string c_strErrorsBefore = m_log->Text();
    monster.AttachWeapon(100);
    EXPECT_EQ(monster.GetPartIndex(CActorInstance::PART_WEAPON), 100u);
    EXPECT_EQ(monster.GetModelInstanceCount(), 1);
    EXPECT_TRUE(monster.m_WeaponTraceVector.empty());
    EXPECT_EQ(m_log->Text(), c_strErrorsBefore);
    monster.Destroy();
}

// Item 202 is never made. The slots are walked in order, so the refresh takes 200 and 201, stops
// at 202 and does not reach 203, whose sphere of 8 must be absent.
TEST_F(ActorPartsTest, RefreshStopsAtTheFirstMissingItem)
{
    MakeItem(200, 0, {CollisionEntry("AttachingData00", 1, 5.0f)});
    MakeItem(201, 0, {CollisionEntry("AttachingData00", 1, 6.0f, "hand"), CollisionEntry("AttachingData01", 3, 7.0f)});
    MakeItem(203, 0, {CollisionEntry("AttachingData00", 1, 8.0f)});
    Dress(m_actor);
    m_actor.RefreshActorInstance();
    EXPECT_EQ(m_actor.BodyRadii(), std::vector<float>{40.0f});
    EXPECT_EQ(m_actor.m_DefendingPointInstanceList.size(), 1u) << "type 2 makes nothing";

    // The race's group follows the hand; the spheres wait at the origin to be placed.
    const CActorInstance::SCollisionPointInstance& c_rRace = m_actor.m_BodyPointInstanceList.at(0);
    EXPECT_TRUE(c_rRace.isAttached);
    EXPECT_EQ(c_rRace.dwBoneIndex, 2u);
    EXPECT_EQ(c_rRace.dwModelIndex, 0u);
    EXPECT_EQ(c_rRace.SphereInstanceVector.at(0)->v3Position, D3DXVECTOR3(0, 0, 0));

    for (DWORD dwSlot : {0u, 1u, 2u, 3u})
        m_actor.AttachWeapon(200 + dwSlot, CActorInstance::PART_BODY, dwSlot);
    m_actor.RefreshActorInstance();
    // The race's sphere comes first, then those of the slots in order. The 40 appears once even
    // after a second refresh because the lists are rebuilt and not added to.
    EXPECT_EQ(m_actor.BodyRadii(), (std::vector<float>{40.0f, 5.0f, 6.0f}));
    EXPECT_EQ(m_actor.m_DefendingPointInstanceList.size(), 2u);
    // Entry 2 is the body sphere of item 201. It asked for the hand, but model 1, the weapon, has
    // no such bone, so it stays attached at bone 0.
    const CActorInstance::SCollisionPointInstance& c_rItem = m_actor.m_BodyPointInstanceList.at(2);
    EXPECT_EQ(c_rItem.dwModelIndex, 1u);
    EXPECT_TRUE(c_rItem.isAttached);
    EXPECT_EQ(c_rItem.dwBoneIndex, 0u) << "the blade's part has its grip only";

    // The spheres keep their place when the list grows.
    const SDynamicSphere* pFirst = m_actor.m_BodyPointInstanceList.at(0).SphereInstanceVector.at(0);
    // Reserving 100 makes the list of groups move. A group holds pointers to its spheres, so the
    // spheres themselves stay where they are and pointers to them remain good.
    m_actor.m_BodyPointInstanceList.reserve(100);
    EXPECT_EQ(m_actor.m_BodyPointInstanceList.at(0).SphereInstanceVector.at(0), pFirst);
    EXPECT_EQ(pFirst->fRadius, 40.0f);

    PartsProbe bare;
    bare.RefreshActorInstance();
    EXPECT_TRUE(m_log->Has("void CActorInstance::RefreshActorInstance() - m_pkCurRaceData=NULL"));
}

TEST_F(ActorPartsTest, ItemEffectsAreMadeOnceUntilCleared)
{
    MakeItem(300, 0,
             {EffectEntry("AttachingData00", "fx/aura.tse", "grip"),
              EffectEntry("AttachingData01", "fx/aura.tse", "nowhere")});
    Dress(m_actor);
    m_actor.AttachWeapon(300);
    EXPECT_TRUE(m_actor.m_AttachingEffectList.empty()) << "made by the refresh that follows";
    m_actor.RefreshActorInstance();
    // Both effects are made although one names an unknown bone. That one is logged and gets index
    // -1, while the grip is bone 0 of model 1, the weapon.
    ASSERT_EQ(m_actor.m_AttachingEffectList.size(), 2u);
    EXPECT_EQ(m_actor.m_AttachingEffectList[0].iBoneIndex, 0);
    EXPECT_EQ(m_actor.m_AttachingEffectList[0].dwModelIndex, 1u);
    EXPECT_EQ(m_actor.m_AttachingEffectList[1].iBoneIndex, -1) << "a bone the part lacks is the origin";
    EXPECT_TRUE(m_effects.IsAliveEffect(m_actor.m_AttachingEffectList[0].dwEffectIndex));
    EXPECT_NE(m_log->LogText().find("Cannot get Bone Index"), std::string::npos);
    EXPECT_NE(m_log->LogText().find(" 1 1"), std::string::npos) << "actor, part 1, data 1";

    // Unlike the spheres, which a refresh rebuilds, these effects are kept: making them again
    // would stack another copy on each refresh.
    m_actor.RefreshActorInstance();
    m_actor.RefreshActorInstance();
    EXPECT_EQ(m_actor.m_AttachingEffectList.size(), 2u);

    m_actor.ClearAttachingEffect();
    // Clearing ends the instances in the manager too, not just the entries in the actor's list,
    // and lets the next refresh make them anew.
    EXPECT_EQ(m_effects.GetInstanceCount(), 0u);
    m_actor.RefreshActorInstance();
    EXPECT_EQ(m_actor.m_AttachingEffectList.size(), 2u);
}

// SetShape and RefreshActorInstance can both make the race's effects. Whichever runs first does
// so, and the other adds none until ClearAttachingEffect or a new SetRace starts the matter again.
TEST_F(ActorPartsTest, RaceEffectsAreMadeOnceByTheBodyOrTheRefreshUntilCleared)
{
    constexpr DWORD c_dwAuraRace = 3;
    m_races.CreateRace(c_dwAuraRace);
    m_races.SelectRace(c_dwAuraRace);
    WriteText("pc/aura.tsm", "BaseModelFileName \"pc/body.gr2\"\n" +
                                 AttachingGroup({EffectEntry("AttachingData00", "fx/aura.tse", "hand")}));
    ASSERT_TRUE(m_races.GetSelectedRaceData()->LoadRaceData("pc/aura.tsm"));
    m_actor.SetActorType(CActorInstance::TYPE_PC);
    ASSERT_TRUE(m_actor.SetRace(c_dwAuraRace));
    m_actor.SetShape(0);
    ASSERT_EQ(m_actor.m_AttachingEffectList.size(), 1u) << "a figure the scripts build is never refreshed";
    EXPECT_EQ(m_actor.m_AttachingEffectList[0].iBoneIndex, 2);
    m_actor.RefreshActorInstance();
    EXPECT_EQ(m_actor.m_AttachingEffectList.size(), 1u);

    // More bodies, and refreshes that stop at an item the manager lacks, add none.
    m_actor.SetShape(0);
    m_actor.SetShape(1);
    m_actor.AttachWeapon(555);
    m_actor.RefreshActorInstance();
    EXPECT_EQ(m_actor.m_AttachingEffectList.size(), 1u);
    // Counted in the manager as well as in the actor's list, so an effect that was made and then
    // forgotten would show up.
    EXPECT_EQ(m_effects.GetInstanceCount(), 1u);

    // Cleared, the refresh makes them when it comes first, and the body then adds none.
    m_actor.ClearAttachingEffect();
    EXPECT_EQ(m_effects.GetInstanceCount(), 0u);
    // Item 555 is still attached and still missing, so the race's effects have to be made before
    // the refresh stops at it.
    m_actor.RefreshActorInstance();
    m_actor.SetShape(0);
    EXPECT_EQ(m_actor.m_AttachingEffectList.size(), 1u);
    ASSERT_TRUE(m_actor.SetRace(c_dwAuraRace));
    m_actor.SetShape(0);
    m_actor.RefreshActorInstance();
    EXPECT_EQ(m_effects.GetInstanceCount(), 1u) << "a new race starts again";
}

TEST_F(ActorPartsTest, AttachedEffectsFollowTheirBoneAndLeaveWhenTheyEnd)
{
    DWORD dwKey = 0;
    ASSERT_TRUE(m_effects.RegisterEffectWithCRC("fx/aura.tse", &dwKey));
    Dress(m_actor);
    // The y axis changes sign: pixel -200 is world 200. With the offset (1, 2, 3) the effect on
    // the origin lands at (101, 202, 3), and the hand at (0, 5, 10) brings the other to (101, 207,
    // 13).
    m_actor.SetPixelPosition(D3DXVECTOR3(100, -200, 0));
    const D3DXVECTOR3 c_v3Offset(1, 2, 3);
    const DWORD dwOrigin = m_actor.AttachEffectByID(CActorInstance::PART_BODY, nullptr, dwKey, &c_v3Offset);
    const DWORD dwHand = m_actor.AttachEffectByID(CActorInstance::PART_BODY, "hand", dwKey, &c_v3Offset);
    // The name is matched regardless of case and slash direction: this spelling finds the effect
    // registered as fx/aura.tse.
    const DWORD dwNamed = m_actor.AttachEffectByName(CActorInstance::PART_BODY, "no bone", "FX\\Aura.TSE");
    ASSERT_EQ(m_actor.m_AttachingEffectList.size(), 3u);
    EXPECT_EQ(m_actor.m_AttachingEffectList[1].iBoneIndex, 2);
    EXPECT_EQ(m_actor.m_AttachingEffectList[2].iBoneIndex, -1);
    EXPECT_TRUE(m_effects.IsAliveEffect(dwNamed));

    // The order matters: Transform places the actor, DeformNoSkin works out its bones, and Update
    // then carries the effects to them. An earlier Update would place them by outdated bones.
    m_actor.Transform();
    m_actor.DeformNoSkin();
    m_actor.Update();
    auto Where = [&](DWORD dwIndex)
    {
        const D3DXMATRIX& c_rMatrix = m_effects.GetInstance(dwIndex)->GetGlobalMatrix();
        return D3DXVECTOR3(c_rMatrix._41, c_rMatrix._42, c_rMatrix._43);
    };
    EXPECT_EQ(Where(dwOrigin), D3DXVECTOR3(101, 202, 3));
    EXPECT_EQ(Where(dwHand), D3DXVECTOR3(101, 207, 13)) << "the hand stands at (0, 5, 10)";

    m_actor.DetachEffect(dwOrigin);
    EXPECT_FALSE(m_effects.IsAliveEffect(dwOrigin));
    EXPECT_EQ(m_actor.m_AttachingEffectList.size(), 2u);

    // An effect without elements ends in the manager's next update; the actor's next update lets go of it.
    m_effects.Update();
    m_actor.Update();
    EXPECT_TRUE(m_actor.m_AttachingEffectList.empty());

    PartsProbe bare;
    EXPECT_EQ(bare.AttachSmokeEffect(0), 0u);
}

TEST_F(ActorPartsTest, TreeRaceStandsAsATreeThatMovesWithItAndGoesWithIt)
{
    CSpeedTreeForestDirectX8 forest;
    forest.SetLights(nullptr);
    platform::tree::STreeDescription tree;
    tree.branchLevels = 1;
    WriteText("tree/pine.spt", platform::tree::WriteTree(tree));
    m_races.CreateRace(c_dwTreeRace);
    m_races.SelectRace(c_dwTreeRace);
    WriteText("tree/race.tsm", "TreeFileName \"tree/pine.spt\"\n");
    ASSERT_TRUE(m_races.GetSelectedRaceData()->LoadRaceData("tree/race.tsm"));

    // The position is set before the tree exists, so it has to be handed over when the shape
    // plants the tree. Pixel y -20 becomes 20 there.
    m_actor.SetPixelPosition(D3DXVECTOR3(10, -20, 0));
    ASSERT_TRUE(m_actor.SetRace(c_dwTreeRace));
    m_actor.SetShape(0);
    CSpeedTreeWrapper* pTree = m_actor.GetTreeInstance();
    ASSERT_NE(pTree, nullptr);
    EXPECT_EQ(pTree->GetSpeedTree()->GetTreePosition()[1], 20.0f);
    EXPECT_EQ(m_actor.GetModelThingSetSize(CActorInstance::PART_BODY), 0) << "no body beside the tree";

    m_actor.SetPixelPosition(D3DXVECTOR3(30, -40, 5));
    EXPECT_EQ(pTree->GetSpeedTree()->GetTreePosition()[0], 30.0f);
    EXPECT_EQ(pTree->GetSpeedTree()->GetTreePosition()[2], 5.0f);

    UINT uCount = 0;
    pTree->GetModel()->GetInstances(&uCount);
    EXPECT_EQ(uCount, 1u);
    // The model is fetched now because pTree must not be used once the actor is destroyed. The
    // model outlives its instance and can still report the count.
    CSpeedTreeWrapper* pModel = pTree->GetModel();
    m_actor.Destroy();
    EXPECT_EQ(m_actor.GetTreeInstance(), nullptr);
    pModel->GetInstances(&uCount);
    EXPECT_EQ(uCount, 0u);

    // A map change clears the forest under a standing tree actor: the actor lets go of the freed tree.
    ASSERT_TRUE(m_actor.SetRace(c_dwTreeRace));
    m_actor.SetShape(0);
    ASSERT_NE(m_actor.GetTreeInstance(), nullptr);
    forest.Clear();
    EXPECT_EQ(m_actor.GetTreeInstance(), nullptr);
    // Moving and then destroying the actor would touch freed memory if it still held on to the
    // tree after the forest was cleared.
    m_actor.SetPixelPosition(D3DXVECTOR3(50, -60, 0));
    m_actor.Destroy();
}

TEST_F(ActorPartsTest, SkinsHairAndAccessoryDressTheBody)
{
    const testsupport::Bytes c_red = testsupport::MakeTga(4, 4, std::vector<uint32_t>(16, 0xFFFF0000));
    Write("pc/red.tga", c_red);
    Write("pc/guild.tga", c_red);
    WriteThing("pc/hair.gr2", Figure({4}));
    // Shapes read the Local_ keys, hair and accessory the plain ones. Either way a texture of the
    // model is paired with the image that replaces it.
    const std::string c_strSkin = "Local_SourceSkin \"texture/skin.tga\"\nLocal_TargetSkin \"pc/red.tga\"\n";
    const std::string c_strPartSkin = "SourceSkin \"texture/skin.tga\"\nTargetSkin \"pc/red.tga\"\n";
    WriteText("pc/look.tsm",
              Group("ShapeData", "PathName \"\"\nShapeDataCount 2\n" +
                                     Group("ShapeData00", "ShapeIndex 1\nLocal_Model \"pc/body.gr2\"\n" + c_strSkin) +
                                     Group("ShapeData01", "ShapeIndex 2\nLocal_Model \"pc/body.gr2\"\n"
                                                          "Local_SourceSkin \"texture/skin.tga\"\n"
                                                          "Local_TargetSkin \"pc/missing.tga\"\n")) +
                  Group("HairData", "PathName \"\"\nHairDataCount 1\n" +
                                        Group("HairData00", "HairIndex 1\nModel \"pc/hair.gr2\"\n" + c_strPartSkin)) +
                  Group("AcceData", "PathName \"\"\nAcceDataCount 1\n" +
                                        Group("AcceData00", "AcceIndex 1\nModel \"pc/hair.gr2\"\n" + c_strPartSkin)));
    ASSERT_TRUE(m_pRace->LoadRaceData("pc/look.tsm"));
    // Looked up afresh at each call, because SetShape may put another model in the part. The part
    // must have a model, as the pointers on the way are not checked.
    auto Material = [&](int iPart) -> const CGrannyMaterial&
    { return m_actor.GetLODControllerPointer(iPart)->GetModelInstance()->GetMaterialPalette().GetMaterialRef(0); };
    auto Image = [&](int iPart)
    {
        const CGraphicImage* pImage = Material(iPart).GetImagePointer(0);
        return std::string(pImage ? pImage->GetFileName() : "");
    };

    ASSERT_TRUE(m_actor.SetRace(c_dwPartsRace));
    m_actor.SetShape(1);
    EXPECT_EQ(Image(0), "pc\\red.tga");
    EXPECT_FALSE(Material(0).IsSpecularEnable());
    // A specular power of 0.5 switches the highlight on; the same shape set without a power left
    // it off.
    m_actor.SetShape(1, 0.5f);
    EXPECT_TRUE(Material(0).IsSpecularEnable());
    EXPECT_EQ(Material(0).GetSpecularPower(), 0.5f);
    m_actor.ChangeMaterial("pc/guild.tga");
    EXPECT_EQ(Image(0), "pc\\guild.tga");
    m_actor.ChangeMaterial("pc/none.tga");
    EXPECT_EQ(Image(0), "pc\\guild.tga") << "an unreadable image leaves the texture";
    m_actor.SetShape(2);
    // The image named for shape 2 does not exist. The guild image is gone as well, since setting a
    // shape starts again from the model's own textures.
    EXPECT_EQ(Image(0), "pc\\texture\\skin.tga") << "the model's own texture stays";

    m_actor.SetHair(1);
    m_actor.SetAcce(1, 0.25f);
    ASSERT_TRUE(m_actor.HasModel(CActorInstance::PART_HAIR));
    EXPECT_EQ(Image(CActorInstance::PART_HAIR), "pc\\red.tga");
    EXPECT_EQ(Material(CActorInstance::PART_ACCE).GetSpecularPower(), 0.25f);
    // As with weapons, the number is kept even when nothing is found for it: GetHair gives 9 while
    // the model of hair 1 stays on.
    m_actor.SetHair(9);
    EXPECT_TRUE(m_log->Has("Hair number 9 is not exist."));
    EXPECT_EQ(m_actor.GetHair(), 9u);
    EXPECT_TRUE(m_actor.HasModel(CActorInstance::PART_HAIR)) << "missing hair data leave the hair";
}
