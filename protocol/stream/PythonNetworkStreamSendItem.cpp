// The item requests: use, move, drop and pick up, the quick slots, the safe box and mall transfers and gifts. Equipment
// may not change while a trade or a shop is open; the requests play the item's use or drop sound.
#include "characters/AbstractPlayer.h"
#include "features/exchange/PythonExchange.h"
#include "features/item/PythonItem.h"
#include "features/safebox/PythonSafeBox.h"
#include "features/shop/PythonShop.h"
#include "foundation/log/Debug.h"
#include "protocol/packet/PacketHeaders.h"
#include "protocol/packet/WireFields.h"
#include "protocol/stream/PythonNetworkStream.h"

#include <array>

namespace
{
// Turns item actions into fixed-size packets in which a position takes three bytes. The requests
// for using, moving, dropping and picking up items and for the quick slots first ask
// CanMainCharacterAct; the safe box, mall and gift requests do not. Using or moving equipment must
// also pass __RefuseEquipmentChange. A refused action returns true, so callers cannot tell it from
// one that was sent; false comes from the send itself. Where a sound belongs to the action, it is
// played before the packet is sent.
constexpr WORD c_wFirstEquipmentCell = 180;
constexpr WORD c_wLastEquipmentCell = 211;

// Writes three bytes, the window and then the cell in little-endian order, so the caller must
// leave that much room at p.
void StoreItemPos(BYTE* p, TItemPos itemPos)
{
    p[0] = itemPos.window_type;
    StoreLE16(p + 1, itemPos.cell);
}

// Gives 0 when there is no player object. The result is used only to choose a sound.
DWORD ItemIndex(TItemPos itemPos)
{
    IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr();
    return pkPlayer ? pkPlayer->GetItemIndex(itemPos) : 0;
}

void PlayUseSound(DWORD dwVnum)
{
    if (CPythonItem* pkItem = CPythonItem::InstancePtr())
        pkItem->PlayUseSound(dwVnum);
}

void PlayDropSound(DWORD dwVnum)
{
    if (CPythonItem* pkItem = CPythonItem::InstancePtr())
        pkItem->PlayDropSound(dwVnum);
}

// The safe box (or mall) cell's item makes the sound; an empty cell none.
void PlaySafeBoxDropSound(BYTE byCell, bool isMall)
{
    const CPythonSafeBox* pkSafeBox = CPythonSafeBox::InstancePtr();
    DWORD dwVnum = 0;
    // The sound is played only if the lookup reports an item, so the initial 0 is never passed on
    // as an item number.
    if (pkSafeBox &&
        (isMall ? pkSafeBox->GetMallSlotItemID(byCell, &dwVnum) : pkSafeBox->GetSlotItemID(byCell, &dwVnum)))
        PlayDropSound(dwVnum);
}
} // namespace

// Both ends of the range count, 180 and 211. Cells of the inventory window in that range are
// equipment too, so testing the window alone would miss them.
bool CPythonNetworkStream::IsEquipmentCell(TItemPos itemPos)
{
    return (itemPos.window_type == INVENTORY || itemPos.window_type == EQUIPMENT) &&
           itemPos.cell >= c_wFirstEquipmentCell && itemPos.cell <= c_wLastEquipmentCell;
}

// True means the change is refused. A trade or an open shop is also reported to the game window,
// the trade first if both apply; an attack in progress refuses without a message. Ask only when
// equipment is really involved, or the player gets a message for an unrelated action.
bool CPythonNetworkStream::__RefuseEquipmentChange()
{
    const CPythonExchange* pkExchange = CPythonExchange::InstancePtr();
    if (pkExchange && pkExchange->isTrading())
    {
        CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_AppendNotifyMessage", "(s)", "CANNOT_EQUIP_EXCHANGE");
        return true;
    }
    const CPythonShop* pkShop = CPythonShop::InstancePtr();
    if (pkShop && pkShop->IsOpen())
    {
        CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_AppendNotifyMessage", "(s)", "CANNOT_EQUIP_SHOP");
        return true;
    }
    return __IsMainCharacterAttacking();
}

bool CPythonNetworkStream::SendItemUsePacket(TItemPos pos)
{
    if (!CanMainCharacterAct())
        return true;
    IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr();
    // The item test comes first, so using a potion during a trade neither is blocked here nor
    // shows the equipment message.
    if (pkPlayer && pkPlayer->IsEquipItem(pos) && __RefuseEquipmentChange())
        return true;
    // Looked up and played before the send, so the sound is heard even if the send then fails.
    PlayUseSound(ItemIndex(pos));

    std::array<BYTE, 4> abPacket{HEADER_CG_ITEM_USE};
    StoreItemPos(&abPacket[1], pos);
    return __SendPacket(abPacket, "SendItemUsePacket Error");
}

bool CPythonNetworkStream::SendItemUseToItemPacket(TItemPos source_pos, TItemPos target_pos)
{
    if (!CanMainCharacterAct())
        return true;
    // Header at 0, source at 1 to 3, target at 4 to 6. No equipment check or sound applies to this
    // request.
    std::array<BYTE, 7> abPacket{HEADER_CG_ITEM_USE_TO_ITEM};
    StoreItemPos(&abPacket[1], source_pos);
    StoreItemPos(&abPacket[4], target_pos);
    return __SendPacket(abPacket, "SendItemUseToItemPacket Error");
}

bool CPythonNetworkStream::SendItemDropPacket(TItemPos pos, DWORD elk)
{
    if (!CanMainCharacterAct())
        return true;
    std::array<BYTE, 8> abPacket{HEADER_CG_ITEM_DROP};
    StoreItemPos(&abPacket[1], pos);
    StoreLE32(&abPacket[4], elk);
    return __SendPacket(abPacket, "SendItemDropPacket Error");
}

// Same start as SendItemDropPacket, but with another header and a count at the end.
bool CPythonNetworkStream::SendItemDropPacketNew(TItemPos pos, DWORD elk, DWORD count)
{
    if (!CanMainCharacterAct())
        return true;
    std::array<BYTE, 9> abPacket{HEADER_CG_ITEM_DROP2};
    StoreItemPos(&abPacket[1], pos);
    StoreLE32(&abPacket[4], elk);
    // The count has one byte on the wire, so callers must keep it within 0 to 255.
    abPacket[8] = BYTE(count);
    return __SendPacket(abPacket, "SendItemDropPacket Error");
}

bool CPythonNetworkStream::SendItemMovePacket(TItemPos pos, TItemPos change_pos, BYTE num)
{
    if (!CanMainCharacterAct())
        return true;
    // Either end counts: putting an item on has the equipment cell as target, taking it off has it
    // as source.
    if ((IsEquipmentCell(pos) || IsEquipmentCell(change_pos)) && __RefuseEquipmentChange())
        return true;
    // The sound comes from the item at the source cell, read before the move is requested.
    PlayDropSound(ItemIndex(pos));

    std::array<BYTE, 8> abPacket{HEADER_CG_ITEM_MOVE};
    StoreItemPos(&abPacket[1], pos);
    StoreItemPos(&abPacket[4], change_pos);
    abPacket[7] = num;
    return __SendPacket(abPacket, "SendItemMovePacket Error");
}

bool CPythonNetworkStream::SendItemPickUpPacket(DWORD dwIID)
{
    if (!CanMainCharacterAct())
        return true;
    std::array<BYTE, 5> abPacket{HEADER_CG_ITEM_PICKUP};
    StoreLE32(&abPacket[1], dwIID);
    return __SendPacket(abPacket, "SendItemPickUpPacket Error");
}

bool CPythonNetworkStream::SendQuickSlotAddPacket(BYTE wpos, BYTE type, BYTE pos)
{
    if (!CanMainCharacterAct())
        return true;
    // The quick slot comes first, then the type and position of what it is to hold.
    const std::array<BYTE, 4> abPacket{HEADER_CG_QUICKSLOT_ADD, wpos, type, pos};
    return __SendPacket(abPacket, "SendQuickSlotAddPacket Error");
}

bool CPythonNetworkStream::SendQuickSlotDelPacket(BYTE wpos)
{
    if (!CanMainCharacterAct())
        return true;
    const std::array<BYTE, 2> abPacket{HEADER_CG_QUICKSLOT_DEL, wpos};
    return __SendPacket(abPacket, "SendQuickSlotDelPacket Error");
}

bool CPythonNetworkStream::SendQuickSlotSwapPacket(BYTE wpos, BYTE change_pos)
{
    if (!CanMainCharacterAct())
        return true;
    const std::array<BYTE, 3> abPacket{HEADER_CG_QUICKSLOT_SWAP, wpos, change_pos};
    return __SendPacket(abPacket, "SendQuickSlotSwapPacket Error");
}

// The safe box cell goes before the inventory position. Checkout keeps this byte order although
// its parameters are the other way round.
bool CPythonNetworkStream::SendSafeboxCheckinPacket(TItemPos InventoryPos, BYTE bySafeBoxPos)
{
    PlayDropSound(ItemIndex(InventoryPos));
    std::array<BYTE, 5> abPacket{HEADER_CG_SAFEBOX_CHECKIN, bySafeBoxPos};
    StoreItemPos(&abPacket[2], InventoryPos);
    return __SendPacket(abPacket, nullptr);
}

bool CPythonNetworkStream::SendSafeboxCheckoutPacket(BYTE bySafeBoxPos, TItemPos InventoryPos)
{
    // The item still lies in the safe box at this point, so its cell there is what identifies the
    // sound.
    PlaySafeBoxDropSound(bySafeBoxPos, false);
    std::array<BYTE, 5> abPacket{HEADER_CG_SAFEBOX_CHECKOUT, bySafeBoxPos};
    StoreItemPos(&abPacket[2], InventoryPos);
    return __SendPacket(abPacket, nullptr);
}

bool CPythonNetworkStream::SendSafeboxItemMovePacket(BYTE bySourcePos, BYTE byTargetPos, BYTE byCount)
{
    PlaySafeBoxDropSound(bySourcePos, false);
    std::array<BYTE, 8> abPacket{HEADER_CG_SAFEBOX_ITEM_MOVE};
    // Safe box cells are single bytes, but this packet uses full positions at both ends. INVENTORY
    // fills the window byte and does not mean the player's inventory here.
    StoreItemPos(&abPacket[1], TItemPos{INVENTORY, bySourcePos});
    StoreItemPos(&abPacket[4], TItemPos{INVENTORY, byTargetPos});
    abPacket[7] = byCount;
    return __SendPacket(abPacket, nullptr);
}

bool CPythonNetworkStream::SendMallCheckoutPacket(BYTE byMallPos, TItemPos InventoryPos)
{
    // The flag selects the mall's own lookup; the same cell number in the safe box may hold a
    // different item.
    PlaySafeBoxDropSound(byMallPos, true);
    std::array<BYTE, 5> abPacket{HEADER_CG_MALL_CHECKOUT, byMallPos};
    StoreItemPos(&abPacket[2], InventoryPos);
    return __SendPacket(abPacket, nullptr);
}

bool CPythonNetworkStream::SendGiveItemPacket(DWORD dwTargetVID, TItemPos ItemPos, int iItemCount)
{
    // Header, four bytes of target, three of position and one of count: 1 + 4 + 3 + 1 = 9.
    std::array<BYTE, 9> abPacket{HEADER_CG_GIVE_ITEM};
    StoreLE32(&abPacket[1], dwTargetVID);
    StoreItemPos(&abPacket[5], ItemPos);
    abPacket[8] = BYTE(iItemCount);
    return __SendPacket(abPacket, nullptr);
}
