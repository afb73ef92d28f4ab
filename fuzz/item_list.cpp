// An item list ("item_list.txt") from outside: any bytes must split into lines cleanly, and every line that files an
// item must leave it findable.
#include "actors/item/ItemManager.h"
#include "fuzz/support/QuietStderr.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CItemManager items;
    items.ReadItemList("item_list.txt", std::span<const BYTE>(data, size));
    for (const auto& [dwVnum, pItemData] : items.GetItemMap())
    {
        if (items.MakeItemData(dwVnum) != pItemData)
            __builtin_trap();
        pItemData->GetIconImage();
    }
    return 0;
}
