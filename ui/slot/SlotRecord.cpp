/*
 * Empties a slot record and tests whether a point lies in its rectangle.
 */
#include "ui/slot/SlotRecord.h"

#include <algorithm>

namespace UI
{
void SSlotData::ResetData()
{
    dwState = 0;
    // Names no slot; AppendSlotRecord puts the slot's own number back after the reset.
    iRealSlotNumber = -1;
    dwItemIndex = 0;
    isItem = false;
    fCoolTime = 0.0f;
    fStartCoolTime = 0.0f;
    bActive = false;
    bAccessoryActive = false;
    byxPlacedItemSize = 1;
    byyPlacedItemSize = 1;
    bRenderBaseSlotImage = true;
}

namespace
{
// In 64 bits: positions and sizes come from the scripts.
bool IsInSpan(int64_t v, int64_t begin, int64_t extent)
{
    // Both ends count: begin 32 and extent 32 accept 32 to 64, so touching slots share an edge.
    return begin <= v && v <= begin + extent;
}
} // namespace

bool SSlotData::IsInRect(int32_t x, int32_t y) const
{
    return IsInSpan(x, ixPosition, ixCellSize) && IsInSpan(y, iyPosition, iyCellSize);
}

bool SSlotData::IsInItemRect(int32_t x, int32_t y) const
{
    int64_t w = ixCellSize;
    int64_t h = iyCellSize;
    if (isItem)
    {
        // The larger size wins: an item 3 cells high makes a 32-pixel slot 96 high, but never
        // shrinks a bigger slot.
        w = std::max<int64_t>(w, int64_t(byxPlacedItemSize) * c_iSlotCellPixels);
        h = std::max<int64_t>(h, int64_t(byyPlacedItemSize) * c_iSlotCellPixels);
    }
    return IsInSpan(x, ixPosition, w) && IsInSpan(y, iyPosition, h);
}
} // namespace UI
