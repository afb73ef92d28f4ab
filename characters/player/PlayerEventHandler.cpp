/*
 * Reports what the main character does to the server and keeps the local player in step with it.
 * Each actor event arrives with its position and rotation and leaves as a character state packet;
 * waiting and moving updates first pass a time throttle, while starts, stops, attacks and skills
 * go out at once. Hits also set the player's target, and victims they push are queued until
 * FlushSyncPositions packs them into sync packets. Bow shots go through one shared handler that
 * must be set for each shot. Without a packet sender, reports are dropped rather than kept for
 * later.
 */
#include "characters/player/PlayerEventHandler.h"

#include "actors/objects/ObjectManager.h"
#include "characters/AbstractCharacterManager.h"
#include "characters/AbstractPlayer.h"
#include "characters/instance/InstanceBase.h"
#include "characters/player/PlayerPacketSender.h"
#include "characters/player/PlayerReach.h"
#include "characters/player/PythonPlayer.h"
#include "foundation/timer/Timer.h"

#include <algorithm>
#include <cmath>

namespace
{
using playerreach::Sender;

// Null for VID 0, for an unknown VID and while there is no character manager, so callers need only
// one check.
CInstanceBase* FindInstance(DWORD dwVID)
{
    IAbstractCharacterManager* pChrMgr = IAbstractCharacterManager::InstancePtr();
    return pChrMgr && dwVID != 0 ? pChrMgr->GetInstancePtr(dwVID) : nullptr;
}

// Whether the throttle still holds at now: wrap-safe, and one that never fired holds nothing.
bool IsHeld(bool isArmed, DWORD dwNextTime, DWORD dwNow)
{
    // The signed difference survives the clock's wrap: with the next time at 0x10 and now at
    // 0xFFFFFFF0 it is -32, so the throttle holds, and at 0x10 it is 0 and opens. This needs the
    // two times to be less than 2^31 ms apart, about 24 days. Without the flag, an initial next
    // time of 0 would seem to lie ahead once the clock passed 2^31.
    return isArmed && static_cast<int32_t>(dwNow - dwNextTime) < 0;
}
} // namespace

CPythonPlayerEventHandler& CPythonPlayerEventHandler::GetSingleton()
{
    static CPythonPlayerEventHandler s_kHandler;
    return s_kHandler;
}

CPythonPlayerEventHandler::CPythonPlayerEventHandler()
{
    Reset();
}

void CPythonPlayerEventHandler::Reset()
{
    m_kVct_kSyncPosition.clear();
    m_dwNextWaitingNotifyTime = 0;
    m_dwNextMovingNotifyTime = 0;
    m_isWaitingNotifyArmed = false;
    m_isMovingNotifyArmed = false;
    m_v3PrevWaitingState = {0.0f, 0.0f, 0.0f};
    // Null instances store VID 0 for shooter and target, so bow events send nothing until the next
    // shot sets them. Queued push-backs are discarded unsent above.
    m_kNormalBowAttack_FlyEventHandler_AutoClear.Set(this, nullptr, nullptr);
}

void CPythonPlayerEventHandler::__SendCharacterState(const SEventState& c_rkState, UINT eFunc, UINT uArg)
{
    if (IPlayerPacketSender* pSender = Sender())
        pSender->SendCharacterStatePacket(c_rkState.v3Position, c_rkState.fRot, eFunc, uArg);
}

void CPythonPlayerEventHandler::OnInitPosition(const SEventState& c_rkState)
{
    // Sets the starting point for the waiting check, so being placed somewhere does not count as
    // having moved there.
    m_v3PrevWaitingState = c_rkState.v3Position;
}

void CPythonPlayerEventHandler::OnWaitingUpdate(const SEventState& c_rkState)
{
    const DWORD dwNow = GetRunningMSec();
    if (IsHeld(m_isWaitingNotifyArmed, m_dwNextWaitingNotifyTime, dwNow))
        return;
    // Rearmed before the distance check, so a figure standing still is also measured only once per
    // delay.
    m_dwNextWaitingNotifyTime = dwNow + WAITING_UPDATE_DELAY;
    m_isWaitingNotifyArmed = true;

    const float fdx = c_rkState.v3Position.x - m_v3PrevWaitingState.x;
    const float fdy = c_rkState.v3Position.y - m_v3PrevWaitingState.y;
    // The reference point stays put when the move is too small, so slow drift adds up. A shift of
    // (0.6, 0.7) is about 0.92 and is not sent; the same shift again makes about 1.84 from the old
    // point and is. Height is ignored.
    if (std::sqrt(fdx * fdx + fdy * fdy) < 1.0f)
        return;
    m_v3PrevWaitingState = c_rkState.v3Position;
    __SendCharacterState(c_rkState, FUNC_WAIT, 0);
}

void CPythonPlayerEventHandler::OnMovingUpdate(const SEventState& c_rkState)
{
    const DWORD dwNow = GetRunningMSec();
    if (IsHeld(m_isMovingNotifyArmed, m_dwNextMovingNotifyTime, dwNow))
        return;
    m_dwNextMovingNotifyTime = dwNow + MOVING_UPDATE_DELAY;
    m_isMovingNotifyArmed = true;
    // Sent even when it repeats the last one: each report keeps the server moving the figure along its walk, and a
    // walk the server pushed aside would otherwise stand where it was pushed until its stop.
    __SendCharacterState(c_rkState, FUNC_MOVE, 0);
}

// Sent without asking the throttles, then both are pushed back so that no update follows on its
// heels: a start at 1000 ms holds waiting updates until 1100 and moving ones until 1300.
void CPythonPlayerEventHandler::OnMoveStart(const SEventState& c_rkState)
{
    const DWORD dwNow = GetRunningMSec();
    m_dwNextWaitingNotifyTime = dwNow + WAITING_UPDATE_DELAY;
    m_dwNextMovingNotifyTime = dwNow + MOVING_UPDATE_DELAY;
    m_isWaitingNotifyArmed = true;
    m_isMovingNotifyArmed = true;
    __SendCharacterState(c_rkState, FUNC_MOVE, 0);
}

void CPythonPlayerEventHandler::OnMoveStop(const SEventState& c_rkState)
{
    // Neither the throttles nor the last waiting position change here, so the next waiting update
    // still compares with the place it last reported.
    __SendCharacterState(c_rkState, FUNC_WAIT, 0);
}

void CPythonPlayerEventHandler::OnWarp(const SEventState& c_rkState)
{
    __SendCharacterState(c_rkState, FUNC_WAIT, 0);
}

void CPythonPlayerEventHandler::OnSetAffect(int iAffect)
{
    if (CPythonPlayer* pPlayer = CPythonPlayer::InstancePtr())
        pPlayer->SetAffect(static_cast<UINT>(iAffect));
}

void CPythonPlayerEventHandler::OnResetAffect(int iAffect)
{
    if (CPythonPlayer* pPlayer = CPythonPlayer::InstancePtr())
        pPlayer->ResetAffect(static_cast<UINT>(iAffect));
}

void CPythonPlayerEventHandler::OnClearAffects()
{
    if (CPythonPlayer* pPlayer = CPythonPlayer::InstancePtr())
        pPlayer->ClearAffects();
}

void CPythonPlayerEventHandler::OnAttackStart(const SEventState& c_rkState, UINT uMotAttack)
{
    // Only the low 16 bits of the motion travel: 0x0003000E is sent as 0x000E.
    __SendCharacterState(c_rkState, FUNC_COMBO, uMotAttack & 0xffff);
}

void CPythonPlayerEventHandler::OnSkillStart(const SEventState& c_rkState, UINT uMotSkill, UINT uArg)
{
    // The skill bit is merged into the motion number, so motion 5 is sent as 0x85. Motions must
    // stay below 0x80 to remain distinct.
    __SendCharacterState(c_rkState, uMotSkill | FUNC_SKILL, uArg);
}

// Targets the victim even when no attack packet is wanted, then sends the attack, then handles the
// push. The push is synced whether or not the attack was sent.
void CPythonPlayerEventHandler::OnHitVictim(UINT uMotAttack, CActorInstance* pkActorVictim, BOOL isSendPacket)
{
    if (!pkActorVictim)
        return;
    const DWORD dwVIDVictim = pkActorVictim->GetVirtualID();
    if (IAbstractPlayer* pPlayer = IAbstractPlayer::InstancePtr())
        pPlayer->SetTarget(dwVIDVictim, FALSE);

    if (isSendPacket)
    {
        if (IPlayerPacketSender* pSender = Sender())
            pSender->SendBattleAttackPacket(uMotAttack, dwVIDVictim);
    }

    if (!pkActorVictim->IsPushing() || pkActorVictim->IsHugeRace())
        return;
    // Must run before the pushed position is read, so that any correction for other objects is in
    // the position that gets synced.
    if (IObjectManager* pObjectMgr = IObjectManager::GetObjectManager())
        pObjectMgr->AdjustCollisionWithOtherObjects(pkActorVictim);
    const D3DXVECTOR3& c_rkPPosPushed = pkActorVictim->GetPushedPixelPositionRef();
    // The fraction is cut off towards zero, 1234.9 becoming 1234. The same whole numbers go to the
    // local victim and into the queue, so both sides get one position.
    const long lx = static_cast<long>(c_rkPPosPushed.x);
    const long ly = static_cast<long>(c_rkPPosPushed.y);
    pkActorVictim->SyncPixelPosition(lx, ly);
    AppendSyncPosition(dwVIDVictim, lx, ly);
}

void CPythonPlayerEventHandler::OnStopAction()
{
    CPythonPlayer* pPlayer = CPythonPlayer::InstancePtr();
    if (!pPlayer)
        return;
    CInstanceBase* pkInstMain = pPlayer->GetMainCharacterPtr();
    if (!pkInstMain)
        return;
    // Ends the walk and lets go of the direction keys together. Without a main character, neither
    // happens.
    pkInstMain->StopWalkingAndNotify();
    pPlayer->ClearDirectionKeys();
}

// A packet's 16-bit length holds at most SYNC_POSITION_ELEMENT_MAX elements; more leave as further packets, each
// with its own head and sequence byte.
void CPythonPlayerEventHandler::FlushSyncPositions()
{
    if (m_kVct_kSyncPosition.empty())
        return;
    IPlayerPacketSender* pSender = Sender();
    // A full packet has 5461 elements: 3 + 12 * 5461 is 65535, the largest 16-bit length. With
    // 6000 queued, the second packet carries 539. Without a sender the loop is skipped and the
    // queue is still emptied below.
    for (size_t uStart = 0; pSender && uStart < m_kVct_kSyncPosition.size(); uStart += SYNC_POSITION_ELEMENT_MAX)
    {
        const size_t uCount = std::min<size_t>(SYNC_POSITION_ELEMENT_MAX, m_kVct_kSyncPosition.size() - uStart);
        const size_t uSize = SYNC_POSITION_HEAD_SIZE + SYNC_POSITION_ELEMENT_SIZE * uCount;
        // The length counts the head and the elements but not the sequence byte, and goes low byte
        // first. For 30 elements it is 363, or 0x16B, giving the bytes 0x6B and 0x01.
        const BYTE abyHead[SYNC_POSITION_HEAD_SIZE] = {HEADER_CG_SYNC_POSITION, static_cast<BYTE>(uSize & 0xff),
                                                       static_cast<BYTE>(uSize >> 8)};
        pSender->Send(sizeof(abyHead), abyHead);
        for (size_t i = uStart; i < uStart + uCount; ++i)
        {
            const SSyncPositionElement& c_rkElement = m_kVct_kSyncPosition[i];
            pSender->SendSyncPositionElementPacket(c_rkElement.dwVID, static_cast<DWORD>(c_rkElement.lx),
                                                   static_cast<DWORD>(c_rkElement.ly));
        }
        pSender->SendSequence();
    }
    m_kVct_kSyncPosition.clear();
}

// Every caller gets the same object, so setting it for a new shot also redirects the events of an
// earlier arrow that still refers to it.
CPythonPlayerEventHandler::CNormalBowAttack_FlyEventHandler_AutoClear&
CPythonPlayerEventHandler::GetNormalBowAttackFlyEventHandler(CInstanceBase* pkInstMain, CInstanceBase* pkInstTarget)
{
    m_kNormalBowAttack_FlyEventHandler_AutoClear.Set(this, pkInstMain, pkInstTarget);
    return m_kNormalBowAttack_FlyEventHandler_AutoClear;
}

void CPythonPlayerEventHandler::CNormalBowAttack_FlyEventHandler_AutoClear::Set(CPythonPlayerEventHandler* pkPPlrEvtHdl,
                                                                                CInstanceBase* pkInstMain,
                                                                                CInstanceBase* pkInstTarget)
{
    m_pkPPlrEvtHdl = pkPPlrEvtHdl;
    m_dwShooterVID = pkInstMain ? pkInstMain->GetVirtualID() : 0;
    m_dwTargetVID = pkInstTarget ? pkInstTarget->GetVirtualID() : 0;
}

// Both shooter and target must still exist, and the aim point is read now, so it follows a target
// that has moved since the shot was set up.
void CPythonPlayerEventHandler::CNormalBowAttack_FlyEventHandler_AutoClear::OnSetFlyTarget()
{
    CInstanceBase* pkInstTarget = FindInstance(m_dwTargetVID);
    if (!FindInstance(m_dwShooterVID) || !pkInstTarget)
        return;
    if (IPlayerPacketSender* pSender = Sender())
        pSender->SendFlyTargetingPacket(m_dwTargetVID, pkInstTarget->GetActorInstancePtr()->GetFlyTargetPosition());
}

void CPythonPlayerEventHandler::CNormalBowAttack_FlyEventHandler_AutoClear::OnShoot(DWORD dwSkillIndex)
{
    // Only the shooter is required here: the shot is reported even if its target is already gone.
    if (!FindInstance(m_dwShooterVID))
        return;
    if (IPlayerPacketSender* pSender = Sender())
        pSender->SendShootPacket(dwSkillIndex);
}
