// The item cells of the inventory, equipment and dragon-soul windows.
#include "actors/item/ItemData.h"
#include "actors/item/ItemManager.h"
#include "characters/player/PythonPlayer.h"
#include "foundation/log/Debug.h"
#include "foundation/python/PythonUtils.h"

#include <utility>

// Keeps the player's item records in two arrays, one shared by inventory and equipment and one for
// dragon souls. Access by position goes through __GetItemDataPtr, which applies this range check
// and picks the array; a null from it makes setters do nothing and getters answer zero.
// SetItemCount asks the game window to refresh, while the other setters only change the data. The
// slot tests at the end judge the position alone, whereas IsEquipItem also needs a record and its
// table entry.
bool CPythonPlayer::IsValidItemPosition(TItemPos itemPos)
{
    switch (itemPos.window_type)
    {
    case INVENTORY:
        return itemPos.cell < INVENTORY_SLOT_COUNT;
    case EQUIPMENT:
        // Equipment cells index the inventory array, so this count must not exceed that array's
        // size.
        return itemPos.cell < EQUIPMENT_SLOT_COUNT;
    case DRAGON_SOUL_INVENTORY:
        return itemPos.cell < DRAGON_SOUL_INVENTORY_SLOT_COUNT;
    default:
        return false;
    }
}

// The pointer leads into the member arrays, so writing through it changes the stored record. The
// caller does not own it.
TItemData* CPythonPlayer::__GetItemDataPtr(TItemPos itemPos)
{
    if (!IsValidItemPosition(itemPos))
        return nullptr;
    if (itemPos.window_type == DRAGON_SOUL_INVENTORY)
        return &m_aDSInventoryItem[itemPos.cell];
    // EQUIPMENT cell n is INVENTORY cell n.
    return &m_aInventoryItem[itemPos.cell];
}

const TItemData* CPythonPlayer::GetItemDataPtr(TItemPos itemPos) const
{
    // The cast lets both versions share one lookup. That lookup writes nothing, and the const
    // return type keeps callers from changing the record.
    return const_cast<CPythonPlayer*>(this)->__GetItemDataPtr(itemPos);
}

void CPythonPlayer::SetItemData(TItemPos itemPos, const TItemData& c_rkItemInst)
{
    TItemData* pData = __GetItemDataPtr(itemPos);
    if (!pData)
        return;
    // A record with vnum 0 skips the table check, which is how a cell is emptied. Any other vnum
    // must be in the table, or the old record stays.
    if (c_rkItemInst.vnum != 0)
    {
        CItemData* pItemData = nullptr;
        CItemManager* pItemMgr = CItemManager::InstancePtr();
        if (!pItemMgr || !pItemMgr->GetItemDataPointer(c_rkItemInst.vnum, &pItemData))
        {
            TraceError("CPythonPlayer::SetItemData(window_type : %d, dwSlotIndex=%d, itemIndex=%d) - Failed to item "
                       "data\n",
                       itemPos.window_type, itemPos.cell, c_rkItemInst.vnum);
            return;
        }
    }
    *pData = c_rkItemInst;
}

void CPythonPlayer::SetItemCount(TItemPos itemPos, BYTE byCount)
{
    TItemData* pData = __GetItemDataPtr(itemPos);
    if (!pData)
        return;
    // A count of 0 does not clear the vnum, so IsItem still answers true for the cell.
    pData->count = byCount;
    if (GetGameWindow())
        __CallGameWindow("RefreshInventory", Py_BuildValue("()"));
}

void CPythonPlayer::SetItemTesraSocket(TItemPos itemPos, DWORD dwSocketIndex, DWORD dwValue)
{
    TItemData* pData = __GetItemDataPtr(itemPos);
    // The cast keeps the bits, so 0xFFFFFFFF is stored as -1. An index past the last socket is
    // ignored.
    if (pData && dwSocketIndex < ITEM_SOCKET_SLOT_MAX_NUM)
        pData->alSockets[dwSocketIndex] = static_cast<LONG>(dwValue);
}

void CPythonPlayer::SetItemAttribute(TItemPos itemPos, DWORD dwAttrIndex, BYTE byType, short sValue)
{
    TItemData* pData = __GetItemDataPtr(itemPos);
    // Type 0 marks the slot as unset, whatever the value: HasAnyAttribute and the chat link skip
    // it.
    if (pData && dwAttrIndex < ITEM_ATTRIBUTE_SLOT_MAX_NUM)
        pData->aAttr[dwAttrIndex] = {byType, sValue};
}

DWORD CPythonPlayer::GetItemIndex(TItemPos itemPos)
{
    const TItemData* pData = __GetItemDataPtr(itemPos);
    return pData ? pData->vnum : 0;
}

DWORD CPythonPlayer::GetItemFlags(TItemPos itemPos)
{
    const TItemData* pData = __GetItemDataPtr(itemPos);
    return pData ? pData->flags : 0;
}

DWORD CPythonPlayer::GetItemCount(TItemPos itemPos)
{
    const TItemData* pData = __GetItemDataPtr(itemPos);
    return pData ? pData->count : 0;
}

long CPythonPlayer::GetItemTesraSocket(TItemPos itemPos, DWORD dwSocketIndex)
{
    const TItemData* pData = __GetItemDataPtr(itemPos);
    // The 0 given for a bad position or index looks the same as a socket whose value is 0.
    if (!pData || dwSocketIndex >= ITEM_SOCKET_SLOT_MAX_NUM)
        return 0;
    return pData->alSockets[dwSocketIndex];
}

void CPythonPlayer::GetItemAttribute(TItemPos itemPos, DWORD dwAttrSlotIndex, BYTE* pbyType, short* psValue)
{
    *pbyType = 0;
    *psValue = 0;
    // Both outputs are already zero here, so an early return leaves them defined. The caller must
    // pass two valid pointers.
    const TItemData* pData = __GetItemDataPtr(itemPos);
    if (!pData || dwAttrSlotIndex >= ITEM_ATTRIBUTE_SLOT_MAX_NUM)
        return;
    *pbyType = pData->aAttr[dwAttrSlotIndex].bType;
    *psValue = pData->aAttr[dwAttrSlotIndex].sValue;
}

bool CPythonPlayer::IsItem(TItemPos itemPos)
{
    const TItemData* pData = __GetItemDataPtr(itemPos);
    return pData && pData->vnum != 0;
}

DWORD CPythonPlayer::GetItemCountByVnum(DWORD dwVnum)
{
    DWORD dwCount = 0;
    // Worn items are counted too, because equipment lives in this array; dragon souls are not. The
    // DWORD total can pass the range of a single stack: 200 and 100 give 300.
    for (const TItemData& c_rkData : m_aInventoryItem)
        if (c_rkData.vnum == dwVnum)
            dwCount += c_rkData.count;
    return dwCount;
}

void CPythonPlayer::MoveItemData(TItemPos SrcCell, TItemPos DstCell)
{
    TItemData* pSrc = __GetItemDataPtr(SrcCell);
    TItemData* pDst = __GetItemDataPtr(DstCell);
    // Swapping keeps an item in the destination by moving it to the source cell, and an empty
    // destination leaves the source empty. If either position is invalid, neither record changes.
    if (pSrc && pDst)
        std::swap(*pSrc, *pDst);
}

bool CPythonPlayer::IsEquipItem(TItemPos itemPos)
{
    if (itemPos.window_type != INVENTORY && itemPos.window_type != EQUIPMENT)
        return false;
    if (itemPos.cell < EQUIPMENT_SLOT_START || itemPos.cell >= EQUIPMENT_SLOT_END)
        return false;
    const TItemData* pData = __GetItemDataPtr(itemPos);
    if (!pData || pData->vnum == 0)
        return false;
    CItemManager* pItemMgr = CItemManager::InstancePtr();
    // Selecting replaces the item manager's current selection, and the pointer read below is that
    // selection, so no other selection may come between the two.
    if (!pItemMgr || !pItemMgr->SelectItemData(pData->vnum))
    {
        TraceError("Failed to find ItemData - CPythonPlayer::IsEquipItem(window_type=%d, iSlotindex=%d)\n",
                   itemPos.window_type, itemPos.cell);
        return false;
    }
    return pItemMgr->GetSelectedItemDataPointer()->IsEquipment();
}

bool CPythonPlayer::IsEquipmentSlot(TItemPos itemPos)
{
    // An empty cell passes as well, since no record is read. The upper bound is a different
    // constant from the one in IsEquipItem, so the two tests are not interchangeable.
    return (itemPos.window_type == INVENTORY || itemPos.window_type == EQUIPMENT) &&
           itemPos.cell >= EQUIPMENT_SLOT_START && itemPos.cell < EQUIPMENT_SCRIPT_SLOT_END;
}

bool CPythonPlayer::IsBeltInventorySlot(TItemPos itemPos)
{
    // Only the INVENTORY window counts: the same cell number given as EQUIPMENT is not a belt
    // slot.
    return itemPos.window_type == INVENTORY && itemPos.cell >= BELT_INVENTORY_SLOT_START &&
           itemPos.cell < BELT_INVENTORY_SLOT_END;
}
