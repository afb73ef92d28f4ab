/*
 * Holds two independent boxes of item slots, each a flat vector sized when the box is opened. A
 * box has no slots before its open call, so opening must come before its items are set. Every
 * access by slot goes through SlotAt, which does the range check and the logging for both boxes.
 * Deleting an item resets its slot and never shortens the vector, so slot numbers stay put.
 */
#include "features/safebox/PythonSafeBox.h"

#include "foundation/log/Debug.h"

#include <algorithm>

namespace
{
// 9 rows give 45 slots. The clamp comes before the cast to size_t: -1 becomes 0 slots instead of a
// huge number, and 300 becomes 255 rows, 1275 slots.
size_t SlotCount(int iSize)
{
    return size_t(std::clamp(iSize, 0, 255)) * CPythonSafeBox::SAFEBOX_SLOT_X_COUNT;
}

// The slot, or null with the operation's strange-slot line (none without an operation name).
template <typename TVector>
auto SlotAt(TVector& rBox, DWORD dwSlotIndex, const char* c_szOperation) -> decltype(&rBox[0])
{
    // The index is unsigned, so this one test also refuses a negative slot cast by a caller: -1
    // arrives as 4294967295.
    if (dwSlotIndex < rBox.size())
        return &rBox[dwSlotIndex];
    // The cast back to int makes such a slot show as -1 in the log.
    if (c_szOperation)
        TraceError("CPythonSafeBox::%s(dwSlotIndex=%d) - Strange slot index", c_szOperation, int(dwSlotIndex));
    return nullptr;
}
} // namespace

void CPythonSafeBox::OpenSafeBox(int iSize)
{
    m_dwMoney = 0;
    // Overwrites every slot even when the size is unchanged, so nothing from an earlier opening
    // remains.
    m_ItemInstanceVector.assign(SlotCount(iSize), TItemData());
}

void CPythonSafeBox::OpenMall(int iSize)
{
    m_MallItemInstanceVector.assign(SlotCount(iSize), TItemData());
}

void CPythonSafeBox::SetItemData(DWORD dwSlotIndex, const TItemData& c_rItemData)
{
    if (TItemData* pSlot = SlotAt(m_ItemInstanceVector, dwSlotIndex, "SetItemData"))
        *pSlot = c_rItemData;
}

void CPythonSafeBox::DelItemData(DWORD dwSlotIndex)
{
    if (TItemData* pSlot = SlotAt(m_ItemInstanceVector, dwSlotIndex, "DelItemData"))
        *pSlot = TItemData();
}

void CPythonSafeBox::SetMallItemData(DWORD dwSlotIndex, const TItemData& c_rItemData)
{
    if (TItemData* pSlot = SlotAt(m_MallItemInstanceVector, dwSlotIndex, "SetMallItemData"))
        *pSlot = c_rItemData;
}

void CPythonSafeBox::DelMallItemData(DWORD dwSlotIndex)
{
    if (TItemData* pSlot = SlotAt(m_MallItemInstanceVector, dwSlotIndex, "DelMallItemData"))
        *pSlot = TItemData();
}

// True means the slot exists, not that it holds an item: an empty slot yields a default TItemData.
// On false the caller's pointer is left as it was.
bool CPythonSafeBox::GetItemData(DWORD dwSlotIndex, const TItemData** ppInstance) const
{
    const TItemData* pSlot = SlotAt(m_ItemInstanceVector, dwSlotIndex, "GetItemData");
    if (pSlot)
        *ppInstance = pSlot;
    return pSlot != nullptr;
}

bool CPythonSafeBox::GetMallItemData(DWORD dwSlotIndex, const TItemData** ppInstance) const
{
    const TItemData* pSlot = SlotAt(m_MallItemInstanceVector, dwSlotIndex, nullptr);
    if (pSlot)
        *ppInstance = pSlot;
    return pSlot != nullptr;
}

bool CPythonSafeBox::GetSlotItemID(DWORD dwSlotIndex, DWORD* pdwItemID) const
{
    const TItemData* pSlot = SlotAt(m_ItemInstanceVector, dwSlotIndex, "GetSlotItemID");
    if (pSlot)
        *pdwItemID = pSlot->vnum;
    return pSlot != nullptr;
}

// Unlike GetMallItemData this passes an operation name, so a slot out of range is logged.
bool CPythonSafeBox::GetMallSlotItemID(DWORD dwSlotIndex, DWORD* pdwItemID) const
{
    const TItemData* pSlot = SlotAt(m_MallItemInstanceVector, dwSlotIndex, "GetMallSlotItemID");
    if (pSlot)
        *pdwItemID = pSlot->vnum;
    return pSlot != nullptr;
}
