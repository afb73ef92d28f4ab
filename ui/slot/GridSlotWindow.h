#pragma once
// A slot window laid out as a grid of equal cells, where an item may cover several cells: inventories and storage.
// It knows which cells an item covers, where a carried item would land and whether it fits there.
#include "ui/slot/GridSlotLayout.h"
#include "ui/slot/SlotWindow.h"

namespace UI
{
class CGridSlotWindow : public CSlotWindow
{
public:
    static DWORD Type();

    explicit CGridSlotWindow(PyObject* ppyObject);
    ~CGridSlotWindow() override;

    // Clears every slot, then makes columns * rows slots numbered from iStartNumber along the rows.
    void ArrangeSlot(int32_t iStartNumber, DWORD dwColumns, DWORD dwRows, int32_t iCellWidth, int32_t iCellHeight,
                     int32_t iHorizontalGap, int32_t iVerticalGap);
    // Also forgets the cells, so that none names a removed slot.
    void ClearAllSlot() override;
    const CGridSlotLayout& GetLayout() const { return m_kLayout; }

    bool IsType(DWORD dwType) override;

protected:
    void RenderPickedSlotHighlight() override;
    // The landing slot of a carried item; the plain test while nothing is carried.
    TSlot* FindSlotUnderMouse() override;
    void RefreshSlotLayout() override;

private:
    CGridSlotLayout::TCellVector __CollectCoveredCells();
    bool __CanAttachSlot(const CGridSlotLayout::TCellVector& c_rCells);

    CGridSlotLayout m_kLayout;
};
} // namespace UI
