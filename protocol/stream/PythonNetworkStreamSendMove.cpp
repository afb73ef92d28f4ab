// What the local player sends while moving and fighting: the character state, attacks, skills, projectiles, the
// target, clicks and the sync position elements.
#include "actors/actor/ActorInstance.h"
#include "characters/AbstractCharacterManager.h"
#include "characters/instance/InstanceBase.h"
#include "foundation/log/Debug.h"
#include "foundation/timer/Timer.h"
#include "protocol/packet/PacketHeaders.h"
#include "protocol/packet/WireFields.h"
#include "protocol/stream/PythonNetworkStream.h"
#include "world/background/PythonBackground.h"

#include <array>
#include <cmath>
#include <limits>

namespace
{
// A float position to whole units; out of range or not a number clamps instead of being undefined.
LONG TruncToLong(float fValue)
{
    // Not a number fails every comparison, so it would slip past both clamps below and reach the
    // cast, which is undefined for it.
    if (std::isnan(fValue))
        return 0;
    constexpr float c_fMin = float(std::numeric_limits<LONG>::min());
    constexpr float c_fMax = 2147483520.0f; // the largest float below 2^31
    // Values beyond the range stick to its ends: -3e9 gives -2147483648 and 3e9 gives 2147483520.
    // In between the fraction is cut toward zero, so -12.9 becomes -12.
    if (fValue <= c_fMin)
        return std::numeric_limits<LONG>::min();
    if (fValue >= c_fMax)
        return LONG(c_fMax);
    return LONG(fValue);
}

// Degrees to 0-360: a plain remainder, so any number of turns folds (360 itself stays 360).
float FoldRotation(float fRot)
{
    if (std::isnan(fRot))
        return 0.0f;
    if (fRot < 0.0f || fRot > 360.0f)
    {
        // The remainder keeps the sign of its input: -450 leaves -90, and the step below lifts it
        // to 270. 725 leaves 5.
        fRot = std::fmod(fRot, 360.0f);
        // An infinite angle passes the first test, but its remainder is not a number.
        if (std::isnan(fRot))
            return 0.0f;
        if (fRot < 0.0f)
            fRot += 360.0f;
    }
    return fRot;
}
} // namespace

// False when there is no character manager or no main character yet, so callers need not check for
// either.
bool CPythonNetworkStream::__IsMainCharacterAttacking()
{
    IAbstractCharacterManager* pkChrMgr = IAbstractCharacterManager::InstancePtr();
    CInstanceBase* pkMain = pkChrMgr ? pkChrMgr->GetMainInstancePtr() : nullptr;
    return pkMain && pkMain->IsAttacking();
}

// Converts both coordinates in place. Without a background object they keep their local values.
void CPythonNetworkStream::__LocalToGlobalPosition(LONG& rlX, LONG& rlY) const
{
    if (const CPythonBackground* pkBackground = CPythonBackground::InstancePtr())
        pkBackground->LocalPositionToGlobalPosition(rlX, rlY);
}

bool CPythonNetworkStream::Send(size_t uSize, const void* c_pvData)
{
    // Tested before the cast, because a larger size would not fit the int that the base call
    // takes.
    if (uSize > size_t(std::numeric_limits<int>::max()))
        return false;
    return CNetworkStream::Send(int(uSize), c_pvData);
}

// Returns true without sending when the character may not act. The position goes out in global
// coordinates with the server time, so the receiver can place the move in time.
bool CPythonNetworkStream::SendCharacterStatePacket(const D3DXVECTOR3& c_rkPPosDst, float fDstRot, UINT eFunc,
                                                    UINT uArg)
{
    if (!CanMainCharacterAct())
        return true;

    // Must come before the division below: a folded angle gives at most 360 / 5 = 72, which fits a
    // byte. An angle of 47 degrees is sent as 9.
    fDstRot = FoldRotation(fDstRot);
    LONG lX = TruncToLong(c_rkPPosDst.x);
    LONG lY = TruncToLong(c_rkPPosDst.y);
    // The conversion works on whole units, so the floats are truncated first.
    __LocalToGlobalPosition(lX, lY);
    const DWORD dwTime = GetServerTime();

    // Four single bytes, then x, y and time with four bytes each: 4 + 12 = 16.
    std::array<BYTE, 16> abPacket{HEADER_CG_CHARACTER_MOVE, BYTE(eFunc), BYTE(uArg), BYTE(fDstRot / 5.0f)};
    StoreLE32(&abPacket[4], DWORD(lX));
    StoreLE32(&abPacket[8], DWORD(lY));
    StoreLE32(&abPacket[12], dwTime);
    if (!Send(int(abPacket.size()), abPacket.data()))
    {
        // These are the values after folding and conversion, so they can differ from the arguments
        // passed in.
        Tracenf("CPythonNetworkStream::SendCharacterStatePacket(dwCmdTime=%u, fDstPos=(%f, %f), fDstRot=%f, "
                "eFunc=%d uArg=%d) - PACKET SEND ERROR",
                dwTime, double(lX), double(lY), double(fDstRot), int(eFunc), int(uArg));
        return false;
    }
    return SendSequence();
}

bool CPythonNetworkStream::SendBattleAttackPacket(UINT uMotAttack, DWORD dwVIDVictim)
{
    if (!CanMainCharacterAct())
        return true;
    // The two trailing bytes carry nothing the server reads; they stay zero.
    std::array<BYTE, 8> abPacket{HEADER_CG_ATTACK, BYTE(uMotAttack)};
    // Follows the header and the attack byte at offset 2, and ends at offset 5.
    StoreLE32(&abPacket[2], dwVIDVictim);
    return __SendPacket(abPacket, "Send Battle Attack Packet Error");
}

// Unlike a plain attack, this does not ask CanMainCharacterAct; a caller that needs that check
// must make it first.
bool CPythonNetworkStream::SendUseSkillPacket(DWORD dwSkillIndex, DWORD dwTargetVID)
{
    std::array<BYTE, 9> abPacket{HEADER_CG_USE_SKILL};
    StoreLE32(&abPacket[1], dwSkillIndex);
    StoreLE32(&abPacket[5], dwTargetVID);
    return __SendPacket(abPacket, "CPythonNetworkStream::SendUseSkillPacket - SEND PACKET ERROR");
}

namespace
{
// Common layout of both targeting requests, which differ only in the header: one byte and three
// 32-bit values, 13 in all. The coordinates must already be global. The casts to DWORD keep the
// bits of negative ones.
std::array<BYTE, 13> FlyTargetingRecord(BYTE byHeader, DWORD dwTargetVID, LONG lX, LONG lY)
{
    std::array<BYTE, 13> abPacket{byHeader};
    StoreLE32(&abPacket[1], dwTargetVID);
    StoreLE32(&abPacket[5], DWORD(lX));
    StoreLE32(&abPacket[9], DWORD(lY));
    return abPacket;
}
} // namespace

bool CPythonNetworkStream::SendFlyTargetingPacket(DWORD dwTargetVID, const D3DXVECTOR3& c_rkPPosTarget)
{
    LONG lX = TruncToLong(c_rkPPosTarget.x);
    LONG lY = TruncToLong(c_rkPPosTarget.y);
    __LocalToGlobalPosition(lX, lY);
    return __SendPacket(FlyTargetingRecord(HEADER_CG_FLY_TARGETING, dwTargetVID, lX, lY),
                        "Send FlyTargeting Packet Error");
}

// Same conversion and layout as SendFlyTargetingPacket; only HEADER_CG_ADD_FLY_TARGETING sets it
// apart.
bool CPythonNetworkStream::SendSkillFlyTargetingPacket(DWORD dwTargetVID, const D3DXVECTOR3& c_rkPPosTarget)
{
    LONG lX = TruncToLong(c_rkPPosTarget.x);
    LONG lY = TruncToLong(c_rkPPosTarget.y);
    __LocalToGlobalPosition(lX, lY);
    return __SendPacket(FlyTargetingRecord(HEADER_CG_ADD_FLY_TARGETING, dwTargetVID, lX, lY),
                        "Send FlyTargeting Packet Error");
}

bool CPythonNetworkStream::SendShootPacket(UINT uSkill)
{
    // Only the low byte of uSkill is sent.
    const std::array<BYTE, 2> abPacket{HEADER_CG_SHOOT, BYTE(uSkill)};
    return __SendPacket(abPacket, "SendShootPacket Error");
}

bool CPythonNetworkStream::SendTargetPacket(DWORD dwVID)
{
    std::array<BYTE, 5> abPacket{HEADER_CG_TARGET};
    StoreLE32(&abPacket[1], dwVID);
    return __SendPacket(abPacket, "Send Target Packet Error");
}

bool CPythonNetworkStream::SendOnClickPacket(DWORD dwVID)
{
    std::array<BYTE, 5> abPacket{HEADER_CG_ON_CLICK};
    StoreLE32(&abPacket[1], dwVID);
    // Sent step by step so that the trace line falls between the body and the sequence byte. A
    // failure returns before either.
    if (!Send(int(abPacket.size()), abPacket.data()))
    {
        Tracen("Send On_Click Packet Error");
        return false;
    }
    Tracef("SendOnClickPacket\n");
    return SendSequence();
}

bool CPythonNetworkStream::SendCharacterPositionPacket(BYTE byPosition)
{
    const std::array<BYTE, 2> abPacket{HEADER_CG_CHARACTER_POSITION, byPosition};
    return __SendPacket(abPacket, "Send Character Position Packet Error");
}

// Sends one bare 12-byte element with no header and no sequence byte. Both are left to the caller,
// and adding either here would shift the elements that follow.
bool CPythonNetworkStream::SendSyncPositionElementPacket(DWORD dwVictimVID, DWORD dwVictimX, DWORD dwVictimY)
{
    // The conversion takes signed values, so the coordinates go through LONG and back. They are
    // local on entry and global in the element.
    LONG lX = LONG(dwVictimX);
    LONG lY = LONG(dwVictimY);
    __LocalToGlobalPosition(lX, lY);
    std::array<BYTE, 12> abElement{};
    StoreLE32(&abElement[0], dwVictimVID);
    StoreLE32(&abElement[4], DWORD(lX));
    StoreLE32(&abElement[8], DWORD(lY));
    if (!Send(int(abElement.size()), abElement.data()))
    {
        Tracen("CPythonNetworkStream::SendSyncPositionElementPacket - ERROR");
        return false;
    }
    return true;
}
