#pragma once
// The packets the local player sends; the game stream implements it and registers the one instance. Every sender
// only queues its packet: false when it could not.
#include "characters/ItemData.h"
#include "foundation/base/Singleton.h"
#include "platform/Types.h"
#include "platform/d3d/D3DX8Math.h"

#include <cstddef>
#include <span>

class IPlayerPacketSender : public TAbstractSingleton<IPlayerPacketSender>
{
public:
    enum
    {
        DRAGON_SOUL_REFINE_GRID_SIZE = 15,
    };

    ~IPlayerPacketSender() override = default;

    // Position in pixels, rotation in degrees; function 0 waiting, 1 moving, 3 attack (argument: the motion's low 16
    // bits), skill motion | 0x80 for a skill.
    virtual bool SendCharacterStatePacket(const D3DXVECTOR3& c_rkPPosDst, float fDstRot, UINT eFunc, UINT uArg) = 0;
    virtual bool SendBattleAttackPacket(UINT uMotAttack, DWORD dwVIDVictim) = 0;
    virtual bool SendFlyTargetingPacket(DWORD dwTargetVID, const D3DXVECTOR3& c_rkPPosTarget) = 0;
    virtual bool SendShootPacket(UINT uSkill) = 0;
    // Target VID 0 with a point for a projectile aimed at the ground.
    virtual bool SendSkillFlyTargetingPacket(DWORD dwTargetVID, const D3DXVECTOR3& c_rkPPosTarget) = 0;
    // One 12-byte element of the sync position packet; the caller writes the packet head with Send and ends it with
    // SendSequence.
    virtual bool SendSyncPositionElementPacket(DWORD dwVictimVID, DWORD dwVictimX, DWORD dwVictimY) = 0;
    // VID 0: no target.
    virtual bool SendTargetPacket(DWORD dwVID) = 0;
    virtual bool SendOnClickPacket(DWORD dwVID) = 0;
    virtual bool SendItemPickUpPacket(DWORD dwIID) = 0;
    // Direction in degrees; 0 reels in.
    virtual bool SendFishingPacket(int iRotation) = 0;
    virtual bool SendChatPacket(const char* c_szChat, BYTE byType) = 0;
    virtual bool SendUseSkillPacket(DWORD dwSkillIndex, DWORD dwTargetVID) = 0;
    virtual bool SendGuildUseSkillPacket(DWORD dwSkillID, DWORD dwTargetVID) = 0;
    virtual bool SendItemUsePacket(TItemPos pos) = 0;
    virtual bool SendQuickSlotAddPacket(BYTE wpos, BYTE type, BYTE pos) = 0;
    virtual bool SendQuickSlotDelPacket(BYTE wpos) = 0;
    virtual bool SendQuickSlotSwapPacket(BYTE wpos, BYTE change_pos) = 0;
    virtual bool SendDragonSoulRefinePacket(BYTE bSubHeader,
                                            std::span<const TItemPos, DRAGON_SOUL_REFINE_GRID_SIZE> aItemPos) = 0;

    // Raw bytes into the send buffer and the packet's sequence byte.
    virtual bool Send(size_t uSize, const void* c_pvData) = 0;
    virtual bool SendSequence() = 0;
};
