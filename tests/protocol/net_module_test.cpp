// Module net as the interface scripts call it: its names and constants, the argument forms of the item rows, the
// slot checks, the preserved commands and the sequence mode of both connections.
#include "characters/instance/InstanceBase.h"
#include "foundation/python/PythonModules.h"
#include "protocol/module/NetModule.h"
#include "tests/characters/FakeCharacterLayers.h"
#include "tests/features/FakePlayer.h"
#include "tests/protocol/ProtocolFixture.h"
#include "tests/protocol/TestConnector.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
using Bytes = std::vector<uint8_t>;
using Net = CPythonNetworkStream;

// Every name of the module's table.
constexpr const char* c_aszNetNames[] = {
    "ClearPhaseWindow",
    "ConnectTCP",
    "ConnectToAccountServer",
    "ConnectUDP",
    "DirectEnter",
    "Disconnect",
    "DisconnectUploader",
    "EnableChatInsultFilter",
    "ExitApplication",
    "ExitGame",
    "GetAccountCharacterSlotDataInteger",
    "GetAccountCharacterSlotDataString",
    "GetBettingGuildWarValue",
    "GetEmpireID",
    "GetFieldMusicFileName",
    "GetFieldMusicVolume",
    "GetGuildID",
    "GetMainActorEmpire",
    "GetMainActorRace",
    "GetMainActorSkillGroup",
    "GetMainActorVID",
    "GetPreservedServerCommand",
    "GetServerInfo",
    "IsChatInsultIn",
    "IsConnect",
    "IsInsultIn",
    "IsTest",
    "LoadInsultList",
    "LogOutGame",
    "PreserveServerCommand",
    "RecvGuildSymbol",
    "RegisterEmoticonString",
    "RegisterErrorLog",
    "SendAnswerMakeGuildPacket",
    "SendBraskMatrixCardPacket",
    "SendChangeNamePacket",
    "SendCharacterPositionPacket",
    "SendChatPacket",
    "SendChinaMatrixCardPacket",
    "SendCreateCharacterPacket",
    "SendDestroyCharacterPacket",
    "SendElkDropPacket",
    "SendEmoticon",
    "SendEnterGamePacket",
    "SendExchangeAcceptPacket",
    "SendExchangeElkAddPacket",
    "SendExchangeExitPacket",
    "SendExchangeItemAddPacket",
    "SendExchangeItemDelPacket",
    "SendExchangeStartPacket",
    "SendGiveItemPacket",
    "SendGoldDropPacketNew",
    "SendGuildAddMemberPacket",
    "SendGuildChangeGradeAuthorityPacket",
    "SendGuildChangeGradeNamePacket",
    "SendGuildChangeMemberGeneralPacket",
    "SendGuildChangeMemberGradePacket",
    "SendGuildChargeGSPPacket",
    "SendGuildDeleteCommentPacket",
    "SendGuildDepositMoneyPacket",
    "SendGuildInviteAnswerPacket",
    "SendGuildOfferPacket",
    "SendGuildPostCommentPacket",
    "SendGuildRefreshCommentsPacket",
    "SendGuildRemoveMemberPacket",
    "SendGuildSymbol",
    "SendGuildUseSkillPacket",
    "SendGuildWithdrawMoneyPacket",
    "SendItemDropPacket",
    "SendItemDropPacketNew",
    "SendItemMovePacket",
    "SendItemPickUpPacket",
    "SendItemUsePacket",
    "SendItemUseToItemPacket",
    "SendLoginPacket",
    "SendMallCheckoutPacket",
    "SendMessengerAddByNamePacket",
    "SendMessengerAddByVIDPacket",
    "SendMessengerRemovePacket",
    "SendMobileMessagePacket",
    "SendNEWQeltPasspodAnswerPacket",
    "SendOnClickPacket",
    "SendPartyExitPacket",
    "SendPartyInviteAnswerPacket",
    "SendPartyInvitePacket",
    "SendPartyParameterPacket",
    "SendPartyRemovePacket",
    "SendPartySetStatePacket",
    "SendPartyUseSkillPacket",
    "SendQuestConfirmPacket",
    "SendQuestInputStringPacket",
    "SendRefinePacket",
    "SendRequestRefineInfoPacket",
    "SendSafeboxCheckinPacket",
    "SendSafeboxCheckoutPacket",
    "SendSafeboxItemMovePacket",
    "SendSafeboxSaveMoneyPacket",
    "SendSafeboxWithdrawMoneyPacket",
    "SendSelectCharacterPacket",
    "SendSelectEmpirePacket",
    "SendSelectItemPacket",
    "SendShopBuyPacket",
    "SendShopEndPacket",
    "SendShopSellPacket",
    "SendShopSellPacketNew",
    "SendWhisperPacket",
    "SetAccountConnectorHandler",
    "SetEmpireLanguageMode",
    "SetHandler",
    "SetLoginInfo",
    "SetMarkServer",
    "SetOfflinePhase",
    "SetPacketSequenceMode",
    "SetPhaseWindow",
    "SetServerCommandParserWindow",
    "SetServerInfo",
    "SetSkillGroupFake",
    "SetTCPRecvBufferSize",
    "SetTCPSendBufferSize",
    "SetUDPRecvBufferSize",
    "StartGame",
    "ToggleGameDebugInfo",
    "UploadMark",
    "UploadSymbol",
    "Warp",
};
// The number has to change along with the list, so an entry lost or doubled by accident stops the
// build.
static_assert(std::size(c_aszNetNames) == 125);

// Calls module net from script against the fixture's stream and measures the bytes each call
// queues. A fake character manager with a main character is in place, since without one the item
// senders would queue nothing to compare.
class NetModuleTest : public testsupport::ProtocolTest
{
protected:
    void SetUp() override
    {
        // The registration outlasts a single test, so it is done once and skipped by later tests
        // in the same process. The import further down can find the module only after it.
        if (!python::IsModuleRegistered("net"))
            ASSERT_TRUE(initnet());
        ProtocolTest::SetUp();
        Exec("import net\n");
        // The item requests leave only while a main character can act.
        pkMain = CInstanceBase::New();
        kChrMgr.pkMain = pkMain;
    }
    void TearDown() override
    {
        // The manager lets go of the character before it is deleted, so it does not keep a pointer
        // to a deleted object. The pool goes after its last character, and the base fixture is
        // taken down last.
        kChrMgr.pkMain = nullptr;
        CInstanceBase::Delete(pkMain);
        CInstanceBase::DestroyPool();
        ProtocolTest::TearDown();
    }

    // What the script call queued on the game stream; the call must return None.
    Bytes SentByScript(const std::string& c_rstrCall)
    {
        // Sent holds everything queued since the stream was set up, so the length from before the
        // call marks where its own bytes begin.
        const size_t c_uBefore = stream->Sent().size();
        ExpectNone({c_rstrCall.c_str()});
        // Both ends of the range below come from this one copy.
        const Bytes c_abSent = stream->Sent();
        return Bytes(c_abSent.begin() + std::ptrdiff_t(c_uBefore), c_abSent.end());
    }
    // Gives the expected bytes for a script call by running the stream's own sender, cut out of
    // the same growing record as in SentByScript.
    Bytes SentByStream(const std::function<void(Net&)>& c_rfnSend)
    {
        const size_t c_uBefore = stream->Sent().size();
        c_rfnSend(*stream);
        const Bytes c_abSent = stream->Sent();
        return Bytes(c_abSent.begin() + std::ptrdiff_t(c_uBefore), c_abSent.end());
    }

    // As members, the fakes exist before SetUp and live until after TearDown. The main character
    // is a plain pointer that SetUp creates and TearDown has to delete.
    chartest::CFakeCharacterManager kChrMgr;
    testsupport::CFakePlayer kPlayer;
    CInstanceBase* pkMain = nullptr;
};

TEST_F(NetModuleTest, TheListedFunctionsAndConstantsAreThere)
{
    // Exactly the listed names are functions of the module.
    std::string strNames = "[";
    // Builds the text of a Python list; the comma after the last name is valid there.
    for (const char* c_szName : c_aszNetNames)
        strNames += std::string("'") + c_szName + "',";
    Exec(("names = " + strNames + "]\n").c_str());
    // A name that is missing gives None, which is not callable, so it ends up in the result just
    // like a name that is no function. Comparing the list itself, not its length, makes a failure
    // print the names at fault.
    EXPECT_EQ(EvalText("repr(sorted(n for n in names if not callable(getattr(net, n, None))))"), "[]");
    // The opposite direction: a function of the module that the list lacks shows up here.
    EXPECT_EQ(EvalText("repr(sorted(n for n in dir(net) if callable(getattr(net, n)) and n not in names))"), "[]");

    struct SConstant
    {
        const char* c_szName;
        long lValue;
    };
    // The values are written as plain numbers and not taken from the C++ enumerators, so
    // renumbering an enumerator fails here instead of silently changing what scripts see.
    const SConstant c_akConstants[] = {
        {"ERROR_NONE", 0},
        {"ERROR_CONNECT_MARK_SERVER", 2},
        {"ERROR_LOAD_MARK", 3},
        {"ERROR_MARK_WIDTH", 4},
        {"ERROR_MARK_HEIGHT", 5},
        {"ERROR_MARK_UPLOAD_NEED_RECONNECT", 6},
        {"ERROR_MARK_CHECK_NEED_RECONNECT", 7},
        {"PHASE_WINDOW_LOGO", 0},
        {"PHASE_WINDOW_LOGIN", 1},
        {"PHASE_WINDOW_SELECT", 2},
        {"PHASE_WINDOW_CREATE", 3},
        {"PHASE_WINDOW_LOAD", 4},
        {"PHASE_WINDOW_GAME", 5},
        {"PHASE_WINDOW_EMPIRE", 6},
        {"ACCOUNT_CHARACTER_SLOT_ID", 0},
        {"ACCOUNT_CHARACTER_SLOT_NAME", 1},
        {"ACCOUNT_CHARACTER_SLOT_RACE", 2},
        {"ACCOUNT_CHARACTER_SLOT_LEVEL", 3},
        {"ACCOUNT_CHARACTER_SLOT_STR", 4},
        {"ACCOUNT_CHARACTER_SLOT_DEX", 5},
        {"ACCOUNT_CHARACTER_SLOT_HTH", 6},
        {"ACCOUNT_CHARACTER_SLOT_INT", 7},
        {"ACCOUNT_CHARACTER_SLOT_PLAYTIME", 8},
        {"ACCOUNT_CHARACTER_SLOT_FORM", 9},
        {"ACCOUNT_CHARACTER_SLOT_ADDR", 10},
        {"ACCOUNT_CHARACTER_SLOT_PORT", 11},
        {"ACCOUNT_CHARACTER_SLOT_GUILD_ID", 12},
        {"ACCOUNT_CHARACTER_SLOT_GUILD_NAME", 13},
        {"ACCOUNT_CHARACTER_SLOT_CHANGE_NAME_FLAG", 14},
        {"ACCOUNT_CHARACTER_SLOT_HAIR", 15},
        {"ACCOUNT_CHARACTER_SLOT_ACCE", 16},
        {"SERVER_COMMAND_LOG_OUT", 0},
        {"SERVER_COMMAND_RETURN_TO_SELECT_CHARACTER", 1},
        {"SERVER_COMMAND_QUIT", 2},
        {"EMPIRE_A", 1},
        {"EMPIRE_B", 2},
        {"EMPIRE_C", 3},
        {"DS_SUB_HEADER_REFINE_FAIL", 5},
        {"DS_SUB_HEADER_REFINE_FAIL_MAX_REFINE", 6},
        {"DS_SUB_HEADER_REFINE_FAIL_INVALID_MATERIAL", 7},
        {"DS_SUB_HEADER_REFINE_FAIL_NOT_ENOUGH_MONEY", 8},
        {"DS_SUB_HEADER_REFINE_FAIL_NOT_ENOUGH_MATERIAL", 9},
        {"DS_SUB_HEADER_REFINE_FAIL_TOO_MUCH_MATERIAL", 10},
        {"DS_SUB_HEADER_REFINE_SUCCEED", 11},
    };
    for (const SConstant& c_rkConstant : c_akConstants)
        EXPECT_EQ(EvalLong((std::string("net.") + c_rkConstant.c_szName).c_str()), c_rkConstant.lValue)
            << c_rkConstant.c_szName;
    // The loop above would not notice a constant missing from the table, so the upper-case names
    // are counted too. Function names contain lower-case letters and do not count; the table has
    // 44 entries.
    EXPECT_EQ(EvalLong("sum(1 for n in dir(net) if n.isupper())"), long(std::size(c_akConstants)));
}

TEST_F(NetModuleTest, ArgumentsTheRowsCannotUseRaiseAndSendNothing)
{
    // Several of these calls have an argument count that falls between the accepted forms.
    // SendItemUseToItemPacket takes two or four numbers, so three fit neither; SendItemMovePacket
    // takes three or five, SendGiveItemPacket three or four. Others pass a slot outside 0 to 3,
    // text where a number belongs, or a number where text belongs.
    for (const char* c_szCall : {
             "net.SendCreateCharacterPacket(4, 'name', 0, 0, 1, 2, 3, 4)",
             "net.SendCreateCharacterPacket(-1, 'name', 0, 0, 1, 2, 3, 4)",
             "net.SendCreateCharacterPacket(0, 'name', 0, 0, 1, 2, 3)",
             "net.SendDestroyCharacterPacket(4, '1234567')",
             "net.SendDestroyCharacterPacket(-1, '1234567')",
             "net.SendDestroyCharacterPacket(0, 1234567)",
             "net.SendItemUsePacket()",
             "net.SendItemUsePacket(1, 2, 3)",
             "net.SendItemUsePacket('7')",
             "net.SendItemUseToItemPacket(1, 2, 3)",
             "net.SendItemMovePacket(1, 2, 3, 4)",
             "net.SendItemMovePacket(1, 2)",
             "net.SendItemDropPacketNew(1)",
             "net.SendGiveItemPacket(1, 2)",
             "net.SendGiveItemPacket(1, 2, 3, 4, 5)",
             "net.SendSafeboxCheckinPacket(1)",
             "net.SendMallCheckoutPacket(1, 2, 3, 4)",
             "net.SendLoginPacket('name')",
             "net.ConnectUDP('host')",
             "net.RegisterErrorLog(1)",
             "net.SetPhaseWindow(1)",
         })
    {
        SCOPED_TRACE(c_szCall);
        // The length is compared around the call because a request must be turned down before part
        // of it has been queued.
        const size_t c_uBefore = stream->Sent().size();
        EXPECT_EQ(Error(c_szCall), "bad argument type for built-in operation");
        EXPECT_EQ(stream->Sent().size(), c_uBefore);
    }
    // The last slot is still one.
    EXPECT_FALSE(SentByScript("net.SendCreateCharacterPacket(3, 'name', 0, 0, 1, 2, 3, 4)").empty());
    EXPECT_FALSE(SentByScript("net.SendDestroyCharacterPacket(3, '1234567')").empty());
}

// Each call's bytes are those of the stream's sender with the position the script meant.
TEST_F(NetModuleTest, ItemPositionsTakeACellAloneOrAWindowAndACell)
{
    // Pairs a script call with the direct call on the stream that must queue the same bytes.
    struct SCase
    {
        const char* c_szCall;
        std::function<void(Net&)> fnExpected;
    };
    // The first case captures this by reference, so it has to stay alive until the loop below has
    // run.
    const TItemPos c_kCell7{INVENTORY, 7};
    const SCase c_akCases[] = {
        {"net.SendItemUsePacket(7)", [&](Net& n) { n.SendItemUsePacket(c_kCell7); }},
        {"net.SendItemUsePacket(2, 300)",
         [](Net& n) {
             // 300 is 0x012C and does not fit one byte, so the case needs both bytes of the cell.
             n.SendItemUsePacket({2, 300});
         }},
        // Window types are bytes and cells 16 bits, cut as the packet holds them.
        {"net.SendItemUsePacket(258, 65536 + 9)",
         [](Net& n) {
             // 258 is 0x102, of which the byte 2 remains, and 65545 is 0x10009, of which the
             // 16-bit value 9 remains. The call is neither refused nor limited to the largest
             // value.
             n.SendItemUsePacket({2, 9});
         }},
        {"net.SendItemUseToItemPacket(7, 8)",
         [](Net& n) {
             // With two numbers both are cells, and each gets window 1.
             n.SendItemUseToItemPacket({1, 7}, {1, 8});
         }},
        {"net.SendItemUseToItemPacket(2, 7, 3, 8)",
         [](Net& n) {
             // With four numbers each position brings its own window, so the first and third are
             // windows and the second and fourth are cells.
             n.SendItemUseToItemPacket({2, 7}, {3, 8});
         }},
        {"net.SendItemDropPacket(7)",
         [](Net& n) {
             // An item drop and a money drop share one sender: an item goes with an amount of 0,
             // while the money drop further down uses the position {0, 0} with an amount.
             n.SendItemDropPacket({1, 7}, 0);
         }},
        {"net.SendItemDropPacketNew(2, 7, 5)",
         [](Net& n) {
             // The script's last number is the sender's third argument, behind the amount;
             // swapping the two would drop money instead of a number of items.
             n.SendItemDropPacketNew({2, 7}, 0, 5);
         }},
        {"net.SendElkDropPacket(500)",
         [](Net& n) {
             n.SendItemDropPacket({0, 0}, 500);
         }},
        {"net.SendGoldDropPacketNew(500)",
         [](Net& n) {
             // The mirror image of the item form above: the amount is filled and the last argument
             // is 0.
             n.SendItemDropPacketNew({0, 0}, 500, 0);
         }},
        {"net.SendItemMovePacket(7, 8, 3)",
         [](Net& n) {
             // The trailing 3 does not belong to a position. With three numbers the first two are
             // cells; with five, as in the next case, two window and cell pairs come first.
             n.SendItemMovePacket({1, 7}, {1, 8}, 3);
         }},
        {"net.SendItemMovePacket(2, 7, 3, 8, 4)",
         [](Net& n) {
             n.SendItemMovePacket({2, 7}, {3, 8}, 4);
         }},
        {"net.SendGiveItemPacket(99, 7, 2)",
         [](Net& n) {
             // The number of arguments decides what the middle ones mean. After the 99, "7, 2" is
             // a cell and a final number, whereas "2, 7, 3" in the next case is a window, a cell
             // and a final number.
             n.SendGiveItemPacket(99, {1, 7}, 2);
         }},
        {"net.SendGiveItemPacket(99, 2, 7, 3)",
         [](Net& n) {
             n.SendGiveItemPacket(99, {2, 7}, 3);
         }},
        {"net.SendSafeboxCheckinPacket(7, 4)",
         [](Net& n) {
             // The position comes first here and the safebox place last; the checkout calls below
             // take them the other way round.
             n.SendSafeboxCheckinPacket({1, 7}, 4);
         }},
        {"net.SendSafeboxCheckinPacket(2, 7, 4)",
         [](Net& n) {
             n.SendSafeboxCheckinPacket({2, 7}, 4);
         }},
        {"net.SendSafeboxCheckoutPacket(4, 7)",
         [](Net& n) {
             // A single cell as the target means window 1 here as well.
             n.SendSafeboxCheckoutPacket(4, {1, 7});
         }},
        {"net.SendMallCheckoutPacket(4, 2, 7)",
         [](Net& n) {
             n.SendMallCheckoutPacket(4, {2, 7});
         }},
        {"net.SendSafeboxItemMovePacket(1, 2, 3)", [](Net& n) { n.SendSafeboxItemMovePacket(1, 2, 3); }},
    };
    for (const SCase& c_rkCase : c_akCases)
    {
        SCOPED_TRACE(c_rkCase.c_szCall);
        const Bytes c_abSent = SentByScript(c_rkCase.c_szCall);
        // Two empty results would be equal too, so a sender that queued nothing at all has to be
        // caught before the comparison.
        EXPECT_FALSE(c_abSent.empty());
        EXPECT_EQ(c_abSent, SentByStream(c_rkCase.fnExpected));
    }
    // Cell 7 alone is window 1, cell 7 on the wire.
    const Bytes c_abUse = SentByScript("net.SendItemUsePacket(7)");
    // A header byte, the window byte and the cell in two bytes, low byte first. The cases above
    // compare the script with the stream's own sender, so a change of layout would alter both
    // sides alike; this check fixes the bytes themselves.
    ASSERT_EQ(c_abUse.size(), 4u);
    EXPECT_EQ(Bytes(c_abUse.begin() + 1, c_abUse.end()), (Bytes{1, 7, 0}));
}

TEST_F(NetModuleTest, ScriptValuesPersistAcrossCalls)
{
    // Preserved commands come back in the order they were given, each of them once, and an empty
    // text says that none is left.
    ExpectNone({"net.PreserveServerCommand('a')", "net.PreserveServerCommand('b')"});
    EXPECT_EQ(EvalText("net.GetPreservedServerCommand()"), "a");
    EXPECT_EQ(EvalText("net.GetPreservedServerCommand()"), "b");
    EXPECT_EQ(EvalText("net.GetPreservedServerCommand()"), "");

    ExpectNone({"net.SetServerInfo('Channel 1')"});
    EXPECT_EQ(EvalText("net.GetServerInfo()"), "Channel 1");
    EXPECT_EQ(EvalLong("net.IsTest()"), 0);

    // The mode is read through the class and not through a stream, so it is shared beyond this
    // test. The check makes sure of the starting value, and the last call puts it back to 1 for
    // the tests that follow.
    ASSERT_EQ(Net::GetEmpireLanguageMode(), 1);
    ExpectNone({"net.SetEmpireLanguageMode(0)"});
    EXPECT_EQ(Net::GetEmpireLanguageMode(), 0);
    ExpectNone({"net.SetEmpireLanguageMode(1)"});

    // Without a guild the mark cannot go up; the code tells the script to reconnect.
    EXPECT_EQ(EvalLong("net.UploadMark('mark.tga')"), 6);
}

TEST_F(NetModuleTest, BufferSizesBeyondTheLimitAreRefused)
{
    // 2**31 - 1 is the largest signed 32-bit value, so it passes as an argument and is turned down
    // by the size check, as is -5. A refusal is logged and the script call still returns None.
    ExpectNone({"net.SetTCPRecvBufferSize(2**31 - 1)", "net.SetTCPSendBufferSize(-5)"});
    EXPECT_EQ(CountErrors("outside 0 to"), 2);
    ExpectNone({"net.SetTCPRecvBufferSize(131072)", "net.SetTCPSendBufferSize(8192)"});
    // The count stays at 2 because these two sizes are within the limit and log nothing.
    EXPECT_EQ(CountErrors("outside 0 to"), 2);
    // A packet larger than the old receive buffer now fits.
    EXPECT_TRUE(stream->Feed(Bytes(100000, 0)));
}

TEST_F(NetModuleTest, SequenceModeAddsTheSequenceByteOnBothConnections)
{
    testsupport::TestConnector kConnector;
    // The account connection must be under its cipher before the card answers below are measured,
    // so the test stops here if that fails.
    ASSERT_TRUE(kConnector.TurnCipherOn());
    // The card packet goes out on the account connection, so it does not appear in the game
    // stream's Sent. Its size is taken as the growth of the connector's pending bytes.
    const auto AccountAnswerSize = [&]
    {
        const size_t c_uBefore = kConnector.GetPendingSendData().size();
        ExpectNone({"net.SendChinaMatrixCardPacket('ABCDEFGH')"});
        return kConnector.GetPendingSendData().size() - c_uBefore;
    };

    // The plain sizes must be measured before the mode is switched on, since the test does not
    // switch it off again.
    const size_t c_uGamePlain = SentByScript("net.SendSelectEmpirePacket(1)").size();
    const size_t c_uAccountPlain = AccountAnswerSize();
    const size_t c_uItemPlain = SentByScript("net.SendItemUsePacket(7)").size();
    ExpectNone({"net.SetPacketSequenceMode()"});
    // One switch has to reach both connections, and each packet grows by exactly one byte. The
    // item request is measured as well as the empire choice, so the byte is checked on two kinds
    // of game packet.
    EXPECT_EQ(SentByScript("net.SendSelectEmpirePacket(1)").size(), c_uGamePlain + 1);
    EXPECT_EQ(SentByScript("net.SendItemUsePacket(7)").size(), c_uItemPlain + 1);
    EXPECT_EQ(AccountAnswerSize(), c_uAccountPlain + 1);
}
} // namespace
