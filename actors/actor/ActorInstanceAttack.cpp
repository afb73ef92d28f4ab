// What the motion code asks of attacks: whether the current motion swings, can be chained into a combo, and how a
// projectile hit is taken.
#include "actors/actor/ActorInstance.h"

#include "actors/motion/RaceMotionData.h"
#include "foundation/log/Debug.h"

namespace
{
constexpr DWORD c_dwHitShakeMilliseconds = 100;
}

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

void CActorInstance::OnShootDamage()
{
    if (IsWillBeDead())
    {
        Die();
        return;
    }
    Stiffen(c_dwHitShakeMilliseconds);
    if (IsActing() || IsKnockDown() || __GetMotionType() == MOTION_TYPE_STAND_UP)
        return;
    if (InterceptOnceMotion(MOTION_DAMAGE, 0.1f, 0, 1.0f))
        PushLoopMotion(MOTION_WAIT, 0.1f, 1.0f);
}
