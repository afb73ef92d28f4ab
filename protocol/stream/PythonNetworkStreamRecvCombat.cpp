// The server's combat news about actors: stun, death, damage numbers, the target's HP board, projectiles' targets,
// duels and PVP relations.
#include "actors/actor/ActorInstance.h"
#include "actors/flying/FlyingManager.h"
#include "actors/flytarget/FlyTarget.h"
#include "characters/AbstractCharacterManager.h"
#include "characters/AbstractPlayer.h"
#include "characters/instance/InstanceBase.h"
#include "characters/manager/PythonCharacterManager.h"
#include "characters/player/PythonPlayer.h"
#include "foundation/log/Debug.h"
#include "protocol/packet/WireFields.h"
#include "protocol/stream/PythonNetworkStream.h"
#include "world/background/PythonBackground.h"

namespace
{
// These sizes are minimums and count from the packet's first byte, so they are the highest offset
// read plus one. A PVP packet has VIDs at 1 and 5 and the mode at 9, which makes 10. A handler
// that reads a further field must raise its size here, because the bytes are indexed without
// another check.
constexpr size_t c_uVIDPacketSize = 5;
constexpr size_t c_uTargetPacketSize = 6;
constexpr size_t c_uDamagePacketSize = 10;
constexpr size_t c_uFlyTargetingPacketSize = 17;
constexpr size_t c_uCreateFlyPacketSize = 10;
constexpr size_t c_uPVPPacketSize = 10;
constexpr size_t c_uDuelHeadSize = 3;
// Projectiles aimed at a point fly this far above the ground.
constexpr float c_fFlyPointHeight = 60.0f;

// The values are compared with the mode byte from the wire, so the order of the names matters:
// NONE is 0, AGREE 1, FIGHT 2 and REVENGE 3. Inserting a name in the middle would shift the ones
// after it.
enum EPVPMode
{
    PVP_MODE_NONE,
    PVP_MODE_AGREE,
    PVP_MODE_FIGHT,
    PVP_MODE_REVENGE,
};

// Gives null both when there is no manager and when the manager has no such actor. Callers have to
// test for it, since the server may name an actor this client does not hold.
CInstanceBase* GetInstance(DWORD dwVID)
{
    IAbstractCharacterManager* pkChrMgr = IAbstractCharacterManager::InstancePtr();
    return pkChrMgr ? pkChrMgr->GetInstancePtr(dwVID) : nullptr;
}

CInstanceBase* GetMainInstance()
{
    IAbstractCharacterManager* pkChrMgr = IAbstractCharacterManager::InstancePtr();
    return pkChrMgr ? pkChrMgr->GetMainInstancePtr() : nullptr;
}

// Through the manager when there is one: it also redraws both name tails.
void SetPVPKey(DWORD dwVIDA, DWORD dwVIDB, bool isInsert)
{
    CPythonCharacterManager* pkChrMgr = CPythonCharacterManager::InstancePtr();
    if (pkChrMgr && isInsert)
        pkChrMgr->InsertPVPKey(dwVIDA, dwVIDB);
    else if (pkChrMgr)
        pkChrMgr->RemovePVPKey(dwVIDA, dwVIDB);
    else if (isInsert)
        CInstanceBase::InsertPVPKey(dwVIDA, dwVIDB);
    else
        CInstanceBase::RemovePVPKey(dwVIDA, dwVIDB);
}

// With no player object the answer is false, so RecvPVPPacket then remembers nothing.
bool IsMainCharacter(DWORD dwVID)
{
    IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr();
    return pkPlayer && pkPlayer->IsMainCharacterIndex(dwVID);
}
} // namespace

// Reads one packet into pBytes and demands at least c_uSize bytes, so that the handlers can index
// up to c_uSize - 1 freely. A longer packet passes. False means the read failed or came up short;
// the handlers pass it on, whereas an actor that cannot be found is answered with true because the
// packet has already been consumed.
bool CPythonNetworkStream::__RecvCombatPacket(std::vector<BYTE>* pBytes, size_t c_uSize, const char* c_szError)
{
    if (!__RecvPacketBytes(pBytes) || pBytes->size() < c_uSize)
    {
        Tracen(c_szError);
        return false;
    }
    return true;
}

bool CPythonNetworkStream::RecvStunPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvCombatPacket(&packet, c_uVIDPacketSize, "CPythonNetworkStream::RecvStunPacket Error"))
        return false;
    // The null test must come before the comparison with the main instance: both lookups can give
    // null, and two nulls would compare equal and lead to a call through a null pointer.
    CInstanceBase* pkInst = GetInstance(LoadLE32(&packet[1]));
    if (!pkInst)
        return true;
    // The main character is never shown stunned: it is shown dead.
    if (pkInst == GetMainInstance())
        pkInst->Die();
    else
        pkInst->Stun();
    return true;
}

bool CPythonNetworkStream::RecvDeadPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvCombatPacket(&packet, c_uVIDPacketSize, "CPythonNetworkStream::RecvDeadPacket Error"))
        return false;
    CInstanceBase* pkInst = GetInstance(LoadLE32(&packet[1]));
    if (!pkInst)
        return true;
    // The game over window and the player object are told before the actor itself is put to death
    // below. In a duel mode other than 0, which RecvDuelStartPacket sets, OnGameOver is held back
    // but the player object is still notified.
    if (CInstanceBase* pkMain = GetMainInstance(); pkInst == pkMain)
    {
        Tracenf("The main character died");
        if (pkMain->GetDuelMode() == 0)
            CallPhaseWindow(PHASE_WINDOW_GAME, "OnGameOver");
        if (CPythonPlayer* pkPlayer = CPythonPlayer::InstancePtr())
            pkPlayer->NotifyDeadMainCharacter();
    }
    pkInst->Die();
    return true;
}

bool CPythonNetworkStream::RecvTargetPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvCombatPacket(&packet, c_uTargetPacketSize, "Recv Target Packet Error"))
        return false;
    // The VID lies at offset 1 and the HP value for the board at offset 5. When the main actor or
    // the target is missing, the board is closed and m_dwLastTargetVID keeps its earlier value.
    const DWORD dwVID = LoadLE32(&packet[1]);
    CInstanceBase* pkTarget = GetInstance(dwVID);
    if (!GetMainInstance() || !pkTarget)
    {
        CallPhaseWindow(PHASE_WINDOW_GAME, "CloseTargetBoard");
        return true;
    }
    // A dead target changes neither the board nor m_dwLastTargetVID.
    if (pkTarget->IsDead())
        return true;
    // For players and buildings no HP is passed on: the board is closed just when it shows another
    // VID. Other actors get their HP shown if they allow it, and otherwise lose the board.
    if (pkTarget->IsPC() || pkTarget->IsBuilding())
        CallPhaseWindow(PHASE_WINDOW_GAME, "CloseTargetBoardIfDifferent", "(i)", int(dwVID));
    else if (pkTarget->ShowsHPOnTargetBoard())
        CallPhaseWindow(PHASE_WINDOW_GAME, "SetHPTargetBoard", "(ii)", int(dwVID), int(packet[5]));
    else
        CallPhaseWindow(PHASE_WINDOW_GAME, "CloseTargetBoard");
    // Set even where the board was closed above, because RecvDamagePacket compares against it to
    // tell whether a hit fell on the current target.
    m_dwLastTargetVID = dwVID;
    return true;
}

bool CPythonNetworkStream::RecvDamagePacket()
{
    std::vector<BYTE> packet;
    if (!__RecvCombatPacket(&packet, c_uDamagePacketSize, "CPythonNetworkStream::RecvDamagePacket Error"))
        return false;
    const DWORD dwVID = LoadLE32(&packet[1]);
    CInstanceBase* pkInst = GetInstance(dwVID);
    if (!pkInst)
        return true;
    // The damage is read as a signed number: 0xFFFFFFFF becomes -1 and is dropped, while 0 goes on
    // to the effect. The packet is consumed either way, so the result stays true.
    const int iDamage = int(LoadLE32(&packet[6]));
    if (iDamage < 0)
    {
        TraceError("Damage is equal or below 0.");
        return true;
    }
    // A last target of 0 stands for no target yet, so it is ruled out before the VIDs are
    // compared.
    pkInst->AddDamageEffect(DWORD(iDamage), packet[5], pkInst == GetMainInstance(),
                            m_dwLastTargetVID != 0 && dwVID == m_dwLastTargetVID);
    return true;
}

// Does the work for both fly target packets, which share one layout: shooter at 1, target at 5, x
// at 9 and y at 13. With isAdd the target joins those the shooter has; without it the target is
// set through SetFlyTarget. A missing shooter is logged just for the adding kind.
bool CPythonNetworkStream::__RecvFlyTargetingPacket(bool isAdd)
{
    std::vector<BYTE> packet;
    if (!__RecvCombatPacket(&packet, c_uFlyTargetingPacketSize,
                            isAdd ? "CPythonNetworkStream::RecvFlyTargetingPacket Error"
                                  : "CPythonNetworkStream::RecvSetFlyTargetingPacket Error"))
        return false;
    const DWORD dwShooterVID = LoadLE32(&packet[1]);
    const DWORD dwTargetVID = LoadLE32(&packet[5]);
    LONG lX = LONG(LoadLE32(&packet[9]));
    LONG lY = LONG(LoadLE32(&packet[13]));
    // The packet carries global coordinates, while the ground height and the fly target need local
    // ones, so they are converted in place first. Without a background they stay as sent.
    CPythonBackground* pkBackground = CPythonBackground::InstancePtr();
    if (pkBackground)
        pkBackground->GlobalPositionToLocalPosition(lX, lY);

    if (isAdd)
        Tracef("VID %u gets an additional fly target\n", dwShooterVID);
    CInstanceBase* pkShooter = GetInstance(dwShooterVID);
    if (!pkShooter)
    {
        if (isAdd)
            TraceError("CPythonNetworkStream::RecvFlyTargetingPacket() - dwShooterVID[%d] NOT EXIST",
                       int(dwShooterVID));
        return true;
    }

    // A target VID of 0, or one with no actor here, falls back to the point in the packet. With an
    // actor the point is not used.
    CInstanceBase* pkTarget = dwTargetVID ? GetInstance(dwTargetVID) : nullptr;
    CFlyTarget kTarget;
    if (pkTarget)
        kTarget = CFlyTarget(pkTarget->GetActorInstancePtr());
    else
    {
        const float fX = float(lX);
        const float fY = float(lY);
        // Where the ground is at 250 the projectile is aimed at 310. With no background the ground
        // counts as 0, which gives 60.
        const float fZ = (pkBackground ? pkBackground->GetHeight(fX, fY) : 0.0f) + c_fFlyPointHeight;
        kTarget = CFlyTarget(D3DXVECTOR3(fX, fY, fZ));
    }
    if (isAdd)
        pkShooter->GetActorInstancePtr()->AddFlyTarget(kTarget);
    else
        pkShooter->GetActorInstancePtr()->SetFlyTarget(kTarget);
    return true;
}

bool CPythonNetworkStream::RecvFlyTargetingPacket()
{
    return __RecvFlyTargetingPacket(true);
}

bool CPythonNetworkStream::RecvSetFlyTargetingPacket()
{
    return __RecvFlyTargetingPacket(false);
}

bool CPythonNetworkStream::RecvCreateFlyPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvCombatPacket(&packet, c_uCreateFlyPacketSize, "CPythonNetworkStream::RecvCreateFlyPacket Error"))
        return false;
    // One byte, the fly's index, stands before the VIDs, so they lie at 2 and 6 instead of 1 and
    // 5. If either actor or the flying manager is missing, no projectile is made and the packet
    // still counts as handled.
    CInstanceBase* pkShooter = GetInstance(LoadLE32(&packet[2]));
    CInstanceBase* pkTarget = GetInstance(LoadLE32(&packet[6]));
    CFlyingManager* pkFlyingManager = CFlyingManager::InstancePtr();
    if (pkShooter && pkTarget && pkFlyingManager)
        pkFlyingManager->CreateIndexedFly(packet[1], pkShooter->GetActorInstancePtr(), pkTarget->GetActorInstancePtr());
    return true;
}

bool CPythonNetworkStream::RecvDuelStartPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvCombatPacket(&packet, c_uDuelHeadSize, "CPythonNetworkStream::RecvDuelStartPacket Error"))
        return false;
    CInstanceBase* pkMain = GetMainInstance();
    if (!pkMain)
    {
        // The packet is read whole: the next one stays framed.
        TraceError("CPythonNetworkStream::RecvDuelStartPacket - MainCharacter is NULL");
        return true;
    }
    // Whole VIDs only; a trailing partial one is skipped with the packet.
    const size_t c_uCount = (packet.size() - c_uDuelHeadSize) / 4;
    const DWORD dwMainVID = pkMain->GetVirtualID();
    for (size_t i = 0; i < c_uCount; ++i)
        CInstanceBase::InsertDUELKey(dwMainVID, LoadLE32(&packet[c_uDuelHeadSize + 4 * i]));
    // Mode 2 means that opponents were listed, mode 1 that none were. Both differ from 0, which
    // keeps RecvDeadPacket from calling OnGameOver.
    pkMain->SetDuelMode(c_uCount > 0 ? 2 : 1);
    CallPhaseWindow(PHASE_WINDOW_GAME, "CloseTargetBoard");
    // Comes after the keys and the mode are set, so that the name tails are redrawn from the new
    // state.
    if (CPythonCharacterManager* pkChrMgr = CPythonCharacterManager::InstancePtr())
        pkChrMgr->RefreshAllPCTextTail();
    return true;
}

// Handles a change in the relation between A and B. The key is changed first, then what the player
// object remembers, and last the target boards, which thus refresh against the new relation.
bool CPythonNetworkStream::RecvPVPPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvCombatPacket(&packet, c_uPVPPacketSize, "CPythonNetworkStream::RecvPVPPacket Error"))
        return false;
    const DWORD dwVIDA = LoadLE32(&packet[1]);
    const DWORD dwVIDB = LoadLE32(&packet[5]);
    CPythonPlayer* pkPlayer = CPythonPlayer::InstancePtr();
    switch (packet[9])
    {
    case PVP_MODE_NONE:
    case PVP_MODE_FIGHT:
        // FIGHT inserts the key and NONE removes it. In both cases whatever the player object
        // remembered about either actor is out of date and is forgotten.
        SetPVPKey(dwVIDA, dwVIDB, packet[9] == PVP_MODE_FIGHT);
        if (pkPlayer)
        {
            pkPlayer->ForgetInstance(dwVIDA);
            pkPlayer->ForgetInstance(dwVIDB);
        }
        break;
    case PVP_MODE_AGREE:
    case PVP_MODE_REVENGE:
        // Neither an agreement nor a revenge is a fight yet, so the key is removed.
        SetPVPKey(dwVIDA, dwVIDB, false);
        if (!pkPlayer)
            break;
        // The two sides are treated differently. With A = 100 and B = 200 in mode AGREE, the
        // client playing 200 remembers 100 as a challenger, while the client playing 100 remembers
        // 200 as one it cannot fight. In mode REVENGE the client playing 200 remembers 100 for
        // revenge instead.
        if (IsMainCharacter(dwVIDB))
        {
            if (packet[9] == PVP_MODE_AGREE)
                pkPlayer->RememberChallengeInstance(dwVIDA);
            else
                pkPlayer->RememberRevengeInstance(dwVIDA);
        }
        if (IsMainCharacter(dwVIDA))
            pkPlayer->RememberCantFightInstance(dwVIDB);
        break;
    default:
        break;
    }
    // Runs for an unknown mode too, and also when neither actor is the main character.
    __RefreshTargetBoardByVID(dwVIDA);
    __RefreshTargetBoardByVID(dwVIDB);
    return true;
}
