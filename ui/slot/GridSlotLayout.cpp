/*
 * Maps the slots of a grid window to columns and rows and works out where a carried item would go.
 * Resize makes empty cells, SetCell fills them and RefreshLayout then marks which item covers
 * which cell; it must run again after items change, since CollectCoveredCells in use mode and
 * CanAttach rely on those marks. A drop starts from the cursor: CollectCoveredCells gives the
 * cells, and ChooseBestCell, CanAttach and GetEnclosingRect each work on that list.
 */
#include "ui/slot/GridSlotLayout.h"

#include <algorithm>

namespace UI
{
namespace
{
// Script values can overflow 32 bits: computed in 64 and wrapped.
int32_t Wrap(int64_t v)
{
    // Keeps the low 32 bits: 2147483648 becomes -2147483648.
    return static_cast<int32_t>(v);
}

// Rows covered by an item of the given height with the cursor on iRow.
void GetCoveredRows(BYTE byHeight, int64_t iRow, int64_t* piFirst, int64_t* piLast)
{
    switch (byHeight)
    {
    case 1:
        *piFirst = iRow;
        *piLast = iRow;
        break;
    // An even height has no middle row, so the cursor holds the upper of the two; with three rows
    // it holds the middle one.
    case 2:
        *piFirst = iRow;
        *piLast = iRow + 1;
        break;
    case 3:
        *piFirst = iRow - 1;
        *piLast = iRow + 1;
        break;
    default:
        *piFirst = 0;
        *piLast = 0;
        break;
    }
}

// Moves [first, last] right until it starts at 0, then left until it ends before iCount.
void ShiftIntoGrid(int64_t iCount, int64_t* piFirst, int64_t* piLast)
{
    if (*piFirst < 0)
    {
        *piLast -= *piFirst;
        *piFirst = 0;
    }
    // With 5 columns, the range 4 to 5 moves by 5 - 5 + 1 = 1 and becomes 3 to 4.
    if (*piLast >= iCount)
    {
        int64_t iShift = *piLast - iCount + 1;
        *piFirst -= iShift;
        *piLast -= iShift;
    }
}
} // namespace

CGridSlotLayout::SPlacement CGridSlotLayout::GetPlacement(int32_t iStartNumber, DWORD dwColumn, DWORD dwRow,
                                                          DWORD dwColumns, int32_t iCellWidth, int32_t iCellHeight,
                                                          int32_t iHorizontalGap, int32_t iVerticalGap)
{
    SPlacement placement;
    // Numbers run along the rows: start 10, column 2, row 1 of 5 columns gives 10 + 2 + 5 = 17.
    placement.iSlotNumber = Wrap(int64_t(iStartNumber) + dwColumn + int64_t(dwRow) * dwColumns);
    placement.ix = Wrap(int64_t(dwColumn) * (int64_t(iCellWidth) + iHorizontalGap));
    placement.iy = Wrap(int64_t(dwRow) * (int64_t(iCellHeight) + iVerticalGap));
    return placement;
}

void CGridSlotLayout::GetArrangedSize(DWORD dwColumns, DWORD dwRows, int32_t iCellWidth, int32_t iCellHeight,
                                      int32_t iHorizontalGap, int32_t iVerticalGap, int32_t* piWidth, int32_t* piHeight)
{
    *piWidth = Wrap(int64_t(dwColumns) * (int64_t(iCellWidth) + iHorizontalGap));
    *piHeight = Wrap(int64_t(dwRows) * (int64_t(iCellHeight) + iVerticalGap));
}

void CGridSlotLayout::Clear()
{
    m_SlotVector.clear();
    m_dwxCount = 0;
    m_dwyCount = 0;
}

bool CGridSlotLayout::Resize(DWORD dwColumns, DWORD dwRows)
{
    // Clearing first means a refused size leaves an empty grid, not the former one.
    Clear();
    // The product needs 64 bits: 65536 by 65536 would be 0 in 32 bits and pass the test.
    if (uint64_t(dwColumns) * dwRows > c_uMaxCellCount)
        return false;
    m_dwxCount = dwColumns;
    m_dwyCount = dwRows;
    m_SlotVector.assign(size_t(dwColumns) * dwRows, nullptr);
    return true;
}

void CGridSlotLayout::SetCell(DWORD dwColumn, DWORD dwRow, SSlotData* pSlot)
{
    uint64_t uIndex = uint64_t(dwColumn) + uint64_t(dwRow) * m_dwxCount;
    if (uIndex < m_SlotVector.size())
        m_SlotVector[uIndex] = pSlot;
}

SSlotData* CGridSlotLayout::GetCell(int64_t iColumn, int64_t iRow) const
{
    int64_t iIndex = iColumn + iRow * int64_t(m_dwxCount);
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    if (iIndex < 0 || uint64_t(iIndex) >= m_SlotVector.size())
        return nullptr;
    return m_SlotVector[iIndex];
}

SSlotData* CGridSlotLayout::FindCellAt(int32_t x, int32_t y, int64_t* piColumn, int64_t* piRow) const
{
    // Where rectangles overlap, the lower column wins, then the lower row. The two outputs are
    // written only on a hit.
    for (int64_t c = 0; c < m_dwxCount; ++c)
        for (int64_t r = 0; r < m_dwyCount; ++r)
        {
            SSlotData* pCell = GetCell(c, r);
            if (pCell && pCell->IsInRect(x, y))
            {
                *piColumn = c;
                *piRow = r;
                return pCell;
            }
        }
    return nullptr;
}

void CGridSlotLayout::RefreshLayout()
{
    // Every cell first gets its own number back, which drops old coverage. This needs a full pass
    // of its own, as resetting inside the walk below would wipe marks just set by earlier items.
    for (SSlotData* pCell : m_SlotVector)
        if (pCell)
            pCell->iRealSlotNumber = pCell->iSlotNumber;

    for (int64_t c = 0; c < m_dwxCount; ++c)
        for (int64_t r = 0; r < m_dwyCount; ++r)
        {
            SSlotData* pCell = GetCell(c, r);
            if (!pCell)
                continue;
            if (!pCell->isItem)
            {
                pCell->dwItemIndex = 0;
                continue;
            }
            // In a grid of 5 columns numbered from 0, an item 1 wide and 3 high in slot 2 gives
            // cells 2, 7 and 12 the real number 2.
            for (int64_t i = 0; i < pCell->byxPlacedItemSize; ++i)
                for (int64_t j = 0; j < pCell->byyPlacedItemSize; ++j)
                    if (SSlotData* pCovered = GetCell(c + i, r + j))
                        pCovered->iRealSlotNumber = pCell->iSlotNumber;
        }
}

CGridSlotLayout::TCellVector CGridSlotLayout::CollectCoveredCells(int32_t x, int32_t y, int32_t iWindowWidth,
                                                                  int32_t iWindowHeight, BYTE byWidth, BYTE byHeight,
                                                                  bool isUseMode) const
{
    TCellVector cells;
    if (x < 0 || y < 0 || x >= iWindowWidth || y >= iWindowHeight)
        return cells;

    int64_t iColumn = 0;
    int64_t iRow = 0;
    if (!FindCellAt(x, y, &iColumn, &iRow))
        return cells;

    // Width 1 gives the cursor's column alone. Width 2 has half 1, so the range runs from iColumn
    // - 1 + 1 to iColumn + 1: the cursor holds the left cell.
    int64_t iHalf = byWidth / 2;
    int64_t iFirstColumn = iColumn - iHalf + (iHalf % 2);
    int64_t iLastColumn = iColumn + iHalf;
    int64_t iFirstRow = 0;
    int64_t iLastRow = 0;
    GetCoveredRows(byHeight, iRow, &iFirstRow, &iLastRow);
    // The ranges are moved, not cut, so an item held over the last column or row still covers its
    // full size.
    ShiftIntoGrid(m_dwxCount, &iFirstColumn, &iLastColumn);
    ShiftIntoGrid(m_dwyCount, &iFirstRow, &iLastRow);

    for (int64_t c = iFirstColumn; c <= iLastColumn; ++c)
        for (int64_t r = iFirstRow; r <= iLastRow; ++r)
            if (SSlotData* pCell = GetCell(c, r))
                cells.push_back(pCell);

    // Cells of one item share a real number: with the cursor on cell 7 of the item in slot 2,
    // cells 2 and 12 are added behind it.
    if (isUseMode && cells.size() == 1)
    {
        SSlotData* pFirst = cells.front();
        for (SSlotData* pCell : m_SlotVector)
            if (pCell && pCell != pFirst && pCell->iRealSlotNumber == pFirst->iRealSlotNumber)
                cells.push_back(pCell);
    }
    return cells;
}

SSlotData* CGridSlotLayout::ChooseBestCell(const TCellVector& c_rCells)
{
    SSlotData* pBest = nullptr;
    for (SSlotData* pCell : c_rCells)
    {
        // Numbers are compared unsigned, so a negative one sorts last. An empty cell 2 followed by
        // cell 7 with an item gives 7.
        if (!pBest || DWORD(pCell->iSlotNumber) < DWORD(pBest->iSlotNumber))
            pBest = pCell;
        else if (!pBest->isItem && pCell->isItem)
            pBest = pCell;
    }
    return pBest;
}

bool CGridSlotLayout::CanAttach(const TCellVector& c_rCells, DWORD dwCarriedSlotNumber, DWORD dwCarriedItemIndex)
{
    for (const SSlotData* pCell : c_rCells)
    {
        // The real number is compared, so an item may be put down partly over its own old place.
        if (DWORD(pCell->iRealSlotNumber) == dwCarriedSlotNumber)
            continue;
        // An item index of 0 is not enough: a cell under another item's body can have it too, but
        // its real number then differs from its own.
        if (pCell->dwItemIndex == 0 && pCell->iRealSlotNumber == pCell->iSlotNumber)
            continue;
        if (pCell->dwItemIndex != dwCarriedItemIndex)
            return false;
    }
    return true;
}

RECT CGridSlotLayout::GetEnclosingRect(const TCellVector& c_rCells, const RECT& c_rWindowRect)
{
    // The box starts inside out so that the first cell replaces these values. With no cells it
    // stays that way, left and top at the window's far corner and right and bottom at 0.
    int64_t iLeft = c_rWindowRect.right;
    int64_t iTop = c_rWindowRect.bottom;
    int64_t iRight = 0;
    int64_t iBottom = 0;
    for (const SSlotData* pCell : c_rCells)
    {
        int64_t ix = int64_t(c_rWindowRect.left) + pCell->ixPosition;
        int64_t iy = int64_t(c_rWindowRect.top) + pCell->iyPosition;
        iLeft = std::min(iLeft, ix);
        iTop = std::min(iTop, iy);
        iRight = std::max(iRight, ix + int64_t(pCell->byxPlacedItemSize) * c_iSlotCellPixels);
        iBottom = std::max(iBottom, iy + int64_t(pCell->byyPlacedItemSize) * c_iSlotCellPixels);
    }
    RECT rc;
    rc.left = Wrap(iLeft);
    rc.top = Wrap(iTop);
    rc.right = Wrap(iRight);
    rc.bottom = Wrap(iBottom);
    return rc;
}
} // namespace UI
