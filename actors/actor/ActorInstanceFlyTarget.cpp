// Where the actor's projectiles and target effects go: the current target, a reserved one for the end of the
// motion, and the targets that wait for the next loops of a looping shot.
#include "actors/actor/ActorInstance.h"
#include "actors/motion/RaceMotionData.h"

#include <algorithm>

void CActorInstance::SetFlyTarget(const CFlyTarget& c_rFlyTarget)
{
    m_kFlyTarget = c_rFlyTarget;
}

void CActorInstance::AddFlyTarget(const CFlyTarget& c_rFlyTarget)
{
    if (m_kFlyTarget.IsValidTarget())
        m_kQue_kFlyTarget.push_back(c_rFlyTarget);
    else
        SetFlyTarget(c_rFlyTarget);
}

void CActorInstance::ClearFlyTarget()
{
    m_kFlyTarget.Clear();
    m_kBackupFlyTarget.Clear();
    m_kQue_kFlyTarget.clear();
}

void CActorInstance::LookAtFlyTarget()
{
    if (!IsFlyTargetObject())
        return;
    const D3DXVECTOR3& c_rv3Target = m_kFlyTarget.GetFlyTargetPosition();
    LookAtPosition(c_rv3Target.x, c_rv3Target.y);
}

bool CActorInstance::IsMotionWithoutTargetEvent() const
{
    if (!m_pkCurRaceMotionData)
        return false;
    // Events are numbered by a byte.
    const DWORD dwCount = std::min<DWORD>(m_pkCurRaceMotionData->GetEventDataCount(), 0x100);
    for (DWORD i = 0; i < dwCount; ++i)
    {
        const NMotionEvent::SMotionEventData* c_pData = nullptr;
        if (!m_pkCurRaceMotionData->GetMotionEventDataPointer(BYTE(i), &c_pData) || !c_pData)
            continue;
        if (c_pData->iType == NMotionEvent::MOTION_EVENT_TYPE_FLY ||
            c_pData->iType == NMotionEvent::MOTION_EVENT_TYPE_WARP ||
            c_pData->iType == NMotionEvent::MOTION_EVENT_TYPE_EFFECT_TO_TARGET)
            return false;
    }
    return true;
}
