// Attack input: normal attacks, and combos whose next step is taken at once, reserved for the direct-input time of
// the swing that plays, or (with a bow) reserved until the combo is over.
#include "actors/actor/ActorInstance.h"

#include "actors/motion/RaceMotionData.h"
#include "foundation/log/Debug.h"

namespace
{
// Share of a swing after which a new attack input may cut it short.
constexpr float c_fLateInputRatio = 0.9f;
// Serves as both the turn time and the motion blend time of a combo step.
constexpr float c_fComboBlendTime = 0.1f;
} // namespace

// The result is in the motion's own time, so it compares directly with its duration and input
// times: 0.5 seconds after the start at a speed ratio of 1.5 gives 0.75.
float CActorInstance::__GetMotionElapsedTime() const
{
    return (GetLocalTime() - m_kCurMotNode.fStartTime) * m_kCurMotNode.fSpeedRatio;
}

// With a bow, in hand mode or mounted, the stored combo type is ignored and type 0 is looked up.
WORD CActorInstance::__GetComboType() const
{
    if (IsBowMode() || IsHandMode() || m_pkHorse)
        return 0;
    return m_wcurComboType;
}

bool CActorInstance::InputNormalAttackCommand(float fDirRot)
{
    bool isAllowed = IsWaiting();
    // Outside waiting, only a swing of type 1 may be cut short, and only in its last tenth: with a
    // duration of 1.0, input counts after 0.9.
    if (!isAllowed && m_pkCurRaceMotionData && m_pkCurRaceMotionData->isAttackingMotion() &&
        m_pkCurRaceMotionData->GetMotionAttackDataPointer()->iMotionType == 1)
        isAllowed = __GetMotionElapsedTime() > c_fLateInputRatio * m_pkCurRaceMotionData->GetDuration();
    if (!isAllowed)
        return false;

    m_fAtkDirRot = fDirRot;
    return NormalAttack(fDirRot, 0.1f);
}

bool CActorInstance::NormalAttack(float fDirRot, float fBlendTime)
{
    WORD wMotion = 0;
    if (!m_pkCurRaceData || !m_pkCurRaceData->GetNormalAttackIndex(m_wcurMotionMode, &wMotion))
        return false;
    // The caller's blend time governs only the turn; the motion itself blends over a fixed 0.1.
    return __StartAttackMotion(wMotion, fDirRot, fBlendTime, 0.1f);
}

bool CActorInstance::ComboAttack(DWORD dwMotion, float fDirRot, float fBlendTime)
{
    return __StartAttackMotion(dwMotion, fDirRot, fBlendTime, fBlendTime);
}

bool CActorInstance::__StartAttackMotion(DWORD dwMotion, float fDirRot, float fTurnTime, float fBlendTime)
{
    // The turn is set before the motion is tried, so it stays in effect even when the motion is
    // refused and false is returned.
    BlendRotation(fDirRot, fTurnTime);
    SetAdvancingRotation(fDirRot);
    // An attack that did not start is not reported: the layer above would send it.
    if (!InterceptOnceMotion(dwMotion, fBlendTime, 0, m_fAtkSpd))
        return false;

    IEventHandler::SEventState kState;
    __FillEventState(&kState);
    // The turn may still be blending at this point, so the event carries the rotation being turned
    // to.
    kState.fRot = GetTargetRotation();
    __GetEventHandler()->OnAttackStart(kState, UINT(dwMotion));
    m_v3AttackPixelPosition = GetPixelPosition();
    return true;
}

// The index counts from 1 and is raised before anything is checked, so it stays raised on an early
// return. Mounted with four steps, it runs 1, 2, 3, 4 and is then set back to 1, which makes the
// next step 2.
void CActorInstance::__RunNextCombo()
{
    ++m_dwcurComboIndex;
    const WORD wComboIndex = WORD(m_dwcurComboIndex);
    const WORD wComboType = __GetComboType();

    const CRaceData::TComboData* pComboData = nullptr;
    if (!m_pkCurRaceData || !m_pkCurRaceData->GetComboDataPointer(m_wcurMotionMode, wComboType, &pComboData))
    {
        TraceError("CActorInstance::__RunNextCombo(wComboType=%d, wComboIndex=%d) - "
                   "m_pkCurRaceData->GetComboDataPointer(m_wcurMotionMode=%d, &pComboData) == NULL",
                   wComboType, wComboIndex, m_wcurMotionMode);
        return;
    }

    // Index 0 after 65535 steps wraps to the largest array index and is refused like any other.
    const DWORD dwComboArrayIndex = DWORD(wComboIndex) - 1;
    // In a combo of four steps, index 4 takes entry 3, while index 5 gives 4 and is refused.
    if (dwComboArrayIndex >= pComboData->size())
    {
        TraceError("CActorInstance::__RunNextCombo(wComboType=%d, wComboIndex=%d) - (dwComboArrayIndex=%d) >= "
                   "(pComboData->ComboIndexVector.size()=%d)",
                   wComboType, wComboIndex, int(dwComboArrayIndex), int(pComboData->size()));
        return;
    }

    ComboAttack((*pComboData)[dwComboArrayIndex], m_fAtkDirRot, c_fComboBlendTime);

    // Mounted, the combo goes round without a break.
    if (wComboIndex == pComboData->size() && m_pkHorse)
        m_dwcurComboIndex = 1;
}

bool CActorInstance::InputComboAttackCommand(float fDirRot)
{
    // Stored even when the input is then turned down, so a step already reserved goes in the
    // latest direction asked for.
    m_fAtkDirRot = fDirRot;
    if (m_isPreInput)
        return false;

    if (m_dwcurComboIndex == 0)
    {
        __RunNextCombo();
        return true;
    }

    const float fElapsed = __GetMotionElapsedTime();
    if (m_pkCurRaceMotionData && m_pkCurRaceMotionData->m_isComboMotion)
    {
        // The limits are tried from the latest to the earliest. With pre-input at 0.3, direct
        // input at 0.5 and the limit at 0.8, a press at 0.2 is dropped, at 0.4 reserved, at 0.6
        // starts the next step, and at 0.9 is refused, or kept for later with a bow.
        if (fElapsed > m_pkCurRaceMotionData->GetInputLimitTime())
        {
            if (IsBowMode())
                m_isNextPreInput = TRUE;
            return false;
        }
        if (fElapsed > m_pkCurRaceMotionData->GetDirectInputTime())
        {
            __RunNextCombo();
            return true;
        }
        if (fElapsed > m_pkCurRaceMotionData->GetPreInputTime())
            m_isPreInput = TRUE;
        return false;
    }

    // Without motion data the duration counts as 0, so any elapsed time above 0 lets the next step
    // start.
    const float fDuration = m_pkCurRaceMotionData ? m_pkCurRaceMotionData->GetDuration() : 0.0f;
    if (fElapsed > c_fLateInputRatio * fDuration)
    {
        __RunNextCombo();
        return true;
    }
    return false;
}

// Has to be called regularly, since reserved input only turns into a step here.
void CActorInstance::UpdateComboAttack()
{
    if (m_dwcurComboIndex != 0)
    {
        if (!m_pkCurRaceMotionData)
        {
            Tracef("Attacking motion data is NULL! : %d\n", int(m_dwcurComboIndex));
            m_dwcurComboIndex = 0;
            m_isPreInput = FALSE;
            m_pkCurRaceMotionData = nullptr;
            return;
        }
        if (m_isPreInput && __GetMotionElapsedTime() > m_pkCurRaceMotionData->GetDirectInputTime())
        {
            __RunNextCombo();
            m_isPreInput = FALSE;
        }
        // A bow's reservation is left waiting as long as the combo index is not 0.
        return;
    }

    // A reservation left over from an ended combo would make InputComboAttackCommand refuse every
    // press, so it is dropped here.
    m_isPreInput = FALSE;
    if (!IsUsingSkill() && m_isNextPreInput)
    {
        __RunNextCombo();
        m_isNextPreInput = FALSE;
    }
}
