/*
 * Stands in for the network side of the player: each send method turns its arguments into one
 * record and hands it to Add, which appends it and reports success. A test then looks through the
 * records, counts them by name, or empties them with Reset between steps. Raw sends also keep
 * their bytes in a separate buffer.
 */
#pragma once
// The local player's packet sender for tests: every call becomes one record, in order, and raw bytes are kept.
#include "characters/player/PlayerPacketSender.h"

#include <cstring>
#include <string>
#include <vector>

namespace testsupport
{
class CRecordingPlayerSender : public IPlayerPacketSender
{
public:
    // One call: its name and its integer and float arguments in order.
    struct SCall
    {
        std::string strName;
        // The empty defaults let a record be written with just its leading parts, as in
        // {"Sequence"}. Unsigned 32-bit values such as VIDs fit in long long without turning
        // negative.
        std::vector<long long> alArgs{};
        std::vector<float> afArgs{};
        std::string strText{};
    };

    std::vector<SCall> calls;
    // Bytes of successive raw sends run together; the sizes in the "Send" records tell where one
    // ends and the next begins.
    std::vector<unsigned char> rawBytes;

    size_t Count(const std::string& c_rstrName) const
    {
        size_t uCount = 0;
        // The whole name must match, so "GuildUseSkill" does not count towards "UseSkill".
        for (const SCall& c_rkCall : calls)
            uCount += c_rkCall.strName == c_rstrName ? 1 : 0;
        return uCount;
    }
    void Reset()
    {
        calls.clear();
        rawBytes.clear();
    }

    bool SendCharacterStatePacket(const D3DXVECTOR3& c_rkPPosDst, float fDstRot, UINT eFunc, UINT uArg) override
    {
        // The target position fills the first three floats and the rotation the fourth; function
        // and argument are the two integers.
        return Add({"CharacterState", {eFunc, uArg}, {c_rkPPosDst.x, c_rkPPosDst.y, c_rkPPosDst.z, fDstRot}});
    }
    bool SendBattleAttackPacket(UINT uMotAttack, DWORD dwVIDVictim) override
    {
        return Add({"BattleAttack", {uMotAttack, dwVIDVictim}});
    }
    bool SendFlyTargetingPacket(DWORD dwTargetVID, const D3DXVECTOR3& c_rkPPosTarget) override
    {
        return Add({"FlyTargeting", {dwTargetVID}, {c_rkPPosTarget.x, c_rkPPosTarget.y, c_rkPPosTarget.z}});
    }
    bool SendShootPacket(UINT uSkill) override { return Add({"Shoot", {uSkill}}); }
    bool SendSkillFlyTargetingPacket(DWORD dwTargetVID, const D3DXVECTOR3& c_rkPPosTarget) override
    {
        return Add({"SkillFlyTargeting", {dwTargetVID}, {c_rkPPosTarget.x, c_rkPPosTarget.y, c_rkPPosTarget.z}});
    }
    bool SendSyncPositionElementPacket(DWORD dwVictimVID, DWORD dwVictimX, DWORD dwVictimY) override
    {
        // The coordinates are integers here, so unlike the float positions they land in alArgs.
        return Add({"SyncPositionElement", {dwVictimVID, dwVictimX, dwVictimY}});
    }
    bool SendTargetPacket(DWORD dwVID) override { return Add({"Target", {dwVID}}); }
    bool SendOnClickPacket(DWORD dwVID) override { return Add({"OnClick", {dwVID}}); }
    bool SendItemPickUpPacket(DWORD dwIID) override { return Add({"ItemPickUp", {dwIID}}); }
    bool SendFishingPacket(int iRotation) override { return Add({"Fishing", {iRotation}}); }
    bool SendChatPacket(const char* c_szChat, BYTE byType) override
    {
        // The empty braces fill the float list so that the text lands in strText. A null text is
        // recorded as an empty one.
        return Add({"Chat", {byType}, {}, c_szChat ? c_szChat : ""});
    }
    bool SendUseSkillPacket(DWORD dwSkillIndex, DWORD dwTargetVID) override
    {
        return Add({"UseSkill", {dwSkillIndex, dwTargetVID}});
    }
    bool SendGuildUseSkillPacket(DWORD dwSkillID, DWORD dwTargetVID) override
    {
        return Add({"GuildUseSkill", {dwSkillID, dwTargetVID}});
    }
    bool SendItemUsePacket(TItemPos pos) override { return Add({"ItemUse", {pos.window_type, pos.cell}}); }
    bool SendQuickSlotAddPacket(BYTE wpos, BYTE type, BYTE pos) override
    {
        return Add({"QuickSlotAdd", {wpos, type, pos}});
    }
    bool SendQuickSlotDelPacket(BYTE wpos) override { return Add({"QuickSlotDel", {wpos}}); }
    bool SendQuickSlotSwapPacket(BYTE wpos, BYTE change_pos) override
    {
        return Add({"QuickSlotSwap", {wpos, change_pos}});
    }
    bool SendDragonSoulRefinePacket(BYTE bSubHeader,
                                    std::span<const TItemPos, DRAGON_SOUL_REFINE_GRID_SIZE> aItemPos) override
    {
        // The sub-header comes first, then window and cell of each grid position, empty ones
        // included. Position i is at indexes 1 + 2i and 2 + 2i, so position 2 is at 5 and 6.
        SCall kCall{"DragonSoulRefine", {bSubHeader}};
        for (const TItemPos& c_rkPos : aItemPos)
        {
            kCall.alArgs.push_back(c_rkPos.window_type);
            kCall.alArgs.push_back(c_rkPos.cell);
        }
        return Add(std::move(kCall));
    }
    bool Send(size_t uSize, const void* c_pvData) override
    {
        const auto* c_pbyData = static_cast<const unsigned char*>(c_pvData);
        rawBytes.insert(rawBytes.end(), c_pbyData, c_pbyData + uSize);
        // The cast is needed because braces refuse the narrowing from size_t to long long. A send
        // of size 0 still leaves a record but adds no bytes.
        return Add({"Send", {static_cast<long long>(uSize)}});
    }
    bool SendSequence() override { return Add({"Sequence"}); }

private:
    bool Add(SCall kCall)
    {
        // Taken by value and moved in, so the strings and lists of a temporary record are not
        // copied again. The result is always true, so the player never meets a failed send with
        // this class.
        calls.push_back(std::move(kCall));
        return true;
    }
};
} // namespace testsupport
