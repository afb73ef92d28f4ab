// What the motion code asks of attacks: whether the current motion swings and whether it can be chained into a combo;
// and the summary of the current motion that the per-frame update reads.
#include "actors/actor/ActorInstance.h"

#include "actors/motion/RaceMotionData.h"
#include "foundation/log/Debug.h"

namespace
{
bool IsAttackingMotion(const CRaceMotionData& c_rData)
{
    const int iAttackingType = c_rData.GetMotionAttackDataPointer()->iMotionType;
    return iAttackingType == 1 || iAttackingType == 2 || c_rData.HasAttackEvent();
}
} // namespace

bool CActorInstance::IsAttacking() const
{
    return m_pkCurRaceMotionData && IsAttackingMotion(*m_pkCurRaceMotionData);
}

void CActorInstance::__SummarizeMotionData()
{
    m_kMotionDataSummary = SMotionDataSummary{};
    m_kMotionDataSummary.c_pData = m_pkCurRaceMotionData;
    if (!m_pkCurRaceMotionData)
        return;
    const CRaceMotionData& c_rData = *m_pkCurRaceMotionData;
    m_kMotionDataSummary.isAttacking = IsAttackingMotion(c_rData);
    m_kMotionDataSummary.isLoopMotion = c_rData.IsLoopMotion() != FALSE;
    m_kMotionDataSummary.hasEvents = !c_rData.m_MotionEventDataVector.empty();
    m_kMotionDataSummary.hasSounds = !c_rData.GetSoundInstanceVectorPointer()->empty();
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
