// The one pending action and the per-frame input step that finishes it, the held buttons and keys, and
// auto-attack.
#include "characters/AbstractCharacterManager.h"
#include "characters/instance/InstanceBase.h"
#include "characters/player/PlayerGroundItems.h"
#include "characters/player/PlayerPacketSender.h"
#include "characters/player/PlayerSkillTable.h"
#include "characters/player/PythonPlayer.h"
#include "foundation/timer/Timer.h"

#include <cmath>

namespace
{
enum
{
    HUGE_RACE_REACH = 200, // a huge body is reached this much earlier
    SKILL_RANGE_MARGIN = 10,
};

constexpr float c_fGroundRetryDelay = 0.1f;
constexpr float c_fItemPickUpReach = 20.0f;

float GroundDistance(const D3DXVECTOR3& c_rkA, const D3DXVECTOR3& c_rkB)
{
    return std::hypot(c_rkA.x - c_rkB.x, c_rkA.y - c_rkB.y);
}

float ElapsedSeconds()
{
    CTimer* pkTimer = CTimer::InstancePtr();
    return pkTimer ? pkTimer->GetElapsedSecond() : 0.0f;
}
} // namespace

void CPythonPlayer::__ClearReservedAction()
{
    m_kPendingAction.eType = MODE_NONE;
}

void CPythonPlayer::__ReserveClickGround(const D3DXVECTOR3& c_rkPPosPickedGround)
{
    m_kPendingAction.eType = MODE_CLICK_POSITION;
    m_kPendingAction.fDelay = c_fGroundRetryDelay;
    m_kPPosReserved = c_rkPPosPickedGround;
}

void CPythonPlayer::__ReserveClickItem(DWORD dwIID)
{
    m_kPendingAction.eType = MODE_CLICK_ITEM;
    m_dwIIDReserved = dwIID;
    m_isItemWalkStarted = false;
}

void CPythonPlayer::__ReserveClickActor(DWORD dwActorID)
{
    m_kPendingAction.eType = MODE_CLICK_ACTOR;
    m_dwVIDReserved = dwActorID;
}

void CPythonPlayer::__ReserveUseSkill(DWORD dwActorID, DWORD dwSkillSlotIndex, DWORD dwRange)
{
    m_kPendingAction.eType = MODE_USE_SKILL;
    m_dwVIDReserved = dwActorID;
    m_dwSkillSlotIndexReserved = dwSkillSlotIndex;
    // A little short of the skill's reach, so the retry fires while still inside it.
    m_dwSkillRangeReserved = dwRange > 100 ? dwRange - SKILL_RANGE_MARGIN : dwRange;
}

void CPythonPlayer::__ProcessInput()
{
    CInstanceBase* pkInstMain = GetMainCharacterPtr();
    if (!pkInstMain)
        return;

    switch (m_kPendingAction.eType)
    {
    case MODE_CLICK_POSITION:
        if (!pkInstMain->IsActing())
        {
            m_kPendingAction.fDelay -= ElapsedSeconds();
            if (m_kPendingAction.fDelay <= 0.0f)
            {
                pkInstMain->MoveToDestPixelPosition(m_kPPosReserved);
                __ClearReservedAction();
            }
        }
        break;

    case MODE_CLICK_ITEM:
        __ReserveProcess_ClickItem(*pkInstMain);
        break;

    case MODE_CLICK_ACTOR:
        __ReserveProcess_ClickActor();
        break;

    case MODE_USE_SKILL:
    {
        CInstanceBase* pkInstTarget = FindLiveCharacter(m_dwVIDReserved);
        if (!pkInstTarget)
        {
            __ClearReservedAction();
            break;
        }

        float fDistance = pkInstMain->GetDistanceTo(pkInstTarget);
        if (pkInstTarget->GetActorInstance().IsHugeRace())
            fDistance -= float(HUGE_RACE_REACH);

        if (float(m_dwSkillRangeReserved) > fDistance)
        {
            const DWORD dwSlot = m_dwSkillSlotIndexReserved;
            SetTarget(m_dwVIDReserved, TRUE);
            if (__UseSkill(dwSlot))
                __ClearReservedAction();
        }
        else
        {
            pkInstMain->MoveToInstance(pkInstTarget);
        }
        break;
    }

    default:
        break;
    }

    // Held buttons and keys repeat their action each frame; a callback above may have removed the main character.
    if (m_isSmtMov)
        if (CInstanceBase* pkInst = GetMainCharacterPtr())
            __OnHoldSmart(*pkInst);
    if (m_isDirMov && GetMainCharacterPtr())
        NEW_MoveToMouseScreenDirection();
    if (m_isDirKey && GetMainCharacterPtr())
        NEW_SetMultiKeyState(m_isLeft != 0, m_isRight != 0, m_isUp != 0, m_isDown != 0);
    if (m_isAtkKey && GetMainCharacterPtr())
        NEW_Attack();
}

// The walk to a reserved item is started once and left to arrive. Walking there anew each frame restarted it from
// where the main character stood, so it never arrived: with a frame's step longer than the reach it stepped to and
// fro over the item for good, reporting the same destination every 300 ms. The reach is measured on the ground: the
// item's model lies above it by its drop height and the turned centre of its model, at times more than the reach.
void CPythonPlayer::__ReserveProcess_ClickItem(CInstanceBase& rkInstMain)
{
    IPlayerGroundItems* pkItems = IPlayerGroundItems::InstancePtr();
    D3DXVECTOR3 v3PPosItem;
    if (!pkItems || !pkItems->GetGroundItemPosition(m_dwIIDReserved, &v3PPosItem))
    {
        __ClearReservedAction();
        return;
    }

    const TPixelPosition kPPosMain = rkInstMain.GetPixelPositionRef();
    const float fDistance = GroundDistance(kPPosMain, v3PPosItem);
    if (fDistance < c_fItemPickUpReach)
    {
        __PickUpReservedItem(rkInstMain);
        return;
    }

    const bool hasMoved = !m_isItemWalkStarted || kPPosMain != m_kPPosItemWalkLast;
    m_kPPosItemWalkLast = kPPosMain;
    if (rkInstMain.IsGoing() && rkInstMain.IsWalking())
    {
        // Under way: the item may still be falling, so the walk follows where it lies.
        if (GroundDistance(rkInstMain.GetDestinationPixelPositionRef(), v3PPosItem) >= c_fItemPickUpReach)
            rkInstMain.MoveToDestPixelPosition(v3PPosItem);
        // Held up by someone standing in the way: near enough, it is picked up from there.
        if (!hasMoved && fDistance <= c_fItemPressReach)
            __PickUpReservedItem(rkInstMain);
        return;
    }

    // The walk is over, a frame's step past the item or short of it: near enough, it is picked up from there.
    if (fDistance <= c_fItemPressReach)
    {
        __PickUpReservedItem(rkInstMain);
        return;
    }
    // A walk that could not leave the spot it set out from is not started over and over.
    if (m_isItemWalkStarted && kPPosMain == m_kPPosItemWalkStart)
    {
        __ClearReservedAction();
        return;
    }
    if (rkInstMain.MoveToDestPixelPosition(v3PPosItem))
    {
        m_isItemWalkStarted = true;
        m_kPPosItemWalkStart = kPPosMain;
    }
}

void CPythonPlayer::__PickUpReservedItem(CInstanceBase& rkInstMain)
{
    if (IPlayerPacketSender* pkSender = IPlayerPacketSender::InstancePtr())
        pkSender->SendCharacterStatePacket(rkInstMain.GetPixelPositionRef(), rkInstMain.GetRotation(),
                                           CInstanceBase::FUNC_WAIT, 0);
    __ClearReservedAction();
    SendClickItemPacket(m_dwIIDReserved);
    if (CInstanceBase* pkInstStill = GetMainCharacterPtr())
        pkInstStill->StopWalkingAndNotify();
}

void CPythonPlayer::__ReserveProcess_ClickActor()
{
    CInstanceBase* pkInstMain = GetMainCharacterPtr();
    CInstanceBase* pkInstTarget = FindLiveCharacter(m_dwVIDReserved);
    if (!pkInstMain || !pkInstTarget)
    {
        __ClearReservedAction();
        return;
    }

    if (!__IsCloseEnough(*pkInstMain, *pkInstTarget))
    {
        pkInstMain->MoveToInstance(pkInstTarget);
        return;
    }

    if (!pkInstMain->CanAttackInstance(*pkInstTarget))
    {
        pkInstMain->StopWalkingAndNotify();
        __ClearReservedAction();
        __SendClickActorPacket(*pkInstTarget);
        return;
    }

    if (pkInstTarget->IsDead())
    {
        __ClearReservedAction();
        return;
    }

    // Each refusal below calls the scripts last: they may delete characters.
    if (pkInstMain->IsInSafeArea())
    {
        pkInstMain->StopWalkingAndNotify();
        __ClearReservedAction();
        __NotifyMainRefusal("OnCannotAttack", "IN_SAFE");
        return;
    }
    if (pkInstTarget->IsInSafeArea())
    {
        pkInstMain->StopWalkingAndNotify();
        __ClearReservedAction();
        __NotifyMainRefusal("OnCannotAttack", "DEST_IN_SAFE");
        return;
    }

    if (__CheckDashAffect(*pkInstMain))
        return;

    if (pkInstMain->IsBowMode())
    {
        const DWORD dwMainVID = pkInstMain->GetVirtualID();
        if (!__HasEnoughArrow())
        {
            __NotifyMainRefusal("OnCannotShot", "EMPTY_ARROW");
            __ClearReservedAction();
            if (CInstanceBase* pkInstStill = GetMainCharacterPtr();
                pkInstStill && pkInstStill->GetVirtualID() == dwMainVID)
                pkInstStill->StopWalkingAndNotify();
            return;
        }
    }

    const DWORD dwTargetVID = pkInstTarget->GetVirtualID();
    __ClearReservedAction();
    if (dwTargetVID != m_dwTargetVID)
        SetTarget(dwTargetVID, TRUE);

    pkInstMain = GetMainCharacterPtr();
    pkInstTarget = FindLiveCharacter(dwTargetVID);
    if (pkInstMain && pkInstTarget)
        pkInstMain->InputAttackToInstance(*pkInstTarget);
}

bool CPythonPlayer::__IsUsingChargeSkill()
{
    CInstanceBase* pkInstMain = GetMainCharacterPtr();
    if (!pkInstMain)
        return false;
    if (__CheckDashAffect(*pkInstMain))
        return true;
    if (m_kPendingAction.eType != MODE_USE_SKILL || m_dwSkillSlotIndexReserved >= SKILL_MAX_NUM)
        return false;

    SPlayerSkillProperties kSkill;
    return __GetSkillProperties(m_aSkill[m_dwSkillSlotIndexReserved].dwIndex, &kSkill) && kSkill.isCharge;
}

void CPythonPlayer::__Update_AutoAttack()
{
    if (!m_dwAutoAttackTargetVID)
        return;
    CInstanceBase* pkInstMain = GetMainCharacterPtr();
    if (!pkInstMain || __IsUsingChargeSkill())
        return;

    CInstanceBase* pkInstTarget = FindLiveCharacter(m_dwAutoAttackTargetVID);
    if (!pkInstTarget || pkInstTarget->IsDead() || (pkInstMain->IsMountingHorse() && !pkInstMain->CanAttackOnHorse()))
    {
        ClearAutoAttackTarget();
        return;
    }

    if (pkInstMain->CanAttackInstance(*pkInstTarget) && !pkInstMain->IsStun())
        __ReserveClickActor(m_dwAutoAttackTargetVID);
}
