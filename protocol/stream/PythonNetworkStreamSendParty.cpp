// The party requests. They are not held back while the main character cannot act: a dead player may still leave
// its party or answer an invitation.
#include "foundation/log/Debug.h"
#include "protocol/packet/WireFields.h"
#include "protocol/stream/PythonNetworkStream.h"

#include <array>

namespace
{
// Each value here is the first byte of its packet; the array initialisers below put it at index 0
// and leave the bytes not named at zero until they are filled.
constexpr BYTE HEADER_CG_PARTY_INVITE = 72;
constexpr BYTE HEADER_CG_PARTY_INVITE_ANSWER = 73;
constexpr BYTE HEADER_CG_PARTY_REMOVE = 74;
constexpr BYTE HEADER_CG_PARTY_SET_STATE = 75;
constexpr BYTE HEADER_CG_PARTY_USE_SKILL = 76;
constexpr BYTE HEADER_CG_PARTY_PARAMETER = 78;
} // namespace

// Builds five bytes: the header, then dwVID in little-endian order at offsets 1 to 4. A dwVID of
// 0x01020304 goes out as 72, 4, 3, 2, 1, whatever the byte order of the machine.
bool CPythonNetworkStream::SendPartyInvitePacket(DWORD dwVID)
{
    std::array<BYTE, 5> abPacket{HEADER_CG_PARTY_INVITE};
    StoreLE32(&abPacket[1], dwVID);
    if (!Send(int(abPacket.size()), abPacket.data()))
    {
        Tracenf("CPythonNetworkStream::SendPartyInvitePacket [%ud] - PACKET SEND ERROR", dwVID);
        return false;
    }
    Tracef(" << SendPartyInvitePacket : %d\n", int(dwVID));
    // The sequence follows only a packet that Send accepted, and its result becomes the result of
    // the method. The other party requests end the same way, so true means that both steps
    // succeeded.
    return SendSequence();
}

// Six bytes: the header, the leader's VID at offsets 1 to 4 and the answer as the last byte,
// passed on exactly as the caller gave it.
bool CPythonNetworkStream::SendPartyInviteAnswerPacket(DWORD dwLeaderVID, BYTE byAccept)
{
    std::array<BYTE, 6> abPacket{HEADER_CG_PARTY_INVITE_ANSWER};
    StoreLE32(&abPacket[1], dwLeaderVID);
    abPacket[5] = byAccept;
    if (!Send(int(abPacket.size()), abPacket.data()))
    {
        Tracenf("CPythonNetworkStream::SendPartyInviteAnswerPacket [%ud %ud] - PACKET SEND ERROR", dwLeaderVID,
                unsigned(byAccept));
        return false;
    }
    Tracef(" << SendPartyInviteAnswerPacket : %d, %d\n", int(dwLeaderVID), int(byAccept));
    return SendSequence();
}

// Same five-byte layout as the invitation, but the 32-bit field holds a PID here, not a VID; the
// two must not be swapped by a caller.
bool CPythonNetworkStream::SendPartyRemovePacket(DWORD dwPID)
{
    std::array<BYTE, 5> abPacket{HEADER_CG_PARTY_REMOVE};
    StoreLE32(&abPacket[1], dwPID);
    if (!Send(int(abPacket.size()), abPacket.data()))
    {
        Tracenf("CPythonNetworkStream::SendPartyRemovePacket [%ud] - PACKET SEND ERROR", dwPID);
        return false;
    }
    Tracef(" << SendPartyRemovePacket : %d\n", int(dwPID));
    return SendSequence();
}

// Seven bytes: the header, the PID at offsets 1 to 4, then the state at 5 and the flag at 6.
// Neither byte is range-checked here.
bool CPythonNetworkStream::SendPartySetStatePacket(DWORD dwPID, BYTE byState, BYTE byFlag)
{
    std::array<BYTE, 7> abPacket{HEADER_CG_PARTY_SET_STATE};
    StoreLE32(&abPacket[1], dwPID);
    abPacket[5] = byState;
    abPacket[6] = byFlag;
    if (!Send(int(abPacket.size()), abPacket.data()))
    {
        Tracenf("CPythonNetworkStream::SendPartySetStatePacket(%ud, %ud) - PACKET SEND ERROR", dwPID,
                unsigned(byState));
        return false;
    }
    Tracef(" << SendPartySetStatePacket : %d, %d, %d\n", int(dwPID), int(byState), int(byFlag));
    return SendSequence();
}

// The one-byte skill index comes before the VID, so the 32-bit field starts at offset 2 here and
// not at 1 as in the other party packets.
bool CPythonNetworkStream::SendPartyUseSkillPacket(BYTE bySkillIndex, DWORD dwVID)
{
    std::array<BYTE, 6> abPacket{HEADER_CG_PARTY_USE_SKILL, bySkillIndex};
    StoreLE32(&abPacket[2], dwVID);
    if (!Send(int(abPacket.size()), abPacket.data()))
    {
        Tracenf("CPythonNetworkStream::SendPartyUseSkillPacket(%ud, %ud) - PACKET SEND ERROR", unsigned(bySkillIndex),
                dwVID);
        return false;
    }
    Tracef(" << SendPartyUseSkillPacket : %d, %d\n", int(bySkillIndex), int(dwVID));
    return SendSequence();
}

// Both bytes are known at once, so the packet can be const and needs no StoreLE32.
bool CPythonNetworkStream::SendPartyParameterPacket(BYTE byDistributeMode)
{
    const std::array<BYTE, 2> abPacket{HEADER_CG_PARTY_PARAMETER, byDistributeMode};
    if (!Send(int(abPacket.size()), abPacket.data()))
    {
        Tracenf("CPythonNetworkStream::SendPartyParameterPacket(%d) - PACKET SEND ERROR", int(byDistributeMode));
        return false;
    }
    Tracef(" << SendPartyParameterPacket : %d\n", int(byDistributeMode));
    return SendSequence();
}
