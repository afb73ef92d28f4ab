// The shop, private-shop sign and exchange receivers. The shop packet is read whole before its sub-header is acted
// on, and a body shorter than its sub-header needs is ignored whole: nothing is read outside the packet.
#include "characters/AbstractCharacterManager.h"
#include "characters/AbstractPlayer.h"
#include "characters/instance/InstanceBase.h"
#include "characters/player/PythonPlayer.h"
#include "features/exchange/PythonExchange.h"
#include "features/shop/PythonShop.h"
#include "foundation/log/Debug.h"
#include "protocol/packet/TextField.h"
#include "protocol/packet/WireFields.h"
#include "protocol/stream/PythonNetworkStream.h"

#include <array>
#include <vector>

namespace
{
// Turns shop, private-shop sign and exchange packets into changes of the shop and exchange stores
// and calls on the game window. A shop packet passes through three steps in RecvShopPacket: the
// size check for its sub-header, the error names, then the dispatch to the start helpers or the
// single updates. The helpers index the body without checks of their own, so they depend on that
// first step. Sign and exchange packets have fixed sizes and are read directly. Missing stores are
// skipped, and the window is still told.
constexpr size_t c_shopHeadSize = 4;
// vnum 4, price 4, count 1, display position 1, sockets 12 and attributes 45 make 67 bytes.
constexpr size_t c_shopItemSize = 67;
constexpr size_t c_shopStartSize = 4 + CPythonShop::SHOP_HOST_ITEM_MAX_NUM * c_shopItemSize;
constexpr size_t c_shopUpdateItemSize = 1 + c_shopItemSize;
constexpr size_t c_shopUpdatePriceSize = 4;
// A 4-byte value for the window, then the tab count at offset 4.
constexpr size_t c_shopTabsHeadSize = 5;
constexpr size_t c_shopTabNameSize = 32;
constexpr size_t c_shopTabSize = c_shopTabNameSize + 1 + CPythonShop::SHOP_HOST_ITEM_MAX_NUM * c_shopItemSize;
constexpr size_t c_signPacketSize = 38;
constexpr size_t c_signSize = 33;
// The sockets start at 14 and the attributes at 26, so the last one ends at 26 + 45 = 71.
constexpr size_t c_exchangePacketSize = 71;

// Ties the layout to 40 items: 4 + 40 * 67 = 2684 and 32 + 1 + 40 * 67 = 2713. If
// SHOP_HOST_ITEM_MAX_NUM changes, the build stops here instead of the packets being read at wrong
// offsets.
static_assert(c_shopStartSize == 2684 && c_shopTabSize == 2713);

// These values are compared with the packet's byte 3, so they must stay as they are. Values
// without a name here, such as 4 and 9, end in the dispatcher's default case.
enum EShopSubHeader : BYTE
{
    SHOP_SUBHEADER_GC_START = 0,
    SHOP_SUBHEADER_GC_END = 1,
    SHOP_SUBHEADER_GC_UPDATE_ITEM = 2,
    SHOP_SUBHEADER_GC_UPDATE_PRICE = 3,
    SHOP_SUBHEADER_GC_NOT_ENOUGH_MONEY = 5,
    SHOP_SUBHEADER_GC_SOLDOUT = 6,
    SHOP_SUBHEADER_GC_INVENTORY_FULL = 7,
    SHOP_SUBHEADER_GC_INVALID_POS = 8,
    SHOP_SUBHEADER_GC_START_EX = 10,
    SHOP_SUBHEADER_GC_NOT_ENOUGH_MONEY_EX = 11,
};

enum EExchangeSubHeader : BYTE
{
    EXCHANGE_SUBHEADER_GC_START = 0,
    EXCHANGE_SUBHEADER_GC_ITEM_ADD = 1,
    EXCHANGE_SUBHEADER_GC_ITEM_DEL = 2,
    EXCHANGE_SUBHEADER_GC_ELK_ADD = 3,
    EXCHANGE_SUBHEADER_GC_ACCEPT = 4,
    EXCHANGE_SUBHEADER_GC_END = 5,
    EXCHANGE_SUBHEADER_GC_ALREADY = 6,
    EXCHANGE_SUBHEADER_GC_LESS_ELK = 7,
};

// vnum 0, price 4, count 8, display position 9, sockets 10, attributes 22.
SShopItemData LoadShopItem(const BYTE* p)
{
    // Reads 67 bytes from p without a length check. The last attribute has its type at 22 + 42 =
    // 64 and its value at 65 and 66.
    SShopItemData data;
    data.vnum = LoadLE32(p);
    data.price = LoadLE32(p + 4);
    data.count = p[8];
    data.display_pos = p[9];
    for (size_t i = 0; i < ITEM_SOCKET_SLOT_MAX_NUM; ++i)
        data.alSockets[i] = LONG(LoadLE32(p + 10 + 4 * i));
    for (size_t i = 0; i < ITEM_ATTRIBUTE_SLOT_MAX_NUM; ++i)
    {
        data.aAttr[i].bType = p[22 + 3 * i];
        data.aAttr[i].sValue = short(LoadLE16(p + 23 + 3 * i));
    }
    return data;
}

// The body size a sub-header needs, or 0 for one without a body.
size_t NeededShopBodySize(BYTE bySubHeader, std::span<const BYTE> body)
{
    switch (bySubHeader)
    {
    case SHOP_SUBHEADER_GC_START:
        return c_shopStartSize;
    case SHOP_SUBHEADER_GC_UPDATE_ITEM:
        return c_shopUpdateItemSize;
    case SHOP_SUBHEADER_GC_UPDATE_PRICE:
        return c_shopUpdatePriceSize;
    case SHOP_SUBHEADER_GC_START_EX:
        // The size depends on the tab count, which can be read only if the 5-byte head is there. A
        // shorter body gets 5 as its answer and so fails the caller's comparison; otherwise two
        // tabs need 5 + 2 * 2713 = 5431 bytes.
        return body.size() < c_shopTabsHeadSize ? c_shopTabsHeadSize : c_shopTabsHeadSize + body[4] * c_shopTabSize;
    default:
        return 0;
    }
}

const char* ShopErrorName(BYTE bySubHeader)
{
    switch (bySubHeader)
    {
    case SHOP_SUBHEADER_GC_NOT_ENOUGH_MONEY:
        return "NOT_ENOUGH_MONEY";
    case SHOP_SUBHEADER_GC_SOLDOUT:
        return "SOLDOUT";
    case SHOP_SUBHEADER_GC_INVENTORY_FULL:
        return "INVENTORY_FULL";
    case SHOP_SUBHEADER_GC_INVALID_POS:
        return "INVALID_POS";
    case SHOP_SUBHEADER_GC_NOT_ENOUGH_MONEY_EX:
        return "NOT_ENOUGH_MONEY_EX";
    default:
        // Null tells the caller that the sub-header is not an error and has to be dispatched.
        return nullptr;
    }
}
} // namespace

bool CPythonNetworkStream::RecvShopPacket()
{
    std::vector<BYTE> packet;
    // The first 4 bytes must exist before the sub-header at 3 is read and the body is cut off
    // behind it.
    if (!__RecvPacketBytes(&packet) || packet.size() < c_shopHeadSize)
        return false;
    const BYTE bySubHeader = packet[3];
    const std::span<const BYTE> body = std::span<const BYTE>(packet).subspan(c_shopHeadSize);

    const size_t uNeeded = NeededShopBodySize(bySubHeader, body);
    // Past this point the body is long enough for its sub-header. A longer body is accepted and
    // its extra bytes are ignored. A short one returns true because the packet has already left
    // the stream.
    if (body.size() < uNeeded)
    {
        TraceError("CPythonNetworkStream::RecvShopPacket: sub-header %d needs %zu body bytes, the packet has %zu",
                   int(bySubHeader), uNeeded, body.size());
        return true;
    }

    CPythonShop* pkShop = CPythonShop::InstancePtr();
    // The error sub-headers are answered here and never reach the switch. They carry no body, so
    // the name is the only thing the window gets.
    if (const char* c_szError = ShopErrorName(bySubHeader))
    {
        CallPhaseWindow(PHASE_WINDOW_GAME, "OnShopError", "(s)", c_szError);
        return true;
    }
    switch (bySubHeader)
    {
    case SHOP_SUBHEADER_GC_START:
        __RecvShopStart(body);
        break;
    case SHOP_SUBHEADER_GC_START_EX:
        __RecvShopStartWithTabs(body);
        break;
    case SHOP_SUBHEADER_GC_END:
        CallPhaseWindow(PHASE_WINDOW_GAME, "EndShop");
        break;
    case SHOP_SUBHEADER_GC_UPDATE_ITEM:
        // Byte 0 is the position in the shop and the item record follows at 1, which gives the
        // needed 1 + 67 = 68 bytes.
        if (pkShop)
            pkShop->SetItemData(body[0], LoadShopItem(&body[1]));
        CallPhaseWindow(PHASE_WINDOW_GAME, "RefreshShop");
        break;
    case SHOP_SUBHEADER_GC_UPDATE_PRICE:
        CallPhaseWindow(PHASE_WINDOW_GAME, "SetShopSellingPrice", "(i)", int(LoadLE32(&body[0])));
        break;
    default:
        TraceError("CPythonNetworkStream::RecvShopPacket: Unknown subheader\n");
        break;
    }
    return true;
}

// The body must hold the 2684 bytes checked by RecvShopPacket. Item i starts at 4 + i * 67, so
// item 39 takes bytes 2617 to 2683.
void CPythonNetworkStream::__RecvShopStart(std::span<const BYTE> body)
{
    if (CPythonShop* pkShop = CPythonShop::InstancePtr())
    {
        // The store is cleared and refilled before StartShop is called, so the window opens on the
        // new goods and not on those of the last shop.
        pkShop->Clear();
        for (DWORD i = 0; i < CPythonShop::SHOP_HOST_ITEM_MAX_NUM; ++i)
            pkShop->SetItemData(i, LoadShopItem(&body[4 + i * c_shopItemSize]));
    }
    CallPhaseWindow(PHASE_WINDOW_GAME, "StartShop", "(i)", int(LoadLE32(&body[0])));
}

void CPythonNetworkStream::__RecvShopStartWithTabs(std::span<const BYTE> body)
{
    // Offset 4 is readable, and the tabs it announces are present, because NeededShopBodySize
    // computed the required size from this same byte.
    const BYTE byTabCount = body[4];
    if (CPythonShop* pkShop = CPythonShop::InstancePtr())
    {
        pkShop->Clear();
        pkShop->SetTabCount(byTabCount);
        // Tabs past the shop's three are refused, with their log lines, by the setters.
        for (BYTE t = 0; t < byTabCount; ++t)
        {
            // Tab 1 starts at 5 + 2713 = 2718. Within a tab the name takes bytes 0 to 31, the coin
            // type is at 32 and the items begin at 33.
            const BYTE* pTab = &body[c_shopTabsHeadSize + t * c_shopTabSize];
            const std::string name = ReadTextField({pTab, c_shopTabNameSize});
            pkShop->SetTabCoinType(t, pTab[c_shopTabNameSize]);
            pkShop->SetTabName(t, name.c_str());
            const BYTE* pItems = pTab + c_shopTabNameSize + 1;
            for (DWORD i = 0; i < CPythonShop::SHOP_HOST_ITEM_MAX_NUM; ++i)
                pkShop->SetTabItemData(t, i, LoadShopItem(pItems + i * c_shopItemSize));
        }
    }
    // The window gets the same call as for a shop without tabs, also when the tab count is 0.
    CallPhaseWindow(PHASE_WINDOW_GAME, "StartShop", "(i)", int(LoadLE32(&body[0])));
}

bool CPythonNetworkStream::RecvPrivateShopSignPacket()
{
    std::array<BYTE, c_signPacketSize> abPacket;
    if (!Recv(int(abPacket.size()), abPacket.data()))
        return false;
    const DWORD dwVID = LoadLE32(&abPacket[1]);
    const std::string sign = ReadTextField({&abPacket[5], c_signSize});
    IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr();
    const bool isMain = pkPlayer && pkPlayer->IsMainCharacterIndex(dwVID);
    // Stays null unless the sign belongs to the player's own character, so the open and close
    // calls below never act on someone else's shop.
    CPythonPlayer* pkLocal = isMain ? CPythonPlayer::InstancePtr() : nullptr;

    // An empty text is the signal that the shop has closed; there is no separate flag for it.
    if (sign.empty())
    {
        CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_PrivateShop_Disappear", "(i)", int(dwVID));
        if (pkLocal)
            pkLocal->ClosePrivateShop();
        return true;
    }
    CallGameWindowWithTexts("BINARY_PrivateShop_Appear", int(dwVID), sign);
    if (pkLocal)
        pkLocal->OpenPrivateShop();
    return true;
}

bool CPythonNetworkStream::RecvExchangePacket()
{
    std::array<BYTE, c_exchangePacketSize> abPacket;
    if (!Recv(int(abPacket.size()), abPacket.data()))
        return false;
    const BYTE bySubHeader = abPacket[1];
    const bool isMe = abPacket[2] != 0;
    // The arguments change their meaning with the sub-header: dwArg1 is the partner's VID on
    // start, the item on an addition, the cell on a deletion, and the amount or the accept state
    // otherwise. wCell and dwArg3 are used for additions alone.
    const DWORD dwArg1 = LoadLE32(&abPacket[3]);
    const WORD wCell = LoadLE16(&abPacket[8]);
    const DWORD dwArg3 = LoadLE32(&abPacket[10]);
    CPythonExchange* pkExchange = CPythonExchange::InstancePtr();

    switch (bySubHeader)
    {
    case EXCHANGE_SUBHEADER_GC_START:
        if (pkExchange)
        {
            // Clear comes before Start and the names, so it cannot wipe what belongs to the new
            // exchange.
            pkExchange->Clear();
            pkExchange->Start();
            if (IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr())
                pkExchange->SetSelfName(pkPlayer->GetName());
            IAbstractCharacterManager* pkChrMgr = IAbstractCharacterManager::InstancePtr();
            // If the partner's actor or the character manager is missing, the name is not set, but
            // the exchange still starts and its window opens.
            if (CInstanceBase* pkTarget = pkChrMgr ? pkChrMgr->GetInstancePtr(dwArg1) : nullptr)
                pkExchange->SetTargetName(pkTarget->GetNameString());
        }
        CallPhaseWindow(PHASE_WINDOW_GAME, "StartExchange");
        break;
    case EXCHANGE_SUBHEADER_GC_ITEM_ADD:
        if (pkExchange)
        {
            // The count is the low byte of the 4-byte argument.
            const BYTE byCount = BYTE(dwArg3);
            // isMe chooses the side of the exchange here and for the sockets and attributes below.
            // The item is placed first and its details are then written to the same cell.
            isMe ? pkExchange->SetItemToSelf(wCell, dwArg1, byCount)
                 : pkExchange->SetItemToTarget(wCell, dwArg1, byCount);
            for (DWORD i = 0; i < ITEM_SOCKET_SLOT_MAX_NUM; ++i)
            {
                const LONG lSocket = LONG(LoadLE32(&abPacket[14 + 4 * i]));
                isMe ? pkExchange->SetItemTesraSocketToSelf(wCell, i, lSocket)
                     : pkExchange->SetItemTesraSocketToTarget(wCell, i, lSocket);
            }
            for (DWORD i = 0; i < ITEM_ATTRIBUTE_SLOT_MAX_NUM; ++i)
            {
                const BYTE byType = abPacket[26 + 3 * i];
                const short sValue = short(LoadLE16(&abPacket[27 + 3 * i]));
                isMe ? pkExchange->SetItemAttributeToSelf(wCell, i, byType, sValue)
                     : pkExchange->SetItemAttributeToTarget(wCell, i, byType, sValue);
            }
        }
        // Item changes refresh the exchange and the inventory; the elk and accept cases refresh
        // the exchange alone.
        __SetRefreshFlag(REFRESH_EXCHANGE);
        __SetRefreshFlag(REFRESH_INVENTORY);
        break;
    case EXCHANGE_SUBHEADER_GC_ITEM_DEL:
        // A deletion carries its cell in dwArg1, not in wCell as an addition does.
        if (pkExchange)
            isMe ? pkExchange->DelItemOfSelf(dwArg1) : pkExchange->DelItemOfTarget(dwArg1);
        __SetRefreshFlag(REFRESH_EXCHANGE);
        __SetRefreshFlag(REFRESH_INVENTORY);
        break;
    case EXCHANGE_SUBHEADER_GC_ELK_ADD:
        if (pkExchange)
            isMe ? pkExchange->SetElkToSelf(dwArg1) : pkExchange->SetElkToTarget(dwArg1);
        __SetRefreshFlag(REFRESH_EXCHANGE);
        break;
    case EXCHANGE_SUBHEADER_GC_ACCEPT:
        if (pkExchange)
            isMe ? pkExchange->SetAcceptToSelf(dwArg1) : pkExchange->SetAcceptToTarget(dwArg1);
        __SetRefreshFlag(REFRESH_EXCHANGE);
        break;
    case EXCHANGE_SUBHEADER_GC_END:
        // The window is told first and the store ended after it, the reverse of the start, where
        // the store is ready before its window opens.
        CallPhaseWindow(PHASE_WINDOW_GAME, "EndExchange");
        if (pkExchange)
            pkExchange->End();
        __SetRefreshFlag(REFRESH_INVENTORY);
        break;
    case EXCHANGE_SUBHEADER_GC_ALREADY:
        // This case and the next leave a trace line and change neither the store nor the window.
        Tracef("trade_already");
        break;
    case EXCHANGE_SUBHEADER_GC_LESS_ELK:
        Tracef("trade_less_elk");
        break;
    default:
        // An unknown sub-header is ignored without a log line, and the fixed-size packet is
        // consumed all the same.
        break;
    }
    return true;
}
