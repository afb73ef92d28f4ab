// The shop and exchange requests: buying, selling, closing the shop and each step of a trade. All of them wait while
// the main character cannot act.
#include "foundation/log/Debug.h"
#include "protocol/packet/WireFields.h"
#include "protocol/stream/PythonNetworkStream.h"

#include <array>

namespace
{
constexpr BYTE HEADER_CG_EXCHANGE = 27;
constexpr BYTE HEADER_CG_SHOP = 50;

// The second byte of a shop packet; it decides which bytes follow: none for END, two for BUY, one
// for SELL and two for SELL2.
enum EShopSubHeaderCG : BYTE
{
    SHOP_SUBHEADER_CG_END = 0,
    SHOP_SUBHEADER_CG_BUY = 1,
    SHOP_SUBHEADER_CG_SELL = 2,
    SHOP_SUBHEADER_CG_SELL2 = 3,
};

// The second byte of an exchange packet. The length does not depend on it: __SendExchangePacket
// writes the same ten bytes for each of these.
enum EExchangeSubHeaderCG : BYTE
{
    EXCHANGE_SUBHEADER_CG_START = 0,
    EXCHANGE_SUBHEADER_CG_ITEM_ADD = 1,
    EXCHANGE_SUBHEADER_CG_ELK_ADD = 3,
    EXCHANGE_SUBHEADER_CG_ACCEPT = 4,
    EXCHANGE_SUBHEADER_CG_CANCEL = 5,
};

// The position of an exchange request that names no item.
constexpr TItemPos c_kNoItemPos{INVENTORY, 0xFFFF};
} // namespace

// While the character cannot act nothing is sent and the result is still true. So true means "no
// send error" in the shop and exchange requests, not "the request went out"; false is kept for a
// failed send.
bool CPythonNetworkStream::SendShopEndPacket()
{
    if (!CanMainCharacterAct())
        return true;
    const std::array<BYTE, 2> abPacket{HEADER_CG_SHOP, SHOP_SUBHEADER_CG_END};
    if (!Send(int(abPacket.size()), abPacket.data()))
    {
        Tracef("SendShopEndPacket Error\n");
        return false;
    }
    return SendSequence();
}

// Four bytes in one Send: header, sub-header, a constant 1 and the shop position last.
bool CPythonNetworkStream::SendShopBuyPacket(BYTE byShopPos)
{
    if (!CanMainCharacterAct())
        return true;
    const std::array<BYTE, 4> abPacket{HEADER_CG_SHOP, SHOP_SUBHEADER_CG_BUY, 1, byShopPos};
    if (!Send(int(abPacket.size()), abPacket.data()))
    {
        Tracef("SendShopBuyPacket Error\n");
        return false;
    }
    return SendSequence();
}

// The request goes out in two Send calls, the two-byte head and then the cell. The sequence comes
// after both, since the two parts form one request.
bool CPythonNetworkStream::SendShopSellPacket(BYTE byCell)
{
    if (!CanMainCharacterAct())
        return true;
    const std::array<BYTE, 2> abHead{HEADER_CG_SHOP, SHOP_SUBHEADER_CG_SELL};
    if (!Send(int(abHead.size()), abHead.data()))
    {
        Tracef("SendShopSellPacket Error\n");
        return false;
    }
    if (!Send(1, &byCell))
    {
        Tracef("SendShopAddSellPacket Error\n");
        return false;
    }
    return SendSequence();
}

// Like SendShopSellPacket, but under its own sub-header and with a count after the cell, so the
// body is two bytes instead of one.
bool CPythonNetworkStream::SendShopSellPacketNew(BYTE byCell, BYTE byCount)
{
    if (!CanMainCharacterAct())
        return true;
    const std::array<BYTE, 2> abHead{HEADER_CG_SHOP, SHOP_SUBHEADER_CG_SELL2};
    if (!Send(int(abHead.size()), abHead.data()))
    {
        Tracef("SendShopSellPacket Error\n");
        return false;
    }
    const std::array<BYTE, 2> abItem{byCell, byCount};
    if (!Send(int(abItem.size()), abItem.data()))
    {
        Tracef("SendShopAddSellPacket Error\n");
        return false;
    }
    Tracef(" SendShopSellPacketNew(bySlot=%d, byCount=%d)\n", int(byCell), int(byCount));
    return SendSequence();
}

// Fills the ten-byte layout shared by the exchange requests: header, sub-header, dwArg1 at 2 to 5,
// byArg2 at 6, the window type at 7 and the cell at 8 and 9. Adding 1000 elk gives 27, 3, 232, 3,
// 0, 0, 0, the INVENTORY byte, 255, 255. It does not send the sequence: each caller must do so
// after a true result.
bool CPythonNetworkStream::__SendExchangePacket(BYTE bySubHeader, DWORD dwArg1, BYTE byArg2, TItemPos ItemPos,
                                                const char* c_szError)
{
    std::array<BYTE, 10> abPacket{HEADER_CG_EXCHANGE, bySubHeader};
    StoreLE32(&abPacket[2], dwArg1);
    abPacket[6] = byArg2;
    abPacket[7] = ItemPos.window_type;
    StoreLE16(&abPacket[8], ItemPos.cell);
    if (!Send(int(abPacket.size()), abPacket.data()))
    {
        // The text is passed as an argument and not as the format, so a percent sign in it would
        // be printed as it is.
        Tracef("%s", c_szError);
        return false;
    }
    return true;
}

bool CPythonNetworkStream::SendExchangeStartPacket(DWORD dwVID)
{
    if (!CanMainCharacterAct())
        return true;
    // The VID travels in dwArg1. The remaining fields get 0 and c_kNoItemPos, because the layout
    // has no optional parts.
    if (!__SendExchangePacket(EXCHANGE_SUBHEADER_CG_START, dwVID, 0, c_kNoItemPos, "send_trade_start_packet Error\n"))
        return false;
    Tracef("send_trade_start_packet   vid %d \n", int(dwVID));
    return SendSequence();
}

bool CPythonNetworkStream::SendExchangeItemAddPacket(TItemPos ItemPos, BYTE byDisplayPos)
{
    if (!CanMainCharacterAct())
        return true;
    // The && keeps the order: the sequence is sent only if the packet was. byDisplayPos goes into
    // the one-byte argument, and dwArg1 is unused and stays 0.
    return __SendExchangePacket(EXCHANGE_SUBHEADER_CG_ITEM_ADD, 0, byDisplayPos, ItemPos,
                                "send_trade_item_add_packet Error\n") &&
           SendSequence();
}

bool CPythonNetworkStream::SendExchangeElkAddPacket(DWORD dwElk)
{
    if (!CanMainCharacterAct())
        return true;
    // The amount takes the 32-bit argument, so the full DWORD range fits.
    return __SendExchangePacket(EXCHANGE_SUBHEADER_CG_ELK_ADD, dwElk, 0, c_kNoItemPos,
                                "send_trade_elk_add_packet Error\n") &&
           SendSequence();
}

bool CPythonNetworkStream::SendExchangeAcceptPacket()
{
    if (!CanMainCharacterAct())
        return true;
    // Accepting, like cancelling, carries no data of its own: the sub-header alone tells the two
    // apart.
    return __SendExchangePacket(EXCHANGE_SUBHEADER_CG_ACCEPT, 0, 0, c_kNoItemPos, "send_trade_accept_packet Error\n") &&
           SendSequence();
}

bool CPythonNetworkStream::SendExchangeExitPacket()
{
    if (!CanMainCharacterAct())
        return true;
    return __SendExchangePacket(EXCHANGE_SUBHEADER_CG_CANCEL, 0, 0, c_kNoItemPos, "send_trade_exit_packet Error\n") &&
           SendSequence();
}
