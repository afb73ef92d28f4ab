#pragma once
// The two item stores the server keeps for the player, as it reports them: the safe box with its money, and the mall
// box of items bought in the item shop. Both are rows of five slots; the server opens one with its row count, then
// sends its items slot by slot.
#include "characters/ItemData.h"
#include "foundation/base/Singleton.h"

#include <vector>

class CPythonSafeBox : public CSingleton<CPythonSafeBox>
{
public:
    enum
    {
        SAFEBOX_SLOT_X_COUNT = 5,
        SAFEBOX_SLOT_Y_COUNT = 9,
        SAFEBOX_PAGE_SIZE = SAFEBOX_SLOT_X_COUNT * SAFEBOX_SLOT_Y_COUNT,
    };

    CPythonSafeBox() = default;
    ~CPythonSafeBox() override = default;

    // Row counts are the open packets' size byte: a count outside 0 to 255 is taken as the nearest of them.
    // Money becomes 0; the safe box is rows x 5 empty slots.
    void OpenSafeBox(int iSize);
    // The mall box is rows x 5 empty slots; the money stays.
    void OpenMall(int iSize);

    // A slot at or beyond the box's size changes nothing, answers false and logs (the mall reader silently).
    void SetItemData(DWORD dwSlotIndex, const TItemData& c_rItemData);
    void DelItemData(DWORD dwSlotIndex);
    void SetMallItemData(DWORD dwSlotIndex, const TItemData& c_rItemData);
    void DelMallItemData(DWORD dwSlotIndex);
    // Valid until the next open of that box.
    bool GetItemData(DWORD dwSlotIndex, const TItemData** ppInstance) const;
    bool GetMallItemData(DWORD dwSlotIndex, const TItemData** ppInstance) const;
    bool GetSlotItemID(DWORD dwSlotIndex, DWORD* pdwItemID) const;
    bool GetMallSlotItemID(DWORD dwSlotIndex, DWORD* pdwItemID) const;

    DWORD GetCurrentSafeBoxSize() const { return DWORD(m_ItemInstanceVector.size()); }
    DWORD GetMallSize() const { return DWORD(m_MallItemInstanceVector.size()); }

    void SetMoney(DWORD dwMoney) { m_dwMoney = dwMoney; }
    DWORD GetMoney() const { return m_dwMoney; }

private:
    std::vector<TItemData> m_ItemInstanceVector;
    std::vector<TItemData> m_MallItemInstanceVector;
    DWORD m_dwMoney = 0;
};
