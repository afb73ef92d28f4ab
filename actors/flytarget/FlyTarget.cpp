/*
 * Links targets and the objects they aim at in both directions. A target enters itself by address
 * in its object's set when constructed or assigned and leaves it when cleared or destroyed, so the
 * object can tell its targets when it goes away.
 */
#include "actors/flytarget/FlyTarget.h"

void IFlyTargetableObject::ClearFlyTargets()
{
    // Taken out first: a target told here must not leave the set that is being walked.
    std::set<CFlyTarget*> targets;
    targets.swap(m_FlyTargetSet);
    for (CFlyTarget* pTarget : targets)
        pTarget->NotifyTargetClear();
}

CFlyTarget::CFlyTarget(const D3DXVECTOR3& c_rv3Position) : m_v3FlyTargetPosition(c_rv3Position), m_eType(TYPE_POSITION)
{
}

CFlyTarget::CFlyTarget(IFlyTargetableObject* pFlyTarget)
{
    if (!pFlyTarget)
        return;
    m_pFlyTarget = pFlyTarget;
    m_eType = TYPE_OBJECT;
    __Join();
}

CFlyTarget::CFlyTarget(const CFlyTarget& c_rOther)
{
    *this = c_rOther;
}

CFlyTarget::~CFlyTarget()
{
    __Leave();
}

CFlyTarget& CFlyTarget::operator=(const CFlyTarget& c_rOther)
{
    if (this == &c_rOther)
        return *this;
    // Leaving needs the old object pointer to find the right set, so it comes before the members
    // are overwritten.
    __Leave();
    m_eType = c_rOther.m_eType;
    m_v3FlyTargetPosition = c_rOther.m_v3FlyTargetPosition;
    m_pFlyTarget = c_rOther.m_pFlyTarget;
    __Join();
    return *this;
}

void CFlyTarget::Clear()
{
    __Leave();
    m_eType = TYPE_NONE;
    m_pFlyTarget = nullptr;
}

void CFlyTarget::NotifyTargetClear()
{
    // No leave here: ClearFlyTargets has already emptied the set.
    m_eType = TYPE_POSITION;
    m_pFlyTarget = nullptr;
}

const D3DXVECTOR3& CFlyTarget::GetFlyTargetPosition()
{
    // The point read is stored, which is what the target falls back on once its object is gone.
    if (m_eType == TYPE_OBJECT && m_pFlyTarget)
        m_v3FlyTargetPosition = m_pFlyTarget->GetFlyTargetPosition();
    return m_v3FlyTargetPosition;
}

void CFlyTarget::__Join()
{
    if (m_pFlyTarget)
        m_pFlyTarget->m_FlyTargetSet.insert(this);
}

void CFlyTarget::__Leave()
{
    if (m_pFlyTarget)
        m_pFlyTarget->m_FlyTargetSet.erase(this);
}
