// Effects that ride on the actor: on a bone of one of its parts or at its origin, moved with it every update until
// they end or are detached; the race's and the worn items' own effects among them.
#include "actors/actor/ActorInstance.h"

#include "effects/manager/EffectManager.h"
#include "foundation/log/Debug.h"

#include <algorithm>

namespace
{
constexpr int c_iPermanentEffect = 1;
} // namespace

DWORD CActorInstance::AttachEffectByID(DWORD dwParentPartIndex, const char* c_pszBoneName, DWORD dwEffectID,
                                       const D3DXVECTOR3* c_pv3Position)
{
    CEffectManager* pManager = CEffectManager::InstancePtr();
    if (!pManager)
        return 0;

    SAttachingEffect kEffect;
    kEffect.dwEffectIndex = pManager->GetEmptyIndex();
    if (c_pv3Position)
        D3DXMatrixTranslation(&kEffect.matTranslation, c_pv3Position->x, c_pv3Position->y, c_pv3Position->z);
    else
        D3DXMatrixIdentity(&kEffect.matTranslation);
    pManager->CreateEffectInstance(kEffect.dwEffectIndex, dwEffectID);

    int iBone = -1;
    if (!c_pszBoneName || !FindBoneIndex(int(dwParentPartIndex), c_pszBoneName, &iBone))
        iBone = -1;
    kEffect.iBoneIndex = iBone;
    kEffect.dwModelIndex = dwParentPartIndex;
    kEffect.isAttaching = TRUE;
    kEffect.iLifeType = c_iPermanentEffect;
    kEffect.dwEndTime = 0;
    m_AttachingEffectList.push_back(kEffect);
    return kEffect.dwEffectIndex;
}

DWORD CActorInstance::AttachEffectByName(DWORD dwParentPartIndex, const char* c_pszBoneName,
                                         const char* c_pszEffectName)
{
    return AttachEffectByID(dwParentPartIndex, c_pszBoneName, CEffectManager::GetEffectKey(c_pszEffectName));
}

DWORD CActorInstance::AttachSmokeEffect(DWORD eSmoke)
{
    if (!m_pkCurRaceData)
        return 0;
    return AttachEffectByID(PART_BODY, m_pkCurRaceData->GetSmokeBoneName().c_str(),
                            m_pkCurRaceData->GetSmokeEffectID(eSmoke));
}

void CActorInstance::DetachEffect(DWORD dwEffectInstance)
{
    CEffectManager* pManager = CEffectManager::InstancePtr();
    std::erase_if(m_AttachingEffectList,
                  [&](const SAttachingEffect& c_rEffect)
                  {
                      if (c_rEffect.dwEffectIndex != dwEffectInstance)
                          return false;
                      if (pManager)
                          pManager->DestroyEffectInstance(dwEffectInstance);
                      return true;
                  });
}

void CActorInstance::HideAllAttachingEffect()
{
    if (CEffectManager* pManager = CEffectManager::InstancePtr())
        for (const SAttachingEffect& c_rEffect : m_AttachingEffectList)
            if (pManager->SelectEffectInstance(c_rEffect.dwEffectIndex))
                pManager->HideEffect();
}

void CActorInstance::ShowAllAttachingEffect()
{
    if (CEffectManager* pManager = CEffectManager::InstancePtr())
        for (const SAttachingEffect& c_rEffect : m_AttachingEffectList)
            if (pManager->SelectEffectInstance(c_rEffect.dwEffectIndex))
                pManager->ShowEffect();
}

// Whichever of the body and the refresh comes first makes them, once until the attached effects are cleared: made by
// both, a new character carried two of each and every body change added one. Their own flag, since a missing item
// ends a refresh before the item effects' flag is set.
void CActorInstance::__AttachRaceEffects()
{
    if (!m_pkCurRaceData || m_isRaceEffectMade)
        return;
    m_isRaceEffectMade = true;
    for (DWORD i = 0; i < m_pkCurRaceData->GetAttachingDataCount(); ++i)
    {
        const NRaceData::SAttachingData* pData = nullptr;
        if (!m_pkCurRaceData->GetAttachingDataPointer(i, &pData) ||
            pData->dwType != NRaceData::ATTACHING_DATA_TYPE_EFFECT || !pData->pEffectData)
            continue;
        AttachEffectByName(PART_BODY, pData->isAttaching ? pData->strAttachingBoneName.c_str() : nullptr,
                           pData->pEffectData->strFileName.c_str());
    }
}

// An item's effect on the bone its data names in the item's part; the origin when the part has no such bone.
void CActorInstance::__AttachItemEffect(const NRaceData::SAttachingData& c_rData, DWORD dwPartIndex, DWORD dwDataIndex)
{
    CEffectManager* pManager = CEffectManager::InstancePtr();
    if (!pManager || !c_rData.pEffectData)
        return;

    SAttachingEffect kEffect;
    kEffect.dwEffectIndex = pManager->GetEmptyIndex();
    pManager->CreateEffectInstance(kEffect.dwEffectIndex,
                                   CEffectManager::GetEffectKey(c_rData.pEffectData->strFileName.c_str()));

    int iBone = -1;
    if (!FindBoneIndex(int(dwPartIndex), c_rData.strAttachingBoneName.c_str(), &iBone))
    {
        Tracef("Cannot get Bone Index\n");
        iBone = -1;
    }
    Tracef("Creating %p %d %d\n", static_cast<void*>(this), int(dwPartIndex), int(dwDataIndex));

    kEffect.iBoneIndex = iBone;
    kEffect.dwModelIndex = dwPartIndex;
    D3DXMatrixIdentity(&kEffect.matTranslation);
    kEffect.isAttaching = TRUE;
    kEffect.iLifeType = c_iPermanentEffect;
    kEffect.dwEndTime = 0;
    m_AttachingEffectList.push_back(kEffect);
}

// Ended effects leave the list; the others follow their bone (or the origin) with the actor's world matrix.
void CActorInstance::__UpdateAttachingEffects()
{
    CEffectManager* pManager = CEffectManager::InstancePtr();
    if (!pManager)
        return;
    for (auto it = m_AttachingEffectList.begin(); it != m_AttachingEffectList.end();)
    {
        if (!pManager->IsAliveEffect(it->dwEffectIndex))
        {
            pManager->DestroyEffectInstance(it->dwEffectIndex);
            it = m_AttachingEffectList.erase(it);
            continue;
        }
        pManager->SelectEffectInstance(it->dwEffectIndex);
        D3DXMATRIX matGlobal;
        if (it->iBoneIndex == -1)
        {
            D3DXMatrixMultiply(&matGlobal, &it->matTranslation, &m_worldMatrix);
            pManager->SetEffectInstanceGlobalMatrix(matGlobal);
        }
        else if (const D3DXMATRIX* pBone = nullptr; GetBoneMatrix(int(it->dwModelIndex), it->iBoneIndex, &pBone))
        {
            D3DXMatrixMultiply(&matGlobal, pBone, &it->matTranslation);
            D3DXMatrixMultiply(&matGlobal, &matGlobal, &m_worldMatrix);
            pManager->SetEffectInstanceGlobalMatrix(matGlobal);
        }
        ++it;
    }
}
