/*
 * Finds a packed file by the CRC of its name in an open-addressed table, then confirms the name
 * itself. InsertItem and UpdateItem file items through TakeSlot, GetItem looks them up through
 * FindSlot, and RemovePack takes a pack's items out again. A slot's bMore flag is set exactly
 * while m_more holds a non-empty list for its CRC, and the lookups rely on that. Slots move when
 * the table grows or one is freed, so a pointer from GetItem holds only until the next change.
 */
#include "foundation/pack/VeskFileDict.h"

#include "foundation/log/Debug.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace
{
constexpr size_t c_minCapacity = 16;

// strcmp of the entry's name with a name of known length, eight bytes a step.
bool IsEntryName(const SPackIndexEntry& c_rEntry, const char* c_szName, size_t length)
{
    // Such a name cannot fit an entry with its NUL, and the test keeps the index in the last line
    // inside the array.
    if (length >= PACK_FILENAME_SIZE)
        return false;
    size_t i = 0;
    for (; i + 8 <= length; i += 8)
    {
        uint64_t a, b;
        std::memcpy(&a, c_rEntry.filename + i, 8);
        std::memcpy(&b, c_szName + i, 8);
        if (a != b)
            return false;
    }
    for (; i < length; ++i)
        if (c_rEntry.filename[i] != c_szName[i])
            return false;
    // Without this, "ab" would match an entry named "abc".
    return c_rEntry.filename[length] == 0;
}

// At most 3/4 of the slots in use.
size_t CapacityFor(size_t count)
{
    // For 11 CRCs this gives 11 + 3 + 1 = 15, so 16 slots; for 12 it gives 17, so 32. Some slot is
    // therefore free at all times, which is what ends the probe loops.
    return std::max(c_minCapacity, std::bit_ceil(count + count / 3 + 1));
}
} // namespace

CVeskFileDict::SSlot* CVeskFileDict::FindSlot(DWORD crc)
{
    // This has to come before Home: with no slots m_shift is 64, and shifting a 64-bit value that
    // far is undefined.
    if (m_slots.empty())
        return nullptr;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = Home(crc);; i = (i + 1) & mask)
    {
        SSlot& slot = m_slots[i];
        if (!slot.first.pkPack)
            return nullptr;
        if (slot.crc == crc)
            return &slot;
    }
}

CVeskFileDict::SSlot& CVeskFileDict::TakeSlot(DWORD crc)
{
    if (SSlot* pSlot = FindSlot(crc))
        return *pSlot;
    // Growing comes before Home is computed, because Rehash changes the shift and moves the slots.
    if (CapacityFor(m_count + 1) > m_slots.size())
        Rehash(CapacityFor(m_count + 1));
    const size_t mask = m_slots.size() - 1;
    size_t i = Home(crc);
    while (m_slots[i].first.pkPack)
        i = (i + 1) & mask;
    ++m_count;
    m_slots[i].crc = crc;
    return m_slots[i];
}

// Frees the slot and moves later slots of its probe run back, so that no run is cut.
void CVeskFileDict::FreeSlot(SSlot& slot)
{
    const size_t mask = m_slots.size() - 1;
    size_t hole = size_t(&slot - m_slots.data());
    // With 16 slots and the hole at 3, an item at 4 whose home is 4 stays (0 < 1), while one at 5
    // whose home is 3 moves back (2 >= 2) and leaves the hole at 5.
    for (size_t i = (hole + 1) & mask; m_slots[i].first.pkPack; i = (i + 1) & mask)
    {
        // The slot may move into the hole when its home is not inside (hole, i].
        if (((i - Home(m_slots[i].crc)) & mask) >= ((i - hole) & mask))
        {
            m_slots[hole] = m_slots[i];
            hole = i;
        }
    }
    m_slots[hole] = SSlot{};
    --m_count;
}

void CVeskFileDict::Rehash(size_t capacity)
{
    std::vector<SSlot> old = std::exchange(m_slots, std::vector<SSlot>(capacity));
    // The capacity must be a power of two. For 16 the shift is 60, so Home keeps the top four bits
    // of the product, 0 to 15.
    m_shift = 64 - std::countr_zero(capacity);
    const size_t mask = capacity - 1;
    for (const SSlot& slot : old)
    {
        if (!slot.first.pkPack)
            continue;
        size_t i = Home(slot.crc);
        while (m_slots[i].first.pkPack)
            i = (i + 1) & mask;
        // The slot is copied with its bMore flag; the lists in m_more are keyed by CRC and need no
        // change.
        m_slots[i] = slot;
    }
}

void CVeskFileDict::Reserve(size_t count)
{
    if (CapacityFor(m_count + count) > m_slots.size())
        Rehash(CapacityFor(m_count + count));
}

void CVeskFileDict::Clear()
{
    m_slots.clear();
    m_shift = 64;
    m_count = 0;
    m_more.clear();
}

void CVeskFileDict::InsertItem(CVeskPack* pkPack, SPackIndexEntry* pkInfo)
{
    SSlot& slot = TakeSlot(pkInfo->filename_crc);
    if (!slot.first.pkPack)
    {
        slot.first = {pkPack, pkInfo};
        return;
    }
    m_more[slot.crc].push_back({pkPack, pkInfo});
    slot.bMore = true;
}

void CVeskFileDict::UpdateItem(CVeskPack* pkPack, SPackIndexEntry* pkInfo)
{
    SSlot& slot = TakeSlot(pkInfo->filename_crc);
    if (!slot.first.pkPack)
    {
        slot.first = {pkPack, pkInfo};
        return;
    }
    // Only the first item is compared; those waiting in m_more are neither checked nor replaced.
    if (std::strcmp(slot.first.pkInfo->filename, pkInfo->filename) != 0)
    {
        TraceError("NAME_COLLISION: OLD: %s NEW: %s", slot.first.pkInfo->filename, pkInfo->filename);
        return;
    }
    slot.first = {pkPack, pkInfo};
}

const CVeskFileDict::SItem* CVeskFileDict::GetItem(DWORD dwFileNameHash, const char* c_szFileName) const
{
    return GetItem(dwFileNameHash, c_szFileName, std::strlen(c_szFileName));
}

const CVeskFileDict::SItem* CVeskFileDict::GetItem(DWORD dwFileNameHash, const char* c_szFileName, size_t length) const
{
    const SSlot* pSlot = FindSlot(dwFileNameHash);
    if (!pSlot)
        return nullptr;
    if (IsEntryName(*pSlot->first.pkInfo, c_szFileName, length))
        return &pSlot->first;
    if (!pSlot->bMore)
        return nullptr;
    // The find needs no check for end, since bMore guarantees the list.
    for (const SItem& item : m_more.find(dwFileNameHash)->second)
        if (IsEntryName(*item.pkInfo, c_szFileName, length))
            return &item;
    return nullptr;
}

void CVeskFileDict::RemovePack(const CVeskPack* c_pkPack, std::span<const SPackIndexEntry> entries)
{
    const auto fromPack = [c_pkPack](const SItem& item) { return item.pkPack == c_pkPack; };
    for (const SPackIndexEntry& entry : entries)
    {
        SSlot* pSlot = FindSlot(entry.filename_crc);
        if (!pSlot)
            continue;
        std::vector<SItem>* pMore = nullptr;
        if (pSlot->bMore)
        {
            const auto it = m_more.find(pSlot->crc);
            pMore = &it->second;
            // The waiting list is purged before one of its items is promoted, so the new first
            // item belongs to another pack. Removing A from first A and waiting B, A leaves B as
            // first and drops the list.
            std::erase_if(*pMore, fromPack);
            if (fromPack(pSlot->first) && !pMore->empty())
            {
                pSlot->first = pMore->front();
                pMore->erase(pMore->begin());
            }
            if (pMore->empty())
            {
                m_more.erase(it);
                pSlot->bMore = false;
            }
        }
        // Still true only when no other pack has an item for this CRC, so freeing the slot loses
        // nothing and leaves no list behind.
        if (fromPack(pSlot->first))
            FreeSlot(*pSlot);
    }
}
