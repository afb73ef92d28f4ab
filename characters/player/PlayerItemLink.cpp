// The chat hyperlink of an owned item: the link text names the item's number, flags, sockets and set attributes,
// the colour tells whether any attribute is set, and right-to-left pages put the name first.
#include "actors/item/ItemData.h"
#include "actors/item/ItemManager.h"
#include "characters/player/PlayerItemRules.h"
#include "characters/player/PythonPlayer.h"

#include <algorithm>
#include <cstdio>

namespace playeritems
{
namespace
{
// Builds the chat text of an item from its record and its table entry, and stores nothing.
// GetItemLink finds both, lets MakeItemLinkText write the record's numbers and passes the result
// to MakeItemLink, which adds the colour, the tags and the name. Both steps cut their result to a
// fixed maximum length.
constexpr const char* c_szColourWithAttribute = "ffffc700";
constexpr const char* c_szColourPlain = "fff1e6c0";

void AppendFormat(std::string& rstrOut, size_t uLimit, const char* c_szFormat, auto... args)
{
    char szPiece[64];
    const int iLength = std::snprintf(szPiece, sizeof(szPiece), c_szFormat, args...);
    // snprintf returns the length the whole text would have had, so it is capped at the 63
    // characters the buffer can hold before its terminator. The longest piece, \"item:\" with five
    // fields of eight hex digits, takes 49.
    if (iLength > 0)
        rstrOut.append(szPiece, std::min(size_t(iLength), sizeof(szPiece) - 1));
    if (rstrOut.size() > uLimit)
        rstrOut.resize(uLimit);
}
} // namespace

std::string MakeItemLinkText(const TItemData& c_rkItem)
{
    std::string strText;
    // The casts print a negative socket as its 32-bit pattern: -1 becomes ffffffff.
    AppendFormat(strText, ITEM_LINK_TEXT_MAX_LEN, "item:%x:%x:%x:%x:%x", c_rkItem.vnum, c_rkItem.flags,
                 DWORD(c_rkItem.alSockets[0]), DWORD(c_rkItem.alSockets[1]), DWORD(c_rkItem.alSockets[2]));
    // Unset attributes leave no gap, so the text does not tell which slot an attribute came from.
    // Type 10 with value -5 adds \":a:-5\".
    for (const SItemAttribute& c_rkAttr : c_rkItem.aAttr)
        if (c_rkAttr.bType != 0)
            AppendFormat(strText, ITEM_LINK_TEXT_MAX_LEN, ":%x:%d", unsigned(c_rkAttr.bType), int(c_rkAttr.sValue));
    return strText;
}

std::string MakeItemLink(const std::string& c_rstrLinkText, const char* c_szItemName, bool hasAttribute, UINT uCodePage)
{
    const std::string strColour = hasAttribute ? c_szColourWithAttribute : c_szColourPlain;
    std::string strLink;
    if (uCodePage == RIGHT_TO_LEFT_CODE_PAGE)
        strLink = " |h|r[" + std::string(c_szItemName) + "]|c" + strColour + "|H" + c_rstrLinkText + "|h";
    else
        strLink = "|c" + strColour + "|H" + c_rstrLinkText + "|h[" + std::string(c_szItemName) + "]|h|r";
    // The limit covers the tags and the name as well as the link text, and the cut takes from the
    // end.
    if (strLink.size() > ITEM_LINK_MAX_LEN)
        strLink.resize(ITEM_LINK_MAX_LEN);
    return strLink;
}

std::string GetItemLink(CPythonPlayer& rPlayer, CItemManager& rItems, TItemPos itemPos, UINT uCodePage)
{
    const TItemData* pItem = rPlayer.GetItemDataPtr(itemPos);
    CItemData* pItemData = nullptr;
    if (!pItem || !rItems.GetItemDataPointer(pItem->vnum, &pItemData))
        return "";
    return MakeItemLink(MakeItemLinkText(*pItem), pItemData->GetName(), HasAnyAttribute(*pItem), uCodePage);
}
} // namespace playeritems
