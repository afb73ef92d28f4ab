#include "ui/slot/GridSlotLayout.h"
#include "ui/slot/SlotCoolTime.h"
#include "ui/slot/SlotCountText.h"

#include <gtest/gtest.h>

#include <list>
#include <tuple>

namespace
{
using UI::CGridSlotLayout;
using UI::SSlotData;

// A grid arranged the way the grid slot window arranges its slots: column by column.
struct GridFixture
{
    std::list<SSlotData> slots;
    CGridSlotLayout grid;
    int32_t iWidth = 0;
    int32_t iHeight = 0;

    GridFixture(DWORD dwColumns, DWORD dwRows, int32_t iStart = 0, int32_t iGap = 0)
    {
        EXPECT_TRUE(grid.Resize(dwColumns, dwRows));
        for (DWORD c = 0; c < dwColumns; ++c)
            for (DWORD r = 0; r < dwRows; ++r)
            {
                auto p = CGridSlotLayout::GetPlacement(iStart, c, r, dwColumns, 32, 32, iGap, iGap);
                SSlotData& slot = slots.emplace_back();
                slot.ResetData();
                slot.iSlotNumber = slot.iRealSlotNumber = p.iSlotNumber;
                slot.ixPosition = p.ix;
                slot.iyPosition = p.iy;
                slot.ixCellSize = 32;
                slot.iyCellSize = 32;
                grid.SetCell(c, r, &slot);
            }
        CGridSlotLayout::GetArrangedSize(dwColumns, dwRows, 32, 32, iGap, iGap, &iWidth, &iHeight);
    }

    SSlotData& Cell(int c, int r) { return *grid.GetCell(c, r); }

    void PutItem(int c, int r, DWORD dwIndex, BYTE w, BYTE h)
    {
        SSlotData& slot = Cell(c, r);
        slot.isItem = true;
        slot.dwItemIndex = dwIndex;
        slot.byxPlacedItemSize = w;
        slot.byyPlacedItemSize = h;
    }

    // Cursor at the middle of cell (c, r).
    CGridSlotLayout::TCellVector Covered(int c, int r, BYTE w, BYTE h, bool isUseMode = false)
    {
        return grid.CollectCoveredCells(c * 32 + 16, r * 32 + 16, iWidth, iHeight, w, h, isUseMode);
    }

    static std::vector<int32_t> Numbers(const CGridSlotLayout::TCellVector& cells)
    {
        std::vector<int32_t> numbers;
        for (auto* p : cells)
            numbers.push_back(p->iSlotNumber);
        return numbers;
    }
};

TEST(GridSlotLayout, ArrangementPlacesSlotsColumnByColumnNumberedAlongRows)
{
    GridFixture f(5, 9);
    EXPECT_EQ(f.slots.size(), 45u);
    EXPECT_EQ(f.iWidth, 160);
    EXPECT_EQ(f.iHeight, 288);
    // The list runs down column 0 first.
    EXPECT_EQ(f.slots.front().iSlotNumber, 0);
    EXPECT_EQ(std::next(f.slots.begin())->iSlotNumber, 5);
    SSlotData& slot7 = f.Cell(2, 1);
    EXPECT_EQ(slot7.iSlotNumber, 7);
    EXPECT_EQ(slot7.ixPosition, 64);
    EXPECT_EQ(slot7.iyPosition, 32);
    EXPECT_EQ(f.Cell(4, 8).iSlotNumber, 44);

    // The trailing gap is part of the window.
    GridFixture gapped(2, 3, 10, 4);
    EXPECT_EQ(gapped.iWidth, 72);
    EXPECT_EQ(gapped.iHeight, 108);
    EXPECT_EQ(gapped.Cell(1, 2).iSlotNumber, 15);
    EXPECT_EQ(gapped.Cell(1, 2).ixPosition, 36);
}

TEST(GridSlotLayout, CellLookupReachesIntoTheNextRowAndStopsAtTheArray)
{
    GridFixture f(5, 2);
    EXPECT_EQ(f.grid.GetCell(5, 0), &f.Cell(0, 1));
    EXPECT_EQ(f.grid.GetCell(5, 1), nullptr);
    EXPECT_EQ(f.grid.GetCell(-1, 0), nullptr);
    EXPECT_EQ(f.grid.GetCell(-1, 1), &f.Cell(4, 0));
}

TEST(GridSlotLayout, OversizedGridIsRefused)
{
    CGridSlotLayout grid;
    EXPECT_FALSE(grid.Resize(0xFFFFFFFFu, 0xFFFFFFFFu));
    EXPECT_EQ(grid.GetColumnCount(), 0u);
    EXPECT_TRUE(grid.GetCells().empty());
    EXPECT_TRUE(grid.Resize(256, 256));
}

TEST(GridSlotLayout, CoveredCellsTable)
{
    GridFixture f(5, 9);
    struct Case
    {
        int c, r;
        BYTE w, h;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {2, 0, 1, 1, {2}},
        {2, 0, 1, 3, {2, 7, 12}},       // moved down into the grid
        {2, 8, 1, 3, {32, 37, 42}},     // the last three rows
        {2, 4, 1, 3, {17, 22, 27}},     // centred on the cursor
        {2, 4, 1, 2, {22, 27}},         // from the cursor down
        {2, 8, 1, 2, {37, 42}},         // moved up
        {2, 4, 2, 1, {22, 23}},         // width 2 covers the next column
        {4, 4, 2, 2, {23, 28, 24, 29}}, // moved left at the last column
        {2, 4, 3, 1, {22, 23}},         // width 3 covers two columns
        {2, 4, 1, 4, {2}},              // height 4 covers row 0 only
    };
    for (const Case& c : cases)
        EXPECT_EQ(GridFixture::Numbers(f.Covered(c.c, c.r, c.w, c.h)), c.expected)
            << "cell " << c.c << "," << c.r << " size " << int(c.w) << "x" << int(c.h);
}

TEST(GridSlotLayout, CoveredCellsOutsideTheGridOrOverAGapAreEmpty)
{
    GridFixture f(2, 2, 0, 4);
    EXPECT_TRUE(f.grid.CollectCoveredCells(-1, 5, f.iWidth, f.iHeight, 1, 1, false).empty());
    EXPECT_TRUE(f.grid.CollectCoveredCells(5, f.iHeight, f.iWidth, f.iHeight, 1, 1, false).empty());
    // Between the two columns.
    EXPECT_TRUE(f.grid.CollectCoveredCells(34, 5, f.iWidth, f.iHeight, 1, 1, false).empty());
    // Edges are included.
    EXPECT_EQ(f.grid.CollectCoveredCells(32, 32, f.iWidth, f.iHeight, 1, 1, false).size(), 1u);
}

TEST(GridSlotLayout, RefreshMarksTheCellsAnItemCovers)
{
    GridFixture f(5, 9);
    f.PutItem(1, 2, 77, 1, 3);
    // A stale index on a free cell is dropped.
    f.Cell(0, 0).dwItemIndex = 5;
    f.grid.RefreshLayout();
    EXPECT_EQ(f.Cell(1, 2).iRealSlotNumber, 11);
    EXPECT_EQ(f.Cell(1, 3).iRealSlotNumber, 11);
    EXPECT_EQ(f.Cell(1, 4).iRealSlotNumber, 11);
    EXPECT_EQ(f.Cell(1, 5).iRealSlotNumber, 26);
    EXPECT_EQ(f.Cell(1, 3).dwItemIndex, 0u);
    EXPECT_EQ(f.Cell(0, 0).dwItemIndex, 0u);

    // Taking the item away and refreshing gives every cell back its own number.
    f.Cell(1, 2).ResetData();
    f.Cell(1, 2).iRealSlotNumber = 0;
    f.grid.RefreshLayout();
    for (auto* p : f.grid.GetCells())
        EXPECT_EQ(p->iRealSlotNumber, p->iSlotNumber);
}

TEST(GridSlotLayout, UseModeBringsTheWholeItemUnderTheCursor)
{
    GridFixture f(5, 9);
    f.PutItem(3, 2, 77, 1, 3);
    f.grid.RefreshLayout();
    for (int r = 2; r <= 4; ++r)
    {
        auto cells = f.Covered(3, r, 1, 1, true);
        ASSERT_EQ(cells.size(), 3u);
        EXPECT_EQ(cells.front()->iSlotNumber, 3 + r * 5);
        for (auto* p : cells)
            EXPECT_EQ(p->iRealSlotNumber, 13);
    }
    // Without the use mode, or with a larger carried item, only the covered cells.
    EXPECT_EQ(f.Covered(3, 3, 1, 1, false).size(), 1u);
    EXPECT_EQ(f.Covered(3, 3, 1, 2, true).size(), 2u);
}

TEST(GridSlotLayout, LandingCellAndPlacement)
{
    GridFixture f(5, 9);
    f.PutItem(0, 1, 10, 1, 1); // slot 5: a stack of kind 10
    f.PutItem(2, 1, 20, 1, 1); // slot 7: kind 20
    f.grid.RefreshLayout();

    // A 1x2 item of kind 10 over the stack and the free cell below: white, landing on the stack.
    auto cells = f.Covered(0, 1, 1, 2);
    EXPECT_EQ(GridFixture::Numbers(cells), (std::vector<int32_t>{5, 10}));
    EXPECT_TRUE(CGridSlotLayout::CanAttach(cells, 99, 10));
    EXPECT_EQ(CGridSlotLayout::ChooseBestCell(cells)->iSlotNumber, 5);
    // Over a different item: red.
    EXPECT_FALSE(CGridSlotLayout::CanAttach(f.Covered(2, 1, 1, 2), 99, 10));
    // Picked up from its own cell: fits on the cells it came from.
    EXPECT_TRUE(CGridSlotLayout::CanAttach(f.Covered(2, 1, 1, 1), 7, 10));

    // A later cell with an item wins over a free one of a lower number.
    f.PutItem(1, 2, 30, 1, 1); // slot 11
    f.grid.RefreshLayout();
    EXPECT_EQ(CGridSlotLayout::ChooseBestCell(f.Covered(1, 1, 1, 2))->iSlotNumber, 11);
    EXPECT_EQ(CGridSlotLayout::ChooseBestCell({}), nullptr);
}

TEST(GridSlotLayout, EnclosingRectOfTheCoveredCells)
{
    GridFixture f(5, 9);
    RECT rcWindow = {100, 50, 260, 338};
    RECT rc = CGridSlotLayout::GetEnclosingRect(f.Covered(4, 8, 2, 2), rcWindow);
    EXPECT_EQ(std::tie(rc.left, rc.top, rc.right, rc.bottom), std::make_tuple(196, 274, 260, 338));
    // A cell holding a tall item's top-left reaches down by the item's height.
    f.PutItem(1, 1, 10, 1, 3);
    rc = CGridSlotLayout::GetEnclosingRect({&f.Cell(1, 1)}, rcWindow);
    EXPECT_EQ(std::tie(rc.left, rc.top, rc.right, rc.bottom), std::make_tuple(132, 82, 164, 178));
}

TEST(SlotRecord, HitTestGrowsWithTheItem)
{
    SSlotData slot;
    slot.ixCellSize = slot.iyCellSize = 32;
    EXPECT_TRUE(slot.IsInRect(32, 32));
    EXPECT_FALSE(slot.IsInItemRect(10, 60));
    slot.isItem = true;
    slot.byyPlacedItemSize = 2;
    EXPECT_TRUE(slot.IsInItemRect(10, 60));
    EXPECT_TRUE(slot.IsInItemRect(32, 64));
    EXPECT_FALSE(slot.IsInItemRect(10, 65));
    EXPECT_FALSE(slot.IsInRect(10, 60));
}

TEST(SlotRecord, CountTextByKind)
{
    EXPECT_EQ(UI::FormatSlotCount(0, 12), "12");
    EXPECT_EQ(UI::FormatSlotCount(1, 5), "m5");
    EXPECT_EQ(UI::FormatSlotCount(2, -3), "g-3");
    EXPECT_EQ(UI::FormatSlotCount(3, 999), "p");
    EXPECT_EQ(UI::FormatSlotCount(4, 1), std::nullopt);
    EXPECT_EQ(UI::FormatSlotCount(-1, 1), std::nullopt);
}

TEST(SlotRecord, CoolTimeSteps)
{
    // Started 9.5 s ago with 10 s to run.
    auto step = UI::StepSlotCoolTime(100.0f, 90.5f, 10.0f);
    EXPECT_NEAR(step.fProgress, 0.95f, 1e-5f);
    EXPECT_FALSE(step.isFinished);
    step = UI::StepSlotCoolTime(100.5f, 90.5f, 10.0f);
    EXPECT_TRUE(step.isFinished);
    EXPECT_TRUE(step.isFinishEffect);
    // Already over by 2 s when set: cleared without the effect.
    step = UI::StepSlotCoolTime(100.0f, 88.0f, 10.0f);
    EXPECT_TRUE(step.isFinished);
    EXPECT_FALSE(step.isFinishEffect);
}
} // namespace
