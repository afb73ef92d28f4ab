// The target: who it is, when it may change, and what the main character's arrows and fly targets aim at.
#include "characters/AbstractCharacterManager.h"
#include "characters/instance/InstanceBase.h"
#include "characters/player/PlayerEventHandler.h"
#include "characters/player/PlayerPacketSender.h"
#include "characters/player/PythonPlayer.h"
#include "foundation/timer/Timer.h"

namespace
{
// Changes the main character's target and keeps its aim in step. SetTarget first checks whether a
// change is allowed, then tells the old instance it is no longer targeted, and finally either aims
// at the new instance or clears the aim, sending the resulting id in both cases. Only the id is
// stored, in m_dwTargetVID, so the getters look the instance up on each call and answer null once
// it is gone. m_dwTargetEndTime is the moment before which an unforced change is refused.
enum
{
    TARGET_HOLD_TIME = 1000,        // ms after a change the scripts or a hit asked for
    TARGET_FORCED_HOLD_TIME = 2000, // ms after a forced change
};

void SendTarget(DWORD dwVID)
{
    // Without a registered sender the target still changes locally and no packet goes out.
    if (IPlayerPacketSender* pkSender = IPlayerPacketSender::InstancePtr())
        pkSender->SendTargetPacket(dwVID);
}
} // namespace

void CPythonPlayer::SetTarget(DWORD dwVID, BOOL bForceChange)
{
    // A refusal here leaves the target and its hold time as they were, even for a forced change.
    CInstanceBase* pkInstMain = GetMainCharacterPtr();
    if (!pkInstMain || !pkInstMain->IsMotionWithoutTargetEvent())
        return;

    CTimer* pkTimer = CTimer::InstancePtr();
    const DWORD dwNow = pkTimer ? pkTimer->GetCurrentMillisecond() : 0;

    bool isDrop = false;
    // Choosing the current target again only renews its hold, with no callbacks and no packet. The
    // main character's own id is the exception: choosing it a second time drops the target.
    if (dwVID == m_dwTargetVID)
    {
        if (dwVID != GetMainCharacterIndex())
        {
            m_dwTargetEndTime = dwNow + TARGET_HOLD_TIME;
            return;
        }
        isDrop = true;
    }
    else if (bForceChange)
    {
        // A forced change skips the hold test but sets a longer hold itself: forced at 10000, it
        // refuses an unforced change until 12000.
        m_dwTargetEndTime = dwNow + TARGET_FORCED_HOLD_TIME;
    }
    else
    {
        // Signed difference: the hold survives the clock's wrap.
        if (LONG(dwNow - m_dwTargetEndTime) < 0)
            return;
        m_dwTargetEndTime = dwNow + TARGET_HOLD_TIME;
    }

    // The old instance may have left since it was targeted, hence the lookup by id. This runs
    // before the new one is tested, so the old target is released even if the new one turns out
    // not to be pickable.
    if (CInstanceBase* pkInstOld = FindLiveCharacter(m_dwTargetVID))
        pkInstOld->OnUntargeted();

    CInstanceBase* pkInstNew = isDrop ? nullptr : FindLiveCharacter(dwVID);
    if (pkInstNew && pkInstNew->CanPickInstance())
    {
        m_dwTargetVID = dwVID;
        pkInstNew->OnTargeted();
        pkInstMain->SetFlyTargetInstance(*pkInstNew);
        CPythonPlayerEventHandler& rkHandler = CPythonPlayerEventHandler::GetSingleton();
        pkInstMain->GetActorInstancePtr()->SetFlyEventHandler(
            &rkHandler.GetNormalBowAttackFlyEventHandler(pkInstMain, pkInstNew));
        SendTarget(dwVID);
        return;
    }

    // Reached by a drop, by an id that finds no live character and by an instance that cannot be
    // picked: all three end with no target.
    m_dwTargetVID = 0;
    pkInstMain->ClearFlyTarget();
    SendTarget(0);
}

void CPythonPlayer::__ChangeTargetToPickedInstance()
{
    DWORD dwPickedVID = 0;
    if (__GetPickedActorID(&dwPickedVID))
        SetTarget(dwPickedVID, TRUE);
}

CInstanceBase* CPythonPlayer::__GetTargetActorPtr()
{
    return m_dwTargetVID ? FindLiveCharacter(m_dwTargetVID) : nullptr;
}

CInstanceBase* CPythonPlayer::__GetAliveTargetInstancePtr()
{
    CInstanceBase* pkInstTarget = __GetTargetActorPtr();
    return pkInstTarget && !pkInstTarget->IsDead() ? pkInstTarget : nullptr;
}

CInstanceBase* CPythonPlayer::__GetDeadTargetInstancePtr()
{
    CInstanceBase* pkInstTarget = __GetTargetActorPtr();
    return pkInstTarget && pkInstTarget->IsDead() ? pkInstTarget : nullptr;
}
