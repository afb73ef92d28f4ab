// Effects and affects, state only: flags and handles are kept, nothing is drawn until the effect registry joins.
#include "characters/instance/InstanceBase.h"

void CInstanceBase::ApplyAffectFlags(const CAffectFlagContainer& c_rkAffectFlags)
{
    m_kAffectFlagContainer = c_rkAffectFlags;
}

void CInstanceBase::ClearAllAffects()
{
    m_kAffectFlagContainer.Clear();
}

DWORD CInstanceBase::AttachEffect(UINT eEftType)
{
    return 0;
}

void CInstanceBase::DetachEffect(DWORD dwEID)
{
    if (dwEID)
        m_GraphicThingInstance.DetachEffect(dwEID);
}

DWORD CInstanceBase::AttachStateEffect(UINT eEftType)
{
    return 0;
}

void CInstanceBase::DetachStateEffect(UINT eEftType)
{
    const auto it = m_kMap_dwEffectByType.find(eEftType);
    if (it == m_kMap_dwEffectByType.end())
        return;
    DetachEffect(it->second);
    m_kMap_dwEffectByType.erase(it);
}

void CInstanceBase::ClearStateEffects()
{
    for (const auto& [eType, dwEID] : m_kMap_dwEffectByType)
        DetachEffect(dwEID);
    m_kMap_dwEffectByType.clear();
}

void CInstanceBase::AttachEmpireEffect(DWORD dwEmpireID)
{
}

void CInstanceBase::DetachSmokeEffect()
{
    __DetachSmokeEffect();
}

void CInstanceBase::__DetachSmokeEffect()
{
    if (!m_dwSmokeEffect)
        return;
    DetachEffect(m_dwSmokeEffect);
    m_dwSmokeEffect = 0;
}

void CInstanceBase::OnSelected()
{
}

void CInstanceBase::OnUnselected()
{
}

void CInstanceBase::OnTargeted()
{
}

void CInstanceBase::OnUntargeted()
{
}

void CInstanceBase::ProcessDamage()
{
    if (!m_DamageQueue.empty())
        m_DamageQueue.pop_front();
}
