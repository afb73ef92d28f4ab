#pragma once
// One numbered slot of a slot window: what it shows and where. The drawn parts (item image, count label, buttons,
// effects) are kept beside these fields by the slot window.
#include "platform/Types.h"

#include <cstdint>

namespace UI
{
enum ESlotState : DWORD
{
    SLOT_STATE_LOCK = (1 << 0),
    SLOT_STATE_DISABLE = (1 << 2),
    SLOT_STATE_ALWAYS_RENDER_COVER = (1 << 3),
};

enum ESlotStyle : DWORD
{
    SLOT_STYLE_NONE = 0,
    SLOT_STYLE_PICK_UP = 1,
    SLOT_STYLE_SELECT = 2,
};

// Every item cell is drawn 32 pixels square.
constexpr int32_t c_iSlotCellPixels = 32;

struct SSlotData
{
    DWORD dwState = 0;
    int32_t iSlotNumber = 0;
    // The slot whose item covers this one; the own number when free or holding the item's top-left cell.
    int32_t iRealSlotNumber = -1;
    DWORD dwItemIndex = 0;
    bool isItem = false;
    float fCoolTime = 0.0f;
    float fStartCoolTime = 0.0f;
    bool bActive = false;
    bool bAccessoryActive = false;
    int32_t ixPosition = 0;
    int32_t iyPosition = 0;
    int32_t ixCellSize = 0;
    int32_t iyCellSize = 0;
    BYTE byxPlacedItemSize = 1;
    BYTE byyPlacedItemSize = 1;
    bool bRenderBaseSlotImage = true;

    // Back to an empty slot; number and rectangle stay.
    void ResetData();

    bool IsLocked() const { return (dwState & SLOT_STATE_LOCK) != 0; }
    bool IsDisabled() const { return (dwState & SLOT_STATE_DISABLE) != 0; }
    void SetStateFlag(DWORD dwFlag, bool bOn) { dwState = bOn ? (dwState | dwFlag) : (dwState & ~dwFlag); }

    // The slot rectangle, edges included.
    bool IsInRect(int32_t x, int32_t y) const;
    // As IsInRect, with the rectangle enlarged to the held item's cells.
    bool IsInItemRect(int32_t x, int32_t y) const;
};
} // namespace UI
