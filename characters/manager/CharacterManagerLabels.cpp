// Name-label refreshes after PVP, guild-war, guild-mark and display changes; the point effects; the state text.
#include "characters/instance/InstanceBase.h"
#include "characters/manager/PythonCharacterManager.h"
#include "effects/manager/EffectManager.h"

#include <cstdio>

// The key is stored before the labels are refreshed, so they are rebuilt from the new relation;
// RemovePVPKey keeps the same order.
void CPythonCharacterManager::InsertPVPKey(DWORD dwVIDSrc, DWORD dwVIDDst)
{
    CCallScope kScope(*this);
    CInstanceBase::InsertPVPKey(dwVIDSrc, dwVIDDst);
    __RefreshTextTails(dwVIDSrc, dwVIDDst);
}

void CPythonCharacterManager::RemovePVPKey(DWORD dwVIDSrc, DWORD dwVIDDst)
{
    CCallScope kScope(*this);
    CInstanceBase::RemovePVPKey(dwVIDSrc, dwVIDDst);
    __RefreshTextTails(dwVIDSrc, dwVIDDst);
}

// An id without a living instance is skipped, so one side of the pair may be out of view.
void CPythonCharacterManager::__RefreshTextTails(DWORD dwVIDSrc, DWORD dwVIDDst)
{
    for (DWORD dwVID : {dwVIDSrc, dwVIDDst})
        if (CInstanceBase* pInstance = __FindAlive(dwVID))
            pInstance->RefreshTextTail();
}

// Refreshes the members of both guilds, since the change affects how each side is shown.
void CPythonCharacterManager::ChangeGVG(DWORD dwSrcGuildID, DWORD dwDstGuildID)
{
    ForEachInstance(
        [&](CInstanceBase* pInstance)
        {
            const DWORD dwGuildID = pInstance->GetGuildID();
            if (dwGuildID == dwSrcGuildID || dwGuildID == dwDstGuildID)
                pInstance->RefreshTextTail();
        });
}

void CPythonCharacterManager::RefreshAllPCTextTail()
{
    ForEachInstance(
        [](CInstanceBase* pInstance)
        {
            if (pInstance->IsPC())
                pInstance->RefreshTextTail();
        });
}

void CPythonCharacterManager::RefreshAllGuildMark()
{
    ForEachInstance(
        [](CInstanceBase* pInstance)
        {
            if (!pInstance->IsPC())
                return;
            // Setting the guild it already has makes the instance apply its guild again; the label
            // is refreshed after that.
            pInstance->ChangeGuild(pInstance->GetGuildID());
            pInstance->RefreshTextTail();
        });
}

// False means a bad index or a null name. Without an effect manager the result is still true, but
// the table entry keeps its old value.
bool CPythonCharacterManager::RegisterPointEffect(DWORD dwIndex, const char* c_szFileName)
{
    if (dwIndex >= c_dwPointEffectCount || !c_szFileName)
        return false;
    if (CEffectManager* pEffects = CEffectManager::InstancePtr())
        pEffects->RegisterEffectWithCRC(c_szFileName, &m_adwPointEffect[dwIndex]);
    return true;
}

void CPythonCharacterManager::ShowPointEffect(DWORD dwPointType, DWORD dwVID)
{
    CCallScope kScope(*this);
    // c_dwMainVID stands for the main instance, which may be null; any other id is looked up among
    // the living.
    CInstanceBase* pInstance = dwVID == c_dwMainVID ? m_pkInstMain : __FindAlive(dwVID);
    if (!pInstance)
        return;
    // Only these two point types show anything. They use the instance's special effects, not the
    // table filled by RegisterPointEffect.
    switch (dwPointType)
    {
    case 1:
        pInstance->AttachSpecialEffect(CInstanceBase::EFFECT_LEVELUP);
        break;
    case 25:
        pInstance->AttachSpecialEffect(CInstanceBase::EFFECT_SKILLUP);
        break;
    default:
        break;
    }
}

void CPythonCharacterManager::GetInfo(std::string* pstInfo)
{
    if (!pstInfo)
        return;
    pstInfo->append("Actor: ");
    CInstanceBase::GetInfo(pstInfo);
    char szText[64];
    // The fixed text takes 24 characters and two ints at most 22, so 64 bytes are enough.
    std::snprintf(szText, sizeof(szText), "Container - Live %d, Dead %d", int(m_uAliveCount), int(m_uDeadCount));
    pstInfo->append(szText);
}
