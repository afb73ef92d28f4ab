#pragma once
// Every packed file of every registered pack, by the CRC of its normalised name; items of one CRC keep the order in
// which they were filed.
#include "foundation/pack/PackIndex.h"

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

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
    // The same, for a name whose length is known (no NUL inside it).
    const SItem* GetItem(DWORD dwFileNameHash, const char* c_szFileName, size_t length) const;

    // Drops every item that points into the pack's entries.
    void RemovePack(const CVeskPack* c_pkPack, std::span<const SPackIndexEntry> entries);
    void Clear();
    // Room for this many more CRCs.
    void Reserve(size_t count);
    // The number of CRCs filed.
    size_t GetCRCCount() const { return m_count; }

private:
    // Every read looks a name up here, so the table is flat: a power-of-two array probed linearly from the slot the
    // CRC hashes to, no more than 3/4 full. A slot holds the first item of its CRC; the rare later ones (the same
    // name in several packs, or another name of the same CRC) wait in m_more in filing order.
    struct SSlot
    {
        DWORD crc = 0;
        bool bMore = false;
        SItem first; // pkPack null: the slot is free
    };

    size_t Home(DWORD crc) const { return size_t((uint64_t(crc) * 0x9E3779B97F4A7C15ull) >> m_shift); }
    SSlot* FindSlot(DWORD crc);
    const SSlot* FindSlot(DWORD crc) const { return const_cast<CVeskFileDict*>(this)->FindSlot(crc); }
    // The CRC's slot, taken when it has none.
    SSlot& TakeSlot(DWORD crc);
    void FreeSlot(SSlot& slot);
    void Rehash(size_t capacity);

    std::vector<SSlot> m_slots;
    int m_shift = 64;
    size_t m_count = 0;
    std::unordered_map<DWORD, std::vector<SItem>> m_more;
};
