/*
 * Turns a plain slot window into a grid: ArrangeSlot makes the slot records in the base class and
 * hands their addresses to m_kLayout as its cells. While an icon is carried, the mouse position
 * and the icon's size go through __CollectCoveredCells, and the cells it returns decide both the
 * landing slot in FindSlotUnderMouse and the bar drawn by RenderPickedSlotHighlight. The cells
 * point into the base's slot list, so the layout has to be cleared before the records go.
 */
#include "ui/slot/GridSlotWindow.h"

#include "foundation/base/Crc32.h"
#include "foundation/log/Debug.h"
#include "graphics/screen/Screen.h"
#include "ui/window/WindowManager.h"

namespace UI
{
DWORD CGridSlotWindow::Type()
{
    static const DWORD s_dwType = GetCRC32("CGridSlotWindow");
    return s_dwType;
}

CGridSlotWindow::CGridSlotWindow(PyObject* ppyObject) : CSlotWindow(ppyObject)
{
}

CGridSlotWindow::~CGridSlotWindow()
{
    m_kLayout.Clear();
}

bool CGridSlotWindow::IsType(DWORD dwType)
{
    // Falls back to the base test, so a grid window also answers to the type of CSlotWindow.
    return dwType == Type() || CSlotWindow::IsType(dwType);
}

void CGridSlotWindow::ArrangeSlot(int32_t iStartNumber, DWORD dwColumns, DWORD dwRows, int32_t iCellWidth,
                                  int32_t iCellHeight, int32_t iHorizontalGap, int32_t iVerticalGap)
{
    ClearAllSlot();
    if (!m_kLayout.Resize(dwColumns, dwRows))
    {
        TraceError("CGridSlotWindow::ArrangeSlot - %u x %u cells are too many", dwColumns, dwRows);
        // The old slots are already gone here, so a refused size leaves the window without slots
        // and with its former size.
        return;
    }
    for (DWORD c = 0; c < dwColumns; ++c)
        for (DWORD r = 0; r < dwRows; ++r)
        {
            const CGridSlotLayout::SPlacement placement = CGridSlotLayout::GetPlacement(
                iStartNumber, c, r, dwColumns, iCellWidth, iCellHeight, iHorizontalGap, iVerticalGap);
            TSlot& rSlot = AppendSlotRecord(placement.iSlotNumber, placement.ix, placement.iy, iCellWidth, iCellHeight);
            // The cell keeps the record's address. That holds because the slots live in a
            // std::list, which does not move its elements when more are appended.
            m_kLayout.SetCell(c, r, &rSlot);
        }
    int32_t iWidth = 0;
    int32_t iHeight = 0;
    CGridSlotLayout::GetArrangedSize(dwColumns, dwRows, iCellWidth, iCellHeight, iHorizontalGap, iVerticalGap, &iWidth,
                                     &iHeight);
    SetSize(iWidth, iHeight);
}

void CGridSlotWindow::ClearAllSlot()
{
    // Before the base call, which destroys the records the cells point to.
    m_kLayout.Clear();
    CSlotWindow::ClearAllSlot();
}

void CGridSlotWindow::RefreshSlotLayout()
{
    m_kLayout.RefreshLayout();
}

CGridSlotLayout::TCellVector CGridSlotWindow::__CollectCoveredCells()
{
    BYTE byWidth = 0;
    BYTE byHeight = 0;
    CWindowManager::Instance().GetAttachedIconSize(&byWidth, &byHeight);
    int32_t x = 0;
    int32_t y = 0;
    GetMouseSlotPosition(&x, &y);
    return m_kLayout.CollectCoveredCells(x, y, m_lWidth, m_lHeight, byWidth, byHeight, IsUseMode());
}

CSlotWindow::TSlot* CGridSlotWindow::FindSlotUnderMouse()
{
    CWindowManager& rManager = CWindowManager::Instance();
    if (!rManager.IsAttaching())
        return CSlotWindow::FindSlotUnderMouse();

    SSlotData* pBest = CGridSlotLayout::ChooseBestCell(__CollectCoveredCells());
    if (!pBest)
        return nullptr;
    // The best cell may be one that an item merely covers; its real number leads to the slot that
    // holds the item.
    TSlot* pSlot = GetSlotPointer(pBest->iRealSlotNumber);
    if (!pSlot)
        return nullptr;
    // Over the cells it was picked up from, the carried item lands on the cell itself.
    if (rManager.GetAttachingSlotNumber() == DWORD(pSlot->iSlotNumber))
        return static_cast<TSlot*>(pBest);
    return pSlot;
}

bool CGridSlotWindow::__CanAttachSlot(const CGridSlotLayout::TCellVector& c_rCells)
{
    // The fit matters for the pick-up style alone; with another style the highlight is never red.
    if (GetSlotStyle() != SLOT_STYLE_PICK_UP)
        return true;
    CWindowManager& rManager = CWindowManager::Instance();
    return CGridSlotLayout::CanAttach(c_rCells, rManager.GetAttachingSlotNumber(), rManager.GetAttachingIndex());
}

void CGridSlotWindow::RenderPickedSlotHighlight()
{
    if (!CWindowManager::Instance().IsAttaching())
        return;
    const CGridSlotLayout::TCellVector cells = __CollectCoveredCells();
    if (cells.empty())
        return;

    if (IsUseMode())
    {
        // In use mode the target is the item under the icon, so the bar takes that item's size: 1
        // x 2 cells give 32 x 64 pixels, yellow if usable and red if not. Without an item there,
        // the normal highlight below is drawn.
        TSlot* pSlot = GetSlotPointer(cells.front()->iRealSlotNumber);
        if (pSlot && pSlot->isItem)
        {
            const float fGreen = IsUsableItem() ? 1.0f : 0.0f;
            RenderSlotBar(*pSlot, pSlot->byxPlacedItemSize * c_iSlotCellPixels,
                          pSlot->byyPlacedItemSize * c_iSlotCellPixels, 1.0f, fGreen, 0.0f, 0.5f);
            return;
        }
    }

    const RECT rc = CGridSlotLayout::GetEnclosingRect(cells, m_rect);
    if (__CanAttachSlot(cells))
        CScreen::SetDiffuseColor(1.0f, 1.0f, 1.0f, 0.5f);
    else
        CScreen::SetDiffuseColor(1.0f, 0.0f, 0.0f, 0.5f);
    CScreen::RenderBar2d(float(rc.left), float(rc.top), float(rc.right), float(rc.bottom));
}
} // namespace UI
