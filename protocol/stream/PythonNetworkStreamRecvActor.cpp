// The actor packets: adds, additional information, updates, moves, position corrections, owners and removals,
// turned into the network actor manager's records in the current map's local coordinates.
#include "actors/item/ItemData.h"
#include "actors/item/ItemManager.h"
#include "characters/AbstractCharacterManager.h"
#include "characters/AbstractPlayer.h"
#include "characters/instance/InstanceBase.h"
#include "characters/manager/PythonCharacterManager.h"
#include "characters/network/NetworkActorManager.h"
#include "features/guild/PythonGuild.h"
#include "features/nonplayer/PythonNonPlayer.h"
#include "foundation/log/Debug.h"
#include "protocol/packet/TextField.h"
#include "protocol/packet/WireFields.h"
#include "protocol/stream/PythonNetworkStream.h"
#include "world/background/PythonBackground.h"

#include <array>
#include <cstring>

namespace
{
// Lengths in bytes with the header included. Most are minimums checked by __RecvActorPacket; the
// move packet must match its size exactly.
constexpr size_t c_addSize = 35;
constexpr size_t c_additionalInfoSize = 56;
constexpr size_t c_add2Size = 82;
constexpr size_t c_updateSize = 37;
constexpr size_t c_moveSize = 24;
constexpr size_t c_deleteSize = 5;
constexpr size_t c_syncHeadSize = 3;
constexpr size_t c_syncElementSize = 12;
constexpr size_t c_ownerSize = 9;
constexpr size_t c_walkModeSize = 6;
constexpr size_t c_repeatMotionSize = 10;
constexpr size_t c_nameFieldSize = 25;

// Adds of these two types are held back until their additional information arrives; the other
// types are complete with the add packet alone.
constexpr BYTE c_bTypeNPC = 1;
constexpr BYTE c_bTypePC = 6;
constexpr DWORD c_dwRepeatMotion = 325;
constexpr BYTE c_bItemTypeWeapon = 1;

// The bits are copied and not read through a float pointer, since the field may be unaligned and
// such a cast would break the aliasing rules. The bytes 00 00 80 3F give the word 0x3F800000,
// which is 1.0.
float LoadFloat(const BYTE* p)
{
    const DWORD dwBits = LoadLE32(p);
    float f;
    std::memcpy(&f, &dwBits, sizeof(f));
    return f;
}

// Map coordinates are signed: the word 0xFFFFFFFF becomes -1.
LONG LoadLong(const BYTE* p)
{
    return LONG(LoadLE32(p));
}

// The five part words: armour, weapon, head (not carried), hair, accessory.
template <typename TRecord>
void LoadParts(TRecord& rkRecord, const BYTE* p)
{
    // The word at p + 4 is passed over, so hair is read from 6 and not from 4. The template serves
    // the add and the update records, which name these four fields alike.
    rkRecord.m_dwArmor = LoadLE16(p);
    rkRecord.m_dwWeapon = LoadLE16(p + 2);
    rkRecord.m_dwHair = LoadLE16(p + 6);
    rkRecord.m_dwAcce = LoadLE16(p + 8);
}

// The flags are 64 bits sent as two words. The second is copied in at 32, just past the bits that
// the first one fills.
void LoadAffectFlags(CAffectFlagContainer& rkFlags, const BYTE* p)
{
    const DWORD dwLow = LoadLE32(p);
    const DWORD dwHigh = LoadLE32(p + 4);
    rkFlags.CopyData(0, sizeof(dwLow), &dwLow);
    rkFlags.CopyData(32, sizeof(dwHigh), &dwHigh);
}
} // namespace

// Actors of these races are left out: the additional information and Add2 handlers return before
// they append one.
bool CPythonNetworkStream::IsSkippedActorRace(DWORD dwRace)
{
    return dwRace == 20025 || dwRace == 20038 || dwRace == 20039;
}

void CPythonNetworkStream::SetWeaponPowerFromItem(IAbstractPlayer& rkPlayer, DWORD dwWeaponVnum)
{
    CItemData* pkItemData = nullptr;
    CItemManager* pkItemManager = CItemManager::InstancePtr();
    if (pkItemManager && pkItemManager->GetItemDataPointer(dwWeaponVnum, &pkItemData) && pkItemData &&
        pkItemData->GetType() == c_bItemTypeWeapon)
    {
        // The item's values are passed as 3, 4, 1, 2, 5, in the order SetWeaponPower takes them
        // and not in the item's own order.
        rkPlayer.SetWeaponPower(DWORD(pkItemData->GetValue(3)), DWORD(pkItemData->GetValue(4)),
                                DWORD(pkItemData->GetValue(1)), DWORD(pkItemData->GetValue(2)),
                                DWORD(pkItemData->GetValue(5)));
        return;
    }
    // No item, an unknown item and an item that is not a weapon all end here, so the power of the
    // weapon carried before does not stay in force.
    rkPlayer.SetWeaponPower(0, 0, 0, 0, 0);
}

// Changes both coordinates in place. Without a background there is no map to relate them to and
// they stay global.
void CPythonNetworkStream::__GlobalToLocalPosition(LONG& rlX, LONG& rlY) const
{
    if (const CPythonBackground* pkBackground = CPythonBackground::InstancePtr())
        pkBackground->GlobalPositionToLocalPosition(rlX, rlY);
}

// Brings the account's slot data in line with the guild that the main character has in the game,
// so the slots show the right guild without a new login packet.
void CPythonNetworkStream::__RefreshAccountGuild(DWORD dwGuildID)
{
    // Actor updates arrive often, and the search and the name lookup are needed only when the
    // guild has changed.
    if (dwGuildID == m_dwGuildID)
        return;
    m_dwGuildID = dwGuildID;

    IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr();
    if (!pkPlayer)
        return;
    const char* c_szMainName = pkPlayer->GetName();
    for (size_t i = 0; i < m_akSimplePlayerInfo.size(); ++i)
    {
        // The slot is found by the character's name, compared over at most 24 characters. There is
        // no break, so each slot with that name is updated.
        if (std::strncmp(m_akSimplePlayerInfo[i].szName.data(), c_szMainName, 24) != 0)
            continue;
        m_adwGuildID[i] = dwGuildID;
        std::string strGuildName;
        const CPythonGuild* pkGuild = CPythonGuild::InstancePtr();
        // A guild whose name is not known leaves an empty name and not the old guild's, while the
        // id is stored either way.
        if (!pkGuild || !pkGuild->GetGuildName(dwGuildID, &strGuildName))
            strGuildName.clear();
        m_astrGuildName[i] = strGuildName;
    }
}

void CPythonNetworkStream::ShowMapName(LONG lX, LONG lY)
{
    const CPythonBackground* pkBackground = CPythonBackground::InstancePtr();
    // Without a background the window still gets its call, with an empty map name.
    const char* c_szMapName = pkBackground ? pkBackground->GetWarpMapName() : "";
    CallPhaseWindow(PHASE_WINDOW_GAME, "ShowMapName", "(sii)", c_szMapName, int(lX), int(lY));
}

// The packet is read before its size is judged. A longer one passes and its extra bytes are
// ignored, and since they have been read too, the next packet starts in the right place.
bool CPythonNetworkStream::__RecvActorPacket(std::vector<BYTE>& rkBytes, size_t uSize)
{
    // The framing gives the header map's length; a shorter record would be read past its end.
    return __RecvPacketBytes(&rkBytes) && rkBytes.size() >= uSize;
}

// The first half of adding an actor. Players and NPCs wait in m_kPendingActor for
// RecvCharacterAdditionalInfoPacket, which brings their name, parts and guild; other types take
// their name from the client's own table and are appended at once.
bool CPythonNetworkStream::RecvCharacterAddPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvActorPacket(packet, c_addSize))
        return false;
    const BYTE* p = packet.data();

    // Offsets count from the header byte. The position must be made local before SetPosition,
    // since the actor manager works in the current map's coordinates. The four bytes at 17 are not
    // read.
    LONG lX = LoadLong(p + 9);
    LONG lY = LoadLong(p + 13);
    __GlobalToLocalPosition(lX, lY);

    SNetworkActorData kNetActorData;
    kNetActorData.m_dwVID = LoadLE32(p + 1);
    kNetActorData.m_fRot = LoadFloat(p + 5);
    kNetActorData.m_bType = p[21];
    kNetActorData.m_dwRace = LoadLE16(p + 22);
    kNetActorData.m_dwMovSpd = p[24];
    kNetActorData.m_dwAtkSpd = p[25];
    kNetActorData.m_dwStateFlags = p[26];
    LoadAffectFlags(kNetActorData.m_kAffectFlags, p + 27);
    kNetActorData.SetPosition(lX, lY);

    if (kNetActorData.m_bType == c_bTypePC || kNetActorData.m_bType == c_bTypeNPC)
    {
        // There is room for one held actor: the next player or NPC add replaces it, so its
        // additional information has to come before that.
        m_kPendingActor = kNetActorData;
        return true;
    }

    // The name stays at its default when the table is absent or does not know the race; the actor
    // is appended all the same.
    const char* c_szName = nullptr;
    if (const CPythonNonPlayer* pkNonPlayer = CPythonNonPlayer::InstancePtr();
        pkNonPlayer && pkNonPlayer->GetName(kNetActorData.m_dwRace, &c_szName) && c_szName)
        kNetActorData.m_stName = c_szName;

    __RecvCharacterAppendPacket(kNetActorData);
    return true;
}

// The second half of an add: it completes a copy of the held actor and appends it. Position,
// rotation, speeds, state and affect flags come from the first packet, the rest from this one.
bool CPythonNetworkStream::RecvCharacterAdditionalInfoPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvActorPacket(packet, c_additionalInfoSize))
        return false;
    const BYTE* p = packet.data();

    SNetworkActorData kNetActorData = m_kPendingActor;
    // Tested before the vid, so the additional information of a left-out race is dropped without
    // an error trace.
    if (IsSkippedActorRace(kNetActorData.m_dwRace))
        return true;

    const DWORD dwVID = LoadLE32(p + 1);
    const std::string strName = ReadTextField({p + 5, c_nameFieldSize});
    // The packet belongs to an actor other than the held one, and joining them would put one
    // character's name and equipment on another. It is dropped with a trace, and true is returned
    // because it has been read whole.
    if (dwVID != kNetActorData.m_dwVID)
    {
        TraceError("TPacketGCCharacterAdditionalInfo name=%s vid=%d race=%d Error", strName.c_str(), int(dwVID),
                   int(kNetActorData.m_dwRace));
        return true;
    }

    kNetActorData.m_stName = strName;
    LoadParts(kNetActorData, p + 30);
    kNetActorData.m_dwEmpireID = p[40];
    kNetActorData.m_dwGuildID = LoadLE32(p + 41);
    kNetActorData.m_dwLevel = LoadLE32(p + 45);
    // Alignment can be negative: the word 0xFF9C becomes -100.
    kNetActorData.m_sAlignment = short(LoadLE16(p + 49));
    kNetActorData.m_byPKMode = p[51];
    kNetActorData.m_dwMountVnum = LoadLE32(p + 52);
    __RecvCharacterAppendPacket(kNetActorData);
    return true;
}

// Carries in one packet what the add and additional information packets split between them, except
// the level. It traces an error on each arrival but still appends the actor.
bool CPythonNetworkStream::RecvCharacterAdd2Packet()
{
    TraceError("CPythonNetworkStream::RecvCharacterAdd2Packet - this packet is no longer used");
    std::vector<BYTE> packet;
    if (!__RecvActorPacket(packet, c_add2Size))
        return false;
    const BYTE* p = packet.data();

    SNetworkActorData kNetActorData;
    // The race is read ahead of the other fields so that a left-out actor costs no further work.
    kNetActorData.m_dwRace = LoadLE16(p + 47);
    if (IsSkippedActorRace(kNetActorData.m_dwRace))
        return true;

    LONG lX = LoadLong(p + 34);
    LONG lY = LoadLong(p + 38);
    __GlobalToLocalPosition(lX, lY);

    kNetActorData.m_dwVID = LoadLE32(p + 1);
    kNetActorData.m_stName = ReadTextField({p + 5, c_nameFieldSize});
    kNetActorData.m_fRot = LoadFloat(p + 30);
    kNetActorData.m_bType = p[46];
    LoadParts(kNetActorData, p + 49);
    kNetActorData.m_dwMovSpd = p[59];
    kNetActorData.m_dwAtkSpd = p[60];
    kNetActorData.m_dwStateFlags = p[61];
    LoadAffectFlags(kNetActorData.m_kAffectFlags, p + 62);
    kNetActorData.m_dwEmpireID = p[70];
    kNetActorData.m_dwGuildID = LoadLE32(p + 71);
    kNetActorData.m_sAlignment = short(LoadLE16(p + 75));
    kNetActorData.m_byPKMode = p[77];
    kNetActorData.m_dwMountVnum = LoadLE32(p + 78);
    kNetActorData.SetPosition(lX, lY);
    __RecvCharacterAppendPacket(kNetActorData);
    return true;
}

// The common end of the three add handlers. The player's own data is set up before the actor is
// appended, and what is done to the player afterwards comes once the actor manager has the record.
void CPythonNetworkStream::__RecvCharacterAppendPacket(const SNetworkActorData& c_rkNetActorData)
{
    IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr();
    if (pkPlayer && pkPlayer->IsMainCharacterIndex(c_rkNetActorData.m_dwVID))
    {
        pkPlayer->SetRace(c_rkNetActorData.m_dwRace);
        SetWeaponPowerFromItem(*pkPlayer, c_rkNetActorData.m_dwWeapon);

        const LONG lX = c_rkNetActorData.m_lCurX;
        const LONG lY = c_rkNetActorData.m_lCurY;
        // With no main character yet, this is the entry to the map and its name is shown.
        // Otherwise the character exists already and is being placed anew, so the background and
        // the characters are brought up to the new position before the append.
        if (!pkPlayer->GetMainCharacterPtr())
            ShowMapName(lX, lY);
        else
        {
            CPythonBackground* pkBackground = CPythonBackground::InstancePtr();
            if (pkBackground)
                pkBackground->Update(float(lX), float(lY), 0.0f);
            if (CPythonCharacterManager* pkChrMgr = CPythonCharacterManager::InstancePtr())
                pkChrMgr->Update();
            // The tower's floors share one map: the name is shown again on each floor.
            if (pkBackground && std::strcmp(pkBackground->GetWarpMapName(), "tesra2_map_deviltower1") == 0)
                ShowMapName(lX, lY);
        }
    }

    m_pkNetActorMgr->AppendActor(c_rkNetActorData);

    if (c_rkNetActorData.m_dwVID == m_dwMainActorVID && pkPlayer)
    {
        // Done after the append and for the main actor alone: the target is cleared, the combo
        // flag is set again if it was on, and the account's guild is refreshed.
        pkPlayer->SetTarget(0, TRUE);
        if (m_bComboSkillFlag)
            pkPlayer->SetComboSkillFlag(TRUE);
        __RefreshAccountGuild(c_rkNetActorData.m_dwGuildID);
    }
}

// An update carries no position and no race; it changes the looks, speeds, flags and standing of
// an actor already known by its vid.
bool CPythonNetworkStream::RecvCharacterUpdatePacket()
{
    std::vector<BYTE> packet;
    if (!__RecvActorPacket(packet, c_updateSize))
        return false;
    const BYTE* p = packet.data();

    SNetworkUpdateActorData kNetUpdateActorData;
    kNetUpdateActorData.m_dwVID = LoadLE32(p + 1);
    LoadParts(kNetUpdateActorData, p + 5);
    kNetUpdateActorData.m_dwMovSpd = p[15];
    kNetUpdateActorData.m_dwAtkSpd = p[16];
    kNetUpdateActorData.m_dwStateFlags = p[17];
    LoadAffectFlags(kNetUpdateActorData.m_kAffectFlags, p + 18);
    kNetUpdateActorData.m_dwGuildID = LoadLE32(p + 26);
    kNetUpdateActorData.m_sAlignment = short(LoadLE16(p + 30));
    kNetUpdateActorData.m_byPKMode = p[32];
    kNetUpdateActorData.m_dwExtra = LoadLE32(p + 33); // the mount vnum
    __RecvCharacterUpdatePacket(kNetUpdateActorData);
    return true;
}

void CPythonNetworkStream::__RecvCharacterUpdatePacket(const SNetworkUpdateActorData& c_rkNetUpdateActorData)
{
    // The actor manager is updated first, so what follows for the player acts on the new state.
    m_pkNetActorMgr->UpdateActor(c_rkNetUpdateActorData);

    IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr();
    if (!pkPlayer)
        return;
    // The player's own update also changes figures on screen, so the status, equipment and
    // inventory are marked for refresh. For another actor the player object is only notified of
    // the vid.
    if (pkPlayer->IsMainCharacterIndex(c_rkNetUpdateActorData.m_dwVID))
    {
        __RefreshAccountGuild(c_rkNetUpdateActorData.m_dwGuildID);
        SetWeaponPowerFromItem(*pkPlayer, c_rkNetUpdateActorData.m_dwWeapon);
        __SetRefreshFlag(REFRESH_STATUS);
        __RefreshAlignment();
        __SetRefreshFlag(REFRESH_EQUIPMENT);
        __SetRefreshFlag(REFRESH_INVENTORY);
    }
    else
        pkPlayer->NotifyCharacterUpdate(c_rkNetUpdateActorData.m_dwVID);
}

bool CPythonNetworkStream::RecvCharacterMovePacket()
{
    // The commonest packet of the game: read into place, with no buffer allocated per packet.
    std::array<BYTE, c_moveSize> packet;
    // The length must be exactly 24: a fixed array has no room for more, and bytes left unread
    // would be taken for the start of the next packet.
    if (GetPacketRemaining() != int(packet.size()) || !Recv(int(packet.size()), packet.data()))
    {
        Tracen("CPythonNetworkStream::RecvCharacterMovePacket - PACKET READ ERROR");
        return false;
    }
    const BYTE* p = packet.data();

    LONG lX = LoadLong(p + 8);
    LONG lY = LoadLong(p + 12);
    __GlobalToLocalPosition(lX, lY);

    SNetworkMoveActorData kNetMoveActorData;
    kNetMoveActorData.m_dwFunc = p[1];
    kNetMoveActorData.m_dwArg = p[2];
    // The rotation is one byte in steps of 5, so 18 stands for 90.
    kNetMoveActorData.m_fRot = float(p[3]) * 5.0f;
    kNetMoveActorData.m_dwVID = LoadLE32(p + 4);
    kNetMoveActorData.m_lPosX = lX;
    kNetMoveActorData.m_lPosY = lY;
    kNetMoveActorData.m_dwTime = LoadLE32(p + 16);
    kNetMoveActorData.m_dwDuration = LoadLE32(p + 20);
    m_pkNetActorMgr->MoveActor(kNetMoveActorData);
    return true;
}

bool CPythonNetworkStream::RecvSyncPositionPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvActorPacket(packet, c_syncHeadSize))
        return false;
    // The whole packet is read: the bytes after the last whole element are skipped with it.
    const size_t uCount = (packet.size() - c_syncHeadSize) / c_syncElementSize;
    for (size_t i = 0; i < uCount; ++i)
    {
        const BYTE* p = packet.data() + c_syncHeadSize + i * c_syncElementSize;
        LONG lX = LoadLong(p + 4);
        LONG lY = LoadLong(p + 8);
        __GlobalToLocalPosition(lX, lY);
        // An element is the vid, x and y, 4 bytes each, and each position is converted on its own.
        m_pkNetActorMgr->SyncActor(LoadLE32(p), lX, lY);
    }
    return true;
}

bool CPythonNetworkStream::RecvCharacterDeletePacket()
{
    std::vector<BYTE> packet;
    if (!__RecvActorPacket(packet, c_deleteSize))
    {
        TraceError("CPythonNetworkStream::RecvCharacterDeletePacket - Recv Error");
        return false;
    }
    const DWORD dwVID = LoadLE32(packet.data() + 1);
    // The window is called for each removed vid, with no test here of whether that actor kept a
    // shop.
    m_pkNetActorMgr->RemoveActor(dwVID);
    // A private shop's sign goes with its owner.
    CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_PrivateShop_Disappear", "(i)", int(dwVID));
    return true;
}

bool CPythonNetworkStream::RecvOwnershipPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvActorPacket(packet, c_ownerSize))
        return false;
    m_pkNetActorMgr->SetActorOwner(LoadLE32(packet.data() + 1), LoadLE32(packet.data() + 5));
    return true;
}

bool CPythonNetworkStream::RecvWalkModePacket()
{
    std::vector<BYTE> packet;
    if (!__RecvActorPacket(packet, c_walkModeSize))
        return false;
    IAbstractCharacterManager* pkChrMgr = IAbstractCharacterManager::InstancePtr();
    // Walk mode is set on the character instance itself and not through the network actor manager,
    // so an actor that has no instance now is passed over. The packet has been read, so that
    // counts as success.
    CInstanceBase* pkInstance = pkChrMgr ? pkChrMgr->GetInstancePtr(LoadLE32(packet.data() + 1)) : nullptr;
    if (!pkInstance)
        return true;
    if (packet[5] == 0)
        pkInstance->SetRunMode();
    else
        pkInstance->SetWalkMode();
    return true;
}

bool CPythonNetworkStream::RecvRepeatMotionPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvActorPacket(packet, c_repeatMotionSize))
        return false;
    IAbstractCharacterManager* pkChrMgr = IAbstractCharacterManager::InstancePtr();
    if (!pkChrMgr)
        return true;
    CInstanceBase* pkInstance = pkChrMgr->GetInstancePtr(LoadLE32(packet.data() + 1));
    if (!pkInstance)
        return true;
    // The turn towards the target comes before the motions are queued. A target that is not
    // present leaves the direction as it is and the motions still play.
    if (CInstanceBase* pkTarget = pkChrMgr->GetInstancePtr(LoadLE32(packet.data() + 5)))
        pkInstance->LookAt(pkTarget);
    // The count is the packet's last byte; 0 queues nothing. A byte counter is enough even for
    // 255, because the loop ends when i reaches 255 and before it could wrap.
    for (BYTE i = 0; i < packet[9]; ++i)
        pkInstance->PushOnceMotion(c_dwRepeatMotion, 0.1f, 1.0f);
    return true;
}
