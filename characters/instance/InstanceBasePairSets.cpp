// The class-wide sets of character pairs at war: player against player, guild against guild, duels.
#include "characters/instance/InstanceBase.h"

#include <algorithm>

// Turns pairs of ids into single keys and keeps them in separate sets for players at war, guilds
// at war and duels. Inserting, removing and finding go through the same key function, so (7, 3)
// and (3, 7) name one entry. A key is a 32-bit hash, and the pair cannot be read back from it.
DWORD CInstanceBase::__GetPVPKey(DWORD dwSrc, DWORD dwDst)
{
    // Order-free: the smaller id first, then FNV-1 (from 0) over both ids' little-endian bytes.
    const DWORD adwID[2] = {std::min(dwSrc, dwDst), std::max(dwSrc, dwDst)};
    DWORD dwKey = 0;
    for (DWORD dwID : adwID)
        for (int iShift = 0; iShift < 32; iShift += 8)
            dwKey = (dwKey * 16777619u) ^ ((dwID >> iShift) & 0xFFu);
    return dwKey;
}

void CInstanceBase::InsertPVPKey(DWORD dwVIDSrc, DWORD dwVIDDst)
{
    ms_kSet_dwPVPKey.insert(__GetPVPKey(dwVIDSrc, dwVIDDst));
}

void CInstanceBase::RemovePVPKey(DWORD dwVIDSrc, DWORD dwVIDDst)
{
    // However often a pair was inserted, the set holds it once, so a single removal ends it;
    // removing an absent pair does nothing.
    ms_kSet_dwPVPKey.erase(__GetPVPKey(dwVIDSrc, dwVIDDst));
}

bool CInstanceBase::FindPVPKey(DWORD dwVIDSrc, DWORD dwVIDDst)
{
    return ms_kSet_dwPVPKey.contains(__GetPVPKey(dwVIDSrc, dwVIDDst));
}

void CInstanceBase::InsertGVGKey(DWORD dwSrcGuildID, DWORD dwDstGuildID)
{
    ms_kSet_dwGVGKey.insert(__GetPVPKey(dwSrcGuildID, dwDstGuildID));
}

void CInstanceBase::RemoveGVGKey(DWORD dwSrcGuildID, DWORD dwDstGuildID)
{
    ms_kSet_dwGVGKey.erase(__GetPVPKey(dwSrcGuildID, dwDstGuildID));
}

bool CInstanceBase::FindGVGKey(DWORD dwSrcGuildID, DWORD dwDstGuildID)
{
    return ms_kSet_dwGVGKey.contains(__GetPVPKey(dwSrcGuildID, dwDstGuildID));
}

void CInstanceBase::InsertDUELKey(DWORD dwVIDSrc, DWORD dwVIDDst)
{
    ms_kSet_dwDUELKey.insert(__GetPVPKey(dwVIDSrc, dwVIDDst));
}

bool CInstanceBase::FindDUELKey(DWORD dwVIDSrc, DWORD dwVIDDst)
{
    return ms_kSet_dwDUELKey.contains(__GetPVPKey(dwVIDSrc, dwVIDDst));
}

void CInstanceBase::ClearPVPKeySystem()
{
    // The victim set is emptied together with the three pair sets, so no old hostility outlives
    // the reset.
    ms_kSet_dwVictim.clear();
    ms_kSet_dwPVPKey.clear();
    ms_kSet_dwGVGKey.clear();
    ms_kSet_dwDUELKey.clear();
}
