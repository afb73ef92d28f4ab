// What the motion code asks of attacks: whether the current motion swings and whether it can be chained into a combo.
#include "actors/actor/ActorInstance.h"

#include "actors/motion/RaceMotionData.h"
#include "foundation/log/Debug.h"

bool CActorInstance::IsAttacking() const
{
    if (!m_pkCurRaceMotionData)
        return false;
    const int iAttackingType = m_pkCurRaceMotionData->GetMotionAttackDataPointer()->iMotionType;
    return iAttackingType == 1 || iAttackingType == 2 || m_pkCurRaceMotionData->HasAttackEvent();
}

bool CActorInstance::__CanAttack() const
{
    if (!m_pkCurRaceMotionData)
    {
        TraceError("CActorInstance::__CanAttack() - m_pkCurRaceMotionData==NULL");
        return false;
    }
    return m_pkCurRaceMotionData->isAttackingMotion() != FALSE;
}

bool CActorInstance::__CanNextComboAttack() const
{
    if (!m_pkCurRaceMotionData)
    {
        TraceError("CActorInstance::__CanNextComboAttack() - m_pkCurRaceMotionData==NULL");
        return false;
    }
    return m_pkCurRaceMotionData->m_isComboMotion != FALSE;
}
