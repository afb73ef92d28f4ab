// The sell price, value, grade, belt and window rules of the player's items.
#include "characters/player/PlayerItemRules.h"

#include "actors/item/ItemData.h"
#include "actors/item/ItemManager.h"
#include "characters/player/PythonPlayer.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace playeritems
{
namespace
{
// The record at the position; null for a position outside its window.
const TItemData* ItemAt(CPythonPlayer& rPlayer, TItemPos itemPos)
{
    return rPlayer.GetItemDataPtr(itemPos);
}

// Folds the lookup's success flag and its output into one pointer, so callers have a single null
// test.
CItemData* TableEntry(CItemManager& rItems, DWORD dwVnum)
{
    CItemData* pItemData = nullptr;
    return rItems.GetItemDataPointer(dwVnum, &pItemData) ? pItemData : nullptr;
}

// The table entry of the item at the position; null for an invalid position or an unknown vnum.
CItemData* TableEntryAt(CPythonPlayer& rPlayer, CItemManager& rItems, TItemPos itemPos, const TItemData** ppItem)
{
    const TItemData* pItem = ItemAt(rPlayer, itemPos);
    *ppItem = pItem;
    // The record is handed out before the table is asked. A non-null result therefore means
    // *ppItem is set too, and callers use the record after testing only the table entry.
    return pItem ? TableEntry(rItems, pItem->vnum) : nullptr;
}

// The sockets by value: the record is packed, so its socket array may not be bound to a reference.
std::array<LONG, ITEM_SOCKET_SLOT_MAX_NUM> SocketsOf(const TItemData& c_rkItem)
{
    return {c_rkItem.alSockets[0], c_rkItem.alSockets[1], c_rkItem.alSockets[2]};
}

bool IsTypeOf(const CItemData& c_rkData, BYTE byType, BYTE bySubType)
{
    return c_rkData.GetType() == byType && c_rkData.GetSubType() == bySubType;
}
} // namespace

bool HasAnyAttribute(const TItemData& c_rkItem)
{
    return std::any_of(std::begin(c_rkItem.aAttr), std::end(c_rkItem.aAttr),
                       [](const SItemAttribute& c_rkAttr) { return c_rkAttr.bType != 0; });
}

uint64_t GetISellItemPrice(CPythonPlayer& rPlayer, CItemManager& rItems, TItemPos itemPos)
{
    const TItemData* pItem = nullptr;
    const CItemData* pItemData = TableEntryAt(rPlayer, rItems, itemPos, &pItem);
    if (!pItemData)
        return 0;
    const uint64_t uCount = pItem->count;
    const uint64_t uPrice = pItemData->GetISellItemPrice();
    // Here the table price is the number of pieces per gold, so it divides, and a price of 0 must
    // be caught first. Both divisions round down: 200 pieces at price 3 give 66, then 13.
    if (pItemData->IsFlag(ITEM_FLAG_COUNT_PER_1GOLD))
        return uPrice == 0 ? 0 : uCount / uPrice / 5;
    // Multiplying before dividing keeps the remainder in play: 3 pieces at price 7 give 21 / 5 =
    // 4, where 3 x (7 / 5) would give 3.
    return uCount * uPrice / 5;
}

std::optional<bool> IsValuableItem(CPythonPlayer& rPlayer, CItemManager& rItems, TItemPos itemPos)
{
    const TItemData* pItem = ItemAt(rPlayer, itemPos);
    // The other rules in this file read the table through TableEntry and leave the manager's
    // selection alone; this one replaces it, so a caller that relies on an earlier selection must
    // select again.
    if (!pItem || !rItems.SelectItemData(pItem->vnum))
        return std::nullopt;
    const CItemData* pItemData = rItems.GetSelectedItemDataPointer();
    const auto alSockets = SocketsOf(*pItem);
    const bool hasSocket = std::any_of(alSockets.begin(), alSockets.end(), [](LONG lSocket) { return lSocket != 0; });
    // The price is that of one piece, whatever the count, and the limit itself does not qualify:
    // 5000 without a socket is not valuable, 5001 is.
    return hasSocket || pItemData->GetISellItemPrice() > VALUABLE_ITEM_PRICE;
}

std::optional<int> GetItemGrade(CPythonPlayer& rPlayer, CItemManager& rItems, TItemPos itemPos)
{
    const TItemData* pItem = nullptr;
    const CItemData* pItemData = TableEntryAt(rPlayer, rItems, itemPos, &pItem);
    if (!pItemData)
        return std::nullopt;
    const char* c_szName = pItemData->GetName();
    const size_t uLength = std::strlen(c_szName);
    // An empty name has no last character, and uLength - 1 would wrap around.
    if (uLength == 0)
        return 0;
    const char cLast = c_szName[uLength - 1];
    // Only one character is read, so a name ending in \"+9\" has grade 9 and one ending in \"+10\"
    // has grade 0.
    return cLast >= '0' && cLast <= '9' ? cLast - '0' : 0;
}

bool IsEquippingBelt(CPythonPlayer& rPlayer)
{
    const TItemData* pBelt = ItemAt(rPlayer, TItemPos{EQUIPMENT, CPythonPlayer::BELT_EQUIPMENT_CELL});
    // The count decides, not the vnum: a record whose count is 0 is no worn belt.
    return pBelt && pBelt->count != 0;
}

bool IsAvailableBeltInventoryCell(CPythonPlayer& rPlayer, CItemManager& rItems, int iCell)
{
    if (!IsEquippingBelt(rPlayer))
        return false;
    // This test also keeps the table index below within 0 to 15, so it has to come before the
    // subtraction.
    if (iCell < CPythonPlayer::BELT_INVENTORY_SLOT_START || iCell >= CPythonPlayer::BELT_INVENTORY_SLOT_END)
        return false;
    const TItemData* pBelt = nullptr;
    const CItemData* pBeltData =
        TableEntryAt(rPlayer, rItems, TItemPos{EQUIPMENT, CPythonPlayer::BELT_EQUIPMENT_CELL}, &pBelt);
    if (!pBeltData)
        return false;
    // The required values do not rise steadily with the cell. Cell 245 is index 3 and needs 6,
    // while cell 246 is index 4 and needs 3, so a belt of value 5 opens the second but not the
    // first.
    const LONG lRequired = c_abyBeltCellRequiredValue[size_t(iCell - CPythonPlayer::BELT_INVENTORY_SLOT_START)];
    return pBeltData->GetValue(0) >= lRequired;
}

// The order of the tests decides which answer the window gets: an equipment cell is reported
// before a wrong scroll, and a wrong scroll before an unknown item. Missing table entries answer
// REFINE_CANT here, not std::nullopt.
int CanRefine(CPythonPlayer& rPlayer, CItemManager& rItems, DWORD dwScrollVnum, TItemPos itemPos)
{
    if (rPlayer.IsEquipmentSlot(itemPos))
        return REFINE_CANT_REFINE_TESRA_TO_EQUIPMENT;
    const CItemData* pScroll = TableEntry(rItems, dwScrollVnum);
    if (!pScroll || !IsTypeOf(*pScroll, ITEM_TYPE_USE, USE_TUNING))
        return REFINE_CANT;
    const TItemData* pItem = nullptr;
    const CItemData* pItemData = TableEntryAt(rPlayer, rItems, itemPos, &pItem);
    if (!pItemData)
        return REFINE_CANT;
    // Tested before the next grade, so a rod gets its own answer even if it has a refined item.
    if (pItemData->GetType() == ITEM_TYPE_ROD)
        return REFINE_CANT_REFINE_ROD;
    return pItemData->HasRefinedItem() ? REFINE_OK : REFINE_NOT_NEXT_GRADE_ITEM;
}

// The equipment test comes before the table lookups, so an equipment cell gets its answer even
// when the stone or the item is unknown.
std::optional<int> CanAttachTesra(CPythonPlayer& rPlayer, CItemManager& rItems, DWORD dwTesraVnum, TItemPos itemPos)
{
    if (rPlayer.IsEquipmentSlot(itemPos))
        return ATTACH_TESRA_CANT_ATTACH_TO_EQUIPMENT;
    const CItemData* pTesra = TableEntry(rItems, dwTesraVnum);
    const TItemData* pItem = nullptr;
    const CItemData* pItemData = TableEntryAt(rPlayer, rItems, itemPos, &pItem);
    if (!pTesra || !pItemData)
        return std::nullopt;
    // One shared wear flag is enough. A stone or an item with no wear flags at all matches
    // nothing.
    if ((pTesra->GetWearFlags() & pItemData->GetWearFlags()) == 0)
        return ATTACH_TESRA_NOT_MATCHABLE_ITEM;
    if (pItemData->GetType() == ITEM_TYPE_ROD)
        return ATTACH_TESRA_CANT;

    const BYTE bySubType = pTesra->GetSubType();
    bool hasSilverSocket = false;
    // A normal stone takes a silver or a gold socket, a gold stone only a gold one. With sockets
    // 1, 2, 0 a gold stone passes over the first, noting the silver, and is accepted at the
    // second; with 1, 0, 0 the loop ends and the noted silver selects the missing-gold answer.
    for (const LONG lSocket : SocketsOf(*pItem))
    {
        if (bySubType == TESRA_NORMAL && (lSocket == TESRA_SOCKET_TYPE_SILVER || lSocket == TESRA_SOCKET_TYPE_GOLD))
            return ATTACH_TESRA_OK;
        if (bySubType == TESRA_GOLD && lSocket == TESRA_SOCKET_TYPE_GOLD)
            return ATTACH_TESRA_OK;
        hasSilverSocket = hasSilverSocket || lSocket == TESRA_SOCKET_TYPE_SILVER;
    }
    if (bySubType == TESRA_GOLD && hasSilverSocket)
        return ATTACH_TESRA_NOT_EXIST_GOLD_SOCKET;
    // A stone of any other sub-type also ends here, since neither test in the loop accepts it.
    return ATTACH_TESRA_NO_MATCHABLE_SOCKET;
}

std::optional<int> CanDetach(CPythonPlayer& rPlayer, CItemManager& rItems, DWORD dwScrollVnum, TItemPos itemPos)
{
    const CItemData* pScroll = TableEntry(rItems, dwScrollVnum);
    if (!pScroll)
        return std::nullopt;
    // A known scroll of the wrong kind is a plain refusal, given before the item is looked up;
    // only an unknown vnum leaves the question without an answer.
    if (!IsTypeOf(*pScroll, ITEM_TYPE_USE, USE_DETACHMENT))
        return DETACH_TESRA_CANT;
    const TItemData* pItem = nullptr;
    const CItemData* pItemData = TableEntryAt(rPlayer, rItems, itemPos, &pItem);
    if (!pItemData)
        return std::nullopt;
    // A costume with attributes is accepted on those alone, without the refineable flag or a
    // filled socket. One without attributes still goes on to the socket test.
    if (pItemData->GetType() == ITEM_TYPE_COSTUME && HasAnyAttribute(*pItem))
        return DETACH_TESRA_OK;
    // A socket holding a stone: anything but none, silver or gold, compared unsigned so negative values count.
    const auto alSockets = SocketsOf(*pItem);
    // Both conditions must hold, so a filled socket in an item without the refineable flag is
    // refused. Value 2 is an open gold socket and does not count; 3 does, and so does -1, which
    // compares as 4294967295.
    if (pItemData->IsFlag(ITEM_FLAG_REFINEABLE) &&
        std::any_of(alSockets.begin(), alSockets.end(),
                    [](LONG lSocket) { return DWORD(lSocket) > TESRA_SOCKET_TYPE_GOLD; }))
        return DETACH_TESRA_OK;
    return DETACH_TESRA_CANT;
}

// The key is judged before the item, so a known item that is no key answers 0 even for an invalid
// position. The final answer rests on the two item types alone.
std::optional<int> CanUnlock(CPythonPlayer& rPlayer, CItemManager& rItems, DWORD dwKeyVnum, TItemPos itemPos)
{
    const CItemData* pKey = TableEntry(rItems, dwKeyVnum);
    if (!pKey)
        return std::nullopt;
    if (pKey->GetType() != ITEM_TYPE_TREASURE_KEY)
        return 0;
    const TItemData* pItem = nullptr;
    const CItemData* pItemData = TableEntryAt(rPlayer, rItems, itemPos, &pItem);
    if (!pItemData)
        return std::nullopt;
    return pItemData->GetType() == ITEM_TYPE_TREASURE_BOX ? 1 : 0;
}
} // namespace playeritems
