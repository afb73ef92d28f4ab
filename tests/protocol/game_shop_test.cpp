// The shop, private-shop sign and exchange packets on the real shop, exchange and local player: every body read
// exactly (short ones ignored whole), the tabs, the trade sides, the own private shop, and the requests with their
// script rows.
#include "features/exchange/PythonExchange.h"
#include "features/shop/PythonShop.h"
#include "tests/protocol/GamePacketFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using testsupport::Cat;
using testsupport::LE32;
using testsupport::PutLE32;

// Builds wire packets byte by byte and feeds them through the fixture's stream, then reads the
// result from the shop, the exchange, the player and the recorded script calls. The builders keep
// the offsets in one place, so a change to a packet layout has to be made here as well as in the
// receiver.
class GameShopTest : public testsupport::GamePacketTest
{
protected:
    // The fixed fields and three 4-byte sockets take bytes 0 to 21; the other 45 bytes leave room
    // for 15 attributes of three bytes, a type and a 16-bit value.
    static constexpr size_t c_itemSize = 67;
    // 32 bytes of name, one of coin type and 40 items: 32 + 1 + 40 * 67 = 2713.
    static constexpr size_t c_tabSize = 2713;

    static Bytes Shop(uint8_t bySubHeader, const Bytes& c_rBody)
    {
        // The size field counts the four head bytes too, so Shop(1, {}) becomes 38, 4, 0, 1.
        const size_t c_uSize = 4 + c_rBody.size();
        Bytes packet{38, uint8_t(c_uSize), uint8_t(c_uSize >> 8), bySubHeader};
        packet.insert(packet.end(), c_rBody.begin(), c_rBody.end());
        return packet;
    }
    // vnum, price, count 2, display position 9, socket 0 = 70, attribute 0 = (5, -3).
    static Bytes Item(uint32_t vnum, uint32_t price)
    {
        Bytes item(c_itemSize, 0);
        PutLE32(&item, 0, vnum);
        PutLE32(&item, 4, price);
        item[8] = 2;
        item[9] = 9;
        PutLE32(&item, 10, 70);
        item[22] = 5;
        // The value is a 16-bit number, low byte first: -3 is 0xFFFD, hence 0xFD here and 0xFF in
        // the next byte.
        item[23] = uint8_t(-3);
        item[24] = 0xFF;
        return item;
    }
    // A tab whose slot 39 holds the item; the name fills its field when it is 32 characters long.
    static Bytes Tab(const std::string& c_rName, uint8_t byCoin, uint32_t vnum)
    {
        // The zero fill ends names shorter than 32 characters. A longer name would run into the
        // coin byte and the items.
        Bytes tab(c_tabSize, 0);
        std::copy(c_rName.begin(), c_rName.end(), tab.begin());
        tab[32] = byCoin;
        const Bytes c_abItem = Item(vnum, 500);
        // Slot 39 is the last one: it starts at 33 + 39 * 67 = 2646 and ends exactly at 2713, so a
        // wrong item stride or tab size shows up in the tests that read it back.
        std::copy(c_abItem.begin(), c_abItem.end(), tab.begin() + 33 + 39 * c_itemSize);
        return tab;
    }
    static Bytes Exchange(uint8_t bySubHeader, uint8_t byIsMe, uint32_t dwArg1, uint16_t wCell, uint32_t dwArg3)
    {
        // Fixed size, so there is no length field. Sockets start at byte 14 and attributes at byte
        // 26; both stay zero unless the caller fills them in.
        Bytes packet(71, 0);
        packet[0] = 42;
        packet[1] = bySubHeader;
        packet[2] = byIsMe;
        PutLE32(&packet, 3, dwArg1);
        packet[7] = 1;
        packet[8] = uint8_t(wCell);
        packet[9] = uint8_t(wCell >> 8);
        PutLE32(&packet, 10, dwArg3);
        return packet;
    }
    static Bytes Sign(DWORD dwVID, const std::string& c_rSign)
    {
        // Five bytes of header and VID leave 33 for the text. A longer sign would be copied past
        // the end of the packet.
        Bytes packet(38, 0);
        packet[0] = 39;
        PutLE32(&packet, 1, dwVID);
        std::copy(c_rSign.begin(), c_rSign.end(), packet.begin() + 5);
        return packet;
    }
    uint32_t VnumAt(DWORD dwPos)
    {
        const SShopItemData* pkItem = nullptr;
        // 0xDEAD marks a position the shop refuses, which keeps it apart from an empty slot, whose
        // vnum is 0.
        return shop.GetItemData(dwPos, &pkItem) ? pkItem->vnum : 0xDEAD;
    }

    // The tests never hand these two objects to the stream, yet packets change them, so both must
    // be alive before anything is received. Each test gets a fresh pair.
    CPythonShop shop;
    CPythonExchange exchange;
};

TEST_F(GameShopTest, EachPacketIsReadExactlyThenAPingGivesOnePong)
{
    // Bodies of ping headers: a receiver that reads short or long leaves or eats pings.
    const auto Pings = [](size_t n) { return Bytes(n, c_ping); };
    const auto Fixed = [](uint8_t header, size_t size, uint8_t bySubHeader)
    {
        Bytes packet(size, c_ping);
        packet[0] = header;
        packet[1] = bySubHeader;
        return packet;
    };
    // Lengths sit on both sides of what a sub-header needs. A start needs 4 + 40 * 67 = 2684
    // bytes, so 2683 is one short; an item update needs 1 + 67 = 68, so 67 is short; a price needs
    // 4 and gets 6.
    const std::vector<std::pair<const char*, Bytes>> c_akCases = {
        {"end, head only", Shop(1, {})},
        {"end with extra bytes", Shop(1, Pings(9))},
        {"start, one byte short", Shop(0, Pings(2683))},
        {"start with extra bytes", Shop(0, Pings(2690))},
        {"tabs, count past the body", Shop(10, Cat({LE32(7), {2}, Tab("A", 0, 1)}))},
        {"tabs, a count of pings", Shop(10, Pings(300))},
        {"update item, short", Shop(2, Pings(67))},
        {"price with extra bytes", Shop(3, Pings(6))},
        {"unknown sub-header", Shop(4, Pings(20))},
        {"sign", Fixed(39, 38, c_ping)},
        {"exchange, unknown sub-header", Fixed(42, 71, c_ping)},
        {"exchange add", Fixed(42, 71, 1)},
    };
    for (const auto& [c_szName, c_rPacket] : c_akCases)
    {
        SCOPED_TRACE(c_szName);
        ExpectReadExactly(c_rPacket);
    }
}

TEST_F(GameShopTest, TabbedShopReadsEachAnnouncedTabAndFillsIt)
{
    // An old item in slot 0, so that the check for vnum 0 below proves the clearing.
    shop.SetItemData(0, SShopItemData{.vnum = 99});
    const std::string c_stFullName(32, 'N');
    const Bytes c_abBody = Cat({LE32(4242), {2}, Tab("First", 0, 11), Tab(c_stFullName, 1, 22)});
    // A 4-byte VID and a 1-byte tab count come before the tabs.
    ASSERT_EQ(c_abBody.size(), 5u + 2u * 2713u);
    ExpectReadExactly(Shop(10, c_abBody));

    EXPECT_EQ(shop.GetTabCount(), 2);
    EXPECT_STREQ(shop.GetTabName(0), "First");
    // The name takes the whole field; the coin type after it is not part of it.
    EXPECT_EQ(std::string(shop.GetTabName(1)), c_stFullName);
    EXPECT_EQ(shop.GetTabCoinType(0), 0);
    EXPECT_EQ(shop.GetTabCoinType(1), 1);
    const SShopItemData* pkItem = nullptr;
    ASSERT_TRUE(shop.GetTabItemData(1, 39, &pkItem));
    // Copies: the packed record's fields may be misaligned.
    EXPECT_EQ(DWORD(pkItem->vnum), 22u);
    EXPECT_EQ(DWORD(pkItem->price), 500u);
    EXPECT_EQ(pkItem->count, 2);
    EXPECT_EQ(pkItem->display_pos, 9);
    EXPECT_EQ(LONG(pkItem->alSockets[0]), 70);
    EXPECT_EQ(pkItem->aAttr[0].bType, 5);
    EXPECT_EQ(short(pkItem->aAttr[0].sValue), -3);
    ASSERT_TRUE(shop.GetTabItemData(0, 39, &pkItem));
    EXPECT_EQ(DWORD(pkItem->vnum), 11u);
    // The shop was cleared first.
    EXPECT_EQ(VnumAt(0), 0u);
    EXPECT_EQ(Calls(), "[('game', 'StartShop', 4242)]");
}

TEST_F(GameShopTest, ABodyShorterThanItsSubHeaderNeedsIsIgnoredWholeAndLogged)
{
    // Each body just misses its need: 2683 of 2684, 67 of 68, 3 of 4, and 4 of the 5 bytes before
    // the tabs. The last two announce two tabs but bring one, and bring one tab that lacks its
    // final byte.
    const std::vector<std::pair<uint8_t, Bytes>> c_akCases = {
        {0, Bytes(2683, 0)},
        {2, Bytes(67, 0)},
        {3, Bytes(3, 0)},
        {10, Bytes(4, 0)},
        {10, Cat({LE32(1), {2}, Bytes(2713, 0)})},
        {10, Cat({LE32(1), {1}, Bytes(2712, 0)})},
    };
    for (const auto& [c_bySubHeader, c_rBody] : c_akCases)
    {
        SCOPED_TRACE(std::to_string(c_bySubHeader) + " with " + std::to_string(c_rBody.size()));
        shop.SetItemData(0, SShopItemData{.vnum = 99});
        // The count covers the whole test, so each case compares the difference rather than the
        // total.
        const int c_iErrorsBefore = CountErrors("CPythonNetworkStream::RecvShopPacket: sub-header");
        ExpectReadExactly(Shop(c_bySubHeader, c_rBody));
        EXPECT_EQ(CountErrors("CPythonNetworkStream::RecvShopPacket: sub-header") - c_iErrorsBefore, 1);
        EXPECT_EQ(VnumAt(0), 99u);
        EXPECT_EQ(Calls(), "[]");
    }
}

TEST_F(GameShopTest, SubHeader4IsLoggedAndTheNextPacketIsRead)
{
    ExpectReadExactly(Shop(4, {1, 2, 3}));
    EXPECT_EQ(CountErrors("CPythonNetworkStream::RecvShopPacket: Unknown subheader"), 1);
    EXPECT_EQ(Calls(), "[]");
}

TEST_F(GameShopTest, SubHeadersReachTheShopAndTheWindow)
{
    // A full 40-slot body: items in slots 0 and 39 with 38 empty ones between, which checks both
    // ends of the table.
    Receive(Shop(0, Cat({LE32(77), Item(1, 10), Bytes(38 * c_itemSize, 0), Item(40, 400)})));
    EXPECT_EQ(VnumAt(0), 1u);
    EXPECT_EQ(VnumAt(39), 40u);
    // The leading byte is the position to update. 45 lies beyond the 40 slots a start packet
    // fills.
    Receive(Shop(2, Cat({{45}, Item(3, 30)})));
    EXPECT_EQ(VnumAt(45), 3u);
    Receive(Shop(3, LE32(1234)));
    Receive(Shop(1, {}));
    EXPECT_EQ(Calls(), "[('game', 'StartShop', 77), ('game', 'RefreshShop'), ('game', 'SetShopSellingPrice', 1234), "
                       "('game', 'EndShop')]");

    const std::vector<std::pair<uint8_t, const char*>> c_akErrors = {
        {5, "NOT_ENOUGH_MONEY"}, {6, "SOLDOUT"}, {7, "INVENTORY_FULL"}, {8, "INVALID_POS"}, {11, "NOT_ENOUGH_MONEY_EX"},
    };
    for (const auto& [c_bySubHeader, c_szError] : c_akErrors)
    {
        ClearCalls();
        Receive(Shop(c_bySubHeader, {}));
        EXPECT_EQ(Calls(), std::string("[('game', 'OnShopError', '") + c_szError + "')]");
    }
}

TEST_F(GameShopTest, ExchangeSidesFollowIsMe)
{
    // Set before the trade starts, because the start packet carries only the partner's VID; the
    // own name has to come from the player.
    player->SetName("Me");
    Receive(Exchange(0, 0, c_dwOtherVID, 0, 0));
    EXPECT_TRUE(exchange.isTrading());
    EXPECT_EQ(exchange.GetNameFromSelf(), "Me");
    EXPECT_EQ(exchange.GetNameFromTarget(), "Other");
    EXPECT_EQ(Calls(), "[('game', 'StartExchange')]");

    // Is-me 0: the partner's slot named by the cell, with sockets and attributes.
    Bytes add = Exchange(1, 0, 27001, 5, 3);
    // Socket 1 lies at 14 + 4 * 1 = 18. Attribute 2 starts at 26 + 3 * 2 = 32, its value -5
    // following as 0xFB, 0xFF.
    PutLE32(&add, 18, 77);
    add[26 + 3 * 2] = 9;
    add[27 + 3 * 2] = uint8_t(-5);
    add[28 + 3 * 2] = 0xFF;
    Receive(add);
    EXPECT_EQ(exchange.GetItemVnumFromTarget(5), 27001u);
    EXPECT_EQ(exchange.GetItemCountFromTarget(5), 3);
    EXPECT_EQ(exchange.GetItemTesraSocketFromTarget(5, 1), 77);
    BYTE byType = 0;
    short sValue = 0;
    exchange.GetItemAttributeFromTarget(5, 2, &byType, &sValue);
    EXPECT_EQ(byType, 9);
    EXPECT_EQ(sValue, -5);
    EXPECT_EQ(exchange.GetItemVnumFromSelf(5), 0u);

    Receive(Exchange(1, 1, 11, 2, 1));
    EXPECT_EQ(exchange.GetItemVnumFromSelf(2), 11u);
    Receive(Exchange(3, 0, 5000, 0, 0));
    Receive(Exchange(4, 1, 1, 0, 0));
    // A removal names its slot in the first argument, here 5, whereas an add names it in the cell.
    Receive(Exchange(2, 0, 5, 0, 0));
    EXPECT_EQ(exchange.GetElkFromTarget(), 5000u);
    EXPECT_TRUE(exchange.GetAcceptFromSelf());
    EXPECT_EQ(exchange.GetItemVnumFromTarget(5), 0u);
    ClearCalls();
    // The refresh step reports the changes once per window, however many exchange packets came
    // before it.
    RunRefresh();
    EXPECT_EQ(Calls(), "[('game', 'RefreshInventory'), ('game', 'RefreshExchange')]");

    ClearCalls();
    Receive(Exchange(5, 0, 0, 0, 0));
    EXPECT_FALSE(exchange.isTrading());
    EXPECT_EQ(Calls(), "[('game', 'EndExchange')]");
    Receive(Exchange(6, 0, 0, 0, 0));
    EXPECT_EQ(CountLog("trade_already"), 1);
}

TEST_F(GameShopTest, PrivateShopSignsOpenAndCloseOnlyTheOwnShop)
{
    Receive(Sign(c_dwMainVID, "Cheap"));
    EXPECT_TRUE(player->IsOpenPrivateShop());
    // An empty sign means the shop closed. This one belongs to another character, so the player's
    // own flag must stay set.
    Receive(Sign(c_dwOtherVID, ""));
    EXPECT_TRUE(player->IsOpenPrivateShop());
    // A sign that fills its field is cut at the field's end.
    Receive(Sign(c_dwOtherVID, std::string(33, 'S')));
    Receive(Sign(c_dwMainVID, ""));
    EXPECT_FALSE(player->IsOpenPrivateShop());
    EXPECT_EQ(Calls(), "[('game', 'BINARY_PrivateShop_Appear', 100, 'Cheap'), "
                       "('game', 'BINARY_PrivateShop_Disappear', 200), "
                       "('game', 'BINARY_PrivateShop_Appear', 200, '" +
                           std::string(33, 'S') +
                           "'), "
                           "('game', 'BINARY_PrivateShop_Disappear', 100)]");

    // A sign in the code page (not UTF-8) still reaches the window.
    ClearCalls();
    Receive(Sign(c_dwOtherVID, "\xbb\xf3\xc1\xa1"));
    EXPECT_EQ(EvalLong("len(calls)"), 1);
    EXPECT_EQ(EvalText("calls[0][3]"), "\xbb\xf3\xc1\xa1");
}

TEST_F(GameShopTest, RequestsFromTheScriptRows)
{
    // The item position sent by exchange requests that name no item: a byte of 1 and cell 0xFFFF.
    const Bytes c_abNoItem{1, 0xFF, 0xFF};
    // Expected bytes are the complete packet. In the item add, cell 300 is 0x012C and goes out as
    // 0x2C, 0x01, after the 4 and the 2 from the other arguments. The item removal is expected to
    // send nothing even with a valid argument.
    const std::vector<std::pair<const char*, Bytes>> c_akCases = {
        {"net.SendShopEndPacket()", {50, 0}},
        {"net.SendShopBuyPacket(7)", {50, 1, 1, 7}},
        {"net.SendShopSellPacket(9)", {50, 2, 9}},
        {"net.SendShopSellPacketNew(9, 3)", {50, 3, 9, 3}},
        {"net.SendExchangeStartPacket(0x01020304)", Cat({{27, 0}, LE32(0x01020304), {0}, c_abNoItem})},
        {"net.SendExchangeItemAddPacket(2, 300, 4)", Cat({{27, 1}, LE32(0), {4, 2, 0x2C, 0x01}})},
        {"net.SendExchangeElkAddPacket(1000)", Cat({{27, 3}, LE32(1000), {0}, c_abNoItem})},
        {"net.SendExchangeAcceptPacket()", Cat({{27, 4}, LE32(0), {0}, c_abNoItem})},
        {"net.SendExchangeExitPacket()", Cat({{27, 5}, LE32(0), {0}, c_abNoItem})},
        {"net.SendExchangeItemDelPacket(3)", {}},
    };
    for (const auto& [c_szCall, c_rExpected] : c_akCases)
    {
        SCOPED_TRACE(c_szCall);
        // A plain pointer for the lambda, since not every compiler lets a lambda capture a
        // structured binding.
        const char* c_szCode = c_szCall;
        EXPECT_EQ(SentBy([&] { Exec(c_szCode); }), c_rExpected);
    }
    EXPECT_EQ(CountLog(" SendShopSellPacketNew(bySlot=9, byCount=3)"), 1);
    // The log prints the VID in decimal: 0x01020304 is 16909060.
    EXPECT_EQ(CountLog("send_trade_start_packet   vid 16909060 "), 1);

    // Guarded: nothing leaves while there is no main character to act.
    kChrMgr.pkMain = nullptr;
    for (const auto& c_rkCase : c_akCases)
    {
        SCOPED_TRACE(std::string("no main character: ") + c_rkCase.first);
        EXPECT_TRUE(SentBy([&] { Exec(c_rkCase.first); }).empty());
    }
}

TEST_F(GameShopTest, RowsWithMissingOrWrongArgumentsRaiseAndSendNothing)
{
    for (const char* c_szCall :
         {"net.SendShopBuyPacket()", "net.SendShopSellPacketNew(1)", "net.SendExchangeItemAddPacket(1, 2)",
          "net.SendExchangeElkAddPacket('x')", "net.SendExchangeItemDelPacket()"})
    {
        SCOPED_TRACE(c_szCall);
        std::string error;
        // The call runs once, inside the lambda, and its error text is kept outside so that both
        // the sent bytes and the error are checked for the same run.
        EXPECT_TRUE(SentBy([&] { error = Error(c_szCall); }).empty());
        // "no error" is the text that stands for a call that raised nothing, so any other text
        // passes.
        EXPECT_NE(error, "no error");
    }
}
} // namespace
