#pragma once
// A ring of nodes waiting for work. A node keeps the address of its entry so that it can clear it in place when it
// goes away; popping skips cleared entries.
#include <cstddef>
#include <vector>

class SpherePack;

class SpherePackFifo
{
public:
    // pkSlotMember: the member of SpherePack that holds the node's entry in this ring.
    SpherePackFifo(size_t uCapacity, SpherePack** SpherePack::*pkSlotMember);
    SpherePackFifo(const SpherePackFifo&) = delete;
    SpherePackFifo& operator=(const SpherePackFifo&) = delete;

    // The entry written, which the node stores in its slot member.
    SpherePack** Push(SpherePack* pkNode);
    // The next live node, or none when only cleared entries (or nothing) remain.
    SpherePack* Pop();
    // The next entry, none when it was cleared; nothing is left when the count is 0.
    SpherePack* PopEntry();

    // Entries, cleared ones included.
    size_t GetCount() const { return m_uCount; }
    size_t GetCapacity() const { return m_apkEntries.size(); }

private:
    // Drops the cleared entries so that a full ring can take more; moves the nodes' slots along.
    void Compact();

    std::vector<SpherePack*> m_apkEntries;
    SpherePack** SpherePack::*m_pkSlotMember;
    size_t m_uCount = 0;
    size_t m_uWrite = 0;
    size_t m_uRead = 0;
};
