// Placeholder bodies of the mount so the room links; the parts branch replaces this file.
#include "characters/instance/InstanceBase.h"

void CInstanceBase::SMountState::Create(const TPixelPosition& c_rkPPosCur, UINT eRace, UINT eHitEffect)
{
}

void CInstanceBase::SMountState::Destroy()
{
    m_pkActor.reset();
    m_isMounting = false;
}

UINT CInstanceBase::SMountState::GetLevel() const
{
    return 0;
}

bool CInstanceBase::SMountState::IsRestrictedRace() const
{
    return false;
}

bool CInstanceBase::SMountState::CanUseSkill() const
{
    return !m_isMounting;
}

bool CInstanceBase::SMountState::CanAttack() const
{
    return !m_isMounting;
}

void CInstanceBase::SMountState::SetMoveSpeed(UINT uMovSpd)
{
}

void CInstanceBase::SMountState::SetAttackSpeed(UINT uAtkSpd)
{
}

void CInstanceBase::SMountState::Deform()
{
}

void CInstanceBase::SMountState::Render()
{
}

void CInstanceBase::MountHorse(UINT eRace)
{
}

void CInstanceBase::DismountHorse()
{
    m_kHorse.Destroy();
}

void CInstanceBase::AttachRiderToSaddle()
{
}

void CInstanceBase::AttachRiderToHorse()
{
}
