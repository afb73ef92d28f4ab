// The motion queue: motions waiting for their start time, the per-frame counting of motion frames (events and
// sounds), the loop section of a motion, and what an ended motion turns into.
#include "actors/actor/ActorInstance.h"

#include "actors/motion/RaceMotionData.h"
#include "foundation/base/Saturate.h"
#include "foundation/log/Debug.h"

#include <limits>

namespace
{
constexpr float c_fFaintStandUpDelay = 1.0f;
constexpr float c_fHoldDelay = 3.0f;

bool IsStandUp(DWORD dwMotion)
{
    return dwMotion == MOTION_STAND_UP || dwMotion == MOTION_STAND_UP_BACK;
}

// Once-motions that hold their last pose instead of returning to wait.
bool IsHoldMotion(DWORD dwMotion)
{
    switch (dwMotion)
    {
    case MOTION_DAMAGE_FLYING:
    case MOTION_DAMAGE_FLYING_BACK:
    case MOTION_DEAD:
    case MOTION_INTRO_SELECTED:
    case MOTION_INTRO_NOT_SELECTED:
        return true;
    default:
        return false;
    }
}

// Whole motion frames in the given seconds of motion time; a negative or undefined time gives none.
DWORD FramesOf(double dSeconds)
{
    const double dFrames = dSeconds * double(CActorInstance::c_fMotionFrameRate);
    if (!(dFrames > 0.0))
        return 0;
    return SaturateCast<DWORD>(dFrames);
}
} // namespace

bool CActorInstance::PushOnceMotion(DWORD dwMotion, float fBlendTime, float fSpeedRatio)
{
    DWORD dwMotionKey = 0;
    if (!m_pkCurRaceData || !m_pkCurRaceData->GetMotionKey(m_wcurMotionMode, WORD(dwMotion), &dwMotionKey))
        return false;
    __QueueMotion(MOTION_LOOP_ONCE, dwMotionKey, fBlendTime, fSpeedRatio);
    return true;
}

bool CActorInstance::PushLoopMotion(DWORD dwMotion, float fBlendTime, float fSpeedRatio)
{
    DWORD dwMotionKey = 0;
    if (!m_pkCurRaceData || !m_pkCurRaceData->GetMotionKey(m_wcurMotionMode, WORD(dwMotion), &dwMotionKey))
        return false;
    __QueueMotion(MOTION_LOOP_LOOP, dwMotionKey, fBlendTime, fSpeedRatio);
    return true;
}

void CActorInstance::__QueueMotion(DWORD dwLoopType, DWORD dwMotionKey, float fBlendTime, float fSpeedRatio)
{
    if (!HasMotionThing(dwMotionKey))
    {
        Tracef(" Error - Not found want to using motion : %d\n", int(GetMotionKeyNumber(dwMotionKey)));
        return;
    }
    SReservingMotionNode kNode;
    kNode.iMotionType = dwLoopType;
    kNode.fStartTime = __GetQueuedMotionStartTime(fBlendTime);
    kNode.fBlendTime = fBlendTime;
    kNode.fDuration = GetMotionDuration(dwMotionKey);
    kNode.fSpeedRatio = fSpeedRatio;
    kNode.dwMotionKey = dwMotionKey;
    m_MotionQueue.push_back(kNode);
}

float CActorInstance::__GetQueuedMotionStartTime(float fBlendTime) const
{
    // Each node fades in over the end of the one before it.
    if (!m_MotionQueue.empty())
    {
        const SReservingMotionNode& c_rLast = m_MotionQueue.back();
        return c_rLast.fStartTime + c_rLast.fDuration - fBlendTime;
    }
    if (m_kCurMotNode.iMotionType == MOTION_LOOP_ONCE)
        return m_kCurMotNode.fEndTime - fBlendTime;
    return GetLocalTime();
}

void CActorInstance::UpdateMotion(int iSoundFlag)
{
    __ProcessMotionFrames(iSoundFlag);
    __UpdateLoopMotion();
    __ProcessMotionQueue();
}

void CActorInstance::UpdateMotionEventsOnly(int iSoundFlag)
{
    __ProcessMotionFrames(iSoundFlag);
    __RestartLoopFrames();
}

void CActorInstance::__ProcessMotionFrame(int iSoundFlag)
{
    // An event may start another motion: the sounds are then those of the new one.
    if (__GetMotionDataSummary().hasEvents)
        __ProcessMotionEvents(m_kCurMotNode.dwcurFrame);
    if (__GetMotionDataSummary().hasSounds)
        __PlayFrameSounds(iSoundFlag);
    ++m_kCurMotNode.dwcurFrame;
}

void CActorInstance::__ProcessAttackFrames(int iSoundFlag)
{
    // Attack windows keep pace with the motion's time even when frames are long.
    const double dMotionTime = double(GetLocalTime() - m_kCurMotNode.fStartTime) * double(m_kCurMotNode.fSpeedRatio);
    const DWORD dwTargetFrame = FramesOf(dMotionTime);
    while (m_kCurMotNode.dwcurFrame < dwTargetFrame)
        __ProcessMotionFrame(iSoundFlag);
}

void CActorInstance::__ProcessMotionFrames(int iSoundFlag)
{
    if (__GetMotionDataSummary().isAttacking)
        __ProcessAttackFrames(iSoundFlag);
    else
        __ProcessMotionFrame(iSoundFlag);
}

void CActorInstance::__RestartLoopFrames()
{
    // The events of a looping motion fire again each cycle.
    if (m_kCurMotNode.iMotionType == MOTION_LOOP_LOOP && m_kCurMotNode.dwcurFrame >= m_kCurMotNode.dwFrameCount)
        m_kCurMotNode.dwcurFrame = 0;
}

void CActorInstance::__JumpToLoopStart()
{
    const float fLoopStartTime = m_pkCurRaceMotionData->GetLoopStartTime();
    m_kCurMotNode.dwcurFrame = FramesOf(double(fLoopStartTime));
    SetLocalTime(m_kCurMotNode.fStartTime + fLoopStartTime);
}

void CActorInstance::__UpdateLoopMotion()
{
    __RestartLoopFrames();
    if (IsDead() || !m_MotionQueue.empty())
        return;
    // Most frames: a motion without a loop section that has not reached its end.
    if (!__GetMotionDataSummary().isLoopMotion && GetLocalTime() <= m_kCurMotNode.fEndTime)
        return;
    __UpdateLoopSectionAndEnd();
}

void CActorInstance::__UpdateLoopSectionAndEnd()
{
    const float fNow = GetLocalTime();
    const DWORD dwMotion = GetCurrentMotionNumber();
    if (__GetMotionDataSummary().isLoopMotion)
    {
        const bool isLoopSectionPassed = fNow - m_kCurMotNode.fStartTime > m_pkCurRaceMotionData->GetLoopEndTime();
        if (m_kCurMotNode.iLoopCount > 1 || m_kCurMotNode.iLoopCount == -1)
        {
            if (isLoopSectionPassed)
            {
                __JumpToLoopStart();
                if (m_kCurMotNode.iLoopCount != -1)
                    --m_kCurMotNode.iLoopCount;
            }
            return;
        }
        // A looping shot at several targets: one loop per pending target.
        if (!m_kQue_kFlyTarget.empty())
        {
            if (!m_kBackupFlyTarget.IsObject())
                m_kBackupFlyTarget = m_kFlyTarget;
            if (isLoopSectionPassed)
            {
                __JumpToLoopStart();
                m_kFlyTarget = m_kQue_kFlyTarget.front();
                m_kQue_kFlyTarget.pop_front();
            }
            return;
        }
    }

    if (fNow <= m_kCurMotNode.fEndTime)
        return;

    if (m_kBackupFlyTarget.IsValidTarget())
    {
        m_kFlyTarget = m_kBackupFlyTarget;
        m_kBackupFlyTarget.Clear();
    }

    if (m_kCurMotNode.iMotionType == MOTION_LOOP_ONCE)
    {
        if (IsHoldMotion(dwMotion))
        {
            m_kCurMotNode.fEndTime += c_fHoldDelay;
            SetMotionAtEnd();
        }
        else
            InterceptLoopMotion(MOTION_WAIT, 0.1f);
    }
    else if (m_kCurMotNode.iMotionType == MOTION_LOOP_LOOP && dwMotion == MOTION_WAIT)
    {
        // The queue starts it at once and draws the variant again: a waiting actor changes between its waits.
        PushLoopMotion(MOTION_WAIT, 0.5f, 1.0f);
    }
}

void CActorInstance::__ProcessMotionQueue()
{
    if (!m_MotionQueue.empty())
        __StartQueuedMotion();
}

void CActorInstance::__StartQueuedMotion()
{
    const SReservingMotionNode kNode = m_MotionQueue.front();
    if (kNode.fStartTime > GetLocalTime())
        return;

    const DWORD dwMotion = GetMotionKeyNumber(kNode.dwMotionKey);
    if (IsStandUp(dwMotion) && IsFaint())
    {
        // A fainted actor stays down; its stand-up waits a second at a time.
        SetMotionAtEnd();
        for (SReservingMotionNode& rNode : m_MotionQueue)
            rNode.fStartTime += c_fFaintStandUpDelay;
        return;
    }

    const SCurrentMotionNode kPrevious = m_kCurMotNode;
    m_MotionQueue.erase(m_MotionQueue.begin());

    if (IsStandUp(dwMotion) && IsDead())
    {
        // The dead never stand up.
        m_kCurMotNode = kPrevious;
        __ResetMotionState();
        SetMotionAtEnd();
        return;
    }

    const DWORD dwStartedKey = __StartMotion(kNode.dwMotionKey, kNode.fSpeedRatio, kNode.fBlendTime,
                                             kNode.iMotionType == MOTION_LOOP_ONCE ? 1 : 0, 0);
    if (dwStartedKey == 0)
        return;

    const float fDuration = GetMotionDuration(dwStartedKey);
    m_kCurMotNode.iMotionType = kNode.iMotionType;
    m_kCurMotNode.uSkill = 0;
    m_kCurMotNode.dwMotionKey = dwStartedKey;
    m_kCurMotNode.dwcurFrame = 0;
    m_kCurMotNode.fStartTime = kNode.fStartTime;
    m_kCurMotNode.fSpeedRatio = kNode.fSpeedRatio;
    // A motion that plays at no forward speed never reaches its end.
    m_kCurMotNode.fEndTime = kNode.fSpeedRatio > 0.0f ? kNode.fStartTime + fDuration / kNode.fSpeedRatio
                                                      : std::numeric_limits<float>::infinity();
    m_kCurMotNode.dwFrameCount = ComputeFrameCount(fDuration, kNode.fSpeedRatio);
}

bool CActorInstance::__HasTargetEvent() const
{
    if (!m_pkCurRaceMotionData)
        return false;
    for (const auto& pEvent : m_pkCurRaceMotionData->m_MotionEventDataVector)
    {
        if (!pEvent)
            continue;
        switch (pEvent->iType)
        {
        case NMotionEvent::MOTION_EVENT_TYPE_FLY:
        case NMotionEvent::MOTION_EVENT_TYPE_WARP:
        case NMotionEvent::MOTION_EVENT_TYPE_EFFECT_TO_TARGET:
            return true;
        default:
            break;
        }
    }
    return false;
}
