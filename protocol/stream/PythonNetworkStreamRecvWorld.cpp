// The world receivers: the move to another game server, fishing, the refine dialog, another character's equipment,
// the server clock, the compass, atlas marks and server targets, guild areas, the partner and the dragon-soul refine
// window. Fixed packets are read whole; the three with a length field consume exactly that length and read only the
// whole records inside it.
#include "actors/item/ItemManager.h"
#include "characters/AbstractCharacterManager.h"
#include "characters/instance/InstanceBase.h"
#include "characters/player/PythonPlayer.h"
#include "features/minimap/PythonMiniMap.h"
#include "foundation/base/AbstractApplication.h"
#include "foundation/log/Debug.h"
#include "protocol/packet/TextField.h"
#include "protocol/packet/WireFields.h"
#include "protocol/stream/PythonNetworkStream.h"
#include "world/background/PythonBackground.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace
{
// Packet, head and record lengths in bytes. The head sizes belong to packets of varying length and
// cover only the part before the body, while the others are full lengths or the strides and field
// widths inside a packet.
constexpr size_t c_serverMoveSize = 15;
constexpr size_t c_fishingSize = 7;
constexpr size_t c_refineDialogSize = 59;
constexpr size_t c_refineDialogNewSize = 60;
constexpr size_t c_refineMaterialCount = 5;
// Five leading bytes and 11 slots of 62 bytes: 5 + 682 = 687.
constexpr size_t c_equipmentViewSize = 687;
constexpr size_t c_equipmentSlotCount = 11;
constexpr size_t c_equipmentSlotSize = 62;
constexpr size_t c_timeSize = 5;
constexpr size_t c_compassHeadSize = 4;
constexpr size_t c_compassTargetSize = c_compassHeadSize + 8;
constexpr size_t c_npcListHeadSize = 5;
// A type byte, a 25-byte name and two 32-bit coordinates: 1 + 25 + 4 + 4 = 34.
constexpr size_t c_npcRecordSize = 34;
constexpr size_t c_npcNameSize = 25;
constexpr size_t c_targetCreateSize = 43;
constexpr size_t c_targetNameSize = 33;
constexpr size_t c_targetUpdateSize = 13;
constexpr size_t c_targetDeleteSize = 5;
constexpr size_t c_guildAreaHeadSize = 3;
constexpr size_t c_guildAreaRecordSize = 24;
constexpr size_t c_loverInfoSize = 27;
constexpr size_t c_loverNameSize = 25;
constexpr size_t c_lovePointSize = 2;
constexpr size_t c_dragonSoulRefineSize = 5;

// The values are the wire bytes, counted from START = 0 to FISH = 5, so the order is part of the
// protocol and a new entry may only go at the end.
enum EFishingSubHeader : BYTE
{
    FISHING_SUBHEADER_GC_START,
    FISHING_SUBHEADER_GC_STOP,
    FISHING_SUBHEADER_GC_REACT,
    FISHING_SUBHEADER_GC_SUCCESS,
    FISHING_SUBHEADER_GC_FAIL,
    FISHING_SUBHEADER_GC_FISH,
};
constexpr BYTE c_byFishItemType = 12;
constexpr BYTE c_byCompassTarget = 1;
constexpr BYTE c_byTargetTypePosition = 1;

// The failures fill the range from 5 to 10, and RecvDragonSoulRefinePacket tests that whole range,
// so the values between the two named ends count as failures as well.
enum EDragonSoulRefineSubHeader : BYTE
{
    DS_SUB_HEADER_OPEN = 0,
    DS_SUB_HEADER_REFINE_FAIL = 5,
    DS_SUB_HEADER_REFINE_FAIL_TOO_MUCH_MATERIAL = 10,
    DS_SUB_HEADER_REFINE_SUCCEED = 11,
};

// Null when there is no character manager or the main actor doesn't exist yet; callers have to
// allow for both.
CInstanceBase* GetMainInstance()
{
    IAbstractCharacterManager* pCharacterManager = IAbstractCharacterManager::InstancePtr();
    return pCharacterManager ? pCharacterManager->GetMainInstancePtr() : nullptr;
}

// The far corner of an area: the server's width and height could push a plain sum past the 32-bit range.
LONG FarEdge(int32_t lStart, int32_t lSize)
{
    const int64_t llEnd = int64_t(lStart) + int64_t(lSize);
    // A start of 2147483000 with a size of 1000 gives 2147484000 in 64 bits and is held at
    // 2147483647, where a 32-bit sum would overflow.
    return LONG(std::clamp<int64_t>(llEnd, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}
} // namespace

// Takes the new address from bytes 9 to 12 and the port from bytes 13 and 14. The result is that
// of ConnectToMovedServer, so false can mean a failed connection as well as a bad packet.
bool CPythonNetworkStream::RecvServerMovePacket()
{
    std::vector<BYTE> packet;
    if (!__RecvCombatPacket(&packet, c_serverMoveSize, "CPythonNetworkStream::RecvServerMovePacket - RecvError"))
        return false;
    // Set before the connection is started, so the flag is already in place while
    // ConnectToMovedServer runs.
    m_isDirectEnterMode = true;
    return ConnectToMovedServer(LoadLE32(&packet[9]), LoadLE16(&packet[13]));
}

// The 32-bit field has two meanings: an item number for the FISH sub-header and an actor's VID for
// all the others.
bool CPythonNetworkStream::RecvFishingPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvCombatPacket(&packet, c_fishingSize, "CPythonNetworkStream::RecvFishingPacket - RecvError"))
        return false;
    const BYTE bySubHeader = packet[1];
    const DWORD dwInfo = LoadLE32(&packet[2]);
    // One step of the direction byte is 5 degrees, so 18 becomes 90. Only the START case uses it.
    const float fDirection = float(packet[6]) * 5.0f;

    // Handled before the actor lookup, since the field is an item number here and would otherwise
    // be searched for as a VID.
    if (bySubHeader == FISHING_SUBHEADER_GC_FISH)
    {
        __RecvFishInformation(dwInfo);
        return true;
    }

    CInstanceBase* pInstance = FindLiveCharacter(dwInfo);
    if (!pInstance)
        return true;
    switch (bySubHeader)
    {
    case FISHING_SUBHEADER_GC_START:
        pInstance->StartFishing(fDirection);
        break;
    case FISHING_SUBHEADER_GC_STOP:
        // Stop and react apply only to an actor that is fishing at that moment; the success and
        // failure cases below have no such condition.
        if (pInstance->IsFishing())
            pInstance->StopFishing();
        break;
    case FISHING_SUBHEADER_GC_REACT:
        if (pInstance->IsFishing())
        {
            pInstance->SetFishEmoticon();
            pInstance->ReactFishing();
        }
        break;
    case FISHING_SUBHEADER_GC_SUCCESS:
        pInstance->CatchFishSuccess();
        break;
    case FISHING_SUBHEADER_GC_FAIL:
        pInstance->CatchFishFail();
        // Every actor plays the failed catch, but only the player's own failure is reported to the
        // game window.
        if (pInstance == GetMainInstance())
            CallPhaseWindow(PHASE_WINDOW_GAME, "OnFishingFailure");
        break;
    default:
        break;
    }
    return true;
}

// Tells the window what is on the hook or was caught. Number 0 stands for an unknown catch and
// needs no item data; a number without item data, or a missing main actor, ends without a message.
void CPythonNetworkStream::__RecvFishInformation(DWORD dwVnum)
{
    if (dwVnum == 0)
    {
        CallPhaseWindow(PHASE_WINDOW_GAME, "OnFishingNotifyUnknown");
        return;
    }
    CItemManager* pItemManager = CItemManager::InstancePtr();
    CItemData* pItemData = nullptr;
    if (!pItemManager || !pItemManager->GetItemDataPointer(dwVnum, &pItemData))
        return;
    const CInstanceBase* pMain = GetMainInstance();
    if (!pMain)
        return;
    const int iIsFish = pItemData->GetType() == c_byFishItemType ? 1 : 0;
    // The main actor's state picks the message: while it is still fishing this is a notice,
    // afterwards it is the catch itself. The flag lets the window tell fish from other items.
    CallGameWindowWithTexts(pMain->IsFishing() ? "OnFishingNotify" : "OnFishingSuccess", iIsFish,
                            std::string_view(pItemData->GetName()));
}

// Opens the dialog first and then appends the materials one at a time, so the order of the two
// calls matters. The materials start at byte 19, and 19 + 5 * 8 gives the 59 bytes of the packet.
bool CPythonNetworkStream::RecvRefineDialogPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvCombatPacket(&packet, c_refineDialogSize, "CPythonNetworkStream::RecvRefineDialogPacket - RecvError"))
        return false;
    CallPhaseWindow(PHASE_WINDOW_GAME, "OpenRefineDialog", "(iiii)", int(packet[1]), int(LoadLE32(&packet[6])),
                    int(LoadLE32(&packet[11])), int(LoadLE32(&packet[15])));
    __AppendRefineMaterials(std::span<const BYTE>(packet).subspan(19), packet[10]);
    return true;
}

// Same layout as RecvRefineDialogPacket with one extra byte at offset 1, which moves each later
// field up by one: the count from 10 to 11, the materials from 19 to 20. The extra byte goes to
// the window as the last argument.
bool CPythonNetworkStream::RecvRefineDialogPacketNew()
{
    std::vector<BYTE> packet;
    if (!__RecvCombatPacket(&packet, c_refineDialogNewSize,
                            "CPythonNetworkStream::RecvRefineDialogPacketNew - RecvError"))
        return false;
    CallPhaseWindow(PHASE_WINDOW_GAME, "OpenRefineDialog", "(iiiii)", int(packet[2]), int(LoadLE32(&packet[7])),
                    int(LoadLE32(&packet[12])), int(LoadLE32(&packet[16])), int(packet[1]));
    __AppendRefineMaterials(std::span<const BYTE>(packet).subspan(20), packet[11]);
    return true;
}

// Each material is two 32-bit numbers, so number i starts at 8 * i. The caller has to pass the
// five full records, 40 bytes, because only the count is checked here and not the length of the
// span.
void CPythonNetworkStream::__AppendRefineMaterials(std::span<const BYTE> materials, BYTE byCount)
{
    // The record holds five materials whatever count the server names.
    const size_t uCount = std::min<size_t>(byCount, c_refineMaterialCount);
    if (byCount > c_refineMaterialCount)
        TraceError("CPythonNetworkStream::RecvRefineDialogPacket - material count %d, showing %zu", int(byCount),
                   uCount);
    for (size_t i = 0; i < uCount; ++i)
        CallPhaseWindow(PHASE_WINDOW_GAME, "AppendMaterialToRefineDialog", "(ii)", int(LoadLE32(&materials[8 * i])),
                        int(LoadLE32(&materials[8 * i + 4])));
}

// Opens the dialog for the VID and then fills all 11 slots, each call carrying the VID again.
// Slots are sent on as they come, with no test for an empty one.
bool CPythonNetworkStream::RecvEquipmentViewPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvCombatPacket(&packet, c_equipmentViewSize, "CPythonNetworkStream::RecvEquipmentViewPacket - RecvError"))
        return false;
    const int iVID = int(LoadLE32(&packet[1]));
    CallPhaseWindow(PHASE_WINDOW_GAME, "OpenEquipmentDialog", "(i)", iVID);
    for (size_t i = 0; i < c_equipmentSlotCount; ++i)
    {
        // Inside a slot the item number is at 0, a single byte at 4, three 32-bit sockets from 5
        // and fifteen 3-byte attributes from 17, which ends at 17 + 45 = 62. Slot 2 starts at 5 +
        // 124 = 129.
        const BYTE* p = &packet[5 + c_equipmentSlotSize * i];
        const int iSlot = int(i);
        CallPhaseWindow(PHASE_WINDOW_GAME, "SetEquipmentDialogItem", "(iiii)", iVID, iSlot, int(LoadLE32(p)),
                        int(p[4]));
        for (int j = 0; j < 3; ++j)
            CallPhaseWindow(PHASE_WINDOW_GAME, "SetEquipmentDialogSocket", "(iiii)", iVID, iSlot, j,
                            int(LoadLE32(p + 5 + 4 * j)));
        for (int j = 0; j < 15; ++j)
        {
            // A type byte and a 16-bit value. The cast through short keeps the sign, so 0xFFF6
            // reaches the window as -10 and not as 65526.
            const BYTE* pAttr = p + 17 + 3 * j;
            CallPhaseWindow(PHASE_WINDOW_GAME, "SetEquipmentDialogAttr", "(iiiii)", iVID, iSlot, j, int(pAttr[0]),
                            int(short(LoadLE16(pAttr + 1))));
        }
    }
    return true;
}

bool CPythonNetworkStream::RecvTimePacket()
{
    std::vector<BYTE> packet;
    if (!__RecvCombatPacket(&packet, c_timeSize, "CPythonNetworkStream::RecvTimePacket - RecvError"))
        return false;
    if (IAbstractApplication* pApplication = IAbstractApplication::InstancePtr())
        pApplication->SetServerTime(LoadLE32(&packet[1]));
    return true;
}

// The packet's length varies with the kind in byte 3. Kinds other than the target are accepted and
// ignored.
bool CPythonNetworkStream::RecvCompassPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvCombatPacket(&packet, c_compassHeadSize, "CPythonNetworkStream::RecvCompassPacket - RecvError"))
        return false;
    if (packet[3] != c_byCompassTarget)
        return true;
    // The head check covers only four bytes, while the two coordinates lie in bytes 4 to 11. A
    // target cut short is logged and dropped, but the receiver still returns true.
    if (packet.size() < c_compassTargetSize)
    {
        TraceError("CPythonNetworkStream::RecvCompassPacket - a target needs %zu bytes, the packet has %zu",
                   c_compassTargetSize, packet.size());
        return true;
    }
    if (CPythonPlayer* pPlayer = CPythonPlayer::InstancePtr())
        pPlayer->StartCompassEffect(int(LoadLE32(&packet[4])), int(LoadLE32(&packet[8])));
    return true;
}

// Replaces the atlas marks with those in the packet. The announced count and the room in the
// packet are both limits, and the smaller one decides how many are read.
bool CPythonNetworkStream::RecvNPCListPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvCombatPacket(&packet, c_npcListHeadSize, "CPythonNetworkStream::RecvNPCListPacket - RecvError"))
        return false;
    const size_t uCount = LoadLE16(&packet[3]);
    // The unsigned subtraction relies on the packet holding at least its five-byte head. A packet
    // of 110 bytes has 105 / 34 = 3 whole marks; the three bytes left over are not read.
    const size_t uWhole = (packet.size() - c_npcListHeadSize) / c_npcRecordSize;
    if (uCount > uWhole)
        TraceError("CPythonNetworkStream::RecvNPCListPacket - %zu marks announced, %zu in the packet", uCount, uWhole);

    CPythonMiniMap* pMiniMap = CPythonMiniMap::InstancePtr();
    if (!pMiniMap)
        return true;
    // Cleared even when the list turns out empty, so a count of 0 leaves no old marks behind.
    pMiniMap->ClearAtlasMarkInfo();
    for (size_t i = 0; i < std::min(uCount, uWhole); ++i)
    {
        // The coordinates follow the name at p + 26 and p + 30 and are read as signed numbers.
        const BYTE* p = &packet[c_npcListHeadSize + c_npcRecordSize * i];
        pMiniMap->RegisterAtlasMarkInfo(p[0], ReadTextField({p + 1, c_npcNameSize}),
                                        int32_t(LoadLE32(p + 1 + c_npcNameSize)),
                                        int32_t(LoadLE32(p + 5 + c_npcNameSize)));
    }
    return true;
}

// Creates a server target under an ID that RecvTargetUpdatePacket and RecvTargetDeletePacket use
// again later. The name takes bytes 5 to 37, the VID 38 to 41, and byte 42 tells a fixed position
// from an actor.
bool CPythonNetworkStream::RecvAtlasPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvCombatPacket(&packet, c_targetCreateSize, "CPythonNetworkStream::RecvAtlasPacket - RecvError"))
        return false;
    const DWORD dwID = LoadLE32(&packet[1]);
    const std::string strName = ReadTextField({&packet[5], c_targetNameSize});
    const DWORD dwVID = LoadLE32(&packet[38]);
    CPythonMiniMap* pMiniMap = CPythonMiniMap::InstancePtr();
    // A position target has no coordinates in this packet and gets no effect in the world yet;
    // both come with RecvTargetUpdatePacket. A character target can be tied to its VID at once.
    if (packet[42] == c_byTargetTypePosition)
    {
        if (pMiniMap)
            pMiniMap->CreateTarget(dwID, strName);
    }
    else
    {
        if (pMiniMap)
            pMiniMap->CreateCharacterTarget(dwID, strName, dwVID);
        if (CPythonBackground* pBackground = CPythonBackground::InstancePtr())
            pBackground->CreateCharacterTargetEffect(dwID, dwVID);
    }
    CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_OpenAtlasWindow");
    return true;
}

// Moves the minimap target and places its effect in the world at the same coordinates. Either side
// is skipped if its singleton is missing.
bool CPythonNetworkStream::RecvTargetUpdatePacket()
{
    std::vector<BYTE> packet;
    if (!__RecvCombatPacket(&packet, c_targetUpdateSize, "CPythonNetworkStream::RecvTargetUpdatePacket - RecvError"))
        return false;
    const DWORD dwID = LoadLE32(&packet[1]);
    const int32_t lX = int32_t(LoadLE32(&packet[5]));
    const int32_t lY = int32_t(LoadLE32(&packet[9]));
    if (CPythonMiniMap* pMiniMap = CPythonMiniMap::InstancePtr())
        pMiniMap->UpdateTarget(dwID, lX, lY);
    if (CPythonBackground* pBackground = CPythonBackground::InstancePtr())
        pBackground->CreateTargetEffect(dwID, lX, lY);
    return true;
}

// Undoes both halves of a target, the minimap entry and the world effect, by the one ID.
bool CPythonNetworkStream::RecvTargetDeletePacket()
{
    std::vector<BYTE> packet;
    if (!__RecvCombatPacket(&packet, c_targetDeleteSize, "CPythonNetworkStream::RecvTargetDeletePacket - RecvError"))
        return false;
    const DWORD dwID = LoadLE32(&packet[1]);
    if (CPythonMiniMap* pMiniMap = CPythonMiniMap::InstancePtr())
        pMiniMap->DeleteTarget(dwID);
    if (CPythonBackground* pBackground = CPythonBackground::InstancePtr())
        pBackground->DeleteTargetEffect(dwID);
    return true;
}

// Replaces the guild areas in the minimap and the background. There is no count field; the number
// of areas follows from the packet's length.
bool CPythonNetworkStream::RecvGuildAreaListPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvCombatPacket(&packet, c_guildAreaHeadSize, "CPythonNetworkStream::RecvGuildAreaListPacket - RecvError"))
        return false;
    const size_t uBody = packet.size() - c_guildAreaHeadSize;
    // With 60 bytes the body is 57, which gives two areas and 9 bytes over. The rest is logged and
    // the two whole areas are still used.
    if (uBody % c_guildAreaRecordSize != 0)
        TraceError("CPythonNetworkStream::RecvGuildAreaListPacket - %zu bytes after the last whole area",
                   uBody % c_guildAreaRecordSize);

    CPythonMiniMap* pMiniMap = CPythonMiniMap::InstancePtr();
    CPythonBackground* pBackground = CPythonBackground::InstancePtr();
    // Both lists are emptied before the loop, which only adds; otherwise areas from an earlier
    // packet would remain.
    if (pMiniMap)
        pMiniMap->ClearGuildArea();
    if (pBackground)
        pBackground->ClearGuildArea();

    const CInstanceBase* pMain = GetMainInstance();
    std::vector<DWORD> kVec_dwGuildID;
    for (size_t i = 0; i < uBody / c_guildAreaRecordSize; ++i)
    {
        const BYTE* p = &packet[c_guildAreaHeadSize + c_guildAreaRecordSize * i];
        const int32_t lX = int32_t(LoadLE32(p + 4));
        const int32_t lY = int32_t(LoadLE32(p + 8));
        const int32_t lWidth = int32_t(LoadLE32(p + 12));
        const int32_t lHeight = int32_t(LoadLE32(p + 16));
        const DWORD dwGuildID = LoadLE32(p + 20);
        // The minimap takes every area as a corner with width and height. The background takes
        // only those of the main actor's own guild, and as two opposite corners, which is why
        // FarEdge is needed there.
        if (pMiniMap)
            pMiniMap->RegisterGuildArea(dwGuildID, lX, lY, lWidth, lHeight);
        if (pBackground && pMain && pMain->GetGuildID() == dwGuildID)
            pBackground->RegisterGuildArea(lX, lY, FarEdge(lX, lWidth), FarEdge(lY, lHeight));
        // An area with guild ID 0 asks for no symbol. Duplicates stay in, so a guild with two
        // areas is listed twice.
        if (dwGuildID != 0)
            kVec_dwGuildID.push_back(dwGuildID);
    }
    __DownloadSymbol(kVec_dwGuildID);
    return true;
}

// The name fills bytes 1 to 25, and the single byte after it is passed on as a number.
bool CPythonNetworkStream::RecvLoverInfoPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvCombatPacket(&packet, c_loverInfoSize, "CPythonNetworkStream::RecvLoverInfoPacket - RecvError"))
        return false;
    const std::string strName = ReadTextField({&packet[1], c_loverNameSize});
    CallGameWindowWithTexts("BINARY_LoverInfo", strName, int(packet[26]));
    return true;
}

bool CPythonNetworkStream::RecvUpdateLovePointPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvCombatPacket(&packet, c_lovePointSize, "CPythonNetworkStream::RecvUpdateLovePointPacket - RecvError"))
        return false;
    CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_UpdateLovePoint", "(i)", int(packet[1]));
    return true;
}

// Turns the sub-type into one of three window calls. Values 1 to 4 and those above 11 match no
// branch and are dropped, with true still returned.
bool CPythonNetworkStream::RecvDragonSoulRefinePacket()
{
    std::vector<BYTE> packet;
    if (!__RecvCombatPacket(&packet, c_dragonSoulRefineSize,
                            "CPythonNetworkStream::RecvDragonSoulRefinePacket - RecvError"))
        return false;
    const BYTE bySubType = packet[1];
    const int iWindowType = packet[2];
    const int iCell = LoadLE16(&packet[3]);
    if (bySubType == DS_SUB_HEADER_OPEN)
        CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_DragonSoulRefineWindow_Open");
    else if (bySubType >= DS_SUB_HEADER_REFINE_FAIL && bySubType <= DS_SUB_HEADER_REFINE_FAIL_TOO_MUCH_MATERIAL)
        CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_DragonSoulRefineWindow_RefineFail", "(iii)", int(bySubType),
                        iWindowType, iCell);
    else if (bySubType == DS_SUB_HEADER_REFINE_SUCCEED)
        CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_DragonSoulRefineWindow_RefineSucceed", "(ii)", iWindowType, iCell);
    return true;
}
