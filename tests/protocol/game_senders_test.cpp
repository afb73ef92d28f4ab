// The game phase's requests: each record's bytes, the guard of the main character, the rotation fold and the
// refusals of equipment changes while trading or shopping.
#include "actors/actor/ActorInstance.h"
#include "characters/AbstractCharacterManager.h"
#include "characters/instance/InstanceBase.h"
#include "features/exchange/PythonExchange.h"
#include "features/shop/PythonShop.h"
#include "tests/characters/FakeCharacterLayers.h"
#include "tests/features/FakePlayer.h"
#include "tests/protocol/ProtocolFixture.h"
#include "tests/support/WireBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>

namespace
{
using testsupport::Bytes;
using testsupport::Cat;
using testsupport::LE32;

using chartest::CFakeCharacterManager;

// Items 1 to 20 are plain; cells 180-211 hold equipment, which also counts as equipped.
class CItemPlayer : public testsupport::CFakePlayer
{
public:
    // Gives every cell a non-zero item number, for example 1010 for cell 10, so that no sender
    // meets an empty cell.
    DWORD GetItemIndex(TItemPos itemPos) override { return 1000 + itemPos.cell; }
    // Both ends of the range count as equipped. Only the cell is looked at, not the window it
    // belongs to.
    bool IsEquipItem(TItemPos itemPos) override { return itemPos.cell >= 180 && itemPos.cell <= 211; }
};

// The main character is a real instance that the fixture owns; the fake manager only points to it.
// Tests swap that pointer to change what the guard sees, while pkMain keeps the instance that
// TearDown has to delete.
class GameSendersTest : public testsupport::ProtocolTest
{
protected:
    void SetUp() override
    {
        ProtocolTest::SetUp();
        RecordGameWindow();
        pkMain = CInstanceBase::New();
        kChrMgr.pkMain = pkMain;
    }
    void TearDown() override
    {
        // The manager lets go of the pointer before the instance is deleted, and the pool goes
        // only after its instance has been returned.
        kChrMgr.pkMain = nullptr;
        CInstanceBase::Delete(pkMain);
        CInstanceBase::DestroyPool();
        ProtocolTest::TearDown();
    }
    CFakeCharacterManager kChrMgr;
    CItemPlayer kPlayer;
    CInstanceBase* pkMain = nullptr;
};

// One request with the bytes it must produce when sequencing is off. A guarded sender writes
// nothing but still returns true while the main character cannot act; the others send regardless.
// The same table serves both the byte test and the guard test, so a new sender added here is
// covered by both.
struct SSenderCase
{
    const char* c_szName;
    bool isGuarded;
    std::function<bool(CPythonNetworkStream&)> fnSend;
    Bytes expected;
};

std::vector<SSenderCase> SenderCases()
{
    // Cell 0x0102 has two different bytes, so a swapped order would show: the position is written
    // as 1, 2, 1, which is the window and then the cell with its low byte first.
    const TItemPos kBag{INVENTORY, 0x0102};
    const TItemPos kOther{INVENTORY, 7};
    // The fractions check the conversion to whole numbers: 300.7 and 400.2 are expected as 300 and
    // 400.
    const D3DXVECTOR3 kPos(300.7f, 400.2f, 0.0f);
    // The lambdas that use the positions copy them, because they run after this function has
    // returned. Argument order and record order can differ: the safebox check-in takes the item
    // position first but writes the safebox cell 9 before it. Fishing turns -93 into -18, which is
    // -93 / 5 cut toward zero, sent as byte 238; the rotation is not folded into a full turn
    // first.
    return {
        {"Attack", true, [](auto& s) { return s.SendBattleAttackPacket(3, 0x11223344); },
         Cat({{2, 3}, LE32(0x11223344), {0, 0}})},
        {"UseSkill", false, [](auto& s) { return s.SendUseSkillPacket(5, 77); }, Cat({{52}, LE32(5), LE32(77)})},
        {"FlyTargeting", false, [=](auto& s) { return s.SendFlyTargetingPacket(9, kPos); },
         Cat({{51}, LE32(9), LE32(300), LE32(400)})},
        {"SkillFlyTargeting", false, [=](auto& s) { return s.SendSkillFlyTargetingPacket(0, kPos); },
         Cat({{53}, LE32(0), LE32(300), LE32(400)})},
        {"Shoot", false, [](auto& s) { return s.SendShootPacket(6); }, {54, 6}},
        {"Target", false, [](auto& s) { return s.SendTargetPacket(0xABCD); }, Cat({{61}, LE32(0xABCD)})},
        {"OnClick", false, [](auto& s) { return s.SendOnClickPacket(12); }, Cat({{26}, LE32(12)})},
        {"CharacterPosition", false, [](auto& s) { return s.SendCharacterPositionPacket(1); }, {28, 1}},
        {"ItemUse", true, [=](auto& s) { return s.SendItemUsePacket(kBag); }, {11, 1, 2, 1}},
        {"ItemUseToItem",
         true,
         [=](auto& s) { return s.SendItemUseToItemPacket(kBag, kOther); },
         {60, 1, 2, 1, 1, 7, 0}},
        {"ItemDrop", true, [=](auto& s) { return s.SendItemDropPacket(kOther, 500); }, Cat({{12, 1, 7, 0}, LE32(500)})},
        {"ItemDropNew", true, [=](auto& s) { return s.SendItemDropPacketNew(kOther, 500, 3); },
         Cat({{20, 1, 7, 0}, LE32(500), {3}})},
        {"ItemMove", true, [=](auto& s) { return s.SendItemMovePacket(kBag, kOther, 4); }, {13, 1, 2, 1, 1, 7, 0, 4}},
        {"ItemPickUp", true, [](auto& s) { return s.SendItemPickUpPacket(0x01020304); }, {15, 4, 3, 2, 1}},
        {"QuickSlotAdd", true, [](auto& s) { return s.SendQuickSlotAddPacket(1, 2, 3); }, {16, 1, 2, 3}},
        {"QuickSlotDel", true, [](auto& s) { return s.SendQuickSlotDelPacket(4); }, {17, 4}},
        {"QuickSlotSwap", true, [](auto& s) { return s.SendQuickSlotSwapPacket(4, 5); }, {18, 4, 5}},
        {"SafeboxCheckin", false, [=](auto& s) { return s.SendSafeboxCheckinPacket(kOther, 9); }, {70, 9, 1, 7, 0}},
        {"SafeboxCheckout", false, [=](auto& s) { return s.SendSafeboxCheckoutPacket(9, kOther); }, {71, 9, 1, 7, 0}},
        {"SafeboxItemMove",
         false,
         [](auto& s) { return s.SendSafeboxItemMovePacket(3, 4, 1); },
         {77, 1, 3, 0, 1, 4, 0, 1}},
        {"MallCheckout", false, [=](auto& s) { return s.SendMallCheckoutPacket(2, kOther); }, {69, 2, 1, 7, 0}},
        {"GiveItem", false, [=](auto& s) { return s.SendGiveItemPacket(66, kOther, 2); },
         Cat({{83}, LE32(66), {1, 7, 0, 2}})},
        {"Fishing", false, [](auto& s) { return s.SendFishingPacket(-93); }, {82, BYTE(-18)}},
        {"ScriptAnswer", false, [](auto& s) { return s.SendScriptAnswerPacket(2); }, {29, 2}},
        {"ScriptButton", false, [](auto& s) { return s.SendScriptButtonPacket(258); }, Cat({{66}, LE32(258)})},
    };
}

TEST_F(GameSendersTest, EachSenderWritesItsRecordAndTheSequenceByte)
{
    for (const SSenderCase& c_rkCase : SenderCases())
    {
        SCOPED_TRACE(c_rkCase.c_szName);
        bool isOK = false;
        // Bytes and return value are checked separately, since a sender can return true without
        // having written anything.
        EXPECT_EQ(SentBy(c_rkCase.fnSend, &isOK), c_rkCase.expected);
        EXPECT_TRUE(isOK);
    }
    // Under sequencing every request ends with one sequence byte.
    stream->SetPacketSequenceMode(true);
    // The shoot record is two bytes, 54 and its argument, so a size of three leaves exactly one
    // for the sequence.
    EXPECT_EQ(SentBy([](auto& s) { return s.SendShootPacket(1); }).size(), 3u);
}

TEST_F(GameSendersTest, AClickOnACharacterLeavesItsTraceLine)
{
    // The stream sends the record as usual; the log line comes on success too, not just when a
    // send is refused.
    ASSERT_TRUE(stream->SendOnClickPacket(12));
    EXPECT_EQ(CountLog("SendOnClickPacket"), 1);
}

TEST_F(GameSendersTest, GuardedSendersSendNothingAndSucceedWhileTheMainCharacterCannotAct)
{
    // Each of these states alone must be enough to hold the guarded senders back.
    const std::vector<std::pair<const char*, std::function<void(CActorInstance&)>>> c_akStates = {
        {"stunned", [](CActorInstance& a) { a.SetStun(true); }},
        {"faint", [](CActorInstance& a) { a.SetFaint(true); }},
        {"about to die", [](CActorInstance& a) { a.WillBeDead(); }},
        {"dead", [](CActorInstance& a) { a.Die(); }},
    };
    for (const auto& [c_szState, fnApply] : c_akStates)
    {
        // Every state gets a fresh instance, so one state cannot hide that the next has no effect.
        CInstanceBase* pkInst = CInstanceBase::New();
        kChrMgr.pkMain = pkInst;
        fnApply(*pkInst->GetActorInstancePtr());
        for (const SSenderCase& c_rkCase : SenderCases())
        {
            SCOPED_TRACE(std::string(c_szState) + " " + c_rkCase.c_szName);
            bool isOK = false;
            // One comparison checks both directions: a guarded sender must leave nothing, and an
            // unguarded one must still send something.
            EXPECT_EQ(SentBy(c_rkCase.fnSend, &isOK).empty(), c_rkCase.isGuarded);
            EXPECT_TRUE(isOK);
        }
        // The manager's pointer is replaced at the start of the next round, or right after the
        // loop, before another sender runs.
        CInstanceBase::Delete(pkInst);
    }
    // Without a main character nothing guarded leaves either.
    kChrMgr.pkMain = nullptr;
    bool isOK = false;
    // The character state sender is guarded as well, although the table does not list it.
    EXPECT_TRUE(
        SentBy([](auto& s) { return s.SendCharacterStatePacket(D3DXVECTOR3(1, 2, 0), 0.0f, 1, 0); }, &isOK).empty());
    EXPECT_TRUE(isOK);
    kChrMgr.pkMain = pkMain;
}

TEST_F(GameSendersTest, CharacterStateFoldsTheRotationIntoFiveDegreeSteps)
{
    // The angle is brought into one turn and divided by 5, dropping the fraction: -90 becomes 270
    // and gives 54, 725 becomes 5 and gives 1, -800 becomes 280 and gives 56, and 359.9 gives 71.
    // Exactly 360 is not folded to 0 but gives 72. Values that are not finite give 0.
    const std::vector<std::pair<float, BYTE>> c_akRotations = {
        {-90.0f, 54},
        {725.0f, 1},
        {359.9f, 71},
        {-800.0f, 56},
        {360.0f, 72},
        {0.0f, 0},
        {-360.0f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 0},
    };
    for (const auto& [fRot, byExpected] : c_akRotations)
    {
        SCOPED_TRACE(fRot);
        // The copy in the capture is needed because a structured binding cannot be captured by its
        // plain name in C++17.
        const Bytes c_abSent =
            SentBy([fRot = fRot](auto& s)
                   { return s.SendCharacterStatePacket(D3DXVECTOR3(1234.9f, -5.5f, 0.0f), fRot, 1, 2); });
        // The size has to be certain before the slices below, which would otherwise run past the
        // end of a short record.
        ASSERT_EQ(c_abSent.size(), 16u);
        EXPECT_EQ(Bytes(c_abSent.begin(), c_abSent.begin() + 4), (Bytes{7, 1, 2, byExpected}));
        // Bytes 4 to 11 are x and y as signed 32-bit numbers cut toward zero, so -5.5 is expected
        // as -5 and not -6.
        EXPECT_EQ(Bytes(c_abSent.begin() + 4, c_abSent.begin() + 12), Cat({LE32(1234), LE32(uint32_t(-5))}));
    }
    // A position beyond the integer range is clamped, not undefined.
    const Bytes c_abFar =
        SentBy([](auto& s) { return s.SendCharacterStatePacket(D3DXVECTOR3(1e20f, -1e20f, 0.0f), 0.0f, 0, 0); });
    ASSERT_EQ(c_abFar.size(), 16u);
    // Bytes 8 to 11 are y: -1e20 must end at the lowest 32-bit integer, 0x80000000.
    EXPECT_EQ(Bytes(c_abFar.begin() + 8, c_abFar.begin() + 12), LE32(0x80000000u));
}

TEST_F(GameSendersTest, SyncPositionElementsAreTwelveBytesWithoutSequence)
{
    // Sequencing is switched on to show that it does not apply here. An element has no header of
    // its own, just three 32-bit numbers, and an extra byte would shift the elements written after
    // it.
    stream->SetPacketSequenceMode(true);
    ASSERT_TRUE(stream->SendSyncPositionElementPacket(5, 100, 200));
    EXPECT_EQ(stream->Sent(), Cat({LE32(5), LE32(100), LE32(200)}));
}

TEST_F(GameSendersTest, EquipmentChangesAreRefusedWhileTradingOrShopping)
{
    // Cell 190 lies in the equipment range and cell 10 outside it; the refusal depends on that
    // difference alone.
    const TItemPos kArmour{INVENTORY, 190};
    const TItemPos kPotion{INVENTORY, 10};
    ClearCalls();
    {
        // The exchange lives only in this block, so the shop half below runs without an open
        // trade.
        CPythonExchange kExchange;
        kExchange.Start();
        // A refusal is not a send failure: the sender returns true, writes nothing and notifies
        // the window.
        EXPECT_TRUE(stream->SendItemUsePacket(kArmour));
        EXPECT_TRUE(stream->Sent().empty());
        EXPECT_EQ(Calls(), "[('game', 'BINARY_AppendNotifyMessage', 'CANNOT_EQUIP_EXCHANGE')]");
        EXPECT_TRUE(stream->SendItemUsePacket(kPotion));
        EXPECT_EQ(stream->Sent(), (Bytes{11, 1, 10, 0}));
    }
    ClearCalls();
    CPythonShop kShop;
    kShop.Open(FALSE, FALSE);
    // Both cells are plain, so an open shop does not stop this move.
    EXPECT_EQ(SentBy(
                  [](auto& s) {
                      return s.SendItemMovePacket(TItemPos{INVENTORY, 10}, TItemPos{INVENTORY, 20}, 1);
                  }),
              (Bytes{13, 1, 10, 0, 1, 20, 0, 1}));
    bool isOK = false;
    // One equipment cell is enough for a refusal, whether it is the destination, as here, or the
    // source, as in the next move.
    EXPECT_TRUE(SentBy(
                    [=](auto& s) {
                        return s.SendItemMovePacket(TItemPos{INVENTORY, 10}, kArmour, 1);
                    },
                    &isOK)
                    .empty());
    EXPECT_TRUE(isOK);
    EXPECT_TRUE(SentBy([=](auto& s) { return s.SendItemMovePacket(kArmour, TItemPos{INVENTORY, 10}, 1); }).empty());
    // Two refused moves give two messages; the plain move before them gave none.
    EXPECT_EQ(Calls(), "[('game', 'BINARY_AppendNotifyMessage', 'CANNOT_EQUIP_SHOP'), "
                       "('game', 'BINARY_AppendNotifyMessage', 'CANNOT_EQUIP_SHOP')]");
}

TEST_F(GameSendersTest, EquipmentCellsAreTheInventoryAndEquipmentCells180To211)
{
    EXPECT_FALSE(CPythonNetworkStream::IsEquipmentCell({INVENTORY, 179}));
    EXPECT_TRUE(CPythonNetworkStream::IsEquipmentCell({INVENTORY, 180}));
    EXPECT_TRUE(CPythonNetworkStream::IsEquipmentCell({EQUIPMENT, 211}));
    EXPECT_FALSE(CPythonNetworkStream::IsEquipmentCell({EQUIPMENT, 212}));
    // The window counts as well as the cell: 190 is in range, but in the safebox it is not
    // equipment.
    EXPECT_FALSE(CPythonNetworkStream::IsEquipmentCell({SAFEBOX, 190}));
}

TEST_F(GameSendersTest, RefusedSendsLogTheirTextAndSendNoSequence)
{
    // With sequencing on, a sender that adds its sequence byte after a refused record would be
    // noticed.
    stream->SetPacketSequenceMode(true);
    // Fill the send buffer so that the next record cannot fit.
    const Bytes c_abFill(CPythonNetworkStream::SEND_BUFFER_SIZE - 4, 0);
    ASSERT_TRUE(stream->Send(c_abFill.size(), c_abFill.data()));
    // Here the main character can act, so the guarded senders get past their guard and report the
    // full buffer with false, unlike the guard's silent true.
    EXPECT_FALSE(stream->SendTargetPacket(1));
    EXPECT_FALSE(stream->SendBattleAttackPacket(0, 1));
    EXPECT_FALSE(stream->SendItemUsePacket(TItemPos{INVENTORY, 1}));
    EXPECT_FALSE(stream->SendSyncPositionElementPacket(1, 2, 3));
    EXPECT_FALSE(stream->SendCharacterStatePacket(D3DXVECTOR3(0, 0, 0), 0.0f, 0, 0));
    EXPECT_FALSE(stream->SendSafeboxItemMovePacket(3, 4, 1));
    // A lone sequence byte would still have fitted, so an unchanged size shows that neither part
    // of a record nor a sequence byte was written.
    EXPECT_EQ(stream->Sent().size(), c_abFill.size());
    // Each text must appear exactly once, so one sender's refusal is not logged twice or under
    // another's text.
    for (const char* c_szText :
         {"Send Target Packet Error", "Send Battle Attack Packet Error", "SendItemUsePacket Error",
          "CPythonNetworkStream::SendSyncPositionElementPacket - ERROR", ") - PACKET SEND ERROR"})
        EXPECT_EQ(CountLog(c_szText), 1) << c_szText;
}

TEST_F(GameSendersTest, TheStreamIsThePlayersAndTheFeaturesSender)
{
    // Both interfaces have to lead to the same stream object, so that requests made through either
    // share one send buffer.
    EXPECT_EQ(IPlayerPacketSender::InstancePtr(), stream.get());
    EXPECT_EQ(IPrivateShopSender::InstancePtr(), stream.get());

    const std::vector<SPrivateShopItem> c_akItems = {{101, 2, {INVENTORY, 5}, 1000, 3}};
    ASSERT_TRUE(stream->SendPrivateShopOpenPacket("sign", c_akItems));
    // The fixed part is 35 bytes: the header 55, the sign in bytes 1 to 33 padded with zeros, and
    // the number of items in byte 34. Each item then adds 13 bytes, so this packet with one item
    // is 48 bytes long.
    Bytes expected(35, 0);
    expected[0] = 55;
    std::copy_n("sign", 4, expected.begin() + 1);
    expected[34] = 1;
    expected = Cat({expected, LE32(101), {2, 1, 5, 0}, LE32(1000), {3}});
    EXPECT_EQ(stream->Sent(), expected);
}
} // namespace
