#pragma once
// Turns the main character's actor events into the movement, attack and sync position packets, throttling the
// movement ones, and hands affect changes to the player.
#include "actors/actor/ActorInstance.h"
#include "actors/flytarget/FlyEventHandler.h"
#include "platform/Types.h"
#include "platform/d3d/D3DX8Math.h"

#include <vector>

class CInstanceBase;

class CPythonPlayerEventHandler : public CActorInstance::IEventHandler
{
public:
    // The main character's bow shot: reports the arrow's target and the shot. It keeps VIDs and looks the instances
    // up when an event fires, since a target can be deleted while an arrow flies.
    class CNormalBowAttack_FlyEventHandler_AutoClear : public IFlyEventHandler
    {
    public:
        CNormalBowAttack_FlyEventHandler_AutoClear() = default;
        ~CNormalBowAttack_FlyEventHandler_AutoClear() override = default;

        void Set(CPythonPlayerEventHandler* pkPPlrEvtHdl, CInstanceBase* pkInstMain, CInstanceBase* pkInstTarget);
        DWORD GetShooterVID() const { return m_dwShooterVID; }
        DWORD GetTargetVID() const { return m_dwTargetVID; }

        void OnSetFlyTarget() override;
        void OnShoot(DWORD dwSkillIndex) override;

    private:
        CPythonPlayerEventHandler* m_pkPPlrEvtHdl = nullptr;
        DWORD m_dwShooterVID = 0;
        DWORD m_dwTargetVID = 0;
    };

    // One victim pushed by a hit, synced at the next flush.
    struct SSyncPositionElement
    {
        DWORD dwVID;
        long lx;
        long ly;
    };

    enum
    {
        FUNC_WAIT = 0,
        FUNC_MOVE = 1,
        FUNC_COMBO = 3,
        FUNC_SKILL = 0x80,

        HEADER_CG_SYNC_POSITION = 8,
        WAITING_UPDATE_DELAY = 100, // ms
        MOVING_UPDATE_DELAY = 300,  // ms
        SYNC_POSITION_ELEMENT_SIZE = 12,
        SYNC_POSITION_HEAD_SIZE = 3,
        // The most elements one packet's 16-bit length can hold.
        SYNC_POSITION_ELEMENT_MAX = (0xffff - SYNC_POSITION_HEAD_SIZE) / SYNC_POSITION_ELEMENT_SIZE,
    };

    static CPythonPlayerEventHandler& GetSingleton();

    CPythonPlayerEventHandler();
    ~CPythonPlayerEventHandler() override = default;
    CPythonPlayerEventHandler(const CPythonPlayerEventHandler&) = delete;
    CPythonPlayerEventHandler& operator=(const CPythonPlayerEventHandler&) = delete;

    void OnInitPosition(const SEventState& c_rkState) override;
    void OnWaitingUpdate(const SEventState& c_rkState) override;
    void OnMovingUpdate(const SEventState& c_rkState) override;
    void OnMoveStart(const SEventState& c_rkState) override;
    void OnMoveStop(const SEventState& c_rkState) override;
    void OnWarp(const SEventState& c_rkState) override;
    void OnSetAffect(int iAffect) override;
    void OnResetAffect(int iAffect) override;
    void OnClearAffects() override;
    void OnAttackStart(const SEventState& c_rkState, UINT uMotAttack) override;
    void OnSkillStart(const SEventState& c_rkState, UINT uMotSkill, UINT uArg) override;
    void OnHitVictim(UINT uMotAttack, CActorInstance* pkActorVictim, BOOL isSendPacket) override;
    void OnStopAction() override;
    // Kept for the slot after the actor interface's; nothing uses it.
    virtual void OnChangeShape() {}

    // Queues one pushed victim's synced position for the next flush.
    void AppendSyncPosition(DWORD dwVID, long lx, long ly) { m_kVct_kSyncPosition.push_back({dwVID, lx, ly}); }
    // Sends the frame's push-backs: several packets when one cannot hold them all.
    void FlushSyncPositions();
    size_t GetSyncPositionCount() const { return m_kVct_kSyncPosition.size(); }

    CNormalBowAttack_FlyEventHandler_AutoClear& GetNormalBowAttackFlyEventHandler(CInstanceBase* pkInstMain,
                                                                                  CInstanceBase* pkInstTarget);

    // Back to the state after construction: empty queue, both throttles open. For a new run and for tests.
    void Reset();

private:
    void __SendCharacterState(const SEventState& c_rkState, UINT eFunc, UINT uArg);

    std::vector<SSyncPositionElement> m_kVct_kSyncPosition;
    DWORD m_dwNextWaitingNotifyTime = 0;
    DWORD m_dwNextMovingNotifyTime = 0;
    // Whether each throttle has fired since the last reset: one that never fired does not hold.
    bool m_isWaitingNotifyArmed = false;
    bool m_isMovingNotifyArmed = false;
    D3DXVECTOR3 m_v3PrevWaitingState{0.0f, 0.0f, 0.0f};

    CNormalBowAttack_FlyEventHandler_AutoClear m_kNormalBowAttack_FlyEventHandler_AutoClear;
};
