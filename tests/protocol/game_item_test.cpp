// The item receivers: every header read whole before the next packet, the records handed to the player and the safe
// box, the highlight call, the window calls and the refresh flags they raise.
#include "actors/item/ItemManager.h"
#include "features/item/PythonItem.h"
#include "features/safebox/PythonSafeBox.h"
#include "platform/Clock.h"
#include "tests/features/FakePlayer.h"
#include "tests/protocol/ProtocolFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Runs item, quick slot, safe box, mall and ground item packets through the stream and checks the
// stores and window calls behind them. Packets are built as byte vectors with fields written at
// fixed offsets, then Run feeds them and processes one frame. The clock stands still during Run,
// so refresh flags pile up until RunRefresh moves it past the interval. CRecordingPlayer takes the
// place of the player and keeps what it is handed in order.
constexpr uint8_t c_byItemPing = 44;

// A fixed packet whose body is all ping headers: a reader that does not take it whole dispatches them.
Bytes PingFilled(uint8_t header, size_t size)
{
    // The size includes the header: header 27 with size 5 gives 27, 44, 44, 44, 44.
    Bytes packet(size, c_byItemPing);
    packet[0] = header;
    return packet;
}

// Writes the lowest byte first: 27001, or 0x6979, becomes 0x79, 0x69, 0, 0. All four bytes from
// offset on must lie inside the packet.
void PutItem32(Bytes* pPacket, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        (*pPacket)[offset + i] = uint8_t(value >> (8 * i));
}

// Keeps whole item records in sets and the smaller changes as text in calls, so that a test can
// compare the order of different kinds of change in one list.
class CRecordingPlayer : public testsupport::CFakePlayer
{
public:
    std::vector<std::pair<TItemPos, TItemData>> sets;
    std::vector<std::string> calls;

    void SetItemData(TItemPos pos, const TItemData& c_rData) override { sets.emplace_back(pos, c_rData); }
    void SetItemCount(TItemPos pos, BYTE count) override
    {
        calls.push_back("count " + std::to_string(pos.cell) + " " + std::to_string(count));
    }
    void SetItemTesraSocket(TItemPos, DWORD index, DWORD value) override
    {
        calls.push_back("socket " + std::to_string(index) + " " + std::to_string(value));
    }
    void SetItemAttribute(TItemPos, DWORD index, BYTE type, short value) override
    {
        // Attributes of type 0 are left out, which keeps the expected lists down to the attributes
        // a test filled in. Sockets are recorded even when 0.
        if (type != 0)
            calls.push_back("attr " + std::to_string(index) + " " + std::to_string(type) + " " + std::to_string(value));
    }
    void SetQuickSlot(DWORD slot, DWORD type, DWORD position) override
    {
        calls.push_back("quick set " + std::to_string(slot) + " " + std::to_string(type) + " " +
                        std::to_string(position));
    }
    void DelQuickSlot(DWORD slot) override { calls.push_back("quick del " + std::to_string(slot)); }
    void MoveQuickSlot(DWORD slot, DWORD target) override
    {
        calls.push_back("quick move " + std::to_string(slot) + " " + std::to_string(target));
    }
};

class GameItemTest : public testsupport::ProtocolTest
{
protected:
    void SetUp() override
    {
        ProtocolTest::SetUp();
        platform::SetTimeSource([this] { return m_dwNow; });
        RecordGameWindow();
        stream->SetGamePhase();
        // The first frame refreshes what entering flagged; the next refresh is a full interval away.
        stream->OnProcess();
        ClearCalls();
    }
    // The base goes first while the clock is still in place; the source captured this fixture and
    // must be gone before the fixture is.
    void TearDown() override
    {
        ProtocolTest::TearDown();
        platform::SetTimeSource({});
    }
    // Leaves m_dwNow alone, so direct calls show up at once while flagged refreshes wait. A failed
    // feed ends this helper only, not the test that called it.
    void Run(const Bytes& c_rBytes)
    {
        ASSERT_TRUE(stream->Feed(c_rBytes));
        stream->OnProcess();
    }
    // The refresh step that is due next: the window calls the flags raised so far give.
    void RunRefresh()
    {
        // One past the interval, so the step is due whether or not the limit itself counts.
        m_dwNow += CPythonNetworkStream::c_dwRefreshInterval + 1;
        stream->OnProcess();
    }

    DWORD m_dwNow = 1000;
    CRecordingPlayer kPlayer;
    CPythonSafeBox kSafeBox;
    CPythonItem kItems;
};

TEST_F(GameItemTest, EveryHeaderIsReadWholeBeforeTheNextPacket)
{
    const std::pair<uint8_t, size_t> c_akSizes[] = {
        {20, 66}, {21, 75}, {22, 16}, {25, 62}, {26, 21}, {27, 5}, {31, 30}, {28, 4},   {29, 2},
        {30, 3},  {84, 5},  {85, 75}, {86, 2},  {87, 1},  {88, 2}, {122, 2}, {128, 75}, {129, 2},
    };
    for (const auto& [header, size] : c_akSizes)
    {
        SCOPED_TRACE(int(header));
        const size_t pongsBefore = Pongs();
        Bytes bytes = PingFilled(header, size);
        bytes.push_back(c_byItemPing);
        Run(bytes);
        // No pong would mean the reader took the ping as part of the packet, and more than one
        // that it stopped early and dispatched body bytes.
        EXPECT_EQ(Pongs() - pongsBefore, 1u);
        EXPECT_EQ(stream->GetRecvBufferSize(), 0);
        EXPECT_EQ(CountErrors("state Game"), 0);
    }
}

TEST_F(GameItemTest, AnItemSetIsHandledOnlyOnceWhole)
{
    Bytes packet(75, 0);
    packet[0] = 21;
    packet[1] = 1;
    packet[2] = 7; // cell 7
    PutItem32(&packet, 4, 27001);
    packet[8] = 3;
    PutItem32(&packet, 9, 0x11);
    PutItem32(&packet, 13, 0x22);
    packet[17] = 1; // highlight
    PutItem32(&packet, 18, 5);
    // The sockets start at 18 with 4 bytes each, so this is index 2: 18 + 2 * 4 = 26.
    PutItem32(&packet, 26, 9);
    // Attributes start at 30 and take 3 bytes, a type and a 16-bit value. Index 14 begins at 72
    // and ends with the packet's last byte, so the whole array has to be read.
    packet[30 + 3 * 14] = 12;
    packet[30 + 3 * 14 + 1] = 0xFF;
    packet[30 + 3 * 14 + 2] = 0xFF; // -1

    // 74 of 75 bytes: the receiver has to wait without handing anything over, and the single byte
    // fed next completes the same packet.
    Run(Bytes(packet.begin(), packet.end() - 1));
    EXPECT_TRUE(kPlayer.sets.empty());
    Run({packet.back()});
    ASSERT_EQ(kPlayer.sets.size(), 1u);
    const auto& [pos, data] = kPlayer.sets[0];
    EXPECT_TRUE(pos == (TItemPos{1, 7}));
    // The plus hands the check a copy of the value instead of a reference to the record's field.
    EXPECT_EQ(+data.vnum, 27001u);
    EXPECT_EQ(+data.count, 3);
    EXPECT_EQ(+data.flags, 0x11u);
    EXPECT_EQ(+data.anti_flags, 0x22u);
    EXPECT_EQ(+data.alSockets[0], 5);
    EXPECT_EQ(+data.alSockets[2], 9);
    EXPECT_EQ(+data.aAttr[14].bType, 12);
    EXPECT_EQ(+data.aAttr[14].sValue, -1);
    EXPECT_EQ(Calls(), "[('game', 'BINARY_Highlight_Item', 1, 7)]");

    // Without highlight no call; header 20 carries no flags.
    ClearCalls();
    packet[17] = 0;
    // Shorter by the 9 bytes of the two flag fields and the highlight, so the sockets follow the
    // count at offset 9.
    Bytes old(66, 0);
    old[0] = 20;
    old[1] = 2;
    old[2] = 190;
    PutItem32(&old, 4, 11210);
    old[8] = 1;
    PutItem32(&old, 9, 7);
    // Both packets arrive in one feed, so reading header 20 with the wrong size would spoil the
    // one behind it.
    old.insert(old.end(), packet.begin(), packet.end());
    Run(old);
    ASSERT_EQ(kPlayer.sets.size(), 3u);
    EXPECT_TRUE(kPlayer.sets[1].first == (TItemPos{2, 190}));
    EXPECT_EQ(+kPlayer.sets[1].second.vnum, 11210u);
    EXPECT_EQ(+kPlayer.sets[1].second.flags, 0u);
    EXPECT_EQ(+kPlayer.sets[1].second.alSockets[0], 7);
    EXPECT_EQ(Calls(), "[]");
    RunRefresh();
    // Three item sets have raised the flag since the last refresh, and they give a single call.
    EXPECT_EQ(Calls(), "[('game', 'RefreshInventory')]");
}

TEST_F(GameItemTest, UpdatesAndQuickSlotsReachThePlayer)
{
    Bytes update(62, 0);
    update[0] = 25;
    update[1] = 1;
    update[2] = 4;
    // This packet has no vnum: the count sits at 4, the sockets at 5, 9 and 13 and the attributes
    // from 17 on.
    update[4] = 200;
    PutItem32(&update, 5, 1);
    PutItem32(&update, 13, 3);
    update[17 + 3 * 2] = 7;
    update[17 + 3 * 2 + 1] = 50;
    Run(update);
    EXPECT_EQ(kPlayer.calls,
              (std::vector<std::string>{"count 4 200", "socket 0 1", "socket 1 0", "socket 2 3", "attr 2 7 50"}));

    kPlayer.calls.clear();
    // Three packets in nine bytes: 28 takes four, 29 two and 30 three.
    Run({28, 3, 1, 9, 29, 5, 30, 2, 6});
    EXPECT_EQ(kPlayer.calls, (std::vector<std::string>{"quick set 3 1 9", "quick del 5", "quick move 2 6"}));
    RunRefresh();
    EXPECT_EQ(Calls(), "[('game', 'RefreshInventory')]");
}

TEST_F(GameItemTest, TheSafeBoxOpensFillsAndEmpties)
{
    Bytes set(75, 0);
    set[0] = 85;
    set[1] = 1;
    set[2] = 3;
    PutItem32(&set, 4, 299);
    set[8] = 2;
    // Opens with size 2, then sets the money: 0x10, 0x27, 0, 0 is 0x2710, or 10000. The item
    // follows in the same feed, after the box it goes into is open.
    Bytes bytes = {88, 2, 84, 0x10, 0x27, 0, 0};
    bytes.insert(bytes.end(), set.begin(), set.end());
    Run(bytes);
    EXPECT_EQ(kSafeBox.GetCurrentSafeBoxSize(), 10u);
    EXPECT_EQ(kSafeBox.GetMoney(), 10000u);
    DWORD dwVnum = 0;
    ASSERT_TRUE(kSafeBox.GetSlotItemID(3, &dwVnum));
    EXPECT_EQ(dwVnum, 299u);
    // Opening and money call the window directly, while the item only raises a flag that shows
    // after RunRefresh.
    EXPECT_EQ(Calls(), "[('game', 'OpenSafeboxWindow', 2), ('game', 'RefreshSafeboxMoney')]");
    ClearCalls();
    RunRefresh();
    EXPECT_EQ(Calls(), "[('game', 'RefreshSafebox')]");

    ClearCalls();
    Run({86, 3, 87});
    // Passes whether the emptied slot is reported as missing or as holding vnum 0.
    EXPECT_FALSE(kSafeBox.GetSlotItemID(3, &dwVnum) && dwVnum != 0);
    EXPECT_EQ(Calls(), "[('game', 'OnSafeBoxError')]");

    // A cell past the box is refused by the store, not written.
    set[2] = 200;
    Run(set);
    EXPECT_EQ(kSafeBox.GetCurrentSafeBoxSize(), 10u);
}

TEST_F(GameItemTest, TheMallOpensFillsAndEmpties)
{
    Bytes set(75, 0);
    set[0] = 128;
    set[1] = 1;
    set[2] = 1;
    PutItem32(&set, 4, 50300);
    Bytes bytes = {122, 1};
    bytes.insert(bytes.end(), set.begin(), set.end());
    Run(bytes);
    DWORD dwVnum = 0;
    ASSERT_TRUE(kSafeBox.GetMallSlotItemID(1, &dwVnum));
    EXPECT_EQ(dwVnum, 50300u);
    EXPECT_EQ(Calls(), "[('game', 'OpenMallWindow', 1)]");
    ClearCalls();
    Run({129, 1});
    EXPECT_FALSE(kSafeBox.GetMallSlotItemID(1, &dwVnum) && dwVnum != 0);
    // The set and the removal both came before this step, so the mall is refreshed once for the
    // two.
    RunRefresh();
    EXPECT_EQ(Calls(), "[('game', 'RefreshMall')]");
}

TEST_F(GameItemTest, AnOwnerNameIsReadInsideItsField)
{
    Bytes create(21, 0);
    create[0] = 26;
    PutItem32(&create, 13, 77);
    PutItem32(&create, 17, 27001);
    // 1 + 4 + 25 bytes: the name fills its field without a terminator, so the reader has to stop
    // by the field's size.
    Bytes owner(30, 'A');
    owner[0] = 31;
    PutItem32(&owner, 1, 77);
    create.insert(create.end(), owner.begin(), owner.end());
    CItemManager kItemManager;
    SItemTable table;
    table.dwVnum = 27001;
    kItemManager.MakeItemData(27001)->SetItemTableData(&table);
    Run(create);
    ASSERT_EQ(kItems.GetGroundItemVnum(77), 27001u);
    std::string name;
    ASSERT_TRUE(kItems.GetOwnership(77, &name));
    // A full field, and nothing of the bytes after it.
    EXPECT_EQ(name, std::string(25, 'A'));
    Run({27, 77, 0, 0, 0});
    EXPECT_EQ(kItems.GetGroundItemVnum(77), 0u);
}
} // namespace
