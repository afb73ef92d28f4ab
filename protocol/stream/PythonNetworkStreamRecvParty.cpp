// The party receivers: invitations, the member list, members' state and their link to visible actors. The local
// player keeps the member records; the game window shows them.
#include "characters/AbstractCharacterManager.h"
#include "characters/AbstractPlayer.h"
#include "characters/instance/InstanceBase.h"
#include "characters/player/PythonPlayer.h"
#include "foundation/log/Debug.h"
#include "protocol/packet/TextField.h"
#include "protocol/packet/WireFields.h"
#include "protocol/stream/PythonNetworkStream.h"

#include <array>

namespace
{
// Reads the party packets, updates the member records in CPythonPlayer and tells the game window
// what changed. Members are identified by PID, which the records and window calls use, while a VID
// names a visible actor and ties a member to it through link and unlink packets. Where both are
// involved, the record is updated before the window is called. False is returned only when a read
// fails; an unknown leader or member ends the handling with true, since its packet is already
// consumed.
constexpr size_t c_partyNameSize = 25;

CPythonPlayer* Player()
{
    return CPythonPlayer::InstancePtr();
}
} // namespace

bool CPythonNetworkStream::RecvPartyInvite()
{
    std::array<BYTE, 5> abPacket;
    if (!Recv(int(abPacket.size()), abPacket.data()))
        return false;
    const DWORD dwLeaderVID = LoadLE32(&abPacket[1]);
    IAbstractCharacterManager* pkChrMgr = IAbstractCharacterManager::InstancePtr();
    // The invitation carries just the leader's VID, so the name for the question must come from
    // the visible actor. A missing character manager ends the same way as a missing actor: the
    // invitation is logged and dropped, and no question is shown.
    CInstanceBase* pkLeader = pkChrMgr ? pkChrMgr->GetInstancePtr(dwLeaderVID) : nullptr;
    if (!pkLeader)
    {
        TraceError(" CPythonNetworkStream::RecvPartyInvite - Failed to find leader instance [%d]\n", int(dwLeaderVID));
        return true;
    }
    CallGameWindowWithTexts("RecvPartyInviteQuestion", int(dwLeaderVID), pkLeader->GetNameString());
    Tracef(" >> RecvPartyInvite : %d, %s\n", int(dwLeaderVID), pkLeader->GetNameString());
    return true;
}

bool CPythonNetworkStream::RecvPartyAdd()
{
    // Header 1, PID 4 and name 25 make the 30 bytes.
    std::array<BYTE, 30> abPacket;
    if (!Recv(int(abPacket.size()), abPacket.data()))
        return false;
    const DWORD dwPID = LoadLE32(&abPacket[1]);
    const std::string name = ReadTextField({&abPacket[5], c_partyNameSize});
    if (CPythonPlayer* pkPlayer = Player())
        pkPlayer->AppendPartyMember(dwPID, name.c_str());
    CallGameWindowWithTexts("AddPartyMember", int(dwPID), name);
    Tracef(" >> RecvPartyAdd : %d, %s\n", int(dwPID), name.c_str());
    return true;
}

bool CPythonNetworkStream::RecvPartyUpdatePacket()
{
    // The affects are 16-bit values from offset 7, which leaves room for (21 - 7) / 2 = 7 of them;
    // slot 6 takes bytes 19 and 20. PARTY_AFFECT_SLOT_MAX_NUM must not exceed 7, or the loop below
    // reads past the array.
    std::array<BYTE, 21> abPacket;
    if (!Recv(int(abPacket.size()), abPacket.data()))
        return false;
    const DWORD dwPID = LoadLE32(&abPacket[1]);
    CPythonPlayer* pkPlayer = Player();
    CPythonPlayer::SPartyMemberInfo* pkMember = nullptr;
    // An update for a PID that has no record is ignored, without a window call.
    if (!pkPlayer || !pkPlayer->GetPartyMemberPtr(dwPID, &pkMember))
        return true;

    // The old state is copied before UpdatePartyMemberInfo runs, because pkMember can point at the
    // very record being updated. Read afterwards, it could equal the new state and the target
    // board would not be refreshed.
    const BYTE byOldState = pkMember->byState;
    const BYTE byState = abPacket[5];
    pkPlayer->UpdatePartyMemberInfo(dwPID, byState, abPacket[6]);
    for (BYTE i = 0; i < CPythonPlayer::PARTY_AFFECT_SLOT_MAX_NUM; ++i)
        pkPlayer->UpdatePartyMemberAffect(dwPID, i, short(LoadLE16(&abPacket[7 + 2 * size_t(i)])));
    // The window gets just the PID, so the record and its affects must be complete by now for it
    // to read them.
    CallPhaseWindow(PHASE_WINDOW_GAME, "UpdatePartyMemberInfo", "(i)", int(dwPID));

    // Only a role change shows on the target board; an unlinked member (VID 0) has none.
    DWORD dwVID = 0;
    if (byState != byOldState && pkPlayer->PartyMemberPIDToVID(dwPID, &dwVID) && dwVID != 0)
        __RefreshTargetBoardByVID(dwVID);
    return true;
}

bool CPythonNetworkStream::RecvPartyRemove()
{
    std::array<BYTE, 5> abPacket;
    if (!Recv(int(abPacket.size()), abPacket.data()))
        return false;
    const DWORD dwPID = LoadLE32(&abPacket[1]);
    CallPhaseWindow(PHASE_WINDOW_GAME, "RemovePartyMember", "(i)", int(dwPID));
    Tracef(" >> RecvPartyRemove : %d\n", int(dwPID));
    return true;
}

bool CPythonNetworkStream::__RecvPartyMemberVID(DWORD* pdwPID, DWORD* pdwVID)
{
    // Link and unlink packets have the same 9 bytes: header, PID at 1, VID at 5. The outputs are
    // written only after a successful read.
    std::array<BYTE, 9> abPacket;
    if (!Recv(int(abPacket.size()), abPacket.data()))
        return false;
    *pdwPID = LoadLE32(&abPacket[1]);
    *pdwVID = LoadLE32(&abPacket[5]);
    return true;
}

bool CPythonNetworkStream::RecvPartyLink()
{
    DWORD dwPID = 0, dwVID = 0;
    if (!__RecvPartyMemberVID(&dwPID, &dwVID))
        return false;
    // From here on the member's PID can be turned into this VID, as RecvPartyUpdatePacket does for
    // the target board.
    if (CPythonPlayer* pkPlayer = Player())
        pkPlayer->LinkPartyMember(dwPID, dwVID);
    CallPhaseWindow(PHASE_WINDOW_GAME, "LinkPartyMember", "(ii)", int(dwPID), int(dwVID));
    Tracef(" >> RecvPartyLink : %d, %d\n", int(dwPID), int(dwVID));
    return true;
}

bool CPythonNetworkStream::RecvPartyUnlink()
{
    DWORD dwPID = 0, dwVID = 0;
    if (!__RecvPartyMemberVID(&dwPID, &dwVID))
        return false;
    if (CPythonPlayer* pkPlayer = Player())
        pkPlayer->UnlinkPartyMember(dwPID);
    IAbstractPlayer* pkAbstract = IAbstractPlayer::InstancePtr();
    // When the VID is the player's own character, the window drops its links to the whole party;
    // otherwise just the one member's. The player's record is unlinked by PID in both cases.
    // Without a player instance the single-member call is used.
    if (pkAbstract && pkAbstract->IsMainCharacterIndex(dwVID))
        CallPhaseWindow(PHASE_WINDOW_GAME, "UnlinkAllPartyMember");
    else
        CallPhaseWindow(PHASE_WINDOW_GAME, "UnlinkPartyMember", "(i)", int(dwPID));
    Tracef(" >> RecvPartyUnlink : %d, %d\n", int(dwPID), int(dwVID));
    return true;
}

bool CPythonNetworkStream::RecvPartyParameter()
{
    std::array<BYTE, 2> abPacket;
    if (!Recv(int(abPacket.size()), abPacket.data()))
        return false;
    // The byte is passed on to the window and not stored here.
    CallPhaseWindow(PHASE_WINDOW_GAME, "ChangePartyParameter", "(i)", int(abPacket[1]));
    Tracef(" >> RecvPartyParameter : %d\n", int(abPacket[1]));
    return true;
}
