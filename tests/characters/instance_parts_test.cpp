// What a character wears and rides: the armour's shape under the specular switch, the weapon rules of the dress and
// the weaponless shapes, hair and accessory, the armour change in play, the motion mode of weapon and mount, the
// horse's levels and rules, mounting, dismounting and the saddle.
#include "actors/item/ItemManager.h"
#include "foundation/locale/FeatureSwitches.h"
#include "graphics/attribute/AttributeData.h"
#include "graphics/attribute/AttributeInstance.h"
#include "models/lod/GrannyLODController.h"
#include "models/material/GrannyMaterial.h"
#include "tests/characters/CharacterFixture.h"
#include "tests/models/ModelFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using chartest::CharacterFixture;
using chartest::TInstancePtr;

// The player race has no model until DressRaces gives it one. Horse race 20205 is one of the
// restricted mounts in the level table further down. Race 999 is never registered, so mounting it
// is the failure case.
constexpr DWORD c_dwPlayerRace = 1;
constexpr DWORD c_dwHorseRace = 20205;
constexpr DWORD c_dwNoDataRace = 999;
constexpr BYTE c_bPlayer = CInstanceBase::INSTANCE_TYPE_PLAYER;

constexpr DWORD c_dwSword = 10;
constexpr DWORD c_dwBow = 11;
constexpr DWORD c_dwRod = 12;
// The item number 11205 and the shape 3 differ on purpose, so a check can tell which of the two an
// instance took as its body shape.
constexpr DWORD c_dwArmor = 11205;
constexpr DWORD c_dwArmorShape = 3;
constexpr BYTE c_byItemTypeRod = 13;

// The body must end with its own line break, because the closing brace is put straight behind it:
// Group("A", "X 1\n") gives "Group A", "{", "X 1", "}" on four lines. The result ends with a line
// break too, so groups can be nested by joining strings.
std::string Group(const std::string& name, const std::string& body)
{
    return "Group " + name + "\n{\n" + body + "}\n";
}

// A figure with a mesh on its root bone, the bones named, and the skin texture the race's skins replace.
modelmaker::SModelFile Figure(const std::vector<std::string>& bones)
{
    modelmaker::SModelFile file;
    modelmaker::SSkeleton skeleton{"s", {}};
    // Bone 0 is the root with parent -1, and every further bone hangs directly on it, not on the
    // one before. Bone i sits 10 * i above the root with no rotation, so for {"root", "saddle"}
    // the saddle is 10 above the root.
    for (size_t i = 0; i < bones.size(); ++i)
        skeleton.bones.push_back({bones[i], i == 0 ? -1 : 0, {0, 0, float(10 * i)}, {0, 0, 0, 1}});
    file.skeletons.push_back(skeleton);
    // The texture name must stay the same as the SourceSkin line that DressRaces writes, or the
    // accessory's skin has nothing to replace.
    file.materials.push_back({"skin", {{2, "texture/skin.tga"}}, {}, {}});
    file.meshes.push_back(modeltest::RowMesh("m", 4, false));
    file.models.push_back({"figure", 0, {0}});
    return file;
}

// Counts how often the actor reports a stopped action. An instance given this handler must get the
// empty one back before the recorder goes out of scope.
class CStopRecorder : public CActorInstance::IEventHandler
{
public:
    void OnStopAction() override { ++iStops; }
    int iStops = 0;
};

// Each test starts with two races that have no models and a small item table. Tests that look at
// materials, saddle links or bone heights call DressRaces first, and they must do so before they
// create their instances.
class InstancePartsTest : public CharacterFixture
{
public:
    void SetUp() override
    {
        CharacterFixture::SetUp();
        MakeRace(c_dwPlayerRace);
        MakeRace(c_dwHorseRace);
        // The subtype is what GetWeaponType later reports for an item, 0 for the sword and 2 for
        // the bow, and for weapons it also selects the motion mode.
        MakeItem(c_dwSword, ITEM_TYPE_WEAPON, 0);
        MakeItem(c_dwBow, ITEM_TYPE_WEAPON, 2);
        MakeItem(c_dwRod, c_byItemTypeRod, 0);
        // Of the two numbers worn with shape 201 in the weapon rules, 50201 has item data and
        // 50204 has none, so both situations are covered.
        MakeItem(50201, ITEM_TYPE_WEAPON, 0);
        MakeItem(c_dwArmor, ITEM_TYPE_ARMOR, 0, c_dwArmorShape, 75);
    }
    void TearDown() override
    {
        // The switches are global and outlive the fixture, so a test that turns one on would
        // change the outcome of the next one without this reset.
        GameFeatureSwitches().isArmorSpecularEnable = false;
        GameFeatureSwitches().isHairColorEnable = false;
        // The test's own instance pointers are gone by now. The pool is emptied while the item
        // data and the base fixture's managers still exist, and these are taken down after it.
        CInstanceBase::DestroyPool();
        m_items.Destroy();
        CharacterFixture::TearDown();
    }

    void MakeItem(DWORD dwVnum, BYTE bType, BYTE bSubType, LONG lShape = 0, BYTE bSpecular = 0)
    {
        // The table starts zeroed, so whatever a test does not pass in is 0. Value slot 3 is the
        // one an armour's shape is read from once the specular switch is on.
        SItemTable table{};
        table.dwVnum = dwVnum;
        table.bType = bType;
        table.bSubType = bSubType;
        table.alValues[3] = lShape;
        table.bSpecular = bSpecular;
        m_items.MakeItemData(dwVnum)->SetItemTableData(&table);
    }

    // The player race gets a body, and accessories 5 and 100 that repaint their skin; the horse a saddle bone, 10
    // above its root.
    void DressRaces(float fHorseRootHeight = 0.0f)
    {
        Write("pc/red.tga", testsupport::MakeTga(4, 4, std::vector<uint32_t>(16, 0xFFFF0000)));
        // Body and accessory are written from the same figure, so both carry the skin texture.
        // Only the accessory entries of the race script name a replacement for it.
        for (const char* c_szName : {"pc/body.gr2", "pc/acce.gr2"})
        {
            const std::vector<uint8_t> bytes = modelmaker::WriteModelFile(Figure({"root", "arm"}));
            Write(c_szName, testsupport::Bytes(bytes.begin(), bytes.end()));
        }
        modelmaker::SModelFile horseFile = Figure({"root", "saddle"});
        // Bone positions are relative to the parent, so raising the root lifts the saddle too: a
        // root at 25 puts the saddle at 25 + 10 = 35.
        horseFile.skeletons[0].bones[0].position[2] = fHorseRootHeight;
        const std::vector<uint8_t> horse = modelmaker::WriteModelFile(horseFile);
        Write("horse/horse.gr2", testsupport::Bytes(horse.begin(), horse.end()));

        const std::string c_strSkin = "SourceSkin \"texture/skin.tga\"\nTargetSkin \"pc/red.tga\"\n";
        // AcceDataCount must agree with the number of AcceData groups, which are numbered from 00.
        // Index 5 is what 105 comes down to, and index 100 is there to check that 100 itself is
        // taken as it stands.
        WriteText("pc/race.tsm",
                  "BaseModelFileName \"pc/body.gr2\"\n" +
                      Group("AcceData", "PathName \"\"\nAcceDataCount 2\n" +
                                            Group("AcceData00", "AcceIndex 5\nModel \"pc/acce.gr2\"\n" + c_strSkin) +
                                            Group("AcceData01", "AcceIndex 100\nModel \"pc/acce.gr2\"\n" + c_strSkin)));
        WriteText("horse/race.tsm", "BaseModelFileName \"horse/horse.gr2\"\n");
        // LoadRaceData fills the race selected last, so each load needs its own SelectRace before
        // it. A failed ASSERT here leaves this helper but not the calling test.
        m_races->SelectRace(c_dwPlayerRace);
        ASSERT_TRUE(m_races->GetSelectedRaceData()->LoadRaceData("pc/race.tsm"));
        m_races->SelectRace(c_dwHorseRace);
        ASSERT_TRUE(m_races->GetSelectedRaceData()->LoadRaceData("horse/race.tsm"));
    }

    // A zero for armour, weapon or mount means none. ASSERT cannot be used in a function that
    // returns a value, so a failed creation is only recorded here and callers check the pointer
    // again before they use it.
    TInstancePtr Player(DWORD dwVID, DWORD dwArmor = 0, DWORD dwWeapon = 0, DWORD dwMount = 0)
    {
        CInstanceBase::SCreateData kData = Record(c_bPlayer, c_dwPlayerRace, dwVID);
        kData.m_dwArmor = dwArmor;
        kData.m_dwWeapon = dwWeapon;
        kData.m_dwMountVnum = dwMount;
        TInstancePtr pkInst = Create(kData);
        EXPECT_TRUE(pkInst);
        return pkInst;
    }

    static WORD ModeOf(const CInstanceBase& c_rkInst) { return c_rkInst.GetActorInstance().GetMotionMode(); }

    CItemManager m_items;
};

TEST_F(InstancePartsTest, ArmorShapeFollowsTheSpecularSwitch)
{
    // With the switch off the item number itself is the shape, so 11205 reaches both the instance
    // and its actor although the item table gives shape 3.
    TInstancePtr pkOff = Player(1, c_dwArmor);
    ASSERT_TRUE(pkOff);
    EXPECT_EQ(pkOff->GetShape(), c_dwArmor);
    EXPECT_EQ(pkOff->GetActorInstance().GetShape(), c_dwArmor);

    GameFeatureSwitches().isArmorSpecularEnable = true;
    float fSpecular = 0.0f;
    // With the switch on the shape comes from the item's value slot 3, and the item's specular of
    // 75 is handed out as a fraction, 75 / 100 = 0.75.
    EXPECT_EQ(CInstanceBase::GetArmorShape(c_dwArmor, &fSpecular), c_dwArmorShape);
    EXPECT_FLOAT_EQ(fSpecular, 0.75f);
    // An armour the table lacks, and the numbers 0 and 1, are their own shapes.
    for (DWORD dwArmor : {DWORD(0), DWORD(1), DWORD(4321)})
    {
        EXPECT_EQ(CInstanceBase::GetArmorShape(dwArmor, &fSpecular), dwArmor);
        // fSpecular still holds 0.75 from the call above the loop, so this also shows that the
        // function writes 0 for these numbers and does not leave the caller's value alone.
        EXPECT_EQ(fSpecular, 0.0f);
    }
    // This instance has to be made after the switch is turned on, because the shape is worked out
    // at creation: the same armour gave 11205 to the first player and gives 3 to this one.
    TInstancePtr pkOn = Player(2, c_dwArmor);
    ASSERT_TRUE(pkOn);
    EXPECT_EQ(pkOn->GetShape(), c_dwArmorShape);

    // A polymorphed body is shape 0 on the actor; the instance keeps the armour's shape.
    CInstanceBase::SCreateData kPoly = Record(CInstanceBase::INSTANCE_TYPE_POLY, c_dwPlayerRace, 3);
    kPoly.m_dwArmor = c_dwArmor;
    TInstancePtr pkPoly = Create(kPoly);
    ASSERT_TRUE(pkPoly);
    EXPECT_EQ(pkPoly->GetShape(), c_dwArmorShape);
    EXPECT_EQ(pkPoly->GetActorInstance().GetShape(), 0u);
}

TEST_F(InstancePartsTest, WeaponRulesOfTheDressAndTheWeaponlessShapes)
{
    // isTaken is what SetWeapon returns and dwWorn the part afterwards, and the two can differ.
    // Shape 201 answers true to 50205 and to the bow but ends up with weapon 0, while shapes 100,
    // 101 and 103 answer false. Shape 104 takes the bow like an ordinary body.
    struct SCase
    {
        DWORD dwShape;
        DWORD dwWeapon;
        bool isTaken;
        DWORD dwWorn;
    } cases[] = {
        {201, 50201, true, 50201}, {201, 50204, true, 50204}, {201, 50205, true, 0}, {201, 11, true, 0},
        {101, 11, false, 0},       {100, 11, false, 0},       {103, 11, false, 0},   {104, 11, true, 11},
    };
    DWORD dwVID = 1;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "shape " << c.dwShape << " weapon " << c.dwWeapon);
        // The specular switch is off here, so the armour number passed in is used as the shape
        // directly. That is how a case reaches shape 201 or 101 without an item for it.
        TInstancePtr pkInst = Player(dwVID++, c.dwShape, c.dwWeapon);
        ASSERT_TRUE(pkInst);
        EXPECT_EQ(pkInst->GetPartItemID(CInstanceBase::PART_WEAPON), c.dwWorn);
        EXPECT_EQ(pkInst->GetActorInstance().GetPartIndex(CActorInstance::PART_WEAPON), c.dwWorn);
        // The weapon was already offered at creation. Offering it again must give the same worn
        // part, so the rule holds on both paths.
        EXPECT_EQ(pkInst->SetWeapon(c.dwWeapon), c.isTaken);
        EXPECT_EQ(pkInst->GetPartItemID(CInstanceBase::PART_WEAPON), c.dwWorn);
    }

    // A polymorphed actor takes no weapon either.
    CInstanceBase::SCreateData kPoly = Record(CInstanceBase::INSTANCE_TYPE_POLY, c_dwPlayerRace, dwVID);
    TInstancePtr pkPoly = Create(kPoly);
    ASSERT_TRUE(pkPoly);
    EXPECT_FALSE(pkPoly->SetWeapon(c_dwSword));
}

TEST_F(InstancePartsTest, MotionModeOfWeaponAndMount)
{
    MakeRace(29101);
    // Together with the sword (subtype 0) and the bow (2), these items cover the weapon subtypes 0
    // to 6.
    MakeItem(20, ITEM_TYPE_WEAPON, 1);
    MakeItem(21, ITEM_TYPE_WEAPON, 3);
    MakeItem(22, ITEM_TYPE_WEAPON, 4);
    MakeItem(23, ITEM_TYPE_WEAPON, 5);
    MakeItem(24, ITEM_TYPE_WEAPON, 6);
    // The last column is the reported weapon type: the item's subtype, or 8 when there is no
    // weapon or no item data, as for 0 and 4321. Subtype 6 is reported as 6 yet has no mode of its
    // own. The rod reports 0 like a sword but has its own mode on foot, and the plain horse mode
    // when mounted.
    struct SCase
    {
        DWORD dwWeapon;
        WORD wOnFoot;
        WORD wMounted;
        DWORD dwWeaponType;
    } cases[] = {
        {0, MOTION_MODE_GENERAL, MOTION_MODE_HORSE, 8},
        {c_dwSword, MOTION_MODE_ONEHAND_SWORD, MOTION_MODE_HORSE_ONEHAND_SWORD, 0},
        {20, MOTION_MODE_DUALHAND_SWORD, MOTION_MODE_HORSE_DUALHAND_SWORD, 1},
        {c_dwBow, MOTION_MODE_BOW, MOTION_MODE_HORSE_BOW, 2},
        {21, MOTION_MODE_TWOHAND_SWORD, MOTION_MODE_HORSE_TWOHAND_SWORD, 3},
        {22, MOTION_MODE_BELL, MOTION_MODE_HORSE_BELL, 4},
        {23, MOTION_MODE_FAN, MOTION_MODE_HORSE_FAN, 5},
        {24, MOTION_MODE_GENERAL, MOTION_MODE_HORSE, 6},
        {c_dwRod, MOTION_MODE_FISHING, MOTION_MODE_HORSE, 0},
        {4321, MOTION_MODE_GENERAL, MOTION_MODE_HORSE, 8},
    };
    DWORD dwVID = 1;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "weapon " << c.dwWeapon);
        TInstancePtr pkWalker = Player(dwVID++, 0, c.dwWeapon);
        TInstancePtr pkRider = Player(dwVID++, 0, c.dwWeapon, c_dwHorseRace);
        ASSERT_TRUE(pkWalker && pkRider);
        // Checked before the modes, so that a mount that failed does not show up as a wrong motion
        // mode.
        ASSERT_TRUE(pkRider->IsMountingHorse());
        EXPECT_EQ(ModeOf(*pkWalker), c.wOnFoot);
        EXPECT_EQ(ModeOf(*pkRider), c.wMounted);
        EXPECT_EQ(pkWalker->GetWeaponType(), c.dwWeaponType);
    }

    // The dress, the horse-rider races and a polymorphed body decide before the weapon does.
    TInstancePtr pkBride = Player(dwVID++, 201, 50201, c_dwHorseRace);
    ASSERT_TRUE(pkBride);
    // This player is mounted and holds a weapon, and the mode is still that of the dress, so shape
    // 201 is decided before both.
    EXPECT_EQ(ModeOf(*pkBride), MOTION_MODE_WEDDING_DRESS);
    for (DWORD dwMount : {DWORD(0), c_dwHorseRace})
    {
        CInstanceBase::SCreateData kData = Record(CInstanceBase::INSTANCE_TYPE_NPC, 29101, dwVID++);
        kData.m_dwMountVnum = dwMount;
        TInstancePtr pkRiderRace = Create(kData);
        ASSERT_TRUE(pkRiderRace);
        EXPECT_EQ(ModeOf(*pkRiderRace), dwMount ? MOTION_MODE_HORSE : MOTION_MODE_GENERAL);
    }
    CInstanceBase::SCreateData kPoly = Record(CInstanceBase::INSTANCE_TYPE_POLY, c_dwPlayerRace, dwVID++);
    kPoly.m_dwMountVnum = c_dwHorseRace;
    TInstancePtr pkPoly = Create(kPoly);
    ASSERT_TRUE(pkPoly);
    // Asks for the choice itself instead of reading the mode the actor was last given. The answer
    // is the general mode even though the record names a mount.
    EXPECT_EQ(pkPoly->ChooseMotionMode(), MOTION_MODE_GENERAL);

    // A weapon change in play switches the mode and plays the wait motion (the race has it only in the general
    // mode); the same weapon again does nothing.
    TInstancePtr pkInst = Player(dwVID++, 0, c_dwBow);
    ASSERT_TRUE(pkInst);
    // The bow mode has no wait motion for this race, so nothing can be playing it yet. Without
    // this check the MOTION_WAIT seen after ChangeWeapon could be left over from creation.
    ASSERT_NE(pkInst->GetActorInstance().GetCurrentMotionNumber(), DWORD(MOTION_WAIT));
    pkInst->ChangeWeapon(0);
    EXPECT_EQ(ModeOf(*pkInst), MOTION_MODE_GENERAL);
    EXPECT_EQ(pkInst->GetActorInstance().GetCurrentMotionNumber(), DWORD(MOTION_WAIT));
    pkInst->ChangeWeapon(c_dwBow);
    EXPECT_EQ(ModeOf(*pkInst), MOTION_MODE_BOW);
    // The mode is forced away from the bow's while the bow stays worn. If changing to the same
    // weapon did any work, the mode would come back as MOTION_MODE_BOW.
    pkInst->GetActorInstancePtr()->SetMotionMode(MOTION_MODE_GENERAL);
    pkInst->ChangeWeapon(c_dwBow);
    EXPECT_EQ(ModeOf(*pkInst), MOTION_MODE_GENERAL);
}

TEST_F(InstancePartsTest, HairNeedsTheSwitchAndAPlayer)
{
    TInstancePtr pkPlayer = Player(1);
    TInstancePtr pkNPC = Create(Record(CInstanceBase::INSTANCE_TYPE_NPC, c_dwPlayerRace, 2));
    ASSERT_TRUE(pkPlayer && pkNPC);

    // While the switch is off, SetHair answers false and ChangeHair leaves the part at 0.
    EXPECT_FALSE(pkPlayer->SetHair(3));
    pkPlayer->ChangeHair(3);
    EXPECT_EQ(pkPlayer->GetPartItemID(CInstanceBase::PART_HAIR), 0u);

    GameFeatureSwitches().isHairColorEnable = true;
    // The NPC has the same race as the player and the switch is on, so the refusal can only come
    // from the instance type.
    EXPECT_FALSE(pkNPC->SetHair(3));
    EXPECT_EQ(pkNPC->GetPartItemID(CInstanceBase::PART_HAIR), 0u);
    pkPlayer->ChangeHair(3);
    EXPECT_EQ(pkPlayer->GetPartItemID(CInstanceBase::PART_HAIR), 3u);
    EXPECT_EQ(pkPlayer->GetActorInstance().GetHair(), 3u);
}

TEST_F(InstancePartsTest, AccessoryAboveHundredShinesAtTheFullLevel)
{
    DressRaces();
    TInstancePtr pkPlayer = Player(1);
    TInstancePtr pkNPC = Create(Record(CInstanceBase::INSTANCE_TYPE_NPC, c_dwPlayerRace, 2));
    ASSERT_TRUE(pkPlayer && pkNPC);
    // Looks the material up again on each call instead of keeping a reference, because setting an
    // accessory or rebuilding the body can replace the model instance that owns the palette.
    auto Acce = [&]() -> const CGrannyMaterial&
    {
        return pkPlayer->GetActorInstancePtr()
            ->GetLODControllerPointer(CActorInstance::PART_ACCE)
            ->GetModelInstance()
            ->GetMaterialPalette()
            .GetMaterialRef(0);
    };

    // A number above 100 is split: 105 - 100 = 5 is the accessory that is worn and stored, and the
    // surplus of 100 turns the specular on with power 100.
    ASSERT_TRUE(pkPlayer->SetAcce(105));
    EXPECT_EQ(pkPlayer->GetActorInstance().GetAcce(), 5u);
    EXPECT_EQ(pkPlayer->GetPartItemID(CInstanceBase::PART_ACCE), 5u);
    EXPECT_TRUE(Acce().IsSpecularEnable());
    EXPECT_FLOAT_EQ(Acce().GetSpecularPower(), 100.0f);

    // 100 is the edge: it is not reduced to 0 but worn as accessory 100, and the shine left by the
    // previous accessory has to go.
    ASSERT_TRUE(pkPlayer->SetAcce(100));
    EXPECT_EQ(pkPlayer->GetActorInstance().GetAcce(), 100u);
    EXPECT_FALSE(Acce().IsSpecularEnable());

    // The NPC's race has the same accessory data as the player's, so it is again the type that
    // refuses, both through SetAcce and through ChangeAcce.
    EXPECT_FALSE(pkNPC->SetAcce(105));
    pkNPC->ChangeAcce(105);
    EXPECT_EQ(pkNPC->GetPartItemID(CInstanceBase::PART_ACCE), 0u);
    EXPECT_EQ(pkNPC->GetActorInstance().GetAcce(), 0u);

    // A new armour keeps the accessory at its full level.
    pkPlayer->ChangeAcce(105);
    // The part index holds just 5 at this point. Setting the accessory again from that number
    // alone would lose the shine, so the rebuild has to carry the level over as well.
    ASSERT_TRUE(pkPlayer->ChangeArmor(c_dwArmor));
    EXPECT_EQ(pkPlayer->GetActorInstance().GetAcce(), 5u);
    EXPECT_TRUE(Acce().IsSpecularEnable());
    EXPECT_FLOAT_EQ(Acce().GetSpecularPower(), 100.0f);
}

TEST_F(InstancePartsTest, ChangeArmorRebuildsTheBodyAndKeepsWhatWasWorn)
{
    GameFeatureSwitches().isHairColorEnable = true;
    // The bow mode's wait motion, to see the motion start again.
    CRaceData* pkRace = nullptr;
    ASSERT_TRUE(m_races->GetRaceDataPointer(c_dwPlayerRace, &pkRace));
    pkRace->RegisterMotionMode(MOTION_MODE_BOW);
    // MotionModeOfWeaponAndMount relies on the race having no wait motion in the bow mode. Here
    // one is added, because the rebuilt body has to play it in that mode.
    ASSERT_NE(pkRace->RegisterMotionData(MOTION_MODE_BOW, MOTION_WAIT, "race1_1.tsa"), nullptr);
    TInstancePtr pkInst = Player(1, 7, c_dwBow);
    ASSERT_TRUE(pkInst);
    // Mode and motion are both put out of line with the bow first, so finding MOTION_MODE_BOW and
    // MOTION_WAIT after the armour change proves that they were set anew.
    pkInst->GetActorInstancePtr()->SetMotionMode(MOTION_MODE_GENERAL);
    pkInst->GetActorInstancePtr()->InterceptLoopMotion(MOTION_DEAD);
    ASSERT_EQ(pkInst->GetActorInstance().GetCurrentMotionNumber(), DWORD(MOTION_DEAD));
    CStopRecorder recorder;
    pkInst->SetEventHandler(&recorder);
    pkInst->SetHair(2);
    pkInst->SetRotation(90.0f);
    CAffectFlagContainer kAffects;
    kAffects.Set(CInstanceBase::AFFECT_POISON, true);
    pkInst->ApplyAffectFlags(kAffects);

    // The same shape changes nothing.
    EXPECT_FALSE(pkInst->ChangeArmor(7));
    // No stop was reported, so the comparison of shapes comes before the running action is
    // touched.
    EXPECT_EQ(recorder.iStops, 0);

    // From shape 7 to 8 the body is rebuilt. Race, weapon, hair, rotation and affects must come
    // through it, which means they are remembered before the rebuild and put back afterwards.
    ASSERT_TRUE(pkInst->ChangeArmor(8));
    EXPECT_EQ(pkInst->GetShape(), 8u);
    EXPECT_EQ(pkInst->GetActorInstance().GetShape(), 8u);
    EXPECT_EQ(pkInst->GetActorInstance().GetRace(), c_dwPlayerRace);
    EXPECT_EQ(pkInst->GetActorInstance().GetPartIndex(CActorInstance::PART_WEAPON), c_dwBow);
    EXPECT_EQ(pkInst->GetActorInstance().GetHair(), 2u);
    EXPECT_FLOAT_EQ(pkInst->GetRotation(), 90.0f);
    EXPECT_EQ(ModeOf(*pkInst), MOTION_MODE_BOW);
    EXPECT_EQ(pkInst->GetActorInstance().GetCurrentMotionNumber(), DWORD(MOTION_WAIT));
    EXPECT_EQ(pkInst->GetAffectFlags(), kAffects);
    EXPECT_EQ(recorder.iStops, 1);

    // With the specular switch on the item's shape counts: the same shape from another armour is no change.
    GameFeatureSwitches().isArmorSpecularEnable = true;
    ASSERT_TRUE(pkInst->ChangeArmor(c_dwArmor));
    EXPECT_EQ(pkInst->GetShape(), c_dwArmorShape);
    // 3 has no item behind it, so it is its own shape, and that equals the shape 3 the body
    // already got from item 11205. The comparison is between shapes and not between item numbers.
    EXPECT_FALSE(pkInst->ChangeArmor(c_dwArmorShape));

    // A race that cannot be set again: logged, false, the affects stay cleared.
    m_races->Destroy();
    EXPECT_FALSE(pkInst->ChangeArmor(9));
    EXPECT_TRUE(m_log->Has("CPythonCharacterManager::ChangeArmor - SetRace VID[1] Race[1] ERROR"));
    // The affects are cleared before the race is set and are put back only when that succeeds, so
    // the poison from above is gone after the failure.
    EXPECT_EQ(pkInst->GetAffectFlags(), CAffectFlagContainer());
    EXPECT_EQ(recorder.iStops, 2);
    // The recorder was declared after the instance and is therefore destroyed first. Without this
    // line the instance would be left with a pointer to a dead handler while it is being released.
    pkInst->SetEventHandler(CActorInstance::IEventHandler::GetEmptyPtr());
}

// A live character given another race takes that race's height and collision data, and keeps none of the former
// race's when the new one has none.
TEST_F(InstancePartsTest, AnotherRaceBringsItsOwnAttributeData)
{
    // Files ending in tdatr need a creator of their own, or the scripts below could not get their
    // attribute data as a CAttributeData.
    m_manager->RegisterResourceCreator("tdatr",
                                       [](const char* c_szName) { return std::make_unique<CAttributeData>(c_szName); });
    // One height triangle at the given height.
    const auto WriteAttributes = [&](const std::string& c_rstrName, float fHeight)
    {
        // The word takes 13 bytes and the header 14, so the last byte stays zero.
        testsupport::Bytes bytes(14, 0);
        std::copy_n("AttributeData", 13, bytes.begin());
        const auto PutU32 = [&](uint32_t v)
        {
            // Writes the number with its lowest byte first: 3 becomes 03 00 00 00.
            for (int i = 0; i < 4; ++i)
                bytes.push_back(uint8_t(v >> (8 * i)));
        };
        const auto PutFloat = [&](float f)
        {
            // The bits of the float are copied into an integer of the same size, as reading it
            // through a cast pointer would be undefined behaviour in C++.
            uint32_t v;
            std::memcpy(&v, &f, sizeof(v));
            PutU32(v);
        };
        PutU32(0);
        PutU32(1);
        // The name field has a fixed length, so it is filled up with zeros even though no name is
        // given.
        bytes.resize(bytes.size() + ATTRIBUTE_HEIGHT_NAME_LENGTH, 0);
        // The vertex count must match the three vertices written below, each of them as x, y and
        // height.
        PutU32(3);
        const std::array<std::array<float, 2>, 3> c_aVertices = {{{0.0f, 0.0f}, {100.0f, 0.0f}, {0.0f, 100.0f}}};
        for (const auto& c_rVertex : c_aVertices)
        {
            PutFloat(c_rVertex[0]);
            PutFloat(c_rVertex[1]);
            PutFloat(fHeight);
        }
        Write(c_rstrName, bytes);
    };
    const DWORD c_dwOtherRace = 2;
    // This race is made but gets no script, so it has no attribute data for the last step.
    const DWORD c_dwBareRace = 3;
    MakeRace(c_dwOtherRace);
    MakeRace(c_dwBareRace);
    WriteAttributes("pc/one.tdatr", 10.0f);
    WriteAttributes("pc/two.tdatr", 20.0f);
    for (const auto& [c_dwRace, c_szFile] : {std::pair{c_dwPlayerRace, "one"}, std::pair{c_dwOtherRace, "two"}})
    {
        const std::string c_strScript = std::string("pc/") + c_szFile + ".tsm";
        WriteText(c_strScript, std::string("AttributeFileName \"pc/") + c_szFile + ".tdatr\"\n");
        m_races->SelectRace(c_dwRace);
        ASSERT_TRUE(m_races->GetSelectedRaceData()->LoadRaceData(c_strScript.c_str()));
    }
    const auto RaceData = [&](DWORD dwRace)
    {
        // The lookup changes which race the manager has selected. That does no harm here because
        // every later use selects its race first or passes the race number.
        m_races->SelectRace(dwRace);
        return m_races->GetSelectedRaceData()->GetAttributeDataPointer();
    };

    TInstancePtr pkInst = Player(1);
    ASSERT_TRUE(pkInst);
    // The reference stays valid across the SetRace calls below, since the same actor changes its
    // race and no new instance is made.
    const CActorInstance& c_rkActor = pkInst->GetActorInstance();
    ASSERT_NE(c_rkActor.GetAttributeInstancePtr(), nullptr);
    // Compares the address of the data object and not its contents, so even a copy of the right
    // heights would not pass.
    EXPECT_EQ(c_rkActor.GetAttributeInstancePtr()->GetObjectPointer(), RaceData(c_dwPlayerRace));

    ASSERT_TRUE(pkInst->SetRace(c_dwOtherRace));
    ASSERT_NE(c_rkActor.GetAttributeInstancePtr(), nullptr);
    EXPECT_EQ(c_rkActor.GetAttributeInstancePtr()->GetObjectPointer(), RaceData(c_dwOtherRace));

    ASSERT_TRUE(pkInst->SetRace(c_dwBareRace));
    // If SetRace only replaced the data when the new race has some, race 2's instance would still
    // hang here.
    EXPECT_EQ(c_rkActor.GetAttributeInstancePtr(), nullptr);
}

TEST_F(InstancePartsTest, HorseLevelsAndWhatARiderMayDo)
{
    // Neither column follows from number ranges or from the other. 20213 and 20216 have level 0 in
    // the middle of numbers with levels 2 and 3, and levels 2 and 3 each hold restricted and
    // unrestricted races.
    struct SCase
    {
        DWORD dwRace;
        UINT uLevel;
        bool isRestricted;
    } cases[] = {
        {20101, 1, false}, {20103, 1, false}, {20104, 2, false}, {20119, 2, false}, {20205, 2, true},
        {20214, 2, true},  {20219, 2, false}, {20220, 2, true},  {20222, 2, false}, {20107, 3, false},
        {20118, 3, false}, {20120, 3, false}, {20209, 3, true},  {20215, 3, true},  {20218, 3, true},
        {20213, 0, false}, {20216, 0, false}, {20100, 0, false}, {20126, 0, false}, {20223, 0, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.dwRace);
        EXPECT_EQ(CInstanceBase::SMountState::GetLevelOfRace(c.dwRace), c.uLevel);
        EXPECT_EQ(CInstanceBase::SMountState::IsRestrictedRaceNumber(c.dwRace), c.isRestricted);
    }

    // On foot (0) both are allowed. The restricted level 2 horse allows attacks but no skills, the
    // unrestricted level 3 horse both, and the level 1 horse neither. 20213 has level 0 and allows
    // neither, although the rider counts as mounted.
    struct SRide
    {
        DWORD dwHorse;
        bool canAttack;
        bool canUseSkill;
    } rides[] = {
        {0, true, true}, {20205, true, false}, {20120, true, true}, {20101, false, false}, {20213, false, false}};
    DWORD dwVID = 1;
    for (const SRide& c : rides)
    {
        SCOPED_TRACE(c.dwHorse);
        if (c.dwHorse)
            MakeRace(c.dwHorse);
        TInstancePtr pkInst = Player(dwVID++, 0, 0, c.dwHorse);
        ASSERT_TRUE(pkInst);
        EXPECT_EQ(pkInst->IsMountingHorse(), c.dwHorse != 0);
        EXPECT_EQ(pkInst->IsMountingRestrictedHorse(), c.dwHorse == 20205);
        EXPECT_EQ(pkInst->CanAttack(), c.canAttack);
        EXPECT_EQ(pkInst->CanUseSkill(), c.canUseSkill);
    }
}

TEST_F(InstancePartsTest, MountingLinksTheRiderAndDismountingLetsGo)
{
    // The hit effect is shared by all instances. It is set before mounting and cleared right
    // after, so the 0x1234 found on the horse later must have been taken over when it was mounted.
    CInstanceBase::SetEffectContainer(CInstanceBase::EFFECT_HIT, "", 0x1234);
    TInstancePtr pkInst = Player(1, 0, c_dwSword);
    ASSERT_TRUE(pkInst);
    pkInst->SetMoveSpeed(150);
    EXPECT_FLOAT_EQ(pkInst->GetBaseRotatingSpeed(), 1200.0f);

    pkInst->MountHorse(c_dwHorseRace);
    CInstanceBase::SetEffectContainer(CInstanceBase::EFFECT_HIT, "", 0);
    CActorInstance* pkHorse = pkInst->GetHorseActorPtr();
    ASSERT_NE(pkHorse, nullptr);
    EXPECT_TRUE(pkInst->IsMountingHorse());
    EXPECT_EQ(pkInst->GetActorInstance().GetLinkedInstance(), pkHorse);
    // Mounting in play gives the plain horse mode although the sword is still held. A rider
    // created on the horse with a sword starts in MOTION_MODE_HORSE_ONEHAND_SWORD instead.
    EXPECT_EQ(ModeOf(*pkInst), MOTION_MODE_HORSE);
    EXPECT_FLOAT_EQ(pkInst->GetBaseRotatingSpeed(), 300.0f);
    EXPECT_EQ(pkHorse->GetRace(), c_dwHorseRace);
    EXPECT_EQ(pkHorse->GetBattleHitEffect(), 0x1234u);
    EXPECT_EQ(pkHorse->GetEventHandler(), CActorInstance::IEventHandler::GetEmptyPtr());
    // The horse begins fully transparent with a blend under way, so it fades in rather than
    // appearing at once.
    EXPECT_FLOAT_EQ(pkHorse->GetAlphaValue(), 0.0f);
    EXPECT_TRUE(pkHorse->IsAlphaBlending());
    // The rider's 150 was set before mounting and is not passed on, so the horse starts at 1.0.
    // Later values are passed on as percentages: 200 becomes 2.0 and 50 becomes 0.5.
    EXPECT_FLOAT_EQ(pkHorse->GetMoveSpeed(), 1.0f);
    // The horse takes the rider's speeds from now on.
    pkInst->SetMoveSpeed(200);
    pkInst->SetAttackSpeed(50);
    EXPECT_FLOAT_EQ(pkHorse->GetMoveSpeed(), 2.0f);
    EXPECT_FLOAT_EQ(pkHorse->GetAttackSpeed(), 0.5f);

    // Off the horse the rider moves on foot again and follows no horse; it keeps the riding turn rate until reset.
    pkInst->DismountHorse();
    EXPECT_FALSE(pkInst->IsMountingHorse());
    EXPECT_EQ(pkInst->GetHorseActorPtr(), nullptr);
    EXPECT_EQ(pkInst->GetActorInstance().GetLinkedInstance(), nullptr);
    EXPECT_FLOAT_EQ(pkInst->GetBaseRotatingSpeed(), 300.0f);
    EXPECT_EQ(ModeOf(*pkInst), MOTION_MODE_ONEHAND_SWORD);
    // Runs a frame without the horse. A link to it left behind in the rider would be followed
    // here.
    pkInst->Update();
    pkInst->Transform();

    // A horse race without data mounts nothing and leaves the rider as it was.
    pkInst->MountHorse(c_dwNoDataRace);
    EXPECT_FALSE(pkInst->IsMountingHorse());
    EXPECT_EQ(pkInst->GetActorInstance().GetLinkedInstance(), nullptr);
    EXPECT_FLOAT_EQ(pkInst->GetBaseRotatingSpeed(), 300.0f);
    EXPECT_EQ(ModeOf(*pkInst), MOTION_MODE_ONEHAND_SWORD);

    // A mounted instance that goes back to the pool takes its horse along.
    pkInst->MountHorse(c_dwHorseRace);
    ASSERT_TRUE(pkInst->IsMountingHorse());
    pkInst->Destroy();
    EXPECT_EQ(pkInst->GetHorseActorPtr(), nullptr);
    // Returning to the pool also resets the turn rate from the riding 300 to 1200, so the next
    // user of the instance does not inherit it.
    EXPECT_FLOAT_EQ(pkInst->GetBaseRotatingSpeed(), 1200.0f);
}

TEST_F(InstancePartsTest, RiderSitsOnTheSaddle)
{
    // Both races need models here, because the link between rider and horse is made between the
    // LOD controllers of their bodies.
    DressRaces();
    TInstancePtr pkInst = Player(1, 0, 0, c_dwHorseRace);
    ASSERT_TRUE(pkInst);
    CActorInstance* pkHorse = pkInst->GetHorseActorPtr();
    ASSERT_NE(pkHorse, nullptr);
    CGrannyLODController* pkSaddle = pkHorse->GetLODControllerPointer(CInstanceBase::PART_MAIN);
    ASSERT_NE(pkSaddle, nullptr);
    // Checks the link from both ends: the body names the saddle's controller as its parent, and
    // that controller lists this body alone, on the bone "saddle". The size of 1 catches an old
    // body left in the list, and the body is fetched anew because an armour change rebuilds it.
    auto SitsOnSaddle = [&]
    {
        const CGrannyLODController* pkBody = pkInst->GetActorInstancePtr()->GetLODControllerPointer(0);
        const auto& c_rAttached = pkSaddle->GetAttachedModelData();
        return pkBody && pkBody->GetParentLODController() == pkSaddle && c_rAttached.size() == 1 &&
               c_rAttached[0].pkLODController == pkBody && c_rAttached[0].strBoneName == "saddle";
    };
    EXPECT_TRUE(SitsOnSaddle());

    // A new armour rebuilds the body and sits it on the saddle again.
    ASSERT_TRUE(pkInst->ChangeArmor(5));
    EXPECT_TRUE(SitsOnSaddle());

    // A dead rider stays on the horse without a bone; revived, it is back on the saddle.
    pkInst->Die();
    const auto& c_rAttached = pkSaddle->GetAttachedModelData();
    ASSERT_EQ(c_rAttached.size(), 1u);
    EXPECT_TRUE(c_rAttached[0].isBoneless);
    // The dead rider's body keeps the horse as its parent. What changes is the bone, not the link.
    EXPECT_EQ(pkInst->GetActorInstancePtr()->GetLODControllerPointer(0)->GetParentLODController(), pkSaddle);
    pkInst->Revive();
    EXPECT_TRUE(SitsOnSaddle());

    // The frame passes draw the horse and its rider; going back to the pool leaves no link behind.
    pkInst->Update();
    pkInst->Transform();
    pkInst->Deform();
    pkInst->Render();
    pkInst->DismountHorse();
    EXPECT_EQ(pkInst->GetActorInstancePtr()->GetLODControllerPointer(0)->GetParentLODController(), nullptr);
}

// Where the rider is drawn: on the saddle bone while alive; once the mount dies, at the horse model's own placement
// (its root bone), not on the saddle and not on the ground beneath.
TEST_F(InstancePartsTest, TheRiderOfADeadHorseFollowsTheHorseModelNotTheSaddle)
{
    DressRaces(25.0f);
    TInstancePtr pkInst = Player(1, 0, 0, c_dwHorseRace);
    ASSERT_TRUE(pkInst);
    const auto RiderHeight = [&]
    {
        // Goes through the passes in frame order, twice, before the height is read, so a link
        // changed just before the call has taken effect.
        for (int i = 0; i < 2; ++i)
        {
            pkInst->Update();
            pkInst->Transform();
            pkInst->Deform();
        }
        const D3DXMATRIX* pRoot = nullptr;
        EXPECT_TRUE(pkInst->GetActorInstancePtr()->GetBoneMatrix(0, 0, &pRoot));
        // _43 is the height part of the matrix's translation. Without a matrix the result is -1,
        // which is neither of the expected heights, so the check fails instead of reading through
        // a null pointer.
        return pRoot ? pRoot->_43 : -1.0f;
    };
    EXPECT_FLOAT_EQ(RiderHeight(), 35.0f);
    pkInst->Die();
    // With the root at 25 and the saddle at 35, the three possible placements give three different
    // numbers. 25 is the horse's root bone, 35 would be the saddle and 0 the ground.
    EXPECT_FLOAT_EQ(RiderHeight(), 25.0f);
    pkInst->Revive();
    EXPECT_FLOAT_EQ(RiderHeight(), 35.0f);
}
} // namespace
