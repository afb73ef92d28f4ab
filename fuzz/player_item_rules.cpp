// The player's item rules on an item record and item table entries made of bytes: the record as a packet carries
// it (70 bytes), the item's table entry and the entry of the scroll, stone or key used on it (156 bytes each, as
// stored), then from the end the position, the code page, the belt cell and which records are filed. Every rule
// runs; none may crash, and the answers stay in their ranges: links within 1023 characters (the link text within
// 255), the result codes of each window, grades 0-9.
#include "actors/item/ItemManager.h"
#include "actors/item/ItemTable.h"
#include "characters/player/PlayerItemRules.h"
#include "characters/player/PythonPlayer.h"
#include "fuzz/support/Check.h"
#include "fuzz/support/QuietStderr.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace
{
struct SItemRulesWorld
{
    CItemManager items;
    CPythonPlayer player;
};

SItemRulesWorld& World()
{
    static SItemRulesWorld* s_pWorld = new SItemRulesWorld;
    return *s_pWorld;
}

using fuzzsupport::Check;

// A table entry from the next 156 bytes (zeros past the end), filed under the vnum.
void FileEntry(FuzzedDataProvider& rData, CItemManager& rItems, DWORD dwVnum)
{
    std::vector<uint8_t> bytes = rData.ConsumeBytes<uint8_t>(SItemTable::c_size);
    bytes.resize(SItemTable::c_size);
    SItemTable table = itemtable::Read(std::span<const BYTE, SItemTable::c_size>(bytes.data(), SItemTable::c_size));
    table.dwVnum = dwVnum;
    table.dwVnumRange = 0;
    rItems.MakeItemData(dwVnum)->SetItemTableData(&table);
}

// The link text of either layout (it holds no '|'; the name may): after the leading colour and "|H", or between
// the last "|H" and the closing "|h".
std::string LinkText(const std::string& c_rstrLink, UINT uCodePage)
{
    constexpr size_t c_uPrefix = 12; // "|cffffc700|H"
    if (uCodePage != playeritems::RIGHT_TO_LEFT_CODE_PAGE)
    {
        const size_t uEnd = c_rstrLink.find("|h", c_uPrefix);
        return uEnd == std::string::npos ? std::string() : c_rstrLink.substr(c_uPrefix, uEnd - c_uPrefix);
    }
    const size_t uStart = c_rstrLink.rfind("|H");
    if (uStart == std::string::npos || !c_rstrLink.ends_with("|h"))
        return std::string();
    return c_rstrLink.substr(uStart + 2, c_rstrLink.size() - 2 - (uStart + 2));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SItemRulesWorld& rWorld = World();
    rWorld.items.Destroy();
    rWorld.player.Clear();
    FuzzedDataProvider kData(data, size);

    std::vector<uint8_t> record = kData.ConsumeBytes<uint8_t>(sizeof(TItemData));
    record.resize(sizeof(TItemData));
    TItemData kItem;
    std::memcpy(&kItem, record.data(), sizeof(TItemData));
    const DWORD dwUsedVnum = kItem.vnum + 1;
    FileEntry(kData, rWorld.items, kItem.vnum);
    FileEntry(kData, rWorld.items, dwUsedVnum);

    const TItemPos itemPos{kData.ConsumeIntegral<BYTE>(), kData.ConsumeIntegral<WORD>()};
    const UINT uCodePage = kData.ConsumeBool() ? playeritems::RIGHT_TO_LEFT_CODE_PAGE : 949;
    const int iBeltCell = kData.ConsumeIntegral<int>();
    if (kData.ConsumeBool())
        rWorld.items.Destroy(); // neither is filed
    rWorld.player.SetItemData(itemPos, kItem);
    if (kData.ConsumeBool())
        rWorld.player.SetItemData(TItemPos{EQUIPMENT, CPythonPlayer::BELT_EQUIPMENT_CELL}, kItem);

    CPythonPlayer& rPlayer = rWorld.player;
    CItemManager& rItems = rWorld.items;
    const std::string strLink = playeritems::GetItemLink(rPlayer, rItems, itemPos, uCodePage);
    Check(strLink.size() <= playeritems::ITEM_LINK_MAX_LEN);
    const std::string strLinkText = LinkText(strLink, uCodePage);
    Check(strLink.empty() || (strLinkText.starts_with("item:") && strLinkText.find('|') == std::string::npos));
    Check(strLinkText.size() <= playeritems::ITEM_LINK_TEXT_MAX_LEN);

    Check(playeritems::GetISellItemPrice(rPlayer, rItems, itemPos) <= uint64_t(255) * 0xFFFFFFFFu / 5);
    playeritems::IsValuableItem(rPlayer, rItems, itemPos);
    const std::optional<int> oGrade = playeritems::GetItemGrade(rPlayer, rItems, itemPos);
    Check(!oGrade || (*oGrade >= 0 && *oGrade <= 9));
    playeritems::IsAvailableBeltInventoryCell(rPlayer, rItems, iBeltCell);

    for (const DWORD dwVnum : {dwUsedVnum, kItem.vnum})
    {
        const int iRefine = playeritems::CanRefine(rPlayer, rItems, dwVnum, itemPos);
        Check(iRefine == 0 || iRefine == 1 || (iRefine >= 5 && iRefine <= 7));
        const std::optional<int> oAttach = playeritems::CanAttachTesra(rPlayer, rItems, dwVnum, itemPos);
        Check(!oAttach || (*oAttach >= 0 && *oAttach <= 5));
        const std::optional<int> oDetach = playeritems::CanDetach(rPlayer, rItems, dwVnum, itemPos);
        Check(!oDetach || *oDetach == 0 || *oDetach == 1);
        const std::optional<int> oUnlock = playeritems::CanUnlock(rPlayer, rItems, dwVnum, itemPos);
        Check(!oUnlock || *oUnlock == 0 || *oUnlock == 1);
    }
    return 0;
}
