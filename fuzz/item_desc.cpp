// Item descriptions ("itemdesc.txt") from outside, over a few filed items: any bytes must split cleanly and never
// file a new item.
#include "actors/item/ItemManager.h"
#include "fuzz/support/QuietStderr.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CItemManager items;
    for (DWORD dwVnum : {0u, 1u, 10u, 27001u})
        items.MakeItemData(dwVnum)->SetDefaultItemData("icon/item/00001.tga");
    items.ReadItemDesc(std::span<const BYTE>(data, size));
    if (items.GetItemMap().size() != 4)
        __builtin_trap();
    for (const auto& [dwVnum, pItemData] : items.GetItemMap())
    {
        volatile size_t uLength = std::strlen(pItemData->GetDescription()) + std::strlen(pItemData->GetSummary());
        (void)uLength;
    }
    return 0;
}
