// The safe box and the mall box, as the item packets fill them and module safebox reads them.
#include "features/safebox/PythonSafeBox.h"
#include "features/safebox/SafeBoxModule.h"
#include "tests/foundation/PythonFixture.h"

#include <string>

namespace
{
// Fills a CPythonSafeBox from C++ and reads it back mostly through Python calls evaluated as text,
// so the box and its script module are checked together. A box has no slots until it is opened, so
// the tests open one before storing into it. The record they store uses the last socket and the
// last attribute, so reads reach the end of both arrays. Calls with a bad index are checked by
// their answer and by the line in the captured log.
TItemData Item(DWORD dwVnum)
{
    TItemData item;
    item.vnum = dwVnum;
    item.count = 3;
    // The top bit is set so that the flags must come back unsigned, as 2147483649 and not as a
    // negative number.
    item.flags = 0x80000001;
    item.alSockets[2] = -5;
    item.aAttr[14] = {9, -32768};
    return item;
}

class SafeBoxTest : public testsupport::PythonTest
{
protected:
    void SetUp() override
    {
        if (!python::IsModuleRegistered("safebox"))
            initsafebox();
        PythonTest::SetUp();
        ASSERT_TRUE(launcher.RunLine("import safebox"));
    }

    // repr turns a whole tuple into one string and keeps None apart from 0, which are different
    // outcomes here.
    std::string Repr(const std::string& c_rCall) { return EvalText(("repr(" + c_rCall + ")").c_str()); }

    CPythonSafeBox safeBox;
};

TEST_F(SafeBoxTest, OpeningGivesRowsOfFiveEmptySlots)
{
    // Opening the safe box resets the money, so 500 reads back as 0. Three rows of five make 15
    // slots, with 14 the last.
    safeBox.SetMoney(500);
    safeBox.OpenSafeBox(3);
    EXPECT_EQ(Repr("(safebox.GetCurrentSafeboxSize(), safebox.GetMoney(), safebox.GetItemID(14))"), "(15, 0, 0)");
    EXPECT_EQ(Repr("safebox.GetItemID(15)"), "None");
    EXPECT_TRUE(syserr.Has("CPythonSafeBox::GetItemData(dwSlotIndex=15) - Strange slot index"));

    // Opening the mall leaves the safe box alone: its 700 and its 15 slots stay.
    safeBox.SetMoney(700);
    safeBox.OpenMall(2);
    EXPECT_EQ(Repr("(safebox.GetMallSize(), safebox.GetMoney(), safebox.GetCurrentSafeboxSize())"), "(10, 700, 15)");

    // A new opening drops the items of the last one.
    safeBox.SetItemData(0, Item(11));
    safeBox.SetMallItemData(0, Item(12));
    safeBox.OpenSafeBox(1);
    safeBox.OpenMall(1);
    EXPECT_EQ(Repr("(safebox.GetItemID(0), safebox.GetMallItemID(0))"), "(0, 0)");
    // Row counts are a packet's byte.
    safeBox.OpenSafeBox(-4);
    // The count is clamped rather than cut to a byte: -4 becomes 0 rows, while a cast would give
    // 252.
    EXPECT_EQ(safeBox.GetCurrentSafeBoxSize(), 0u);
    safeBox.OpenMall(100000);
    // 100000 stops at 255 rows, and 255 * 5 = 1275.
    EXPECT_EQ(safeBox.GetMallSize(), 1275u);
}

TEST_F(SafeBoxTest, SlotsOfBothBoxes)
{
    safeBox.OpenSafeBox(1);
    safeBox.OpenMall(1);
    safeBox.SetItemData(4, Item(27001));
    safeBox.SetMallItemData(2, Item(50300));
    EXPECT_EQ(Repr("(safebox.GetItemID(4), safebox.GetItemCount(4), safebox.GetItemFlags(4), "
                   "safebox.GetItemTesraSocket(4, 2), safebox.GetItemAttribute(4, 14))"),
              "(27001, 3, 2147483649, -5, (9, -32768))");
    EXPECT_EQ(Repr("(safebox.GetMallItemID(2), safebox.GetMallItemCount(2), safebox.GetMallItemTesraSocket(2, 2), "
                   "safebox.GetMallItemAttribute(2, 14))"),
              "(50300, 3, -5, (9, -32768))");
    DWORD dwVnum = 0;
    EXPECT_TRUE(safeBox.GetSlotItemID(4, &dwVnum));
    EXPECT_EQ(dwVnum, 27001u);
    EXPECT_TRUE(safeBox.GetMallSlotItemID(2, &dwVnum));
    EXPECT_EQ(dwVnum, 50300u);

    // Deleting empties the slot but keeps it in range, so reads give 0 and not None.
    safeBox.DelItemData(4);
    safeBox.DelMallItemData(2);
    EXPECT_EQ(Repr("(safebox.GetItemID(4), safebox.GetItemTesraSocket(4, 2), safebox.GetMallItemID(2))"), "(0, 0, 0)");
}

TEST_F(SafeBoxTest, StrangeSlotsChangeNothingAndLog)
{
    safeBox.OpenSafeBox(1);
    safeBox.OpenMall(1);
    safeBox.SetItemData(5, Item(1));
    // The log prints the index as signed, so 0xFFFFFFFF shows up as -1.
    safeBox.DelItemData(0xFFFFFFFF);
    safeBox.SetMallItemData(5, Item(1));
    safeBox.DelMallItemData(6);
    // A failed lookup must leave the output alone, so 77 has to survive both calls.
    DWORD dwVnum = 77;
    EXPECT_FALSE(safeBox.GetSlotItemID(5, &dwVnum));
    EXPECT_FALSE(safeBox.GetMallSlotItemID(5, &dwVnum));
    EXPECT_EQ(dwVnum, 77u);
    const TItemData* pItem = nullptr;
    EXPECT_FALSE(safeBox.GetMallItemData(5, &pItem));
    for (const char* c_szLine : {"CPythonSafeBox::SetItemData(dwSlotIndex=5) - Strange slot index",
                                 "CPythonSafeBox::DelItemData(dwSlotIndex=-1) - Strange slot index",
                                 "CPythonSafeBox::SetMallItemData(dwSlotIndex=5) - Strange slot index",
                                 "CPythonSafeBox::DelMallItemData(dwSlotIndex=6) - Strange slot index",
                                 "CPythonSafeBox::GetSlotItemID(dwSlotIndex=5) - Strange slot index",
                                 "CPythonSafeBox::GetMallSlotItemID(dwSlotIndex=5) - Strange slot index"})
        EXPECT_TRUE(syserr.Has(c_szLine)) << c_szLine;
    // Out of range, GetMallItemData just returns false; it writes no line, unlike the calls above.
    EXPECT_FALSE(syserr.Has("GetMallItemData"));
}

TEST_F(SafeBoxTest, ModuleOutOfRangeAndBadArguments)
{
    EXPECT_EQ(EvalLong("len([n for n, v in safebox.__dict__.items() if callable(v)])"), 12);
    EXPECT_EQ(Repr("(safebox.SAFEBOX_SLOT_X_COUNT, safebox.SAFEBOX_SLOT_Y_COUNT, safebox.SAFEBOX_PAGE_SIZE)"),
              "(5, 9, 45)");
    safeBox.OpenSafeBox(1);
    safeBox.OpenMall(1);
    safeBox.SetItemData(0, Item(1));
    safeBox.SetMallItemData(0, Item(1));
    ExpectNone({"safebox.GetItemTesraSocket(0, 3)", "safebox.GetItemTesraSocket(0, -1)",
                "safebox.GetItemTesraSocket(5, 0)", "safebox.GetMallItemTesraSocket(0, 3)", "safebox.GetItemID(-1)",
                "safebox.GetItemCount(5)", "safebox.GetItemFlags(5)", "safebox.GetMallItemID(5)",
                "safebox.GetMallItemCount(-1)",
                // Attributes answer None for a wrong kind.
                "safebox.GetItemAttribute('x', 0)", "safebox.GetMallItemAttribute(0)"});
    // A bad attribute index answers a pair of zeros, so scripts can still unpack two values; None
    // is for arguments of the wrong kind.
    for (const char* c_szCall :
         {"safebox.GetItemAttribute(0, 15)", "safebox.GetItemAttribute(0, -1)", "safebox.GetItemAttribute(5, 0)",
          "safebox.GetMallItemAttribute(0, 15)", "safebox.GetMallItemAttribute(-1, 0)"})
        EXPECT_EQ(Repr(c_szCall), "(0, 0)") << c_szCall;

    for (const char* c_szCall : {"safebox.GetItemID('x')", "safebox.GetItemCount()", "safebox.GetItemFlags(1.0)",
                                 "safebox.GetItemTesraSocket(0)", "safebox.GetMallItemID(None)",
                                 "safebox.GetMallItemCount('1')", "safebox.GetMallItemTesraSocket(0, 'a')"})
    {
        python::PyObjectPtr result(
            PyRun_String(c_szCall, Py_eval_input, launcher.GetMainDictionary(), launcher.GetMainDictionary()));
        EXPECT_FALSE(result) << c_szCall;
        EXPECT_TRUE(PyErr_ExceptionMatches(PyExc_TypeError)) << c_szCall;
        // A pending exception would disturb the next evaluation, so it is cleared before the loop
        // goes on.
        PyErr_Clear();
    }
}
} // namespace
