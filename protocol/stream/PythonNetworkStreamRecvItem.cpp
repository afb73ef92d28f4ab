// The item receivers: the inventory and equipment copies, quick slots, ground items, the safe box and the mall. Each
// packet is fixed-size and read whole; the stores check their own cells.
#include "characters/AbstractPlayer.h"
#include "features/item/PythonItem.h"
#include "features/safebox/PythonSafeBox.h"
#include "foundation/log/Debug.h"
#include "protocol/packet/TextField.h"
#include "protocol/packet/WireFields.h"
#include "protocol/stream/PythonNetworkStream.h"
#include "world/background/PythonBackground.h"

#include <array>

namespace
{
// Decodes item packets from raw little-endian bytes and passes the values to the player, the
// ground items or the safe box store. The receivers share one pattern: read the whole packet, give
// up with false if Recv fails, then hand the values to a store if its instance exists. A missing
// store does not count as a failure, because the bytes have already left the stream. After that,
// inventory, safe box and mall changes raise a refresh flag or call the game window directly,
// while ground items do neither. Offsets count from the header byte at 0, so payloads start at 1.
constexpr size_t c_itemSetSize = 66;
// The extra 9 bytes over the 66-byte form are the flags (4), the anti-flags (4) and the highlight
// byte (1).
constexpr size_t c_itemSet2Size = 75;
constexpr size_t c_itemDelSize = 16;
// Header 1, position 3, count 1, then 57 bytes of sockets and attributes: 1 + 3 + 1 + 57 = 62.
constexpr size_t c_itemUpdateSize = 62;
constexpr size_t c_groundAddSize = 21;
constexpr size_t c_groundDelSize = 5;
// Header 1, item id 4 and the name field of 25 make 30, so a change of c_ownerNameSize has to be
// carried over here.
constexpr size_t c_ownershipSize = 30;
constexpr size_t c_ownerNameSize = 25;

TItemPos LoadItemPos(const BYTE* p)
{
    // A position takes three bytes on the wire: the window type, then the cell as a 16-bit value.
    // With the position at offset 1, the cell sits at 2, which is where the safe box and mall
    // receivers read it directly.
    return TItemPos{p[0], LoadLE16(p + 1)};
}

// Three sockets, then fifteen (type, value) attributes, as the item packets lay them out.
void LoadSocketsAndAttributes(const BYTE* p, TItemData* pkData)
{
    // The caller must provide 57 readable bytes at p: 3 * 4 for the sockets and 15 * 3 for the
    // attributes. No length is passed, so the packet size constants have to leave that room.
    for (size_t i = 0; i < ITEM_SOCKET_SLOT_MAX_NUM; ++i)
        pkData->alSockets[i] = LONG(LoadLE32(p + 4 * i));
    const BYTE* pAttr = p + 4 * ITEM_SOCKET_SLOT_MAX_NUM;
    for (size_t i = 0; i < ITEM_ATTRIBUTE_SLOT_MAX_NUM; ++i)
    {
        // Attribute records are packed in 3 bytes with no padding, so they are picked apart by
        // offset and not copied as a struct. Attribute 2 has its type at 12 + 6 = 18 and its value
        // at 19 and 20, counted from p.
        pkData->aAttr[i].bType = pAttr[3 * i];
        pkData->aAttr[i].sValue = short(LoadLE16(pAttr + 3 * i + 1));
    }
}

// The 75-byte record of headers 21, 85 and 128: cell at 1, vnum 4, count 8, flags 9, anti-flags 13, highlight 17,
// sockets and attributes from 18.
TItemData LoadItemData2(const std::array<BYTE, c_itemSet2Size>& c_rPacket)
{
    // The position and the highlight byte are left to the callers, since the inventory needs the
    // window type and the cell while the safe box and mall take just the cell. The last attribute
    // ends at 18 + 57 = 75, exactly the array's size.
    TItemData data;
    data.vnum = LoadLE32(&c_rPacket[4]);
    data.count = c_rPacket[8];
    data.flags = LoadLE32(&c_rPacket[9]);
    data.anti_flags = LoadLE32(&c_rPacket[13]);
    LoadSocketsAndAttributes(&c_rPacket[18], &data);
    return data;
}

CPythonSafeBox* SafeBox()
{
    return CPythonSafeBox::InstancePtr();
}
} // namespace

bool CPythonNetworkStream::RecvItemSetPacket()
{
    // The array starts uninitialised, so nothing may be read from it until Recv has returned true.
    std::array<BYTE, c_itemSetSize> abPacket;
    if (!Recv(int(abPacket.size()), abPacket.data()))
        return false;
    TItemData data;
    data.vnum = LoadLE32(&abPacket[4]);
    data.count = abPacket[8];
    // This shorter form has no flags, anti-flags or highlight byte, so the sockets follow the
    // count at 9 and not at 18.
    LoadSocketsAndAttributes(&abPacket[9], &data);
    if (IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr())
        pkPlayer->SetItemData(LoadItemPos(&abPacket[1]), data);
    // The flag is raised even without a player instance; here it marks the inventory view for a
    // refresh instead of calling the window for each packet.
    __SetRefreshFlag(REFRESH_INVENTORY);
    return true;
}

bool CPythonNetworkStream::RecvItemSetPacket2()
{
    std::array<BYTE, c_itemSet2Size> abPacket;
    if (!Recv(int(abPacket.size()), abPacket.data()))
        return false;
    const TItemPos pos = LoadItemPos(&abPacket[1]);
    if (IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr())
        pkPlayer->SetItemData(pos, LoadItemData2(abPacket));
    // The highlight call comes after the item is stored, so a window that looks the cell up finds
    // the new item there. It is skipped when byte 17 is 0.
    if (abPacket[17] != 0)
        CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_Highlight_Item", "(ii)", int(pos.window_type), int(pos.cell));
    __SetRefreshFlag(REFRESH_INVENTORY);
    return true;
}

bool CPythonNetworkStream::RecvItemDelPacket()
{
    std::array<BYTE, c_itemDelSize> abPacket;
    if (!Recv(int(abPacket.size()), abPacket.data()))
        return false;
    __SetRefreshFlag(REFRESH_INVENTORY);
    return true;
}

bool CPythonNetworkStream::RecvItemUpdatePacket()
{
    std::array<BYTE, c_itemUpdateSize> abPacket;
    if (!Recv(int(abPacket.size()), abPacket.data()))
        return false;
    const TItemPos pos = LoadItemPos(&abPacket[1]);
    // A scratch holder for the decoded sockets and attributes. This packet carries no vnum, so
    // data is not a complete item and must not be passed to SetItemData; the loops below write it
    // value by value.
    TItemData data;
    LoadSocketsAndAttributes(&abPacket[5], &data);
    if (IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr())
    {
        pkPlayer->SetItemCount(pos, abPacket[4]);
        // The three sockets and fifteen attributes are written whether or not they changed, zeros
        // included, so a slot that was emptied is overwritten too.
        for (DWORD i = 0; i < ITEM_SOCKET_SLOT_MAX_NUM; ++i)
            pkPlayer->SetItemTesraSocket(pos, i, DWORD(data.alSockets[i]));
        for (DWORD i = 0; i < ITEM_ATTRIBUTE_SLOT_MAX_NUM; ++i)
            pkPlayer->SetItemAttribute(pos, i, data.aAttr[i].bType, data.aAttr[i].sValue);
    }
    __SetRefreshFlag(REFRESH_INVENTORY);
    return true;
}

bool CPythonNetworkStream::RecvItemGroundAddPacket()
{
    std::array<BYTE, c_groundAddSize> abPacket;
    if (!Recv(int(abPacket.size()), abPacket.data()))
        return false;
    // lX and lY are not const because the background rewrites them in place, from global to local
    // map coordinates. The height is not converted.
    LONG lX = LONG(LoadLE32(&abPacket[1]));
    LONG lY = LONG(LoadLE32(&abPacket[5]));
    const LONG lZ = LONG(LoadLE32(&abPacket[9]));
    // Without a background instance the item is created with its global coordinates. The
    // conversion works on the integers, before the cast to float.
    if (const CPythonBackground* pkBackground = CPythonBackground::InstancePtr())
        pkBackground->GlobalPositionToLocalPosition(lX, lY);
    if (CPythonItem* pkItem = CPythonItem::InstancePtr())
        pkItem->CreateItem(LoadLE32(&abPacket[13]), LoadLE32(&abPacket[17]), float(lX), float(lY), float(lZ), true);
    return true;
}

bool CPythonNetworkStream::RecvItemGroundDelPacket()
{
    std::array<BYTE, c_groundDelSize> abPacket;
    if (!Recv(int(abPacket.size()), abPacket.data()))
        return false;
    if (CPythonItem* pkItem = CPythonItem::InstancePtr())
        pkItem->DeleteItem(LoadLE32(&abPacket[1]));
    return true;
}

bool CPythonNetworkStream::RecvItemOwnershipPacket()
{
    std::array<BYTE, c_ownershipSize> abPacket;
    if (!Recv(int(abPacket.size()), abPacket.data()))
        return false;
    // The name is read from a bounded 25-byte field, and the string must stay alive through
    // SetOwnership, which receives a pointer into it.
    const std::string owner = ReadTextField({&abPacket[5], c_ownerNameSize});
    if (CPythonItem* pkItem = CPythonItem::InstancePtr())
        pkItem->SetOwnership(LoadLE32(&abPacket[1]), owner.c_str());
    return true;
}

bool CPythonNetworkStream::RecvQuickSlotAddPacket()
{
    std::array<BYTE, 4> abPacket;
    if (!Recv(int(abPacket.size()), abPacket.data()))
        return false;
    // The three bytes after the header go to the player as they are; no range is checked here.
    if (IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr())
        pkPlayer->SetQuickSlot(abPacket[1], abPacket[2], abPacket[3]);
    __SetRefreshFlag(REFRESH_INVENTORY);
    return true;
}

bool CPythonNetworkStream::RecvQuickSlotDelPacket()
{
    std::array<BYTE, 2> abPacket;
    if (!Recv(int(abPacket.size()), abPacket.data()))
        return false;
    if (IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr())
        pkPlayer->DelQuickSlot(abPacket[1]);
    __SetRefreshFlag(REFRESH_INVENTORY);
    return true;
}

bool CPythonNetworkStream::RecvQuickSlotMovePacket()
{
    std::array<BYTE, 3> abPacket;
    if (!Recv(int(abPacket.size()), abPacket.data()))
        return false;
    if (IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr())
        pkPlayer->MoveQuickSlot(abPacket[1], abPacket[2]);
    __SetRefreshFlag(REFRESH_INVENTORY);
    return true;
}

bool CPythonNetworkStream::RecvSafeboxMoneyPacket()
{
    std::array<BYTE, 5> abPacket;
    if (!Recv(int(abPacket.size()), abPacket.data()))
        return false;
    // The amount is stored before the window is told to refresh, because the call carries no value
    // and the window has to fetch it itself.
    if (CPythonSafeBox* pkSafeBox = SafeBox())
        pkSafeBox->SetMoney(LoadLE32(&abPacket[1]));
    CallPhaseWindow(PHASE_WINDOW_GAME, "RefreshSafeboxMoney");
    return true;
}

bool CPythonNetworkStream::RecvSafeboxSetPacket()
{
    std::array<BYTE, c_itemSet2Size> abPacket;
    if (!Recv(int(abPacket.size()), abPacket.data()))
        return false;
    // The cell is read from offset 2, past the window type at 1, which is not used here. The
    // highlight byte at 17 is ignored as well.
    if (CPythonSafeBox* pkSafeBox = SafeBox())
        pkSafeBox->SetItemData(LoadLE16(&abPacket[2]), LoadItemData2(abPacket));
    __SetRefreshFlag(REFRESH_SAFEBOX);
    return true;
}

bool CPythonNetworkStream::RecvSafeboxDelPacket()
{
    std::array<BYTE, 2> abPacket;
    if (!Recv(int(abPacket.size()), abPacket.data()))
        return false;
    // A deletion names its cell in one byte, unlike the 16-bit cell of the set packet.
    if (CPythonSafeBox* pkSafeBox = SafeBox())
        pkSafeBox->DelItemData(abPacket[1]);
    __SetRefreshFlag(REFRESH_SAFEBOX);
    return true;
}

bool CPythonNetworkStream::RecvSafeboxErrorPacket()
{
    // The packet is nothing but its header, which still has to be taken off the stream so that the
    // next read starts at the next packet.
    BYTE bHeader = 0;
    if (!Recv(1, &bHeader))
        return false;
    CallPhaseWindow(PHASE_WINDOW_GAME, "OnSafeBoxError");
    return true;
}

bool CPythonNetworkStream::RecvSafeboxOpenPacket()
{
    std::array<BYTE, 2> abPacket;
    if (!Recv(int(abPacket.size()), abPacket.data()))
        return false;
    // The store is opened before the window, with the same byte given to both, so the window finds
    // the store ready.
    if (CPythonSafeBox* pkSafeBox = SafeBox())
        pkSafeBox->OpenSafeBox(abPacket[1]);
    CallPhaseWindow(PHASE_WINDOW_GAME, "OpenSafeboxWindow", "(i)", int(abPacket[1]));
    return true;
}

bool CPythonNetworkStream::RecvOpenMallPacket()
{
    std::array<BYTE, 2> abPacket;
    if (!Recv(int(abPacket.size()), abPacket.data()))
        return false;
    // Same order as for the safe box: the mall side of the shared store is prepared first, then
    // its window opens.
    if (CPythonSafeBox* pkSafeBox = SafeBox())
        pkSafeBox->OpenMall(abPacket[1]);
    CallPhaseWindow(PHASE_WINDOW_GAME, "OpenMallWindow", "(i)", int(abPacket[1]));
    return true;
}

bool CPythonNetworkStream::RecvMallItemSetPacket()
{
    std::array<BYTE, c_itemSet2Size> abPacket;
    if (!Recv(int(abPacket.size()), abPacket.data()))
        return false;
    // The mall uses the safe box's record layout and store object but its own setter and refresh
    // flag, so the two sets of items must not be mixed up.
    if (CPythonSafeBox* pkSafeBox = SafeBox())
        pkSafeBox->SetMallItemData(LoadLE16(&abPacket[2]), LoadItemData2(abPacket));
    __SetRefreshFlag(REFRESH_MALL);
    return true;
}

bool CPythonNetworkStream::RecvMallItemDelPacket()
{
    std::array<BYTE, 2> abPacket;
    if (!Recv(int(abPacket.size()), abPacket.data()))
        return false;
    if (CPythonSafeBox* pkSafeBox = SafeBox())
        pkSafeBox->DelMallItemData(abPacket[1]);
    __SetRefreshFlag(REFRESH_MALL);
    Tracef(" >> CPythonNetworkStream::RecvMallItemDelPacket\n");
    return true;
}
