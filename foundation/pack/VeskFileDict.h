#pragma once
// Every packed file of every registered pack, by the CRC of its normalised name; items of one CRC keep the order in
// which they were filed.
#include "foundation/pack/PackIndex.h"

#include <boost/container/small_vector.hpp>
#include <span>
#include <unordered_map>

class CVeskPack;

class CVeskFileDict
{
public:
    struct SItem
    {
        CVeskPack* pkPack = nullptr;       // not owned
        SPackIndexEntry* pkInfo = nullptr; // owned by the pack
    };

    // Files a new item after those of the same CRC.
    void InsertItem(CVeskPack* pkPack, SPackIndexEntry* pkInfo);
    // Takes the name over when the first item of its CRC has the same name; a different name is a collision that
    // is logged and changes nothing.
    void UpdateItem(CVeskPack* pkPack, SPackIndexEntry* pkInfo);
    // The first item of the CRC whose entry has exactly this name.
    const SItem* GetItem(DWORD dwFileNameHash, const char* c_szFileName) const;

    // Drops every item that points into the pack's entries.
    void RemovePack(const CVeskPack* c_pkPack, std::span<const SPackIndexEntry> entries);
    void Clear() { m_items.clear(); }
    void Reserve(size_t count) { m_items.reserve(count); }

private:
    std::unordered_map<DWORD, boost::container::small_vector<SItem, 1>> m_items;
};
