// Turning an actor: rotation blends on the model's clock along the shorter way round, the model follows the
// rotation, and motions with root movement move the actor in the direction it advances.
#include "actors/actor/ActorInstance.h"
#include "world/math/GameUtil.h"

#include <cmath>

namespace
{
constexpr float c_fTurnTime = 0.3f;
}

void CActorInstance::BlendRotation(float fRotation, float fBlendTime)
{
    if (m_pkHorse)
        m_pkHorse->BlendRotation(fRotation, fBlendTime);
    if (m_fcurRotation == fRotation)
        return;
    m_rotBegin = std::fmod(m_fcurRotation, 360.0f);
    m_rotEnd = fRotation;
    m_rotBlendTime = fBlendTime;
    m_rotBeginTime = GetLocalTime();
    m_rotEndTime = m_rotBeginTime + fBlendTime;
}

void CActorInstance::UpdateRotation()
{
    if (m_pkHorse)
        m_pkHorse->UpdateRotation();

    const float fNow = GetLocalTime();
    // A clock set back before a blend of no length must not divide by it.
    if (fNow < m_rotEndTime && m_rotBlendTime > 0.0f)
    {
        m_fcurRotation = InterpolateDegree(m_rotBegin, m_rotEnd, (fNow - m_rotBeginTime) / m_rotBlendTime);
        m_fAdvancingRotation = m_fcurRotation;
    }
    else
        m_fcurRotation = m_rotEnd;

    if (m_fXRotation != 0.0f || m_fYRotation != 0.0f)
        CGraphicObjectInstance::SetRotation(m_fXRotation, m_fYRotation, m_fcurRotation);
    else
        CGraphicObjectInstance::SetRotationZ(m_fcurRotation);
}

void CActorInstance::RotateTo(float fRotation)
{
    BlendRotation(fRotation, c_fTurnTime);
}

void CActorInstance::LookAtPosition(float fx, float fy)
{
    BlendRotation(GetDegreeFromPosition2(m_v3Pos.x, m_v3Pos.y, fx, fy), c_fTurnTime);
}

void CActorInstance::LookAt(const CActorInstance* pInstance)
{
    if (pInstance)
        LookAtPosition(pInstance->m_v3Pos.x, pInstance->m_v3Pos.y);
}

void CActorInstance::UpdateModelRotation()
{
    // A tree standing in for the model has no motions.
    if (m_pkTree)
        return;
    if (m_pkHorse)
        m_pkHorse->__ApplyRootMotion(m_fcurRotation);
    else
        __ApplyRootMotion(m_fAdvancingRotation);
}

void CActorInstance::__ApplyRootMotion(float fRotation)
{
    if (GetCurrentMotionNumber() == MOTION_WAIT)
        return;
    D3DXMATRIX matRoot;
    D3DXMatrixRotationZ(&matRoot, D3DXToRadian(fRotation));
    UpdateTransform(&matRoot, GetAverageElapsedTime(), 0);
    AddMovement(matRoot._41, matRoot._42, matRoot._43);
}
