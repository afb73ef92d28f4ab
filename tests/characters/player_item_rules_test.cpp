// The item rules of module player, called as the item windows call them.
#include "actors/item/ItemManager.h"
#include "actors/item/ItemTable.h"
#include "characters/modules/PlayerModule.h"
#include "characters/player/PythonPlayer.h"
#include "tests/characters/RecordingPlayerSender.h"
#include "tests/foundation/PythonFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace
{
// Puts item questions to module player as script expressions and checks the numbers, link texts,
// error texts and requests that come back. A test describes item kinds with Entry, files them with
// File once their fields are set, and places records in the player's cells with Item; the script
// call then works from the record and its table entry together. A record whose vnum was never
// filed stands for an item the table does not know. The dragon soul calls answer None, so they are
// judged by what the recording sender has stored.
constexpr const char* c_szNoItemData = "RuntimeError: Can't find item data";

class PlayerItemRulesTest : public testsupport::PythonTest
{
protected:
    // Registration comes before the base SetUp and the import after it, because the import needs
    // both a known module and a working launcher. The guard skips initplayer when the module is
    // already registered, as it is after an earlier test in the same process.
    void SetUp() override
    {
        if (!python::IsModuleRegistered("player"))
            initplayer();
        PythonTest::SetUp();
        ASSERT_TRUE(launcher.RunLine("import player"));
    }
    void TearDown() override
    {
        m_items.Destroy();
        PythonTest::TearDown();
    }

    // An item table entry; fields beyond these stay 0.
    SItemTable& Entry(DWORD dwVnum, BYTE bType = 0, BYTE bSubType = 0, const char* c_szName = "item")
    {
        SItemTable& rTable = m_tables.emplace_back();
        rTable.dwVnum = dwVnum;
        rTable.bType = bType;
        rTable.bSubType = bSubType;
        // strncpy writes no terminator when the name fills the whole length, so names given here
        // must stay shorter than ITEM_NAME_FIELD_SIZE.
        std::strncpy(rTable.szLocaleName, c_szName, ITEM_NAME_FIELD_SIZE);
        return rTable;
    }
    // Files the entries made so far (after their fields are set).
    void File()
    {
        for (const SItemTable& c_rkTable : m_tables)
            m_items.MakeItemData(c_rkTable.dwVnum)->SetItemTableData(&c_rkTable);
    }
    // A new record at the position, placed directly so that items the table does not know can be placed too.
    TItemData& Item(TItemPos itemPos, DWORD dwVnum, BYTE byCount = 1)
    {
        TItemData& rItem = const_cast<TItemData&>(*m_player.GetItemDataPtr(itemPos));
        // Clears sockets, attributes and flags left by an earlier record in the same cell; the
        // belt test places three belts in cell 203 one after another.
        rItem = TItemData{};
        rItem.vnum = dwVnum;
        rItem.count = byCount;
        return rItem;
    }

    std::string Error(const char* c_szExpression) { return testsupport::ScriptEval(launcher).ErrorOf(c_szExpression); }

    // A deque, because adding at its end leaves existing elements where they are. Entry hands out
    // references and File passes addresses of the elements, and a growing vector would leave both
    // dangling.
    std::deque<SItemTable> m_tables;
    CItemManager m_items;
    CPythonPlayer m_player;
    testsupport::CRecordingPlayerSender m_sender;
};

TEST_F(PlayerItemRulesTest, ItemLinkNamesTheRecordInEitherLayout)
{
    // Vnum 19 shows that the link writes it in hexadecimal, as 13.
    Entry(19, 1, 0, "Blade");
    File();
    // One attribute adds the pair 1:50 to the link and changes its colour from fff1e6c0 to
    // ffffc700, compared with the bare item in cell 5.
    Item({INVENTORY, 4}, 19).aAttr[0] = {1, 50};
    Item({INVENTORY, 5}, 19);
    // Extreme values pin the number formats: flags, sockets and attribute types are unsigned
    // hexadecimal, so socket -1 reads ffffffff, while attribute values are signed decimal, so
    // -32768 stays as it is.
    TItemData& rFull = Item({INVENTORY, 6}, 19);
    rFull.flags = 0xABCDEF01;
    rFull.alSockets[1] = -1;
    for (SItemAttribute& rAttr : rFull.aAttr)
        rAttr = {255, -32768};
    Item({INVENTORY, 7}, 4321); // no table entry

    EXPECT_EQ(EvalText("player.GetItemLink(4)"), "|cffffc700|Hitem:13:0:0:0:0:1:50|h[Blade]|h|r");
    EXPECT_EQ(EvalText("player.GetItemLink(1, 5)"), "|cfff1e6c0|Hitem:13:0:0:0:0|h[Blade]|h|r");
    std::string strFull = "|cffffc700|Hitem:13:abcdef01:0:ffffffff:0";
    for (int i = 0; i < 15; ++i)
        strFull += ":ff:-32768";
    EXPECT_EQ(EvalText("player.GetItemLink(6)"), strFull + "|h[Blade]|h|r");
    EXPECT_EQ(EvalText("player.GetItemLink(7)"), "");
    EXPECT_EQ(EvalText("player.GetItemLink(9, 4)"), "");
    EXPECT_EQ(EvalText("player.GetItemLink(300)"), "");

    // Code page 1256 is Windows Arabic, written right to left. The same pieces then come in
    // another order: a space and the closing marks, the name, and the colour and item data last.
    SetDefaultCodePage(1256);
    EXPECT_EQ(EvalText("player.GetItemLink(4)"), " |h|r[Blade]|cffffc700|Hitem:13:0:0:0:0:1:50|h");
    EXPECT_EQ(EvalText("player.GetItemLink(5)"), " |h|r[Blade]|cfff1e6c0|Hitem:13:0:0:0:0|h");
}

TEST_F(PlayerItemRulesTest, SellPriceGradeAndValue)
{
    // The grade is the number after the plus sign in the name, so this one gives 3, while "Arrow"
    // and the empty name give 0. Its price is per piece: 1000 x 3 / 5 = 600.
    Entry(1, 0, 0, "Sword+3").dwISellItemPrice = 1000;
    Entry(2, 0, 0, "Arrow").dwISellItemPrice = 10;
    Entry(3).dwISellItemPrice = 0;
    Entry(4, 0, 0, "").dwISellItemPrice = 0xFFFFFFFF;
    Entry(5).dwISellItemPrice = 5000;
    // Indexes count entries from 0, so these two lines change vnums 2 and 3. Flag 8 turns the
    // price into pieces per gold, which makes it a divisor; the price of 0 in vnum 3 must
    // therefore be caught before dividing.
    m_tables[1].dwFlags = 8;
    m_tables[2].dwFlags = 8;
    File();
    Item({INVENTORY, 0}, 1, 3);
    Item({INVENTORY, 1}, 2, 200);
    Item({INVENTORY, 2}, 3, 200);
    Item({INVENTORY, 3}, 4, 255);
    Item({INVENTORY, 4}, 5, 1);
    Item({INVENTORY, 10}, 5, 1).alSockets[2] = 1;
    Item({INVENTORY, 11}, 4321);

    // Sold by the gold: 200 / 10 / 5; a price of 0 gives 0; 255 x 2^32-1 needs 64 bits.
    EXPECT_EQ(EvalLong("player.GetISellItemPrice(0)"), 600);
    EXPECT_EQ(EvalLong("player.GetISellItemPrice(1, 1)"), 4);
    EXPECT_EQ(EvalLong("player.GetISellItemPrice(2)"), 0);
    // Compared as text because EvalLong returns a long, which has 32 bits on Windows. The sum is
    // 255 x 4294967295 / 5 = 219043332045.
    EXPECT_EQ(EvalText("str(player.GetISellItemPrice(3))"), "219043332045");
    // An item unknown to the table is priced at 0, whereas GetItemGrade raises an error for the
    // same cell.
    EXPECT_EQ(EvalLong("player.GetISellItemPrice(11)"), 0);

    EXPECT_EQ(EvalLong("player.GetItemGrade(0)"), 3);
    EXPECT_EQ(EvalLong("player.GetItemGrade(1)"), 0);
    EXPECT_EQ(EvalLong("player.GetItemGrade(3)"), 0);
    EXPECT_EQ(Error("player.GetItemGrade(11)"), c_szNoItemData);

    // Valuable: a price above 5000 or any socket set; (1, 10) is INVENTORY cell 10, the other windows are not.
    EXPECT_EQ(EvalLong("player.IsValuableItem(3)"), 1);
    // A price of exactly 5000 is not above the limit, and this record has no socket set. Cell 10
    // holds the same vnum and counts as valuable through its third socket alone.
    EXPECT_EQ(EvalLong("player.IsValuableItem(4)"), 0);
    EXPECT_EQ(EvalLong("player.IsValuableItem(1, 10)"), 1);
    EXPECT_EQ(Error("player.IsValuableItem(5, 10)"), c_szNoItemData);
    EXPECT_EQ(Error("player.IsValuableItem(11)"), c_szNoItemData);
    EXPECT_EQ(Error("player.IsValuableItem(300)"), c_szNoItemData);
}

TEST_F(PlayerItemRulesTest, BeltOpensTheCellsItsValueReaches)
{
    Entry(90).alValues[0] = 4;
    Entry(91).alValues[0] = 6;
    File();
    // Scans beyond both ends of the belt's cells, so a cell opened outside them would show up in
    // the list as well.
    const auto openCells = [&]
    {
        std::vector<int> cells;
        for (int iCell = 230; iCell < 270; ++iCell)
            if (EvalLong(("player.IsAvailableBeltInventoryCell(" + std::to_string(iCell) + ")").c_str()))
                cells.push_back(iCell);
        return cells;
    };

    // No belt: no cell, and the argument is not even read.
    EXPECT_EQ(openCells(), std::vector<int>{});
    EXPECT_EQ(EvalLong("player.IsAvailableBeltInventoryCell('x')"), 0);
    EXPECT_EQ(EvalLong("player.IsEquippingBelt()"), 0);

    Item({EQUIPMENT, 203}, 90);
    EXPECT_EQ(EvalLong("player.IsEquippingBelt()"), 1);
    // With a value of 4, cell 245 stays shut between open neighbours; the belt with value 6 opens
    // it. The open cells are thus not one unbroken run.
    EXPECT_EQ(openCells(), (std::vector<int>{242, 243, 244, 246, 247, 248}));
    // With a belt worn the argument is read, so a bad one now raises an error where the same call
    // answered 0 before.
    EXPECT_EQ(Error("player.IsAvailableBeltInventoryCell('x')"), "TypeError: bad argument type for built-in operation");

    Item({EQUIPMENT, 203}, 91);
    EXPECT_EQ(EvalLong("player.IsAvailableBeltInventoryCell(245)"), 1);
    EXPECT_EQ(EvalLong("player.IsAvailableBeltInventoryCell(254)"), 0);
    EXPECT_EQ(EvalLong("player.IsAvailableBeltInventoryCell(100)"), 0);

    // A worn belt the table does not know opens nothing.
    Item({EQUIPMENT, 203}, 4321);
    EXPECT_EQ(openCells(), std::vector<int>{});
}

TEST_F(PlayerItemRulesTest, RefineWindow)
{
    // Type 3 with subtype 2 is what CanRefine accepts as a scroll; entry 71 differs from it in the
    // subtype alone.
    constexpr DWORD c_dwScroll = 70;
    Entry(c_dwScroll, 3, 2);
    Entry(71, 3, 14); // a detachment scroll is no refine scroll
    Entry(1).dwRefinedVnum = 2;
    Entry(2);
    // Type 13 has its own answer, 7, even though a refined vnum is set.
    Entry(3, 13).dwRefinedVnum = 4;
    File();
    Item({INVENTORY, 10}, 1);
    Item({INVENTORY, 11}, 2);
    Item({INVENTORY, 12}, 3);
    Item({INVENTORY, 13}, 4321);
    // Cells 185 and 211 count as worn and answer 6, but 212 is judged like a bag cell and answers
    // 1.
    Item({INVENTORY, 212}, 1);
    Item({INVENTORY, 185}, 1);

    // The worn check comes first: (4321, 2, 185) answers 6 despite the unknown scroll, and cell
    // 211 does so while empty. Answer 5 means that the item has no refined vnum. Window 5 does not
    // count as worn, so its empty cell 185 gives 0.
    struct SCase
    {
        const char* c_szCall;
        long lResult;
    } cases[] = {
        {"player.CanRefine(70, 10)", 1},     {"player.CanRefine(70, 1, 11)", 5},  {"player.CanRefine(70, 12)", 7},
        {"player.CanRefine(70, 13)", 0},     {"player.CanRefine(71, 10)", 0},     {"player.CanRefine(4321, 10)", 0},
        {"player.CanRefine(70, 212)", 1},    {"player.CanRefine(70, 185)", 6},    {"player.CanRefine(4321, 2, 185)", 6},
        {"player.CanRefine(70, 1, 211)", 6}, {"player.CanRefine(70, 5, 185)", 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(EvalLong(c.c_szCall), c.lResult) << c.c_szCall;
    EXPECT_EQ(Error("player.CanRefine(70)"), "TypeError: bad argument type for built-in operation");
}

TEST_F(PlayerItemRulesTest, StoneWindow)
{
    constexpr DWORD c_dwWeaponWear = 16;
    // The extra bit shows that one wear flag shared with the item is enough: 17 and 16 have 16 in
    // common.
    Entry(28030, 10, 0).dwWearFlags = c_dwWeaponWear | 1; // normal stone
    Entry(28130, 10, 1).dwWearFlags = c_dwWeaponWear;     // gold stone
    Entry(28230, 10, 7).dwWearFlags = c_dwWeaponWear;     // a stone of no known kind
    Entry(1, 1).dwWearFlags = c_dwWeaponWear;
    Entry(2, 2).dwWearFlags = 2;
    Entry(3, 13).dwWearFlags = c_dwWeaponWear;
    File();
    // Socket values: 0 is no socket, 1 an open normal one, 2 an open gold one, and a stone's vnum
    // a filled one.
    const auto sockets = [&](WORD wCell, DWORD dwVnum, LONG a, LONG b, LONG c)
    {
        TItemData& rItem = Item({INVENTORY, wCell}, dwVnum);
        rItem.alSockets[0] = a;
        rItem.alSockets[1] = b;
        rItem.alSockets[2] = c;
    };
    sockets(10, 1, 1, 0, 0);
    sockets(11, 1, 1, 2, 0);
    sockets(12, 1, 0, 0, 0);
    sockets(13, 1, 28030, 1, 0);
    sockets(14, 2, 1, 1, 1);
    sockets(15, 3, 2, 2, 2);
    sockets(16, 4321, 1, 1, 1);
    sockets(185, 1, 2, 2, 2);

    // Cell 10 has only a normal socket, so the gold stone gets 4, while cell 12 has none and gives
    // 3. In cell 13 the filled first socket is passed over and the open second one gives 1. Cell
    // 14 gives 2 because wear flags 17 and 2 share no bit. A worn cell gives 5 even before the
    // stone is looked up.
    struct SCase
    {
        const char* c_szCall;
        long lResult;
    } cases[] = {
        {"player.CanAttachTesra(28130, 10)", 4},    {"player.CanAttachTesra(28130, 11)", 1},
        {"player.CanAttachTesra(28030, 12)", 3},    {"player.CanAttachTesra(28030, 10)", 1},
        {"player.CanAttachTesra(28030, 13)", 1},    {"player.CanAttachTesra(28130, 12)", 3},
        {"player.CanAttachTesra(28230, 11)", 3},    {"player.CanAttachTesra(28030, 14)", 2},
        {"player.CanAttachTesra(28030, 15)", 0},    {"player.CanAttachTesra(28030, 185)", 5},
        {"player.CanAttachTesra(4321, 2, 185)", 5},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(EvalLong(c.c_szCall), c.lResult) << c.c_szCall;
    EXPECT_EQ(Error("player.CanAttachTesra(4321, 10)"), "RuntimeError: can't find item data");
    EXPECT_EQ(Error("player.CanAttachTesra(28030, 16)"), "RuntimeError: can't find item data");
    // Bad arguments answer None here, whereas CanRefine and CanDetach raise a TypeError.
    ExpectNone({"player.CanAttachTesra(28030)", "player.CanAttachTesra('x', 10)"});
}

TEST_F(PlayerItemRulesTest, DetachAndKeyWindows)
{
    Entry(71, 3, 14); // detachment scroll
    Entry(70, 3, 2);
    Entry(50, 21); // key
    Entry(51, 20); // box
    Entry(1, 28);  // costume
    Entry(2, 1).dwFlags = 1;
    Entry(3, 1);
    File();
    // The last attribute slot with a value of 0: a type other than 0 is enough to make a costume
    // detachable.
    Item({INVENTORY, 10}, 1).aAttr[14] = {3, 0};
    Item({INVENTORY, 11}, 1);
    Item({INVENTORY, 12}, 2).alSockets[2] = 28030;
    // A negative socket value counts as filled, unlike the open socket values 1 and 2 in cell 14.
    Item({INVENTORY, 13}, 2).alSockets[0] = -5;
    TItemData& rEmptySockets = Item({INVENTORY, 14}, 2);
    rEmptySockets.alSockets[0] = 1;
    rEmptySockets.alSockets[1] = 2;
    Item({INVENTORY, 15}, 3).alSockets[0] = 28030;
    Item({INVENTORY, 16}, 51);
    Item({INVENTORY, 17}, 4321);

    // The scroll or key is judged before the target: (70, 17) and (51, 17) answer 0 although cell
    // 17 holds an unknown item, while (71, 17) and (50, 17) get as far as the target and raise the
    // error below.
    struct SCase
    {
        const char* c_szCall;
        long lResult;
    } cases[] = {
        {"player.CanDetach(71, 10)", 1},    {"player.CanDetach(71, 11)", 0}, {"player.CanDetach(71, 12)", 1},
        {"player.CanDetach(71, 1, 13)", 1}, {"player.CanDetach(71, 14)", 0}, {"player.CanDetach(71, 15)", 0},
        {"player.CanDetach(70, 12)", 0},    {"player.CanDetach(70, 17)", 0}, {"player.CanUnlock(50, 16)", 1},
        {"player.CanUnlock(50, 11)", 0},    {"player.CanUnlock(51, 16)", 0}, {"player.CanUnlock(51, 17)", 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(EvalLong(c.c_szCall), c.lResult) << c.c_szCall;
    for (const char* c_szCall : {"player.CanDetach(4321, 10)", "player.CanDetach(71, 17)", "player.CanDetach(71, 300)",
                                 "player.CanUnlock(4321, 16)", "player.CanUnlock(50, 17)"})
        EXPECT_EQ(Error(c_szCall), c_szNoItemData) << c_szCall;
    for (const char* c_szCall : {"player.CanDetach(71)", "player.CanUnlock(50, 'x')"})
        EXPECT_EQ(Error(c_szCall), "TypeError: bad argument type for built-in operation") << c_szCall;
}

// What the server reads as no cell at all.
TEST(ItemPosition, AnUnsetPositionIsTheInventorysCell0xFFFF)
{
    const TItemPos c_kUnset;
    EXPECT_EQ(c_kUnset.window_type, INVENTORY);
    EXPECT_EQ(WORD(c_kUnset.cell), 0xFFFF); // a copy: the packed field is no place for a reference
}

TEST_F(PlayerItemRulesTest, DragonSoulRefineSendsFifteenPositions)
{
    // Builds the thirty numbers that follow the sub header: a window and a cell for each of
    // fifteen slots, unset ones being INVENTORY and 65535.
    const auto grid = [](std::vector<std::pair<size_t, std::pair<long long, long long>>> changes)
    {
        std::vector<long long> args(30);
        for (size_t i = 0; i < 15; ++i)
        {
            args[2 * i] = INVENTORY;
            args[2 * i + 1] = 65535;
        }
        for (const auto& [k, pos] : changes)
        {
            args[2 * k] = pos.first;
            args[2 * k + 1] = pos.second;
        }
        return args;
    };
    // Returns a copy of the recorded calls, so the Reset of the next call cannot change a result
    // already held.
    const auto sent = [&](const char* c_szCall)
    {
        m_sender.Reset();
        ExpectNone({c_szCall});
        return m_sender.calls;
    };

    std::vector<testsupport::CRecordingPlayerSender::SCall> calls = sent("player.SendDragonSoulRefine(1)");
    ASSERT_EQ(calls.size(), 1u);
    std::vector<long long> expected = {1};
    const std::vector<long long> empty = grid({});
    expected.insert(expected.end(), empty.begin(), empty.end());
    EXPECT_EQ(calls[0].alArgs, expected);

    // Slots 0 and 14 are the first and last allowed. 261 keeps its low 8 bits, window 5, and 65536
    // + 9 its low 16, cell 9.
    calls = sent("player.SendDragonSoulRefine(3, {0: (5, 7), 14: (261, 65536 + 9)})");
    ASSERT_EQ(calls.size(), 1u);
    expected = {3};
    const std::vector<long long> changed = grid({{0, {5, 7}}, {14, {5, 9}}});
    expected.insert(expected.end(), changed.begin(), changed.end());
    EXPECT_EQ(calls[0].alArgs, expected);

    // One faulty part stops the whole request: a slot outside 0 to 14, sub header 4, a list in
    // place of the dict or of a tuple, a short tuple, a text key, or a key too large for a C
    // integer.
    for (const char* c_szCall :
         {"player.SendDragonSoulRefine(2, {15: (1, 10)})", "player.SendDragonSoulRefine(2, {-1: (1, 10)})",
          "player.SendDragonSoulRefine(4)", "player.SendDragonSoulRefine(2, [(1, 10)])",
          "player.SendDragonSoulRefine(2, {0: (1,)})", "player.SendDragonSoulRefine(2, {'0': (1, 10)})",
          "player.SendDragonSoulRefine(2, {0: [1, 10]})", "player.SendDragonSoulRefine(2, {2**70: (1, 10)})"})
        EXPECT_TRUE(sent(c_szCall).empty()) << c_szCall;
}
} // namespace
