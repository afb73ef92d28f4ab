// An item table from outside. Odd first byte: the rest is the whole file. Even: the rest is what the block decodes
// to (a record count, then record bytes), wrapped in a well-formed file, so the records themselves get fuzzed past
// the cipher. Every lookup must then answer from what was filed.
#include "actors/item/ItemManager.h"
#include "foundation/settings/ItemValues.h"
#include "fuzz/support/QuietStderr.h"
#include "fuzz/support/TableFile.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::array<DWORD, 4> s_key = chosen::GetItemTableKey();
    if (size < 1)
        return 0;

    std::vector<BYTE> file;
    if (data[0] & 1)
        file.assign(data + 1, data + size);
    // The count is kept small so that a wrong one fails for want of bytes, not for its size.
    else if (size < 5 ||
             !fuzzsupport::MakeTableFile("TIPT", itemtable::LoadU32(data + 1) % 64, data + 5, size - 5, s_key, &file))
        return 0;

    CItemManager items;
    items.ReadItemTable("item_proto", file);
    for (const auto& [dwVnum, pItemData] : items.GetItemMap())
    {
        CItemData* pFound = nullptr;
        if (dwVnum != 0 && !items.GetItemDataPointer(dwVnum, &pFound))
            __builtin_trap();
        items.GetItemDataPointer(dwVnum + 1, &pFound);
        items.SelectItemData(dwVnum + 2);
        volatile size_t uLength = std::strlen(pItemData->GetName());
        (void)uLength;
        pItemData->GetUseTypeString();
        pItemData->GetIconImage();
    }
    items.Destroy();
    return 0;
}
