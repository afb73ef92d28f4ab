// Placeholder bodies of the worn parts so the room links; the parts branch replaces this file.
#include "characters/instance/InstanceBase.h"

DWORD CInstanceBase::GetArmorShape(DWORD dwArmor, float* pfSpecular)
{
    if (pfSpecular)
        *pfSpecular = 0.0f;
    return dwArmor;
}

void CInstanceBase::SetArmor(DWORD dwArmor)
{
    float fSpecular = 0.0f;
    const DWORD dwShape = GetArmorShape(dwArmor, &fSpecular);
    SetShape(dwShape, fSpecular);
}

void CInstanceBase::SetShape(DWORD eShape, float fSpecular)
{
    if (m_GraphicThingInstance.IsPoly())
        m_GraphicThingInstance.SetShape(0, 0.0f);
    else
        m_GraphicThingInstance.SetShape(eShape, fSpecular);
    m_eShape = eShape;
}

bool CInstanceBase::SetWeapon(DWORD dwWeapon)
{
    if (m_GraphicThingInstance.IsPoly() || IsWeaponlessShape())
        return false;
    m_GraphicThingInstance.AttachWeapon(dwWeapon);
    m_awPart[PART_WEAPON] = dwWeapon;
    return true;
}

bool CInstanceBase::SetHair(DWORD dwHair)
{
    return false;
}

bool CInstanceBase::SetAcce(DWORD dwAcce)
{
    return false;
}

bool CInstanceBase::ChangeArmor(DWORD dwArmor)
{
    return false;
}

void CInstanceBase::ChangeWeapon(DWORD dwWeapon)
{
}

void CInstanceBase::ChangeHair(DWORD dwHair)
{
}

void CInstanceBase::ChangeAcce(DWORD dwAcce)
{
}

DWORD CInstanceBase::GetWeaponType() const
{
    return 0;
}

WORD CInstanceBase::ChooseMotionMode() const
{
    return MOTION_MODE_GENERAL;
}

void CInstanceBase::RefreshMotionForWeapon(DWORD dwMotion, bool isLoop)
{
    m_GraphicThingInstance.SetMotionMode(ChooseMotionMode());
    if (isLoop)
        m_GraphicThingInstance.InterceptLoopMotion(dwMotion, 0.1f);
    else
        m_GraphicThingInstance.InterceptOnceMotion(dwMotion, 0.1f, 0, 1.0f);
    m_GraphicThingInstance.RefreshActorInstance();
}
