#pragma once
// The rules the item windows ask before they send anything: an owned item's chat link, its sell price, whether it
// counts as valuable, its grade, the belt cells a worn belt opens, and the answers of the refine, stone, detach and
// key windows. Each reads the player's item records and the item table and changes nothing.
// A rule whose answer needs a table entry that is missing answers std::nullopt; the script rows raise on it.
#include "characters/ItemData.h"
#include "platform/Types.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class CItemManager;
class CPythonPlayer;

namespace playeritems
{
enum ERefineResult
{
    REFINE_CANT = 0,
    REFINE_OK = 1,
    REFINE_ALREADY_MAX_SOCKET_COUNT = 2,
    REFINE_NEED_MORE_GOOD_SCROLL = 3,
    REFINE_CANT_MAKE_SOCKET_ITEM = 4,
    REFINE_NOT_NEXT_GRADE_ITEM = 5,
    REFINE_CANT_REFINE_TESRA_TO_EQUIPMENT = 6,
    REFINE_CANT_REFINE_ROD = 7,
};

enum EAttachTesraResult
{
    ATTACH_TESRA_CANT = 0,
    ATTACH_TESRA_OK = 1,
    ATTACH_TESRA_NOT_MATCHABLE_ITEM = 2,
    ATTACH_TESRA_NO_MATCHABLE_SOCKET = 3,
    ATTACH_TESRA_NOT_EXIST_GOLD_SOCKET = 4,
    ATTACH_TESRA_CANT_ATTACH_TO_EQUIPMENT = 5,
};

enum EDetachTesraResult
{
    DETACH_TESRA_CANT = 0,
    DETACH_TESRA_OK = 1,
};

// Item types, sub-types, flags and socket values the rules look at.
enum
{
    ITEM_TYPE_USE = 3,
    ITEM_TYPE_ROD = 13,
    ITEM_TYPE_TREASURE_BOX = 20,
    ITEM_TYPE_TREASURE_KEY = 21,
    ITEM_TYPE_COSTUME = 28,

    USE_TUNING = 2,
    USE_DETACHMENT = 14,

    TESRA_NORMAL = 0,
    TESRA_GOLD = 1,

    ITEM_FLAG_REFINEABLE = 1,
    ITEM_FLAG_COUNT_PER_1GOLD = 8,

    TESRA_SOCKET_TYPE_NONE = 0,
    TESRA_SOCKET_TYPE_SILVER = 1,
    TESRA_SOCKET_TYPE_GOLD = 2,

    VALUABLE_ITEM_PRICE = 5000,

    ITEM_LINK_TEXT_MAX_LEN = 255,
    ITEM_LINK_MAX_LEN = 1023,
    RIGHT_TO_LEFT_CODE_PAGE = 1256,
};

// The belt value each belt cell (INVENTORY 242-257, in order) needs.
inline constexpr std::array<BYTE, 16> c_abyBeltCellRequiredValue = {1, 2, 4, 6, 3, 3, 4, 6, 5, 5, 5, 6, 7, 7, 7, 7};

// Whether any of the 15 attributes has a type.
bool HasAnyAttribute(const TItemData& c_rkItem);

// The chat hyperlink of the item at the position in the layout of the code page; "" for an invalid position or an
// item the table does not know.
std::string GetItemLink(CPythonPlayer& rPlayer, CItemManager& rItems, TItemPos itemPos, UINT uCodePage);
// The link text alone ("item:vnum:flags:socket0:socket1:socket2" and the set attributes), and the whole link.
std::string MakeItemLinkText(const TItemData& c_rkItem);
std::string MakeItemLink(const std::string& c_rstrLinkText, const char* c_szItemName, bool hasAttribute,
                         UINT uCodePage);

// The sell price: count x table price / 5, or count / table price / 5 for items sold by the gold; 0 without a
// table entry or (sold by the gold) a price of 0. In 64 bits: 255 x a 32-bit price does not fit in 32.
uint64_t GetISellItemPrice(CPythonPlayer& rPlayer, CItemManager& rItems, TItemPos itemPos);
// Selects the item's table entry (as the item module's selection) and answers whether a socket is set or the price
// is above 5000.
std::optional<bool> IsValuableItem(CPythonPlayer& rPlayer, CItemManager& rItems, TItemPos itemPos);
// The digit that ends the item's name, 0 when it ends otherwise.
std::optional<int> GetItemGrade(CPythonPlayer& rPlayer, CItemManager& rItems, TItemPos itemPos);

// Whether a belt is worn (a record with a count at EQUIPMENT cell 203).
bool IsEquippingBelt(CPythonPlayer& rPlayer);
// Whether the worn belt opens the belt cell; false without a belt, for a belt the table does not know and for a
// cell outside 242-257.
bool IsAvailableBeltInventoryCell(CPythonPlayer& rPlayer, CItemManager& rItems, int iCell);

// The internal equipment test of the refine and stone windows: cells 180-211 of INVENTORY or EQUIPMENT.
bool IsRefineEquipmentSlot(TItemPos itemPos);

int CanRefine(CPythonPlayer& rPlayer, CItemManager& rItems, DWORD dwScrollVnum, TItemPos itemPos);
std::optional<int> CanAttachTesra(CPythonPlayer& rPlayer, CItemManager& rItems, DWORD dwTesraVnum, TItemPos itemPos);
std::optional<int> CanDetach(CPythonPlayer& rPlayer, CItemManager& rItems, DWORD dwScrollVnum, TItemPos itemPos);
std::optional<int> CanUnlock(CPythonPlayer& rPlayer, CItemManager& rItems, DWORD dwKeyVnum, TItemPos itemPos);
} // namespace playeritems
