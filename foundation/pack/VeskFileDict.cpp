#include "foundation/pack/VeskFileDict.h"

#include "foundation/log/Debug.h"

#include <algorithm>
#include <cstring>

void CVeskFileDict::InsertItem(CVeskPack* pkPack, SPackIndexEntry* pkInfo)
{
    m_items[pkInfo->filename_crc].push_back({pkPack, pkInfo});
}

void CVeskFileDict::UpdateItem(CVeskPack* pkPack, SPackIndexEntry* pkInfo)
{
    auto& items = m_items[pkInfo->filename_crc];
    if (items.empty())
    {
        items.push_back({pkPack, pkInfo});
        return;
    }
    SItem& first = items.front();
    if (std::strcmp(first.pkInfo->filename, pkInfo->filename) != 0)
    {
        TraceError("NAME_COLLISION: OLD: %s NEW: %s", first.pkInfo->filename, pkInfo->filename);
        return;
    }
    first = {pkPack, pkInfo};
}

const CVeskFileDict::SItem* CVeskFileDict::GetItem(DWORD dwFileNameHash, const char* c_szFileName) const
{
    const auto it = m_items.find(dwFileNameHash);
    if (it == m_items.end())
        return nullptr;
    for (const SItem& item : it->second)
        if (std::strcmp(item.pkInfo->filename, c_szFileName) == 0)
            return &item;
    return nullptr;
}

void CVeskFileDict::RemovePack(const CVeskPack* c_pkPack, std::span<const SPackIndexEntry> entries)
{
    for (const SPackIndexEntry& entry : entries)
    {
        const auto it = m_items.find(entry.filename_crc);
        if (it == m_items.end())
            continue;
        auto& items = it->second;
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [c_pkPack](const SItem& item) { return item.pkPack == c_pkPack; }),
                    items.end());
        if (items.empty())
            m_items.erase(it);
    }
}
