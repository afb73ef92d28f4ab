// Starting a motion: the key of the current mode, the variant drawn by weight, the dead actor's and the runner's
// refusals, the model's blend, and the motion record.
#include "actors/actor/ActorInstance.h"

#include "actors/flytarget/FlyEventHandler.h"
#include "actors/motion/RaceMotionData.h"
#include "actors/trace/WeaponTrace.h"
#include "effects/manager/EffectManager.h"
#include "foundation/base/Random.h"
#include "foundation/base/Saturate.h"
#include "foundation/log/Debug.h"
#include "models/model/GrannyMotion.h"
#include "models/thing/GraphicThing.h"

#include <cmath>
#include <limits>

// Counts the motion frames that fit into fDuration seconds of motion when it plays at fSpeedRatio.
// At ratio 2 a motion of 2 seconds takes 1 second, so it yields one second's worth of frames.
DWORD CActorInstance::ComputeFrameCount(float fDuration, float fSpeedRatio)
{
    const double dFrames = double(fDuration) / double(fSpeedRatio) * double(c_fMotionFrameRate);
    // Both tests are written negated so that NaN also ends in 0. The division above may have run
    // with a zero ratio; its infinite or undefined result is dropped here, before the cast.
    if (!(fSpeedRatio > 0.0f) || !(dFrames > 0.0))
        return 0;
    return SaturateCast<DWORD>(dFrames);
}

// Reads the length from the first motion of the thing, in seconds at normal speed. A key with no
// usable motion gives 0, which makes the callers' end time equal to the start time and the frame
// count 0.
float CActorInstance::GetMotionDuration(DWORD dwMotionKey)
{
    CGraphicThing* pMotion = nullptr;
    if (!GetMotionThingPointer(dwMotionKey, &pMotion) || !pMotion)
    {
        Tracenf("CActorInstance::GetMotionDuration - Cannot get motion: %d / %d", int(GetMotionKeyMode(dwMotionKey)),
                int(GetMotionKeyNumber(dwMotionKey)));
        return 0.0f;
    }
    if (pMotion->GetMotionCount() == 0)
        return 0.0f;
    const CGrannyMotion* pGrannyMotion = pMotion->GetMotionPointer(0);
    return pGrannyMotion ? pGrannyMotion->GetDuration() : 0.0f;
}

void CActorInstance::__SetWeaponTracesSampling(bool isSampling)
{
    for (CWeaponTrace* pTrace : m_WeaponTraceVector)
        isSampling ? pTrace->StartSampling() : pTrace->StopSampling();
}

// Empties the queue and the counters but leaves the key, the times and the speed as they were. The
// callers fill those in once __StartMotion has accepted the motion; after a refusal the type stays
// MOTION_LOOP_NONE.
void CActorInstance::__ResetMotionState()
{
    __SetWeaponTracesSampling(false);
    m_MotionQueue.clear();
    m_kCurMotNode.dwcurFrame = 0;
    m_kCurMotNode.dwFrameCount = 0;
    m_kCurMotNode.uSkill = 0;
    m_kCurMotNode.iLoopCount = 0;
    m_kCurMotNode.iMotionType = MOTION_LOOP_NONE;
}

// Draws one of the motion's variants by its percentage. With weights 70 and 30, a roll of 69 falls
// to -1 at the first and picks variant 0; a roll of 70 leaves 0 there, falls to -30 at the second
// and picks variant 1.
DWORD CActorInstance::__PickMotionVariant(DWORD dwMotionKey) const
{
    const CRaceData::TMotionVector* pVariants = nullptr;
    if (!m_pkCurRaceData || !m_pkCurRaceData->GetMotionVectorPointer(GetMotionKeyMode(dwMotionKey),
                                                                     WORD(GetMotionKeyNumber(dwMotionKey)), &pVariants))
        return dwMotionKey;
    if (pVariants->size() < 2)
        return dwMotionKey;

    int iRest = int(GetRandom() % 100);
    for (size_t i = 0; i < pVariants->size(); ++i)
    {
        iRest -= (*pVariants)[i].byPercentage;
        // Strictly below zero, so that a weight of n covers exactly n rolls and a weight of 0 is
        // never drawn.
        if (iRest < 0)
            return MakeMotionKey(GetMotionKeyMode(dwMotionKey), GetMotionKeyNumber(dwMotionKey), BYTE(i));
    }
    // Weights that add up to less than 100 leave some rolls unclaimed; those play the key that was
    // asked for.
    return dwMotionKey;
}

bool CActorInstance::__AttachMotionData(DWORD dwMotionKey)
{
    CRaceMotionData* pMotionData = nullptr;
    if (!m_pkCurRaceData || !m_pkCurRaceData->GetMotionDataPointer(dwMotionKey, &pMotionData))
    {
        Tracen("Failed to bind motion.");
        m_pkCurRaceMotionData = nullptr;
        // The summary steers the per-frame code, so it is taken again once the pointer is null and
        // does not go on describing the previous motion.
        __SummarizeMotionData();
        m_dwcurComboIndex = 0;
        return false;
    }
    m_pkCurRaceMotionData = pMotionData;
    // Taken at every bind: pooled motion data of a rebuilt race may come back at the address of the one before.
    __SummarizeMotionData();
    return true;
}

// The value feeds the loop section handling: -1 repeats the section without end, and a count above
// 1 is lowered by one at each jump back.
int CActorInstance::__GetLoopCount() const
{
    return m_pkCurRaceMotionData ? m_pkCurRaceMotionData->m_iLoopCount : -1;
}

// Returns the key of the variant that really started, or 0 when the motion is refused. It sets the
// model's motion, the motion data and the loop count; type, times and frame counters are left to
// the caller, which must work from the returned key because variants can differ in length.
DWORD CActorInstance::__StartMotion(DWORD dwMotionKey, float fSpeedRatio, float fBlendTime, int iLoopCount, UINT uSkill)
{
    const DWORD dwKey = __PickMotionVariant(dwMotionKey);
    const DWORD dwMotion = GetMotionKeyNumber(dwMotionKey);

    // Refused before an event is sent or the model is touched, so a dead actor keeps its pose.
    if (IsDead() && dwMotion != MOTION_DAMAGE_FLYING && dwMotion != MOTION_DAMAGE_FLYING_BACK &&
        dwMotion != MOTION_DEAD && dwMotion != MOTION_DEAD_BACK)
        return 0;

    IEventHandler::SEventState kState;
    __FillEventState(&kState);
    // Leaving a skill or a stand-up reports its stop before the new motion reports anything, so a
    // run begun out of a skill gives a stop and then a start.
    if (IsUsingSkill())
        __GetEventHandler()->OnMoveStop(kState);
    if (__GetMotionType() == MOTION_TYPE_STAND_UP)
        __GetEventHandler()->OnMoveStop(kState);

    // Only the low 16 bits count: 0x00010089 matches as well, since 0x89 is 137.
    const bool isSkill137 = (uSkill & 0xFFFF) == 137;
    if (__GetMotionType() == MOTION_TYPE_MOVE)
    {
        const bool isDamage = dwMotion == MOTION_DAMAGE || dwMotion == MOTION_DAMAGE_BACK ||
                              dwMotion == MOTION_DAMAGE_FLYING || dwMotion == MOTION_DAMAGE_FLYING_BACK;
        // The main actor is exempt: it takes the damage motion even while moving, and its movement
        // is reported as stopped below.
        if (isDamage && !IsMainActor())
        {
            // "Not the main actor: moving, so it takes no damage motion."
            TracenWithLevel(0, "\xC1\xD6\xC0\xCE\xB0\xF8\xC0\xCC \xBE\xC6\xB4\xCF\xB6\xF3\xB8\xE9 "
                               "\xC0\xCC\xB5\xBF\xC1\xDF\xC0\xCC\xB6\xF3 \xB5\xA5\xB9\xCC\xC1\xF6 "
                               "\xB5\xBF\xC0\xDB\xC0\xBB \xC3\xEB\xC7\xCF\xC1\xF6 \xBE\xCA\xC0\xBD");
            return 0;
        }
        // Changing between walking and running is one continued movement, so no stop is reported.
        if (dwMotion != MOTION_RUN && dwMotion != MOTION_WALK && !isSkill137)
            __GetEventHandler()->OnMoveStop(kState);
    }
    else if (dwMotion == MOTION_RUN || isSkill137)
        __GetEventHandler()->OnMoveStart(kState);

    if (m_isHiding)
        __ShowEvent();

    if (m_dwTargetEffectInstance != c_dwNoTargetEffect)
    {
        if (CEffectManager* pEffectManager = CEffectManager::InstancePtr())
            pEffectManager->DeactivateEffectInstance(m_dwTargetEffectInstance);
        m_dwTargetEffectInstance = c_dwNoTargetEffect;
    }

    if (m_pkHorse)
    {
        // The top byte of a key is the mode. The horse's mode replaces the rider's while the lower
        // 24 bits stay, so both play the same motion and variant: 0x02001003 with horse mode 5
        // becomes 0x05001003.
        const DWORD dwLinkedKey = (DWORD(m_pkHorse->m_wcurMotionMode & 0xFF) << 24) | (dwKey & 0x00FFFFFF);
        if (dwMotion == MOTION_DEAD)
            ChangeMotion(dwKey, iLoopCount, fSpeedRatio);
        else
            SetMotion(dwKey, fBlendTime, iLoopCount, fSpeedRatio);

        // The horse is driven directly, without a __StartMotion of its own, so it draws no variant
        // and sends no events; its record therefore has to be filled in here.
        m_pkHorse->SetMotion(dwLinkedKey, fBlendTime, iLoopCount, fSpeedRatio);
        m_pkHorse->__AttachMotionData(dwLinkedKey);
        m_pkHorse->m_kCurMotNode.iMotionType = iLoopCount != 0 ? MOTION_LOOP_ONCE : MOTION_LOOP_LOOP;
        m_pkHorse->m_kCurMotNode.dwFrameCount = ComputeFrameCount(m_pkHorse->GetMotionDuration(dwLinkedKey), 1.0f);
        m_pkHorse->m_kCurMotNode.dwcurFrame = 0;
        m_pkHorse->m_kCurMotNode.dwMotionKey = dwLinkedKey;
    }
    else
        SetMotion(dwKey, fBlendTime, iLoopCount, fSpeedRatio);

    // Comes before the early return below, or a motion without data would go on drawing the trail
    // of the last swing.
    __SetWeaponTracesSampling(false);

    // Missing motion data does not undo the start: the model already plays the motion, so the key
    // is still returned.
    if (!__AttachMotionData(dwKey))
        return dwKey;

    // This counts the repeats of the loop section in the motion data; the iLoopCount parameter
    // went to the model only.
    m_kCurMotNode.iLoopCount = __GetLoopCount();

    // A swing samples its trails and may hit every victim anew.
    if (__CanAttack())
    {
        __SetWeaponTracesSampling(true);
        m_HitDataMap.clear();
    }
    // A motion that cannot be chained ends the combo.
    if (m_dwcurComboIndex != 0 && !__CanNextComboAttack())
        m_dwcurComboIndex = 0;
    return dwKey;
}

// Replaces the current motion at once. A missing race or key is found before anything changes, so
// those failures leave the running motion and the queue alone.
bool CActorInstance::InterceptMotion(int iLoopType, WORD wMotion, float fBlendTime, UINT uSkill, float fSpeedRatio)
{
    if (!m_pkCurRaceData)
    {
        TraceError("CActorInstance::InterceptMotion(iMotionType=%d, wMotion=%d, fBlendTime=%f) - m_pkCurRaceData=NULL",
                   iLoopType, wMotion, double(fBlendTime));
        return false;
    }
    DWORD dwMotionKey = 0;
    if (!m_pkCurRaceData->GetMotionKey(m_wcurMotionMode, wMotion, &dwMotionKey))
    {
        TraceError("CActorInstance::InterceptMotion(iLoopType=%d, wMotionMode=%d, wMotion=%d, fBlendTime=%f) - "
                   "GetMotionKey(m_wcurMotionMode=%d, wMotion=%d, &MotionKey) ERROR",
                   iLoopType, m_wcurMotionMode, wMotion, double(fBlendTime), m_wcurMotionMode, wMotion);
        return false;
    }

    // Has to come before __StartMotion, which sets the loop count that this call zeroes.
    __ResetMotionState();
    const DWORD dwStartedKey =
        __StartMotion(dwMotionKey, fSpeedRatio, fBlendTime, iLoopType == MOTION_LOOP_ONCE ? 1 : 0, uSkill);
    if (dwStartedKey == 0)
        return false;

    // Looks through the motion data that __StartMotion has just bound, so it cannot move above
    // that call.
    if (m_pFlyEventHandler && __HasTargetEvent())
        m_pFlyEventHandler->OnSetFlyTarget();

    // Taken from the variant drawn, not from the key asked for. A 2-second motion started at time
    // 10 with ratio 2 ends at 11.
    const float fDuration = GetMotionDuration(dwStartedKey);
    const float fNow = GetLocalTime();
    m_kCurMotNode.iMotionType = DWORD(iLoopType);
    m_kCurMotNode.uSkill = uSkill;
    m_kCurMotNode.fSpeedRatio = fSpeedRatio;
    m_kCurMotNode.fStartTime = fNow;
    m_kCurMotNode.dwMotionKey = dwStartedKey;
    m_kCurMotNode.dwcurFrame = 0;
    // A motion that plays at no forward speed never reaches its end.
    m_kCurMotNode.fEndTime =
        fSpeedRatio > 0.0f ? fNow + fDuration / fSpeedRatio : std::numeric_limits<float>::infinity();
    m_kCurMotNode.dwFrameCount = ComputeFrameCount(fDuration, fSpeedRatio);
    return true;
}

bool CActorInstance::InterceptOnceMotion(DWORD dwMotion, float fBlendTime, UINT uSkill, float fSpeedRatio)
{
    return InterceptMotion(MOTION_LOOP_ONCE, WORD(dwMotion), fBlendTime, uSkill, fSpeedRatio);
}

bool CActorInstance::InterceptLoopMotion(DWORD dwMotion, float fBlendTime)
{
    return InterceptMotion(MOTION_LOOP_LOOP, WORD(dwMotion), fBlendTime, 0, 1.0f);
}

bool CActorInstance::SetLoopMotion(DWORD dwMotion, float fBlendTime, float fSpeedRatio)
{
    if (!m_pkCurRaceData)
    {
        TraceError("CActorInstance::SetLoopMotion(dwMotion=%d, fBlendTime=%f, fSpeedRatio=%f)", int(dwMotion),
                   double(fBlendTime), double(fSpeedRatio));
        return false;
    }
    DWORD dwMotionKey = 0;
    if (!m_pkCurRaceData->GetMotionKey(m_wcurMotionMode, WORD(dwMotion), &dwMotionKey))
    {
        TraceError("CActorInstance::SetLoopMotion(dwMotion=%d, fBlendTime=%f, fSpeedRatio=%f) - "
                   "GetMotionKey(m_wcurMotionMode=%d, dwMotion=%d, &MotionKey) ERROR",
                   int(dwMotion), double(fBlendTime), double(fSpeedRatio), m_wcurMotionMode, int(dwMotion));
        return false;
    }

    __ResetMotionState();
    const DWORD dwStartedKey = __StartMotion(dwMotionKey, fSpeedRatio, fBlendTime, 0, 0);
    if (dwStartedKey == 0)
        return false;

    m_kCurMotNode.iMotionType = MOTION_LOOP_LOOP;
    m_kCurMotNode.fStartTime = GetLocalTime();
    m_kCurMotNode.dwMotionKey = dwStartedKey;
    // Any local time above 0 is past this end. For MOTION_WAIT the next update therefore queues a
    // fresh wait, which gets a real end time; other loops just keep playing.
    m_kCurMotNode.fEndTime = 0.0f;
    m_kCurMotNode.fSpeedRatio = fSpeedRatio;
    m_kCurMotNode.dwcurFrame = 0;
    // The loop's frame count is not divided by its speed.
    m_kCurMotNode.dwFrameCount = ComputeFrameCount(GetMotionDuration(dwStartedKey), 1.0f);
    m_kCurMotNode.uSkill = 0;
    return true;
}
