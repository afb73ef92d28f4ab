#include "graphics/culling/SpherePackFifo.h"

#include "graphics/culling/SpherePack.h"

SpherePackFifo::SpherePackFifo(size_t uCapacity, SpherePack** SpherePack::*pkSlotMember)
    : m_apkEntries(uCapacity ? uCapacity : 1, nullptr), m_pkSlotMember(pkSlotMember)
{
}

SpherePack** SpherePackFifo::Push(SpherePack* pkNode)
{
    if (m_uCount == m_apkEntries.size())
        Compact();
    // A node is queued at most once and the ring holds as many entries as the pool has nodes, so after dropping
    // the cleared entries there is room.
    if (m_uCount == m_apkEntries.size())
        return nullptr;
    SpherePack** ppkEntry = &m_apkEntries[m_uWrite];
    *ppkEntry = pkNode;
    m_uWrite = (m_uWrite + 1) % m_apkEntries.size();
    ++m_uCount;
    return ppkEntry;
}

SpherePack* SpherePackFifo::Pop()
{
    while (m_uCount)
        if (SpherePack* pkNode = PopEntry())
            return pkNode;
    return nullptr;
}

SpherePack* SpherePackFifo::PopEntry()
{
    if (!m_uCount)
        return nullptr;
    SpherePack* pkNode = m_apkEntries[m_uRead];
    m_apkEntries[m_uRead] = nullptr;
    m_uRead = (m_uRead + 1) % m_apkEntries.size();
    --m_uCount;
    return pkNode;
}

void SpherePackFifo::Compact()
{
    // In place: the live entries close up behind the read position, so nothing is allocated.
    const size_t uCapacity = m_apkEntries.size();
    size_t uTo = m_uRead, uLive = 0;
    for (size_t i = 0, uFrom = m_uRead; i < m_uCount; ++i, uFrom = (uFrom + 1) % uCapacity)
    {
        SpherePack* pkNode = m_apkEntries[uFrom];
        if (!pkNode)
            continue;
        m_apkEntries[uFrom] = nullptr;
        m_apkEntries[uTo] = pkNode;
        pkNode->*m_pkSlotMember = &m_apkEntries[uTo];
        uTo = (uTo + 1) % uCapacity;
        ++uLive;
    }
    m_uCount = uLive;
    m_uWrite = uTo;
}
