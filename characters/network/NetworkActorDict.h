#pragma once
// The records by VID, ascending, in one contiguous vector: the step walks all of them every frame, which a tree of
// nodes makes several times slower. VIDs mostly arrive in ascending order, so most insertions append.
#include "characters/network/NetworkActorData.h"
#include "platform/Types.h"

#include <algorithm>
#include <vector>

class CNetworkActorDict
{
public:
    using TVector = std::vector<SNetworkActorData>;

    SNetworkActorData* Find(DWORD dwVID)
    {
        const auto it = __LowerBound(dwVID);
        return it != m_kVct_kData.end() && it->m_dwVID == dwVID ? &*it : nullptr;
    }
    const SNetworkActorData* Find(DWORD dwVID) const { return const_cast<CNetworkActorDict*>(this)->Find(dwVID); }

    // Stores a copy under its VID, replacing any record of that VID; the reference lasts until the next change.
    SNetworkActorData& InsertOrAssign(const SNetworkActorData& c_rkData)
    {
        const auto it = __LowerBound(c_rkData.m_dwVID);
        if (it != m_kVct_kData.end() && it->m_dwVID == c_rkData.m_dwVID)
            return *it = c_rkData;
        return *m_kVct_kData.insert(it, c_rkData);
    }

    void Erase(DWORD dwVID)
    {
        const auto it = __LowerBound(dwVID);
        if (it != m_kVct_kData.end() && it->m_dwVID == dwVID)
            m_kVct_kData.erase(it);
    }

    // Erases the records of the VIDs, given ascending, in one pass.
    void EraseSorted(const std::vector<DWORD>& c_rkVct_dwVID)
    {
        if (c_rkVct_dwVID.empty())
            return;
        std::erase_if(m_kVct_kData, [&](const SNetworkActorData& c_rkData)
                      { return std::binary_search(c_rkVct_dwVID.begin(), c_rkVct_dwVID.end(), c_rkData.m_dwVID); });
    }

    void Clear() { m_kVct_kData.clear(); }
    size_t Size() const { return m_kVct_kData.size(); }
    TVector::iterator begin() { return m_kVct_kData.begin(); }
    TVector::iterator end() { return m_kVct_kData.end(); }

private:
    TVector::iterator __LowerBound(DWORD dwVID)
    {
        return std::lower_bound(m_kVct_kData.begin(), m_kVct_kData.end(), dwVID,
                                [](const SNetworkActorData& c_rkData, DWORD dwKey)
                                { return c_rkData.m_dwVID < dwKey; });
    }

    TVector m_kVct_kData;
};
