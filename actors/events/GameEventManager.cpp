/*
 * Shakes the camera for a screen-waving event that happens near enough to a stored centre.
 * SetCenterPosition has to be called as the player moves, since both ProcessEventScreenWaving
 * forms end in one distance test against that point.
 */
#include "actors/events/GameEventManager.h"

#include "actors/actor/ActorInstance.h"
#include "actors/motion/MotionEventData.h"
#include "graphics/base/GraphicBase.h"

#include <cstdint>

void CGameEventManager::SetCenterPosition(float fx, float fy, float fz)
{
    m_v3CenterPosition = D3DXVECTOR3(fx, -fy, fz);
}

void CGameEventManager::ProcessEventScreenWaving(CActorInstance* pActorInstance,
                                                 const NMotionEvent::SMotionEventDataScreenWaving* c_pData)
{
    if (pActorInstance)
        ProcessEventScreenWaving(pActorInstance->GetPosition(), c_pData);
}

void CGameEventManager::ProcessEventScreenWaving(const D3DXVECTOR3& c_rv3Position,
                                                 const NMotionEvent::SMotionEventDataScreenWaving* c_pData)
{
    if (!c_pData)
        return;
    const D3DXVECTOR3 d = c_rv3Position - m_v3CenterPosition;
    const float fDistanceSq = D3DXVec3LengthSq(&d);
    // Squared in 64 bits: a range above 46,340 overflows 32.
    const int64_t iRange = c_pData->iAffectingRange;
    // Compared as squares, which needs no root: a range of 1000 allows up to 1,000,000, and the
    // limit itself still shakes.
    if (fDistanceSq > float(iRange * iRange))
        return;
    CGraphicBase::SetCameraShake(c_pData->fDurationTime, c_pData->iPower);
}
