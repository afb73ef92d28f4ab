// The party records and the duel lists.
#include "characters/AbstractCharacterManager.h"
#include "characters/instance/InstanceBase.h"
#include "characters/manager/PythonCharacterManager.h"
#include "characters/player/PythonPlayer.h"
#include "foundation/log/Debug.h"

#include <cstring>

namespace
{
// Finds the instance for a VID and refreshes its text tail. A missing manager or a VID without an
// instance is passed over silently, so callers need not check first.
void RefreshTextTailOf(DWORD dwVID)
{
    IAbstractCharacterManager* pChrMgr = IAbstractCharacterManager::InstancePtr();
    if (CInstanceBase* pkInst = pChrMgr ? pChrMgr->GetInstancePtr(dwVID) : nullptr)
        pkInst->RefreshTextTail();
}
} // namespace

// Creates the record that the link, state and affect updates below look up by PID, so it has to
// run before them for each member.
void CPythonPlayer::AppendPartyMember(DWORD dwPID, const char* c_szName)
{
    SPartyMemberInfo kMember;
    kMember.dwPID = dwPID;
    // A null name is stored as an empty string, because building a std::string from a null pointer
    // is undefined.
    kMember.strName = c_szName ? c_szName : "";
    // emplace leaves an existing entry alone: appending the same PID twice keeps the first record
    // with its name, VID and affects.
    m_PartyMemberMap.emplace(dwPID, std::move(kMember));
}

void CPythonPlayer::LinkPartyMember(DWORD dwPID, DWORD dwVID)
{
    SPartyMemberInfo* pMember = nullptr;
    if (!GetPartyMemberPtr(dwPID, &pMember))
    {
        TraceError(" CPythonPlayer::LinkPartyMember(dwPID=%d, dwVID=%d) - Failed to find party member", dwPID, dwVID);
        return;
    }
    // The VID is stored before the refresh, so a lookup by VID made while the text tail is rebuilt
    // already finds this member.
    pMember->dwVID = dwVID;
    RefreshTextTailOf(dwVID);
}

// Takes the VID off the record but keeps the member, so lookups by PID and by name still succeed
// afterwards.
void CPythonPlayer::UnlinkPartyMember(DWORD dwPID)
{
    SPartyMemberInfo* pMember = nullptr;
    if (!GetPartyMemberPtr(dwPID, &pMember))
    {
        TraceError(" CPythonPlayer::UnlinkPartyMember(dwPID=%d) - Failed to find party member", dwPID);
        return;
    }
    // 0 stands for no instance; RemovePartyMember tests for it before it refreshes a text tail.
    pMember->dwVID = 0;
}

void CPythonPlayer::UpdatePartyMemberInfo(DWORD dwPID, BYTE byState, BYTE byHPPercentage)
{
    SPartyMemberInfo* pMember = nullptr;
    if (!GetPartyMemberPtr(dwPID, &pMember))
    {
        TraceError(" CPythonPlayer::UpdatePartyMemberInfo(dwPID=%d, byState=%d, byHPPercentage=%d) - Failed to find "
                   "character",
                   dwPID, byState, byHPPercentage);
        return;
    }
    pMember->byState = byState;
    pMember->byHPPercentage = byHPPercentage;
}

void CPythonPlayer::UpdatePartyMemberAffect(DWORD dwPID, BYTE byAffectSlotIndex, short sAffectNumber)
{
    // The slot indexes the sAffects array directly below, so it is tested before anything else.
    if (byAffectSlotIndex >= PARTY_AFFECT_SLOT_MAX_NUM)
    {
        TraceError(
            " CPythonPlayer::UpdatePartyMemberAffect(dwPID=%d, byAffectSlotIndex=%d, sAffectNumber=%d) - Strange "
            "affect slot index",
            dwPID, byAffectSlotIndex, sAffectNumber);
        return;
    }
    SPartyMemberInfo* pMember = nullptr;
    if (!GetPartyMemberPtr(dwPID, &pMember))
    {
        TraceError(" CPythonPlayer::UpdatePartyMemberAffect(dwPID=%d, byAffectSlotIndex=%d, sAffectNumber=%d) - Failed "
                   "to find character",
                   dwPID, byAffectSlotIndex, sAffectNumber);
        return;
    }
    pMember->sAffects[byAffectSlotIndex] = sAffectNumber;
}

void CPythonPlayer::RemovePartyMember(DWORD dwPID)
{
    auto it = m_PartyMemberMap.find(dwPID);
    if (it == m_PartyMemberMap.end())
        return;
    // The VID is copied out first, because erasing the entry destroys the record the iterator
    // points to.
    const DWORD dwVID = it->second.dwVID;
    // Erasing comes before the refresh, so the text tail is rebuilt when the player no longer
    // counts as a member.
    m_PartyMemberMap.erase(it);
    if (dwVID != 0)
        RefreshTextTailOf(dwVID);
}

// Empties the map first and then refreshes all player text tails in one pass, instead of one by
// one for each former member.
void CPythonPlayer::ExitParty()
{
    m_PartyMemberMap.clear();
    if (CPythonCharacterManager* pChrMgr = CPythonCharacterManager::InstancePtr())
        pChrMgr->RefreshAllPCTextTail();
}

// Hands out a pointer to the record inside the map, so writing through it changes the party. It
// must not be kept past RemovePartyMember or ExitParty, and it is left unset when the PID is
// unknown.
bool CPythonPlayer::GetPartyMemberPtr(DWORD dwPID, SPartyMemberInfo** ppPartyMemberInfo)
{
    auto it = m_PartyMemberMap.find(dwPID);
    if (it == m_PartyMemberMap.end())
        return false;
    *ppPartyMemberInfo = &it->second;
    return true;
}

// True means the PID is in the party, not that it has an instance: after UnlinkPartyMember the VID
// written here is 0.
bool CPythonPlayer::PartyMemberPIDToVID(DWORD dwPID, DWORD* pdwVID)
{
    auto it = m_PartyMemberMap.find(dwPID);
    if (it == m_PartyMemberMap.end())
        return false;
    *pdwVID = it->second.dwVID;
    return true;
}

// The map is keyed by PID, so the reverse search walks the records until one holds the VID. The
// output stays untouched when none does.
bool CPythonPlayer::PartyMemberVIDToPID(DWORD dwVID, DWORD* pdwPID)
{
    for (const auto& [dwPID, c_rkMember] : m_PartyMemberMap)
    {
        if (c_rkMember.dwVID == dwVID)
        {
            *pdwPID = dwPID;
            return true;
        }
    }
    return false;
}

bool CPythonPlayer::IsPartyMemberByVID(DWORD dwVID)
{
    DWORD dwPID = 0;
    return PartyMemberVIDToPID(dwVID, &dwPID);
}

// Both VIDs must belong to this player's own party; two members of some other party give false.
bool CPythonPlayer::IsSamePartyMember(DWORD dwVID1, DWORD dwVID2)
{
    return IsPartyMemberByVID(dwVID1) && IsPartyMemberByVID(dwVID2);
}

bool CPythonPlayer::IsPartyMemberByName(const char* c_szName)
{
    if (!c_szName)
        return false;
    // The names are compared by content and exactly, so a difference in case is no match.
    for (const auto& [dwPID, c_rkMember] : m_PartyMemberMap)
        if (c_rkMember.strName == c_szName)
            return true;
    return false;
}

// Challenge and revenge exclude each other: entering one set takes the VID out of the other, so
// the latest call decides.
void CPythonPlayer::RememberChallengeInstance(DWORD dwVID)
{
    m_RevengeInstanceSet.erase(dwVID);
    m_ChallengeInstanceSet.insert(dwVID);
}

void CPythonPlayer::RememberRevengeInstance(DWORD dwVID)
{
    m_ChallengeInstanceSet.erase(dwVID);
    m_RevengeInstanceSet.insert(dwVID);
}

// This set is independent of the other two, so a VID can be here and in the challenge or revenge
// set at once.
void CPythonPlayer::RememberCantFightInstance(DWORD dwVID)
{
    m_CantFightInstanceSet.insert(dwVID);
}

// Clears the VID from the three sets; erasing one that is absent does nothing, so it can be called
// for any VID.
void CPythonPlayer::ForgetInstance(DWORD dwVID)
{
    m_ChallengeInstanceSet.erase(dwVID);
    m_RevengeInstanceSet.erase(dwVID);
    m_CantFightInstanceSet.erase(dwVID);
}

bool CPythonPlayer::IsChallengeInstance(DWORD dwVID)
{
    return m_ChallengeInstanceSet.contains(dwVID);
}

bool CPythonPlayer::IsRevengeInstance(DWORD dwVID)
{
    return m_RevengeInstanceSet.contains(dwVID);
}

bool CPythonPlayer::IsCantFightInstance(DWORD dwVID)
{
    return m_CantFightInstanceSet.contains(dwVID);
}
