#pragma once
// The cells of a grid slot window: which slot record sits in each column and row, which cells an item covers, and
// where a carried item would land. The slot records belong to the window; the cells only point at them and are
// emptied whenever the window's slots are.
#include "platform/Types.h"
#include "ui/slot/SlotRecord.h"

#include <cstdint>
#include <vector>

namespace UI
{
class CGridSlotLayout
{
public:
    using TCellVector = std::vector<SSlotData*>;

    // More cells than any inventory needs; a larger grid asked for by a script is refused.
    static constexpr uint64_t c_uMaxCellCount = 1u << 16;

    // Number and local position of the slot made for cell (column, row) by an arrangement.
    struct SPlacement
    {
        int32_t iSlotNumber;
        int32_t ix;
        int32_t iy;
    };
    static SPlacement GetPlacement(int32_t iStartNumber, DWORD dwColumn, DWORD dwRow, DWORD dwColumns,
                                   int32_t iCellWidth, int32_t iCellHeight, int32_t iHorizontalGap,
                                   int32_t iVerticalGap);
    // The window size of an arrangement: the trailing gap is included.
    static void GetArrangedSize(DWORD dwColumns, DWORD dwRows, int32_t iCellWidth, int32_t iCellHeight,
                                int32_t iHorizontalGap, int32_t iVerticalGap, int32_t* piWidth, int32_t* piHeight);

    void Clear();
    // Empty cells for the grid; false (and no grid) when it would have more than c_uMaxCellCount cells.
    bool Resize(DWORD dwColumns, DWORD dwRows);
    void SetCell(DWORD dwColumn, DWORD dwRow, SSlotData* pSlot);

    DWORD GetColumnCount() const { return m_dwxCount; }
    DWORD GetRowCount() const { return m_dwyCount; }
    const TCellVector& GetCells() const { return m_SlotVector; }

    // Cell (column, row) when column + row * columns is inside the array (a column past the last one reaches into
    // the next row), else null.
    SSlotData* GetCell(int64_t iColumn, int64_t iRow) const;
    // The first cell, walking the columns and within each the rows, whose rectangle holds the local point.
    SSlotData* FindCellAt(int32_t x, int32_t y, int64_t* piColumn, int64_t* piRow) const;

    // Real slot numbers and item indices after items were set.
    void RefreshLayout();

    // The cells a carried item of the given size in cells covers with the cursor at local (x, y) of a window of
    // the given size; with the use mode, a single cell brings the rest of the item under it.
    TCellVector CollectCoveredCells(int32_t x, int32_t y, int32_t iWindowWidth, int32_t iWindowHeight, BYTE byWidth,
                                    BYTE byHeight, bool isUseMode) const;

    // The cell a carried item lands on: the lowest slot number, preferring cells that hold an item.
    static SSlotData* ChooseBestCell(const TCellVector& c_rCells);
    // Whether the carried item fits on the cells: free cells, the cells it came from and a stack of its kind.
    static bool CanAttach(const TCellVector& c_rCells, DWORD dwCarriedSlotNumber, DWORD dwCarriedItemIndex);
    // The global box that encloses the cells' items, for a window whose global rectangle is given.
    static RECT GetEnclosingRect(const TCellVector& c_rCells, const RECT& c_rWindowRect);

private:
    DWORD m_dwxCount = 0;
    DWORD m_dwyCount = 0;
    TCellVector m_SlotVector;
};
} // namespace UI
