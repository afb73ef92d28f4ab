// Module player, from the scripts: its table, the position forms, status with the two-handed decrease, items,
// skills, party, the script errors and bad arguments, values kept for the scripts, the answers without a main
// instance or a player, and the emotion icons.
#include "characters/AbstractGuild.h"
#include "characters/modules/PlayerEmotionIcons.h"
#include "characters/modules/PlayerModule.h"
#include "effects/manager/EffectManager.h"
#include "foundation/locale/FeatureSwitches.h"
#include "foundation/python/PythonModules.h"
#include "foundation/python/ScriptHandles.h"
#include "tests/characters/PlayerFixture.h"
#include "tests/foundation/PythonFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Drives module player through the script interpreter and compares its answers with the player
// state behind them. The fixture registers and imports the module and makes two weapons; tests
// then set state on m_player directly or through the rows, and read it back as numbers or as repr
// text. Rows that ask about the main character need MakeArmedMain first, and without it they give
// their defaults. The tests also pin how each row treats bad arguments, since some raise a
// TypeError and others quietly answer None.
constexpr const char* c_szBadArgument = "TypeError: bad argument type for built-in operation";
constexpr DWORD c_dwModuleSword = 11;
constexpr DWORD c_dwTwoHanded = 12;

// Supplies guild names from a map that the test fills. An ID missing from the map returns false
// and leaves the caller's string as it was.
class CNamedGuilds : public IAbstractGuild
{
public:
    bool GetGuildName(DWORD dwGuildID, std::string* pstrGuildName) const override
    {
        const auto it = names.find(dwGuildID);
        if (it == names.end())
            return false;
        *pstrGuildName = it->second;
        return true;
    }
    bool HasEnemyGuild() const override { return false; }
    std::map<DWORD, std::string> names;
};

// Adds the script side to the player fixture: the imported module, short forms for evaluating
// expressions, and a maker of main characters with a chosen weapon, guild and alignment.
class PlayerModuleTest : public playerstatetest::PlayerFixture
{
public:
    // The order matters: the module is registered, then the base fixture is set up, then the
    // modules are initialised, and only then can the import find the module.
    void SetUp() override
    {
        if (!python::IsModuleRegistered("player"))
            initplayer();
        PlayerFixture::SetUp();
        python::InitializeModules();
        ASSERT_TRUE(m_launcher.RunLine("import player"));
        MakeItem(c_dwModuleSword, ITEM_TYPE_WEAPON, 0);
        // The last argument, 3, is what sets this weapon apart from the sword with 0; the attack
        // speed decrease applies to this one.
        MakeItem(c_dwTwoHanded, ITEM_TYPE_WEAPON, 3);
    }
    void TearDown() override
    {
        // The icons and the feature switch are reached through global accessors rather than held
        // by the fixture, so without these two resets their values would carry over into the next
        // test.
        CPlayerEmotionIcons::Instance().Clear();
        GameFeatureSwitches().iTwoHandedWeaponAttSpeedDecreaseValue = 0;
        m_effects.Destroy();
        m_items.Destroy();
        PlayerFixture::TearDown();
    }

    // A main character under the VID, holding the weapon, in the guild.
    CInstanceBase* MakeArmedMain(DWORD dwWeapon, DWORD dwVID = c_dwMainVID, DWORD dwGuildID = 0, short sAlignment = 0)
    {
        // A test may call this several times with new VIDs, but the race is made only once.
        if (!m_madeRace)
        {
            MakeRace(c_dwPlayerRace);
            m_madeRace = true;
        }
        CInstanceBase::SCreateData kData = Record(CInstanceBase::INSTANCE_TYPE_PLAYER, c_dwPlayerRace, dwVID);
        kData.m_dwWeapon = dwWeapon;
        kData.m_dwGuildID = dwGuildID;
        kData.m_sAlignment = sAlignment;
        chartest::TInstancePtr pkInst = Create(kData);
        // The raw pointer is taken before the owner moves into m_instances. It stays valid as long
        // as m_instances keeps the instance.
        CInstanceBase* pkRaw = pkInst.get();
        m_instances.push_back(std::move(pkInst));
        // The character manager and the player each keep their own note of who the main character
        // is, so both are told, and only once the instance exists.
        m_characters.SetMainInstance(dwVID);
        m_player->SetMainCharacterIndex(dwVID);
        return pkRaw;
    }

    testsupport::ScriptEval Script() { return testsupport::ScriptEval(m_launcher); }
    long EvalLong(const char* c_szExpression) { return Script().EvalLong(c_szExpression); }
    // Wraps the expression in repr, so that None, 0 and the empty string look different and whole
    // tuples can be compared in one go.
    std::string Repr(const std::string& c_rstrExpression)
    {
        return Script().EvalText(("repr(" + c_rstrExpression + ")").c_str());
    }
    std::string Error(const char* c_szExpression) { return Script().ErrorOf(c_szExpression); }
    void ExpectNone(std::initializer_list<const char*> calls) { Script().ExpectNone(calls); }

    CEffectManager m_effects;
};

TEST_F(PlayerModuleTest, RowsAndConstantsInTheirOrder)
{
    // A Python dict keeps the order of insertion, so this pins the order in which the rows are
    // added as well as their names. A new, renamed or moved row must be changed here too.
    EXPECT_EQ(
        Script().EvalText("' '.join(n for n, v in player.__dict__.items() if callable(v))"),
        "GetAutoPotionInfo SetAutoPotionInfo GetAcceInfo SetAcceInfo PickCloseItem SetGameWindow RegisterEffect "
        "RegisterCacheEffect SetMouseState SetMouseFunc GetMouseFunc SetMouseMiddleButtonState SetMainCharacterIndex "
        "GetMainCharacterIndex GetMainCharacterName GetMainCharacterPosition IsMainCharacterIndex CanAttackInstance "
        "IsActingEmotion IsPVPInstance IsSameEmpire IsChallengeInstance IsRevengeInstance IsCantFightInstance "
        "GetCharacterDistance IsInSafeArea IsMountingHorse IsObserverMode ActEmotion ShowPlayer HidePlayer "
        "ComboAttack SetAutoCameraRotationSpeed SetAttackKeyState SetSingleDIKKeyState EndKeyWalkingImmediately "
        "StartMouseWalking EndMouseWalking ResetCameraRotation SetQuickCameraMode SetSkill GetSkillIndex "
        "GetSkillSlotIndex GetSkillGrade GetSkillLevel GetSkillCurrentEfficientPercentage "
        "GetSkillNextEfficientPercentage ClickSkillSlot ChangeCurrentSkillNumberOnly ClearSkillDict GetItemIndex "
        "GetItemFlags GetItemCount GetItemCountByVnum GetItemTesraSocket GetItemAttribute GetISellItemPrice MoveItem "
        "SendClickItemPacket GetName GetJob GetRace GetPlayTime SetPlayTime IsSkillCoolTime GetSkillCoolTime "
        "IsSkillActive UseGuildSkill AffectIndexToSkillIndex GetEXP GetStatus SetStatus GetElk GetMoney GetGuildID "
        "GetGuildName GetAlignmentData RequestAddLocalQuickSlot RequestAddToEmptyLocalQuickSlot "
        "RequestDeleteGlobalQuickSlot RequestMoveGlobalQuickSlotToLocalQuickSlot RequestUseLocalQuickSlot "
        "LocalQuickSlotIndexToGlobalQuickSlotIndex GetQuickPage SetQuickPage GetLocalQuickSlot GetGlobalQuickSlot "
        "RemoveQuickSlotByValue isItem IsEquipmentSlot IsDSEquipmentSlot IsCostumeSlot IsValuableItem "
        "IsOpenPrivateShop IsBeltInventorySlot IsEquippingBelt IsAvailableBeltInventoryCell GetItemGrade CanRefine "
        "CanDetach CanUnlock CanAttachTesra IsRefineGradeScroll ClearTarget SetTarget OpenCharacterMenu Update Render "
        "Clear IsPartyMember IsPartyLeader IsPartyLeaderByPID GetPartyMemberHPPercentage GetPartyMemberState "
        "GetPartyMemberAffects RemovePartyMember ExitParty GetPKMode HasMobilePhoneNumber RegisterEmotionIcon "
        "GetEmotionIconImage SetWeaponAttackBonusFlag ToggleCoolTime ToggleLevelLimit GetTargetVID SetItemData "
        "SetItemTesraSocket SetItemAttribute SetItemCount GetItemLink SlotTypeToInvenType SendDragonSoulRefine");
    EXPECT_EQ(EvalLong("sum(1 for v in player.__dict__.values() if callable(v))"), 132);

    // K and N stay defined in the interpreter for the checks below: K holds the constants as pairs
    // of name and value, N their names at the same positions. The upper-case test leaves out the
    // rows, whose names have small letters.
    ASSERT_TRUE(m_launcher.RunLine("K = [(n, v) for n, v in player.__dict__.items() if n.isupper()]\n"
                                   "N = [n for n, v in K]\n"));
    EXPECT_EQ(EvalLong("len(K)"), 191);
    EXPECT_EQ(Repr("K[:3]"), "[('LEVEL', 1), ('VOICE', 2), ('EXP', 3)]");
    // The order is that of the table and not of the values: 202 and 203 stand between 30 and 17.
    EXPECT_EQ(Repr("K[N.index('ATT_MIN'):N.index('ATT_MIN') + 5]"),
              "[('ATT_MIN', 29), ('ATT_MAX', 30), ('MIN_MAGIC_WEP', 202), ('MAX_MAGIC_WEP', 203), ('ATT_SPEED', 17)]");
    // Two names share the value 27, so a value cannot be turned back into a single name.
    EXPECT_EQ(Repr("K[N.index('SKILL_PASSIVE'):N.index('SKILL_PASSIVE') + 3]"),
              "[('SKILL_PASSIVE', 27), ('SKILL_SUPPORT', 27), ('SKILL_ACTIVE', 28)]");
    // Each group follows the last of the one before.
    EXPECT_EQ(Repr("[N[N.index(n) - 1] for n in ('SKILL_GRADE_NORMAL', 'INVENTORY_PAGE_SIZE', 'MBF_SKILL', "
                   "'SLOT_TYPE_NONE', 'RESERVED_WINDOW', 'TESRA_SOCKET_TYPE_NONE', 'REFINE_CANT', 'ATTACH_TESRA_CANT', "
                   "'PARTY_STATE_NORMAL', 'SKILL_INDEX_TONGSOL', 'PK_MODE_PEACE', 'BLOCK_EXCHANGE', 'EMOTION_CLAP', "
                   "'AUTO_POTION_TYPE_HP', 'DRAGON_SOUL_PAGE_SIZE')]"),
              "['ENERGY_END_TIME', 'CATEGORY_PASSIVE', 'NEW_EQUIPMENT_SLOT_COUNT', 'MBT_LEFT', "
              "'SLOT_TYPE_DRAGON_SOUL_INVENTORY', 'EFFECT_PICK', 'ATTRIBUTE_SLOT_MAX_NUM', 'REFINE_CANT_REFINE_ROD', "
              "'DETACH_TESRA_OK', 'PARTY_STATE_MAX_NUM', 'SKILL_INDEX_SUMMON', 'PK_MODE_MAX_NUM', "
              "'PARTY_EXP_DISTRIBUTION_PARITY', 'EMOTION_SLAP', 'AUTO_POTION_TYPE_SP']");
    EXPECT_EQ(Repr("K[N.index('ITEM_MONEY'):N.index('ITEM_MONEY') + 3]"),
              "[('ITEM_MONEY', -1), ('SKILL_SLOT_COUNT', 255), ('EFFECT_PICK', 0)]");
    EXPECT_EQ(Repr("K[-1]"), "('DS_SUB_HEADER_DO_REFINE', 4)");
}
TEST_F(PlayerModuleTest, JobOfTheRaceAndTheTwoHandedAttackSpeed)
{
    // Races 0 and 3 are their own job, while 5 and 7 come down by 4 to jobs 1 and 3.
    for (const auto& [dwRace, lJob] : {std::pair<DWORD, long>{5, 1}, {7, 3}, {0, 0}, {3, 3}})
    {
        m_player->SetRace(dwRace);
        EXPECT_EQ(EvalLong("player.GetRace()"), long(dwRace));
        EXPECT_EQ(EvalLong("player.GetJob()"), lJob) << dwRace;
    }

    // A global switch, put back to 0 in TearDown.
    GameFeatureSwitches().iTwoHandedWeaponAttSpeedDecreaseValue = 5;
    m_player->SetStatus(CPythonPlayer::POINT_ATT_SPEED, 120);
    m_player->SetStatus(19, 150);
    m_player->SetStatus(3, 7000);
    // Status 11 is read by both GetElk and GetMoney, which is why the last check expects 900
    // twice.
    m_player->SetStatus(11, 900);
    // No main character exists yet, so there is no weapon to check and the stored 120 comes back
    // whole.
    EXPECT_EQ(EvalLong("player.GetStatus(player.ATT_SPEED)"), 120);
    ASSERT_NE(MakeArmedMain(c_dwTwoHanded), nullptr);
    // 120 - 5 = 115 with the two-handed weapon. The decrease is applied on reading: the stored
    // status stays 120, as the sword shows further down, and the moving speed is left alone.
    EXPECT_EQ(EvalLong("player.GetStatus(player.ATT_SPEED)"), 115);
    EXPECT_EQ(EvalLong("player.GetStatus(player.MOVING_SPEED)"), 150);
    // A second main character under another VID takes over, and the answer follows its weapon.
    ASSERT_NE(MakeArmedMain(c_dwModuleSword, 101), nullptr);
    EXPECT_EQ(EvalLong("player.GetStatus(player.ATT_SPEED)"), 120);
    EXPECT_EQ(Repr("(player.GetEXP(), player.GetElk(), player.GetMoney())"), "(7000, 900, 900)");
}

TEST_F(PlayerModuleTest, ItemPositionsInBothForms)
{
    MakeItem(500, ITEM_TYPE_WEAPON);
    TItemData kItem;
    kItem.vnum = 500;
    kItem.count = 3;
    m_player->SetItemData({INVENTORY, 5}, kItem);
    // The same cell number in another window gets a different count, so 3 or 9 tells which window
    // answered.
    kItem.count = 9;
    m_player->SetItemData({DRAGON_SOUL_INVENTORY, 5}, kItem);

    // A cell alone is INVENTORY; a window is cut to 8 bits and a cell to 16.
    struct SCase
    {
        const char* c_szCall;
        long lResult;
    } cases[] = {
        {"player.GetItemIndex(5)", 500},         {"player.GetItemIndex(1, 5)", 500},
        {"player.GetItemIndex(257, 5)", 500},    {"player.GetItemIndex(1, 65536 + 5)", 500},
        {"player.GetItemIndex(65536 + 5)", 500}, {"player.GetItemCount(5, 5)", 9},
        {"player.GetItemIndex(9, 5)", 0},        {"player.GetItemIndex(300)", 0},
        {"player.GetItemCount(5)", 3},           {"player.GetItemFlags(5)", 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(EvalLong(c.c_szCall), c.lResult) << c.c_szCall;
    // No arguments, too many or ones of the wrong type give None and no script error.
    ExpectNone({"player.GetItemIndex()", "player.GetItemIndex(1, 2, 3)", "player.GetItemIndex('x')",
                "player.GetItemIndex(1, 'x')"});

    // The cell-only form keeps a count of 0 out; the window form and other counts set it (8 bits).
    ExpectNone({"player.SetItemCount(5, 0)"});
    EXPECT_EQ(m_player->GetItemCount({INVENTORY, 5}), 3u);
    ExpectNone({"player.SetItemCount(1, 5, 0)"});
    EXPECT_EQ(m_player->GetItemCount({INVENTORY, 5}), 0u);
    // 263 keeps its low 8 bits: 263 - 256 = 7.
    ExpectNone({"player.SetItemCount(5, 263)"});
    EXPECT_EQ(m_player->GetItemCount({INVENTORY, 5}), 7u);

    // A new record of the vnum and the count's low 8 bits; an unknown vnum changes nothing.
    ExpectNone({"player.SetItemData(7, 500, 258)", "player.SetItemData(8, 4321, 1)"});
    // 258 - 256 = 2, by the same cut to 8 bits.
    EXPECT_EQ(m_player->GetItemCount({INVENTORY, 7}), 2u);
    EXPECT_FALSE(m_player->IsItem({INVENTORY, 8}));
    // 7 in cell 5 and 2 in cell 7 make 9. The 9 pieces in the dragon soul window are not added, or
    // the sum would be 18.
    EXPECT_EQ(EvalLong("player.GetItemCountByVnum(500)"), 9);

    // Attributes with four or five arguments; any other count changes nothing.
    ExpectNone({"player.SetItemAttribute(5, 0, 3, 40)", "player.SetItemAttribute(1, 5, 14, 2, -7)",
                "player.SetItemAttribute(5, 1, 9)", "player.SetItemAttribute(1, 5, 1, 9, 9, 9)",
                "player.SetItemTesraSocket(1, 5, 2, 28030)"});
    // Slot 14 is the last one; slot 15 reads as (0, 0) and raises no error. Slot 1 is still empty,
    // since the calls with three and six arguments stored nothing.
    EXPECT_EQ(Repr("[player.GetItemAttribute(5, i) for i in (0, 1, 14, 15)]"), "[(3, 40), (0, 0), (2, -7), (0, 0)]");
    EXPECT_EQ(EvalLong("player.GetItemTesraSocket(5, 2)"), 28030);

    // Two cells move; the four-argument form reads and moves nothing.
    ExpectNone({"player.MoveItem(1, 7, 1, 5)"});
    // Cell 5 is still filled after the four-argument call, which answers None just as a real move
    // does.
    EXPECT_EQ(Repr("(player.isItem(5), player.isItem(6))"), "(1, 0)");
    ExpectNone({"player.MoveItem(5, 6)"});
    // The whole record moves, with the socket set above, and the source cell is left empty.
    EXPECT_EQ(Repr("(player.isItem(5), player.isItem(6), player.GetItemTesraSocket(6, 2))"), "(0, 1, 28030)");
    // Answers None even for a filled cell, so scripts get neither yes nor no from this row.
    EXPECT_EQ(Repr("player.IsRefineGradeScroll(6)"), "None");
}

TEST_F(PlayerModuleTest, CellTests)
{
    // Each list takes the cells on both sides of a range's edges, which gives 180 to 224 for
    // equipment, 199 to 203 for costumes and 242 to 257 for the belt. The slot type is cut to 8
    // bits: 267 - 256 = 11, which answers 5 as 11 itself does.
    struct SCase
    {
        const char* c_szRow;
        std::vector<int> aiCells;
        const char* c_szAnswers;
    } cases[] = {
        {"IsEquipmentSlot", {179, 180, 224, 225}, "[0, 1, 1, 0]"},
        {"IsCostumeSlot", {198, 199, 203, 204}, "[0, 1, 1, 0]"},
        {"IsBeltInventorySlot", {241, 242, 257, 258}, "[0, 1, 1, 0]"},
        {"SlotTypeToInvenType", {0, 1, 2, 11, 12, 267}, "[0, 1, 0, 5, 0, 5]"},
    };
    for (const SCase& c : cases)
    {
        std::string strList;
        for (int iCell : c.aiCells)
            strList += std::to_string(iCell) + ",";
        EXPECT_EQ(Repr("[player." + std::string(c.c_szRow) + "(c) for c in (" + strList + ")]"), c.c_szAnswers)
            << c.c_szRow;
    }
    // The range is 212 to 224 and holds for window 1; cell 212 in window 2 answers 0.
    EXPECT_EQ(Repr("[player.IsDSEquipmentSlot(w, c) for w, c in ((1, 211), (1, 212), (1, 224), (1, 225), (2, 212))]"),
              "[0, 1, 1, 0, 0]");
}

TEST_F(PlayerModuleTest, SkillSlotsAndPartyRecords)
{
    // A skill that is in no slot gives None rather than 0, so it cannot be mistaken for a slot
    // number.
    EXPECT_EQ(Repr("player.GetSkillSlotIndex(7)"), "None");
    m_player->SetSkill(3, 7);
    EXPECT_EQ(Repr("(player.GetSkillSlotIndex(7), player.GetSkillIndex(3))"), "(3, 7)");
    EXPECT_EQ(Repr("player.GetSkillCoolTime(3)"), "(0.0, 0.0)");

    // A member is first added under its PID, and LinkPartyMember then ties that PID to a VID: 42
    // to 700 and 43 to 701. IsPartyMember and IsPartyLeader ask by VID, the other party rows used
    // here by PID.
    m_player->AppendPartyMember(42, "Mate");
    m_player->UpdatePartyMemberInfo(42, CPythonPlayer::PARTY_ROLE_LEADER, 80);
    // Index 6 is the last of the seven affects, so 99 appears at the end of the tuple.
    m_player->UpdatePartyMemberAffect(42, 6, 99);
    m_player->LinkPartyMember(42, 700);
    m_player->AppendPartyMember(43, "Other");
    m_player->LinkPartyMember(43, 701);
    // An unknown member gives a plain 0 and not a tuple, so a script has to check before
    // unpacking.
    EXPECT_EQ(Repr("player.GetPartyMemberAffects(44)"), "0");
    EXPECT_EQ(Repr("player.GetPartyMemberAffects(42)"), "(0, 0, 0, 0, 0, 0, 99)");
    EXPECT_EQ(Repr("[player.IsPartyLeader(v) for v in (700, 701, 702)]"), "[1, 0, 0]");
    EXPECT_EQ(Repr("[player.IsPartyLeaderByPID(p) for p in (42, 43, 44)]"), "[1, 0, 0]");
    // State 1 is the leader role set above, and the unknown PID 44 reads as 0. VID 701 is linked
    // to a member and 702 is not.
    EXPECT_EQ(Repr("(player.GetPartyMemberHPPercentage(42), player.GetPartyMemberState(42), "
                   "player.GetPartyMemberState(44), player.IsPartyMember(701), player.IsPartyMember(702))"),
              "(80, 1, 0, 1, 0)");
}

TEST_F(PlayerModuleTest, ScriptErrorsAndBadArguments)
{
    EXPECT_EQ(Error("player.SetAttackKeyState()"),
              "RuntimeError: playerSetAttackKeyState(isPressed) - There is no first argument");
    // The message names the first missing argument, so the same row has two texts, depending on
    // how many were given.
    EXPECT_EQ(Error("player.SetSingleDIKKeyState()"),
              "RuntimeError: playerSetSingleDIKKeyState(eDIK, isPressed) - There is no first argument");
    EXPECT_EQ(Error("player.SetSingleDIKKeyState(200)"),
              "RuntimeError: playerSetSingleDIKKeyState(eDIK, isPressed) - There is no second argument");

    // Only effect 0 registers; whatever the effect manager makes of the file, the row succeeds.
    WriteText("fx/a.tse", "BoundingSphereRadius 0\n");
    EXPECT_EQ(Error("player.RegisterEffect(1, 'fx/a.tse')"),
              "RuntimeError: CPythonPlayer::RegisterEffect(eEft=1, szFileName=fx/a.tse");
    EXPECT_EQ(Error("player.RegisterCacheEffect(-1, 'fx/a.tse')"),
              "RuntimeError: CPythonPlayer::RegisterEffect(eEft=-1, szFileName=fx/a.tse");
    // The refused effect numbers never got as far as the effect manager, although the file exists.
    EXPECT_EQ(m_effects.GetDataCount(), 0u);
    // The second file does not exist, yet its row also answers None. The count of 1 below comes
    // from the first file alone.
    ExpectNone({"player.RegisterEffect(0, 'fx/a.tse')", "player.RegisterCacheEffect(0, 'fx/none.tse')"});
    EXPECT_EQ(m_effects.GetDataCount(), 1u);

    // These rows raise a TypeError for missing or wrong arguments, and those in the next list
    // answer None for the same kind of mistake. Scripts see the difference, so moving a row from
    // one list to the other changes its behaviour.
    for (const char* c_szCall : {"player.SetGameWindow()", "player.SetQuickCameraMode('x')", "player.ClickSkillSlot()",
                                 "player.ChangeCurrentSkillNumberOnly('x')", "player.RegisterEffect(0)",
                                 "player.RegisterCacheEffect('x', 'f')", "player.CanRefine(1)", "player.CanDetach()",
                                 "player.CanUnlock(1)", "player.SlotTypeToInvenType()", "player.SetAutoPotionInfo()",
                                 "player.GetAutoPotionInfo('x')", "player.SetAcceInfo()"})
        EXPECT_EQ(Error(c_szCall), c_szBadArgument) << c_szCall;

    ExpectNone({"player.SetMainCharacterIndex('x')",
                "player.IsMainCharacterIndex()",
                "player.SetPlayTime('x')",
                "player.CanAttackInstance()",
                "player.GetCharacterDistance('x')",
                "player.SetTarget()",
                "player.SetStatus(1)",
                "player.GetStatus()",
                "player.SetMouseState(0)",
                "player.GetMouseFunc()",
                "player.SetAutoCameraRotationSpeed(float('nan'))",
                "player.SetSkill(1)",
                "player.GetSkillIndex()",
                "player.GetSkillSlotIndex('x')",
                "player.GetSkillCoolTime()",
                "player.UseGuildSkill()",
                "player.GetItemCountByVnum()",
                "player.GetItemAttribute(5)",
                "player.SetItemData(1, 2)",
                "player.MoveItem(1)",
                "player.MoveItem(1, 2, 3)",
                "player.isItem()",
                "player.IsEquipmentSlot('x')",
                "player.IsDSEquipmentSlot(1)",
                "player.IsRefineGradeScroll()",
                "player.CanAttachTesra(1)",
                "player.RequestAddLocalQuickSlot(1, 2)",
                "player.GetLocalQuickSlot()",
                "player.GetPartyMemberAffects()",
                "player.RegisterEmotionIcon(1)",
                "player.GetEmotionIconImage()",
                "player.SetWeaponAttackBonusFlag()",
                "player.SendDragonSoulRefine()",
                "player.GetItemLink()",
                "player.GetISellItemPrice(1, 2, 3)",
                "player.SetItemCount(5)"});
}

TEST_F(PlayerModuleTest, AutoPotionAndAccessoryValues)
{
    // The first argument picks the record and the other four are its fields, returned in the same
    // order. The -1 shows that the fields are signed.
    ExpectNone({"player.SetAutoPotionInfo(0, 1, 10, 20, 30)", "player.SetAutoPotionInfo(1, 0, -1, 5, 7)"});
    EXPECT_EQ(Repr("(player.GetAutoPotionInfo(0), player.GetAutoPotionInfo(1))"), "((1, 10, 20, 30), (0, -1, 5, 7))");

    // Two records only: another type stores and reads nothing.
    for (const char* c_szCall : {"player.SetAutoPotionInfo(2, 1, 1, 1, 1)", "player.SetAutoPotionInfo(-1, 1, 1, 1, 1)",
                                 "player.GetAutoPotionInfo(2)", "player.GetAutoPotionInfo(-1)"})
        EXPECT_EQ(Error(c_szCall), c_szBadArgument) << c_szCall;
    // Both records are unchanged, so the type is checked before anything is stored.
    EXPECT_EQ(Repr("(player.GetAutoPotionInfo(0), player.GetAutoPotionInfo(1))"), "((1, 10, 20, 30), (0, -1, 5, 7))");

    // The fields read before a missing argument stay stored.
    EXPECT_EQ(Error("player.SetAutoPotionInfo(1, 1, 99)"), c_szBadArgument);
    // Fields are stored one at a time as they are read: 1 and 99 replaced 0 and -1 before the
    // missing argument raised the error, and 5 and 7 are left from the first call.
    EXPECT_EQ(Repr("player.GetAutoPotionInfo(1)"), "(1, 99, 5, 7)");
    ExpectNone({"player.SetAcceInfo(1, 40)"});
    EXPECT_EQ(Error("player.SetAcceInfo(0)"), c_szBadArgument);
    // The same happens here: the 0 was stored before the error, and the 40 from the earlier call
    // remained.
    EXPECT_EQ(Repr("player.GetAcceInfo()"), "(0, 40)");
}

TEST_F(PlayerModuleTest, OtherCharactersAndTheDefaultsWithoutOne)
{
    // Nothing passes this object on, so creating it is enough for GetGuildName to find it. It has
    // to live until the last guild question.
    CNamedGuilds kGuilds;
    kGuilds.names[9] = "Wolves";
    // Without a main character the position row answers this centre; with one it answers the
    // character's own place.
    m_playerApp.v3Center = {1.0f, 2.0f, 3.0f};
    // One bundle of questions, asked first without a main character and then with one, so that the
    // two answers can be compared field by field.
    const char* c_szQuestions = "(player.CanAttackInstance(101), player.IsPVPInstance(101), "
                                "player.IsSameEmpire(101), player.GetCharacterDistance(101), "
                                "player.IsActingEmotion(), player.IsInSafeArea(), player.IsMountingHorse(), "
                                "player.GetGuildID(), player.GetGuildName(), player.GetAlignmentData(), "
                                "player.GetPKMode(), player.GetMainCharacterPosition())";
    // The defaults are not all 0: the distance is -1.0, which cannot be a real distance, and the
    // alignment grade is 4.
    EXPECT_EQ(Repr(c_szQuestions), "(0, 0, 0, -1.0, 0, 0, 0, 0, '', (0, 4), 0, (1.0, 2.0, 3.0))");

    ASSERT_NE(MakeArmedMain(c_dwModuleSword, c_dwMainVID, 9, 12000), nullptr);
    // VID 101 does not exist yet, so the four questions about it keep their defaults while the
    // guild, alignment and position now come from the main character.
    EXPECT_EQ(Repr(c_szQuestions), "(0, 0, 0, -1.0, 0, 0, 0, 9, 'Wolves', (12000, 0), 0, (12800.0, 12800.0, 0.0))");
    // Placed 300 units from the main character along one axis: 13100 - 12800 = 300, the distance
    // expected below.
    ASSERT_NE(MakeInstance(101, CInstanceBase::INSTANCE_TYPE_ENEMY, 12800, 13100), nullptr);
    EXPECT_EQ(Repr("(player.CanAttackInstance(101), player.GetCharacterDistance(101))"), "(1, 300.0)");
    // Guild 10 is not in the map, so its number is known but its name stays empty.
    ASSERT_NE(MakeArmedMain(c_dwModuleSword, 102, 10), nullptr);
    EXPECT_EQ(Repr("(player.GetGuildID(), player.GetGuildName())"), "(10, '')");

    // Without the player object every row answers its neutral value.
    m_player.reset();
    // A missing player outranks the other rules: CanRefine on the worn cell 185 answers 0 here,
    // not the 6 it gives when there is a player.
    EXPECT_EQ(Repr("(player.GetJob(), player.GetStatus(1), player.GetItemIndex(5), player.GetSkillSlotIndex(1), "
                   "player.GetAutoPotionInfo(0), player.GetPartyMemberAffects(1), player.GetItemLink(5), "
                   "player.GetMainCharacterName(), player.GetAlignmentData(), player.GetTargetVID(), "
                   "player.CanRefine(1, 185), player.IsAvailableBeltInventoryCell(245))"),
              "(0, 0, 0, None, (0, 0, 0, 0), 0, '', '', (0, 4), 0, 0, 0)");
    // Rows that store or send do nothing without a player and still answer None.
    ExpectNone({"player.SetItemCount(1, 5, 0)", "player.Update()", "player.ComboAttack()", "player.ClearTarget()",
                "player.SetAutoPotionInfo(0, 1, 1, 1, 1)", "player.SendDragonSoulRefine(1)"});
}

TEST_F(PlayerModuleTest, EmotionIconsStayLoadedBehindImageHandles)
{
    Write("icon/a.tga", testsupport::MakeTga(2, 2, std::vector<uint32_t>(4, 0xFF00FF00)));
    Write("icon/b.tga", testsupport::MakeTga(2, 2, std::vector<uint32_t>(4, 0xFFFF0000)));
    WriteText("icon/c.wav", "RIFF");
    // Slot 3 is registered twice to show that the first image stays. The sound file is a resource
    // but no image, so slot 4 remains empty, though its row answers None as well.
    ExpectNone({"player.RegisterEmotionIcon(3, 'icon/a.tga')", "player.RegisterEmotionIcon(3, 'icon/b.tga')",
                "player.RegisterEmotionIcon(4, 'icon/c.wav')"});

    CResource* pA = m_manager->GetResourcePointer("icon/a.tga");
    CResource* pB = m_manager->GetResourcePointer("icon/b.tga");
    const DWORD dwHandle = DWORD(EvalLong("player.GetEmotionIconImage(3)"));
    ASSERT_NE(dwHandle, 0u);
    // The handle leads to the image of the first call. It is bound to its type too: asking for a
    // CGraphicImageInstance under the same handle gives null.
    EXPECT_EQ(python::ResolveScriptHandle<CGraphicImage>(dwHandle), pA);
    EXPECT_EQ(python::ResolveScriptHandle<CGraphicImageInstance>(dwHandle), nullptr);
    // A refused file, a slot never registered and a negative number all give handle 0.
    EXPECT_EQ(Repr("[player.GetEmotionIconImage(i) for i in (4, 5, -1)]"), "[0, 0, 0]");

    // A slot shows each image and lets go of it; past the release period only the unfiled one is emptied.
    for (CResource* pImage : {pA, pB})
    {
        // Taking a reference loads the image, and releasing it leaves the image to the manager's
        // delayed clean-up unless someone else still holds it.
        pImage->AddReference();
        EXPECT_FALSE(pImage->IsEmpty());
        pImage->Release();
    }
    // Moves the clock past the deleting delay first, because Update empties only resources whose
    // waiting time is over.
    Advance(CResourceManager::c_dwDeletingDelay + 1000);
    m_manager->Update();
    EXPECT_FALSE(pA->IsEmpty());
    EXPECT_TRUE(pB->IsEmpty());
    // The clean-up leaves the handle as it was, so a script may keep the number it got earlier.
    EXPECT_EQ(EvalLong("player.GetEmotionIconImage(3)"), long(dwHandle));
}
} // namespace
