// Hyperlink texts come from chat lines other players typed: any text gives a link that the lay-out can read back
// (the same colour prefix, the link part within its 255 characters) or the empty string.
#include "actors/item/ItemManager.h"
#include "features/chat/ItemLink.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace
{
CItemManager& Items()
{
    static CItemManager* s_pItems = []
    {
        auto* pItems = new CItemManager;
        for (DWORD dwVnum : {0x1u, 0x1a2bu, 0xffffffffu})
        {
            SItemTable table;
            table.dwVnum = dwVnum;
            std::strcpy(table.szLocaleName, "Item");
            pItems->MakeItemData(dwVnum)->SetItemTableData(&table);
        }
        return pItems;
    }();
    return *s_pItems;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Items();
    const std::string link = GetLinkFromHyperlink(std::string_view(reinterpret_cast<const char*>(data), size));
    if (link.empty())
        return 0;
    const std::string_view view(link);
    if (link.size() > 1023 || !(view.starts_with("|cfff1e6c0|Hitem:") || view.starts_with("|cffffc700|Hitem:")) ||
        !view.ends_with("|h[Item]|h|r") || link.size() > 12 + 255 + 12)
        std::abort();
    return 0;
}
