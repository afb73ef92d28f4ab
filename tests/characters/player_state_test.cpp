/*
 * Checks the state the local player keeps between server messages and the windows: points, items,
 * skills, quick slots, party, duel lists, compass, stamina and guild area. A test feeds the player
 * through its setters, as incoming data would, then reads back the getters, the requests recorded
 * by m_sender and the window events TakeCalls() returns. TakeCalls() empties its list, so a bare
 * call drops the events of the preparation. Time moves by Advance(), and what depends on it is
 * worked out in the player's Update(). Much of the checking sits at the edges: the last valid
 * index, the first one past it, and values that would overflow.
 */
#include "characters/AbstractPlayer.h"
#include "tests/characters/PlayerFixture.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
using playerstatetest::PlayerFixture;

class PlayerStateTest : public PlayerFixture
{
public:
    // Sets the stats the battle points are worked out from; those points are read back straight
    // afterwards, with no Update() between.
    void SetStats(long lLevel, long lST, long lDX, long lIQ)
    {
        m_player->SetStatus(CPythonPlayer::POINT_LEVEL, lLevel);
        m_player->SetStatus(CPythonPlayer::POINT_ST, lST);
        m_player->SetStatus(CPythonPlayer::POINT_DX, lDX);
        m_player->SetStatus(CPythonPlayer::POINT_IQ, lIQ);
    }

    // Vnum 0 is allowed and describes an empty cell.
    static TItemData Item(DWORD dwVnum, BYTE byCount = 1)
    {
        TItemData kItem;
        kItem.vnum = dwVnum;
        kItem.count = byCount;
        return kItem;
    }
};

TEST_F(PlayerStateTest, IsTheAbstractPlayerAndBuildsItsAffectPairs)
{
    // Both singletons have to lead to the same object, as code may reach the player through
    // either.
    EXPECT_EQ(IAbstractPlayer::InstancePtr(), m_player.get());
    EXPECT_EQ(CPythonPlayer::InstancePtr(), m_player.get());

    // Several affects may lead to one skill, as 16 and 33 both do to 19, so the pairs cannot be
    // reversed. The loop runs over the gaps too, such as 27, 28 and 31, where the lookup must
    // fail.
    const std::map<DWORD, DWORD> c_kPairs = {{14, 3},  {15, 4},  {16, 19},  {17, 49}, {18, 34},  {19, 63},
                                             {20, 64}, {21, 65}, {22, 94},  {23, 95}, {24, 110}, {25, 79},
                                             {26, 78}, {29, 96}, {30, 111}, {32, 66}, {33, 19}};
    for (DWORD dwAffect = 0; dwAffect < 64; ++dwAffect)
    {
        DWORD dwSkill = 0;
        auto it = c_kPairs.find(dwAffect);
        EXPECT_EQ(m_player->AffectIndexToSkillIndex(dwAffect, &dwSkill), it != c_kPairs.end()) << dwAffect;
        if (it != c_kPairs.end())
            EXPECT_EQ(dwSkill, it->second) << dwAffect;
    }
}

TEST_F(PlayerStateTest, StatusTypeOutOfRangeStoresNothingAndReadsZero)
{
    // 254 is the last type that is stored; 255 is the first one past it.
    m_player->SetStatus(255, 7);
    m_player->SetStatus(254, 7);
    EXPECT_EQ(m_player->GetStatus(255), 0);
    EXPECT_EQ(m_player->GetStatus(254), 7);
    EXPECT_EQ(m_player->GetStatus(0xffffffff), 0);
    // A value past 32 bits keeps its low 32 bits, as the point is 32-bit.
    m_player->SetStatus(CPythonPlayer::POINT_HP, 0x100000005L);
    // 0x100000005 is 4294967296 + 5, so 5 is left whether long has 32 or 64 bits.
    EXPECT_EQ(m_player->GetStatus(CPythonPlayer::POINT_HP), 5);
}

TEST_F(PlayerStateTest, BattlePointsFollowTheStatsTheWeaponAndTheEdition)
{
    struct SCase
    {
        DWORD dwRace;
        bool isQUILLAR;
        // Race moves the attack but not the hit rate: 68, 65 and 61 for races 0, 1 and 3, each
        // with hit rate 74. The edition adds 1 to both for race 0. The attack spread is 15 in
        // every row, wider than the weapon's own 10.
        int iHitRate, iAttMin, iAttMax;
    };
    // LEVEL 10, ST 20, DX 15, IQ 5; weapon 10-20, magic 5-6, added 3.
    for (const SCase& c : {SCase{0, false, 74, 68, 83}, SCase{0, true, 75, 69, 84}, SCase{1, false, 74, 65, 80},
                           SCase{3, false, 74, 61, 76}})
    {
        SCOPED_TRACE(testing::Message() << "race " << c.dwRace << " QUILLAR " << c.isQUILLAR);
        // A plain assignment tells the player nothing, so it comes before the setters that make
        // the points be worked out again.
        m_playerApp.isQUILLAR = c.isQUILLAR;
        m_player->SetRace(c.dwRace);
        SetStats(10, 20, 15, 5);
        m_player->SetWeaponPower(10, 20, 5, 6, 3);
        EXPECT_EQ(m_player->GetStatus(CPythonPlayer::POINT_EVADE_RATE), 9);
        EXPECT_EQ(m_player->GetStatus(CPythonPlayer::POINT_HIT_RATE), c.iHitRate);
        // The added 3 goes onto each of the four powers: 10 + 3 and 20 + 3 here, 5 + 3 and 6 + 3
        // for the magic pair below.
        EXPECT_EQ(m_player->GetStatus(CPythonPlayer::POINT_WEAPON_MIN), 13);
        EXPECT_EQ(m_player->GetStatus(CPythonPlayer::POINT_WEAPON_MAX), 23);
        EXPECT_EQ(m_player->GetStatus(CPythonPlayer::POINT_MIN_MAGIC_WEP), 8);
        EXPECT_EQ(m_player->GetStatus(CPythonPlayer::POINT_MAX_MAGIC_WEP), 9);
        EXPECT_EQ(m_player->GetStatus(CPythonPlayer::POINT_ATT_MIN), c.iAttMin);
        EXPECT_EQ(m_player->GetStatus(CPythonPlayer::POINT_ATT_MAX), c.iAttMax);

        // The server's own value of a computed point is replaced at once.
        m_player->SetStatus(CPythonPlayer::POINT_ATT_MIN, 999);
        EXPECT_EQ(m_player->GetStatus(CPythonPlayer::POINT_ATT_MIN), c.iAttMin);
        m_player->SetStatus(CPythonPlayer::POINT_EVADE_RATE, 999);
        EXPECT_EQ(m_player->GetStatus(CPythonPlayer::POINT_EVADE_RATE), 9);
    }
}

TEST_F(PlayerStateTest, BattlePointsOfHostileStatsAreDefined)
{
    // DX -95 made the evade divisor 0.
    SetStats(1, 1, -95, 1);
    // A divisor of 0 has to give a rate of 0 instead of a division fault.
    EXPECT_EQ(m_player->GetStatus(CPythonPlayer::POINT_EVADE_RATE), 0);

    for (bool isQUILLAR : {false, true})
    {
        m_playerApp.isQUILLAR = isQUILLAR;
        // Sums and products have to stop at the limits of int. INT_MAX power plus INT_MAX added
        // stays INT_MAX, where 32-bit wrapping would give -2.
        SetStats(INT_MAX, INT_MAX, INT_MAX, INT_MAX);
        m_player->SetWeaponPower(INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX);
        EXPECT_EQ(m_player->GetStatus(CPythonPlayer::POINT_ATT_MAX), INT_MAX);
        EXPECT_EQ(m_player->GetStatus(CPythonPlayer::POINT_WEAPON_MAX), INT_MAX);

        SetStats(INT_MIN, INT_MIN, INT_MIN, INT_MIN);
        // As a signed 32-bit value 0x80000000 is INT_MIN, so power plus added value runs past the
        // lower limit and stops there.
        m_player->SetWeaponPower(0x80000000, 0x80000000, 0x80000000, 0x80000000, 0x80000000);
        EXPECT_EQ(m_player->GetStatus(CPythonPlayer::POINT_WEAPON_MIN), INT_MIN);
        // A negative power times a negative factor.
        EXPECT_EQ(m_player->GetStatus(CPythonPlayer::POINT_ATT_MIN), INT_MAX);
    }
}

TEST_F(PlayerStateTest, ItemPositionsShareEquipmentAndRefuseCellsPastTheirWindow)
{
    MakeItem(11, ITEM_TYPE_WEAPON);
    MakeItem(12, 3);

    // Stored through one window and read through the other: both use the same cell numbers for the
    // same storage, which the equal pointers below confirm.
    m_player->SetItemData({EQUIPMENT, 100}, Item(11, 4));
    EXPECT_EQ(m_player->GetItemIndex({INVENTORY, 100}), 11u);
    EXPECT_EQ(m_player->GetItemCount({INVENTORY, 100}), 4u);
    EXPECT_EQ(m_player->GetItemDataPtr({INVENTORY, 100}), m_player->GetItemDataPtr({EQUIPMENT, 100}));

    // The first three are just past what their window takes; 959 is still good in the dragon soul
    // window, as shown below. The others name windows for which the player stores nothing.
    for (TItemPos kPos :
         {TItemPos{EQUIPMENT, 224}, TItemPos{INVENTORY, 258}, TItemPos{DRAGON_SOUL_INVENTORY, 960},
          TItemPos{SAFEBOX, 0}, TItemPos{MALL, 0}, TItemPos{GROUND, 0}, TItemPos{RESERVED_WINDOW, 0}, TItemPos{200, 0}})
    {
        SCOPED_TRACE(testing::Message() << int(kPos.window_type) << ":" << int(kPos.cell));
        // None of the four setters may write for such a position, and the getters answer with null
        // or zero.
        m_player->SetItemData(kPos, Item(11));
        m_player->SetItemCount(kPos, 9);
        m_player->SetItemTesraSocket(kPos, 0, 5);
        m_player->SetItemAttribute(kPos, 0, 1, 2);
        EXPECT_EQ(m_player->GetItemDataPtr(kPos), nullptr);
        EXPECT_EQ(m_player->GetItemIndex(kPos), 0u);
        EXPECT_EQ(m_player->GetItemCount(kPos), 0u);
        EXPECT_FALSE(m_player->IsItem(kPos));
    }
    m_player->SetItemData({DRAGON_SOUL_INVENTORY, 959}, Item(12));
    EXPECT_EQ(m_player->GetItemIndex({DRAGON_SOUL_INVENTORY, 959}), 12u);

    // Sockets 0-2 and attributes 0-14 only.
    m_player->SetItemTesraSocket({INVENTORY, 100}, 2, 0xffffffff);
    m_player->SetItemTesraSocket({INVENTORY, 100}, 3, 9);
    // Sockets are read as signed values, so the stored 0xffffffff comes back as -1.
    EXPECT_EQ(m_player->GetItemTesraSocket({INVENTORY, 100}, 2), -1);
    EXPECT_EQ(m_player->GetItemTesraSocket({INVENTORY, 100}, 3), 0);
    m_player->SetItemAttribute({INVENTORY, 100}, 14, 7, -3);
    m_player->SetItemAttribute({INVENTORY, 100}, 15, 8, 8);
    BYTE byType = 0;
    short sValue = 0;
    m_player->GetItemAttribute({INVENTORY, 100}, 14, &byType, &sValue);
    EXPECT_EQ(byType, 7);
    EXPECT_EQ(sValue, -3);
    m_player->GetItemAttribute({INVENTORY, 100}, 15, &byType, &sValue);
    // The type still held 7 from the read before, so the getter clears its outputs for an index it
    // refuses.
    EXPECT_EQ(byType, 0);
}

TEST_F(PlayerStateTest, AnUnknownVnumLeavesTheCellAndVnumZeroEmptiesIt)
{
    MakeItem(11, ITEM_TYPE_WEAPON);
    m_player->SetItemData({INVENTORY, 5}, Item(11, 3));
    // 777 is not in the item table: the store is refused with a log line and item 11 stays in the
    // cell.
    m_player->SetItemData({INVENTORY, 5}, Item(777));
    EXPECT_EQ(m_player->GetItemIndex({INVENTORY, 5}), 11u);
    EXPECT_TRUE(Logged("CPythonPlayer::SetItemData(window_type : 1, dwSlotIndex=5, itemIndex=777) - Failed to item "
                       "data"));
    m_player->SetItemData({INVENTORY, 5}, Item(0, 9));
    EXPECT_FALSE(m_player->IsItem({INVENTORY, 5}));
    // The count is stored even with vnum 0. Whether a cell holds an item depends on the vnum, so a
    // leftover count does not make it one.
    EXPECT_EQ(m_player->GetItemCount({INVENTORY, 5}), 9u);

    // The count change tells the inventory window.
    TakeCalls();
    m_player->SetItemCount({INVENTORY, 5}, 2);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"RefreshInventory()"});
}

TEST_F(PlayerStateTest, EquipItemNeedsAnEquipmentCellAndAnEquipmentItem)
{
    MakeItem(11, ITEM_TYPE_WEAPON);
    MakeItem(12, ITEM_TYPE_ARMOR);
    MakeItem(13, 3);
    // Cells 180 and 211 are the two ends of the range in which an item counts as equipped; 179 and
    // 212 hold armour just outside it, and 190 holds the wrong type inside it.
    m_player->SetItemData({INVENTORY, 180}, Item(11));
    m_player->SetItemData({EQUIPMENT, 211}, Item(12));
    m_player->SetItemData({INVENTORY, 190}, Item(13));
    m_player->SetItemData({INVENTORY, 212}, Item(12));
    m_player->SetItemData({INVENTORY, 179}, Item(12));
    EXPECT_TRUE(m_player->IsEquipItem({EQUIPMENT, 180}));
    EXPECT_TRUE(m_player->IsEquipItem({INVENTORY, 211}));
    EXPECT_FALSE(m_player->IsEquipItem({INVENTORY, 190}));
    EXPECT_FALSE(m_player->IsEquipItem({INVENTORY, 212}));
    EXPECT_FALSE(m_player->IsEquipItem({INVENTORY, 179}));
    // An empty cell within the range.
    EXPECT_FALSE(m_player->IsEquipItem({INVENTORY, 181}));
    EXPECT_FALSE(m_player->IsEquipItem({DRAGON_SOUL_INVENTORY, 180}));

    // An item the table lost since it was stored.
    m_items.Destroy();
    // The cell still holds its vnum, but the type can no longer be looked up, so the answer is no
    // and the failure is logged.
    EXPECT_FALSE(m_player->IsEquipItem({INVENTORY, 180}));
    EXPECT_TRUE(Logged("Failed to find ItemData - CPythonPlayer::IsEquipItem(window_type=1, iSlotindex=180)"));

    // Reaches further than IsEquipItem, which already refuses cell 212.
    EXPECT_TRUE(m_player->IsEquipmentSlot({INVENTORY, 224}));
    EXPECT_FALSE(m_player->IsEquipmentSlot({INVENTORY, 225}));
    EXPECT_TRUE(m_player->IsBeltInventorySlot({INVENTORY, 257}));
    EXPECT_FALSE(m_player->IsBeltInventorySlot({INVENTORY, 241}));
}

TEST_F(PlayerStateTest, SkillLevelsPerGradeAndPastTheLimit)
{
    // Skill 5 sits in slot 3. SetSkillLevel takes the skill, while the getters and the log line
    // take the slot.
    m_player->SetSkill(3, 5);
    struct SCase
    {
        DWORD dwGrade, dwLevel;
        // The level shown counts within the grade: 25 in grade 1 is 25 - 20 + 1 = 6, and 40 in
        // grade 3 is 40 - 40 + 1 = 1. The percentages are the raw level and the next one over 100,
        // and both are 0 past level 40. The row order matters: grade 9 is unknown, so the last row
        // keeps the 3 and 2 of the row before and changes just the percentages.
        int iGrade, iLevel;
        float fCur, fNext;
    };
    for (const SCase& c :
         {SCase{0, 10, 0, 10, 0.10f, 0.11f}, SCase{1, 25, 1, 6, 0.25f, 0.26f}, SCase{2, 35, 2, 6, 0.35f, 0.36f},
          SCase{3, 40, 3, 1, 0.40f, 0.41f}, SCase{3, 41, 3, 2, 0.0f, 0.0f}, SCase{9, 12, 3, 2, 0.12f, 0.13f}})
    {
        SCOPED_TRACE(testing::Message() << c.dwGrade << "/" << c.dwLevel);
        m_player->SetSkillLevel(5, c.dwGrade, c.dwLevel);
        EXPECT_EQ(m_player->GetSkillGrade(3), c.iGrade);
        EXPECT_EQ(m_player->GetSkillLevel(3), c.iLevel);
        EXPECT_FLOAT_EQ(m_player->GetSkillCurrentEfficientPercentage(3), c.fCur);
        EXPECT_FLOAT_EQ(m_player->GetSkillNextEfficientPercentage(3), c.fNext);
    }
    EXPECT_TRUE(Logged("CPythonPlayer::SetSkillLevel(SlotIndex=3, SkillLevel=41)"));

    // A skill without a slot, and slots past 254, change nothing.
    m_player->SetSkillLevel(6, 1, 25);
    // Slot 255 is past the end, so skill 6 must not get a map entry either.
    m_player->SetSkill(255, 6);
    m_player->SetSkillLevelOnly(255, 9);
    DWORD dwSlot = 0;
    EXPECT_FALSE(m_player->GetSkillSlotIndex(6, &dwSlot));
    EXPECT_EQ(m_player->GetSkillLevel(255), 0);

    m_player->SetSkillLevelOnly(3, 17);
    // Setting the level alone stores 17 as it is, and a grade of -1 shows that none applies.
    EXPECT_EQ(m_player->GetSkillGrade(3), -1);
    EXPECT_EQ(m_player->GetSkillLevel(3), 17);
}

TEST_F(PlayerStateTest, ClearSkillsKeepsTheMapEntriesOfNonActiveSkillsUnlessAll)
{
    SPlayerSkillProperties kActive;
    kActive.byType = 1;
    SPlayerSkillProperties kSupport;
    kSupport.byType = 2;
    // Only type 1 loses its map entry in the partial clear. Skill 3, missing from the table, is
    // kept like the support skill.
    m_skills.skills = {{1, kActive}, {2, kSupport}};
    m_player->SetSkill(10, 1);
    m_player->SetSkill(11, 2);
    m_player->SetSkill(12, 3); // not in the table
    m_player->ActivavteSkill(11);
    TakeCalls();

    m_player->ClearSkills(false);
    DWORD dwSlot = 0;
    EXPECT_FALSE(m_player->GetSkillSlotIndex(1, &dwSlot));
    EXPECT_TRUE(m_player->GetSkillSlotIndex(2, &dwSlot));
    EXPECT_TRUE(m_player->GetSkillSlotIndex(3, &dwSlot));
    // The slots themselves are emptied whatever their skill's type; 254 shows that the reset
    // reaches the last one.
    for (DWORD dwSlotIndex : {10u, 11u, 254u})
    {
        EXPECT_EQ(m_player->GetSkillIndex(dwSlotIndex), 0u);
        EXPECT_FALSE(m_player->IsSkillActive(dwSlotIndex));
        EXPECT_FLOAT_EQ(m_player->GetSkillNextEfficientPercentage(dwSlotIndex), 0.05f);
    }
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"BINARY_CheckGameButton()"});

    m_player->ClearSkills(true);
    EXPECT_FALSE(m_player->GetSkillSlotIndex(2, &dwSlot));
}

TEST_F(PlayerStateTest, SkillActivationTellsTheWindowAndRefusesSlotsPastTheEnd)
{
    TakeCalls();
    m_player->ActivavteSkill(7);
    m_player->DeactivavteSkill(7);
    m_player->ActivavteSkill(255);
    m_player->DeactivavteSkill(1000);
    // The slots past the end must not reach the window either.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"ActivateSkillSlot(7,)", "DeactivateSkillSlot(7,)"}));
}

TEST_F(PlayerStateTest, QuickPagesWrapOnceAndANegativePageReadsEmptySlots)
{
    // Each slot holds its own index, so a position read back tells which global slot was used.
    for (int iSlot = 0; iSlot < CPythonPlayer::QUICKSLOT_MAX_COUNT; ++iSlot)
        m_player->SetQuickSlot(iSlot, CPythonPlayer::SLOT_TYPE_INVENTORY, iSlot);
    struct SCase
    {
        int iPage, iStored;
    };
    // Four pages, and the wrap adds or takes 4 a single time: 5 becomes 1 and -1 becomes 3, but -5
    // becomes -1 and stays negative. The reads and requests that follow run on that page.
    for (const SCase& c : {SCase{-1, 3}, SCase{5, 1}, SCase{2, 2}, SCase{4, 0}, SCase{-5, -1}})
    {
        m_player->SetQuickPage(c.iPage);
        EXPECT_EQ(m_player->GetQuickPage(), c.iStored) << c.iPage;
    }
    // Starting from 9 shows that the getter writes zeros for a slot that does not exist and does
    // not leave the outputs alone.
    DWORD dwType = 9;
    DWORD dwPosition = 9;
    m_player->GetLocalQuickSlot(0, &dwType, &dwPosition);
    EXPECT_EQ(dwType, 0u);
    EXPECT_EQ(dwPosition, 0u);

    // Nothing is asked for a slot that does not exist.
    m_player->RequestAddLocalQuickSlot(0, 1, 1);
    m_player->RequestMoveGlobalQuickSlotToLocalQuickSlot(0, 7);
    m_player->DelQuickSlot(0);
    m_player->RequestAddToEmptyLocalQuickSlot(1, 1);
    EXPECT_TRUE(m_sender.calls.empty());

    m_player->SetQuickPage(3);
    m_player->GetLocalQuickSlot(2, &dwType, &dwPosition);
    EXPECT_EQ(dwType, 1u);
    // Page 3 with 8 slots a page: 3 * 8 + 2 = 26.
    EXPECT_EQ(dwPosition, 26u);
}

TEST_F(PlayerStateTest, QuickSlotsFromTheServerStayInRange)
{
    // 35 is the last slot; 36 and 0xffffffff must be ignored.
    m_player->SetQuickSlot(35, 2, 7);
    m_player->SetQuickSlot(36, 2, 8);
    m_player->SetQuickSlot(0xffffffff, 2, 8);
    m_player->MoveQuickSlot(35, 0);
    // A move to a slot past the end must not empty its source: slot 0 still holds 2 and 7 below.
    m_player->MoveQuickSlot(0, 36);
    m_player->DelQuickSlot(36);
    DWORD dwType = 0;
    DWORD dwPosition = 0;
    m_player->GetGlobalQuickSlot(0, &dwType, &dwPosition);
    EXPECT_EQ(dwType, 2u);
    EXPECT_EQ(dwPosition, 7u);
    m_player->GetGlobalQuickSlot(35, &dwType, &dwPosition);
    EXPECT_EQ(dwType, 0u);
    m_player->GetGlobalQuickSlot(36, &dwType, &dwPosition);
    EXPECT_EQ(dwType, 0u);
}

TEST_F(PlayerStateTest, QuickSlotRequestsGoOutWithGlobalIndices)
{
    m_player->SetQuickPage(1);
    // Page 1 covers the global slots 8 to 15. With 8, 9 and 10 taken, the first empty one is 11.
    for (int i = 8; i < 11; ++i)
        m_player->SetQuickSlot(i, CPythonPlayer::SLOT_TYPE_SKILL, 4);
    m_player->SetQuickSlot(30, CPythonPlayer::SLOT_TYPE_SKILL, 4);
    m_player->RequestAddLocalQuickSlot(8, 1, 1); // past the page
    m_player->RequestAddLocalQuickSlot(2, 1, 5);
    m_player->RequestAddToEmptyLocalQuickSlot(2, 6);
    // 31 is the last slot a delete is sent for; 32 sends nothing.
    m_player->RequestDeleteGlobalQuickSlot(31);
    m_player->RequestDeleteGlobalQuickSlot(32);
    // The first number is already global, the second is local: 8 + 4 = 12.
    m_player->RequestMoveGlobalQuickSlotToLocalQuickSlot(3, 4);
    // Searches beyond the current page, so slot 30 is deleted along with 8, 9 and 10.
    m_player->RemoveQuickSlotByValue(CPythonPlayer::SLOT_TYPE_SKILL, 4);
    std::vector<std::string> names;
    std::vector<std::vector<long long>> args;
    for (const auto& c_rkCall : m_sender.calls)
    {
        names.push_back(c_rkCall.strName);
        args.push_back(c_rkCall.alArgs);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"QuickSlotAdd", "QuickSlotAdd", "QuickSlotDel", "QuickSlotSwap",
                                               "QuickSlotDel", "QuickSlotDel", "QuickSlotDel", "QuickSlotDel"}));
    EXPECT_EQ(args, (std::vector<std::vector<long long>>{{10, 1, 5}, {11, 2, 6}, {31}, {3, 12}, {8}, {9}, {10}, {30}}));

    // Full page: nothing.
    m_sender.Reset();
    for (int i = 8; i < 16; ++i)
        m_player->SetQuickSlot(i, CPythonPlayer::SLOT_TYPE_SKILL, 1);
    m_player->RequestAddToEmptyLocalQuickSlot(2, 6);
    EXPECT_TRUE(m_sender.calls.empty());
}

TEST_F(PlayerStateTest, UsingALocalQuickSlotByItsType)
{
    m_player->SetQuickSlot(0, CPythonPlayer::SLOT_TYPE_INVENTORY, 17);
    m_player->SetQuickSlot(1, CPythonPlayer::SLOT_TYPE_EMOTION, 53);
    m_player->SetQuickSlot(2, 9, 1);
    TakeCalls();
    // Slot 2 has a type with no use, slot 3 is empty and 8 is past the page; these three do
    // nothing. An item goes to the server, an emotion to the script window.
    for (DWORD i : {0u, 1u, 2u, 3u, 8u})
        m_player->RequestUseLocalQuickSlot(i);
    ASSERT_EQ(m_sender.calls.size(), 1u);
    EXPECT_EQ(m_sender.calls[0].strName, "ItemUse");
    EXPECT_EQ(m_sender.calls[0].alArgs, (std::vector<long long>{INVENTORY, 17}));
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"BINARY_ActEmotion(53,)"});
}

TEST_F(PlayerStateTest, PartyMembersLinkUpdateAndLeave)
{
    m_player->AppendPartyMember(7, "seven");
    // A second append for the same PID keeps the first name.
    m_player->AppendPartyMember(7, "other");
    m_player->AppendPartyMember(8, "eight");
    CPythonPlayer::SPartyMemberInfo* pMember = nullptr;
    ASSERT_TRUE(m_player->GetPartyMemberPtr(7, &pMember));
    EXPECT_EQ(pMember->strName, "seven");
    EXPECT_EQ(pMember->dwVID, 0u);
    EXPECT_EQ(pMember->byState, 0);
    EXPECT_EQ(pMember->byHPPercentage, 0);
    EXPECT_EQ(pMember->sAffects, (std::array<short, 7>{}));

    // Only VID 70 has an instance. Linking 80 works without one, while 90 fails because PID 9 is
    // no member.
    MakeInstance(70, CInstanceBase::INSTANCE_TYPE_PLAYER);
    m_player->LinkPartyMember(7, 70);
    m_player->LinkPartyMember(9, 90);
    m_player->LinkPartyMember(8, 80);
    EXPECT_TRUE(m_player->IsPartyMemberByVID(70));
    EXPECT_TRUE(m_player->IsSamePartyMember(70, 80));
    EXPECT_FALSE(m_player->IsSamePartyMember(70, 90));
    DWORD dwValue = 0;
    ASSERT_TRUE(m_player->PartyMemberVIDToPID(80, &dwValue));
    EXPECT_EQ(dwValue, 8u);
    ASSERT_TRUE(m_player->PartyMemberPIDToVID(7, &dwValue));
    EXPECT_EQ(dwValue, 70u);
    EXPECT_TRUE(m_player->IsPartyMemberByName("eight"));
    EXPECT_FALSE(m_player->IsPartyMemberByName("other"));

    m_player->UpdatePartyMemberInfo(7, 1, 55);
    m_player->UpdatePartyMemberAffect(7, 6, -4);
    m_player->UpdatePartyMemberAffect(7, 7, 99);
    m_player->UpdatePartyMemberInfo(9, 1, 1);
    // The pointer taken earlier sees the updates, as it points at the stored member. It must not
    // be used once that member is removed below.
    EXPECT_EQ(pMember->byState, 1);
    EXPECT_EQ(pMember->byHPPercentage, 55);
    EXPECT_EQ(pMember->sAffects[6], -4);
    EXPECT_TRUE(Logged(" CPythonPlayer::UpdatePartyMemberAffect(dwPID=7, byAffectSlotIndex=7, sAffectNumber=99) - "
                       "Strange affect slot index"));
    EXPECT_TRUE(Logged(" CPythonPlayer::LinkPartyMember(dwPID=9, dwVID=90) - Failed to find party member"));
    EXPECT_TRUE(Logged(" CPythonPlayer::UpdatePartyMemberInfo(dwPID=9, byState=1, byHPPercentage=1) - Failed to find "
                       "character"));

    m_player->UnlinkPartyMember(8);
    EXPECT_FALSE(m_player->IsPartyMemberByVID(80));
    m_player->RemovePartyMember(7);
    EXPECT_FALSE(m_player->IsPartyMemberByVID(70));
    m_player->ExitParty();
    EXPECT_EQ(m_player->GetPartyMemberCount(), 0u);
}

TEST_F(PlayerStateTest, DuelListsMoveBetweenChallengeAndRevenge)
{
    // A VID is in at most one of these two lists: remembering it in one takes it out of the other.
    m_player->RememberChallengeInstance(5);
    m_player->RememberRevengeInstance(5);
    EXPECT_FALSE(m_player->IsChallengeInstance(5));
    EXPECT_TRUE(m_player->IsRevengeInstance(5));
    m_player->RememberChallengeInstance(5);
    EXPECT_TRUE(m_player->IsChallengeInstance(5));
    EXPECT_FALSE(m_player->IsRevengeInstance(5));
    m_player->RememberCantFightInstance(5);
    // Forgetting clears the cannot-fight list as well, not just the two duel lists.
    m_player->ForgetInstance(5);
    EXPECT_FALSE(m_player->IsChallengeInstance(5));
    EXPECT_FALSE(m_player->IsCantFightInstance(5));
}

TEST_F(PlayerStateTest, ClearKeepsCannotFightMouseFunctionsSwitchesAndPlayTime)
{
    MakeMain();
    m_player->RememberCantFightInstance(5);
    m_player->RememberChallengeInstance(6);
    m_player->RememberRevengeInstance(7);
    m_player->SetMouseFunc(CPythonPlayer::MBT_RIGHT, CPythonPlayer::MBF_SKILL);
    // The toggle returns the new state, here off. After Clear() the next toggle returns 1, which
    // proves that the switch was still off; a reset to on would have given 0.
    EXPECT_EQ(m_player->ToggleCoolTime(), 0);
    EXPECT_EQ(m_player->ToggleLevelLimit(), 0);
    m_player->SetPlayTime(77);
    m_player->SetName("hero");
    m_player->SetStatus(CPythonPlayer::POINT_HP, 50);
    m_player->SetQuickPage(2);
    m_player->SetSkill(3, 5);
    m_player->AppendPartyMember(1, "one");
    m_player->OpenPrivateShop();
    m_player->SetObserverMode(true);
    m_player->StartStaminaConsume(10, 100);
    m_player->StartEmotionProcess();

    // What belongs to the character goes back to its starting value, including -1 for the skill
    // slot and the guild area, where 0 would be a real index.
    m_player->Clear();
    EXPECT_TRUE(m_player->IsCantFightInstance(5));
    EXPECT_FALSE(m_player->IsChallengeInstance(6));
    EXPECT_FALSE(m_player->IsRevengeInstance(7));
    EXPECT_EQ(m_player->GetMouseFunc(CPythonPlayer::MBT_RIGHT), CPythonPlayer::MBF_SKILL);
    EXPECT_EQ(m_player->ToggleCoolTime(), 1);
    EXPECT_EQ(m_player->ToggleLevelLimit(), 1);
    EXPECT_EQ(m_player->GetPlayTime(), 77u);

    EXPECT_STREQ(m_player->GetName(), "");
    EXPECT_EQ(m_player->GetMainCharacterIndex(), 0u);
    EXPECT_EQ(m_player->GetMainCharacterPtr(), nullptr);
    EXPECT_EQ(m_player->GetStatus(CPythonPlayer::POINT_HP), 0);
    EXPECT_EQ(m_player->GetQuickPage(), 0);
    EXPECT_EQ(m_player->GetSkillIndex(3), 0u);
    EXPECT_EQ(m_player->GetPartyMemberCount(), 0u);
    EXPECT_FALSE(m_player->IsOpenPrivateShop());
    EXPECT_FALSE(m_player->IsObserverMode());
    EXPECT_FALSE(m_player->IsStaminaConsuming());
    EXPECT_FALSE(m_player->IsEmotionRunning());
    EXPECT_EQ(m_player->GetCurrentSkillSlot(), -1);
    EXPECT_EQ(m_player->GetGuildAreaID(), -1);
    EXPECT_EQ(m_player->GetTargetVID(), 0u);
}

TEST_F(PlayerStateTest, ObserverModeReachesTheCharacterBattleHook)
{
    CInstanceBase* pkMain = MakeMain();
    CInstanceBase* pkOther = MakeInstance(200, CInstanceBase::INSTANCE_TYPE_ENEMY);
    // The answer without observer mode is taken first, so the last check can ask for the same
    // answer again and not assume one.
    const bool isAttackable = pkMain->CanAttackInstance(*pkOther);
    m_player->SetObserverMode(true);
    EXPECT_FALSE(pkMain->CanAttackInstance(*pkOther));
    m_player->SetObserverMode(false);
    EXPECT_EQ(pkMain->CanAttackInstance(*pkOther), isAttackable);
}

TEST_F(PlayerStateTest, MainCharacterIndexFollowsItsInstance)
{
    EXPECT_EQ(m_player->GetMainCharacterPtr(), nullptr);
    // With no main character the position falls back to the centre the application gives.
    m_playerApp.v3Center = {1.0f, 2.0f, 3.0f};
    D3DXVECTOR3 v3Position;
    m_player->GetMainCharacterPosition(&v3Position);
    EXPECT_EQ(v3Position, D3DXVECTOR3(1.0f, 2.0f, 3.0f));

    CInstanceBase* pkMain = MakeMain(12900, 12700);
    EXPECT_EQ(m_player->GetMainCharacterPtr(), pkMain);
    EXPECT_TRUE(m_player->IsMainCharacterIndex(c_dwMainVID));
    m_player->GetMainCharacterPosition(&v3Position);
    EXPECT_FLOAT_EQ(v3Position.x, 12900.0f);
    EXPECT_FLOAT_EQ(v3Position.y, 12700.0f);

    // Another character's death must leave the index alone; the main character's own sets it to 0.
    m_player->NotifyCharacterDead(c_dwMainVID + 1);
    EXPECT_EQ(m_player->GetMainCharacterIndex(), c_dwMainVID);
    m_player->NotifyCharacterDead(c_dwMainVID);
    EXPECT_EQ(m_player->GetMainCharacterIndex(), 0u);
}

TEST_F(PlayerStateTest, CompassStaysOnAtTheDistanceAndReappearsEveryInterval)
{
    MakeMain(12800, 12800);
    Advance(16);
    m_player->StartCompassEffect(12800 + 6000, 12800 - 4000); // summed distance exactly 10000
    // The distance is the sum of both axes, 6000 + 4000 = 10000, and the compass goes off only
    // below that.
    const DWORD dwShown = m_player->GetCompassShownTime();
    EXPECT_TRUE(m_player->IsCompassOn());

    // At exactly 20000 ms the effect is not shown again; one more millisecond brings it back, with
    // the new time 20001 later.
    Advance(20000);
    m_player->Update();
    EXPECT_TRUE(m_player->IsCompassOn());
    EXPECT_EQ(m_player->GetCompassShownTime(), dwShown);
    Advance(1);
    m_player->Update();
    EXPECT_EQ(m_player->GetCompassShownTime(), dwShown + 20001);

    // 5000 + 4999 = 9999, just near enough for the next Update() to switch the compass off.
    m_player->StartCompassEffect(12800 + 5000, 12800 + 4999);
    m_player->Update();
    EXPECT_FALSE(m_player->IsCompassOn());
}

TEST_F(PlayerStateTest, StaminaDrainedPastZeroReadsZero)
{
    // Drains 1000 points a second from 50, and the point takes the 50 at once.
    m_player->StartStaminaConsume(1000, 50);
    EXPECT_EQ(m_player->GetStatus(CPythonPlayer::POINT_STAMINA), 50);
    Advance(16);
    TakeCalls();
    Advance(20);
    m_player->Update();
    // 20 ms at 1000 a second cost 20, which leaves 30. The 16 ms advanced earlier without an
    // Update() are not charged.
    EXPECT_EQ(m_player->GetStatus(CPythonPlayer::POINT_STAMINA), 30);
    Advance(100);
    m_player->Update();
    // 100 ms would cost 100 of the remaining 30, so the value stops at 0.
    EXPECT_EQ(m_player->GetStatus(CPythonPlayer::POINT_STAMINA), 0);
    EXPECT_FLOAT_EQ(m_player->GetStamina(), 0.0f);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"RefreshStamina()", "RefreshStamina()"}));

    // Takes the server's value as the final one; the later Update() no longer drains it.
    m_player->StopStaminaConsume(40);
    Advance(100);
    m_player->Update();
    EXPECT_EQ(m_player->GetStatus(CPythonPlayer::POINT_STAMINA), 40);
}

TEST_F(PlayerStateTest, GuildAreaEnterAndExitAreReportedOnChange)
{
    // Area 7 spans 12000 to 13000 on both axes, so 12800 is inside and 14000 is outside.
    m_guildAreas.areas = {{7, 12000, 12000, 13000, 13000}};
    CInstanceBase* pkMain = MakeMain(12800, 12800);
    TakeCalls();
    m_player->Update();
    // The second Update() in the same area must not report it again.
    m_player->Update();
    EXPECT_EQ(m_player->GetGuildAreaID(), 7);
    pkMain->SetPixelPosition(TPixelPosition(14000.0f, 12800.0f, 0.0f));
    m_player->Update();
    EXPECT_EQ(m_player->GetGuildAreaID(), -1);
    // The exit event carries the new area, -1, and not the one that was left.
    EXPECT_EQ(TakeCalls(),
              (std::vector<std::string>{"BINARY_Guild_EnterGuildArea(7,)", "BINARY_Guild_ExitGuildArea(-1,)"}));
}

TEST_F(PlayerStateTest, TargetNotificationsAndFlagsTellTheWindow)
{
    MakeMain();
    CInstanceBase* pkOther = MakeInstance(200, CInstanceBase::INSTANCE_TYPE_ENEMY);
    m_player->SetTarget(200, TRUE);
    ASSERT_EQ(m_player->GetTargetVID(), 200u);
    TakeCalls();
    // Not the target, so the board is not refreshed for it.
    m_player->NotifyCharacterUpdate(201);
    m_player->NotifyCharacterUpdate(200);
    m_player->NotifyChangePKMode();
    m_player->SetMobileFlag(TRUE);
    EXPECT_EQ(TakeCalls(),
              (std::vector<std::string>{"RefreshTargetBoardByVID(200,)", "OnChangePKMode()", "RefreshMobile()"}));
    EXPECT_TRUE(m_player->HasMobilePhoneNumber());

    (void)pkOther;
    // The target has to be dropped before its instance goes, or the player would keep a VID that
    // no longer leads to a character.
    m_player->NotifyDeletingCharacterInstance(200);
    EXPECT_EQ(m_player->GetTargetVID(), 0u);
}
} // namespace
