// The trade window's two sides, as the exchange packets fill them and module exchange reads them.
#include "features/exchange/ExchangeModule.h"
#include "features/exchange/PythonExchange.h"
#include "tests/foundation/PythonFixture.h"

#include <string>

namespace
{
// The tests fill the exchange object from C++ and mostly read it back through the Python module,
// which reaches the object without being handed it. GoogleTest builds a new fixture, and so a new
// object, for each test.
class ExchangeTest : public testsupport::PythonTest
{
protected:
    void SetUp() override
    {
        // The registration can outlast a single test, hence the check. It comes before the base
        // SetUp so that the import below finds the module.
        if (!python::IsModuleRegistered("exchange"))
            initexchange();
        PythonTest::SetUp();
        ASSERT_TRUE(launcher.RunLine("import exchange"));
    }

    // What the exchange receiver does when a trade starts.
    void StartTrade(const char* c_szSelf, const char* c_szTarget)
    {
        // Clear comes first, so that it cannot wipe the flag or the names of the new trade.
        exchange.Clear();
        exchange.Start();
        exchange.SetSelfName(c_szSelf);
        exchange.SetTargetName(c_szTarget);
    }

    CPythonExchange exchange;
};

TEST_F(ExchangeTest, ATradeFromStartToEnd)
{
    StartTrade("Me", "A name of thirty characters!!!");
    EXPECT_EQ(EvalLong("exchange.isTrading()"), 1);
    EXPECT_EQ(EvalText("exchange.GetNameFromSelf()"), "Me");
    // Names are cut at 24 characters: 17 up to the last space and 7 of the last word.
    EXPECT_EQ(EvalText("exchange.GetNameFromTarget()"), "A name of thirty charact");

    exchange.SetItemToTarget(3, 27001, 5);
    for (DWORD i = 0; i < 3; ++i)
        exchange.SetItemTesraSocketToTarget(3, i, LONG(i) - 1);
    // 14 is the last attribute slot a side has, and -300 would not fit in a byte.
    exchange.SetItemAttributeToTarget(3, 14, 7, -300);
    // 11 is the last item slot. The largest DWORD has to come back as 4294967295 and not as -1;
    // the 4000000000 elk below is past the signed range in the same way.
    exchange.SetItemToSelf(11, 0xFFFFFFFF, 200);
    exchange.SetElkToSelf(4000000000u);
    exchange.SetElkToTarget(10);
    exchange.SetAcceptToTarget(256); // the packet's 32 bits, not their low byte
    EXPECT_EQ(EvalText("repr((exchange.GetItemVnumFromTarget(3), exchange.GetItemCountFromTarget(3), "
                       "[exchange.GetItemTesraSocketFromTarget(3, i) for i in range(3)], "
                       "exchange.GetItemAttributeFromTarget(3, 14)))"),
              "(27001, 5, [-1, 0, 1], (7, -300))");
    EXPECT_EQ(EvalText("repr((exchange.GetItemVnumFromSelf(11), exchange.GetItemCountFromSelf(11), "
                       "exchange.GetElkFromSelf(), exchange.GetElkFromTarget()))"),
              "(4294967295, 200, 4000000000, 10)");
    EXPECT_EQ(EvalText("repr((exchange.GetAcceptFromSelf(), exchange.GetAcceptFromTarget()))"), "(0, 1)");
    // The two sides are apart.
    EXPECT_EQ(EvalLong("exchange.GetItemVnumFromSelf(3)"), 0);

    // The end clears only the flag: the window still shows the last trade.
    exchange.End();
    EXPECT_EQ(EvalLong("exchange.isTrading()"), 0);
    EXPECT_EQ(EvalLong("exchange.GetItemVnumFromTarget(3)"), 27001);

    // The next start empties both sides completely.
    StartTrade("Me", "Other");
    // This lists each slot filled on either side, so an empty list means that all 12 are clear on
    // both.
    EXPECT_EQ(EvalText("repr([(exchange.GetItemVnumFromTarget(i), exchange.GetItemVnumFromSelf(i)) "
                       "for i in range(12) if exchange.GetItemVnumFromTarget(i) or exchange.GetItemVnumFromSelf(i)])"),
              "[]");
    EXPECT_EQ(
        EvalText("repr((exchange.GetItemTesraSocketFromTarget(3, 0), exchange.GetItemAttributeFromTarget(3, "
                 "14), exchange.GetElkFromSelf(), exchange.GetAcceptFromTarget(), exchange.GetNameFromTarget()))"),
        "(0, (0, 0), 0, 0, 'Other')");
}

TEST_F(ExchangeTest, DeletingAnItemKeepsItsSocketsAndAttributes)
{
    StartTrade("Me", "You");
    exchange.SetItemToTarget(3, 100, 1);
    exchange.SetItemTesraSocketToTarget(3, 2, 77);
    exchange.SetItemAttributeToTarget(3, 0, 1, 2);
    // Deleting resets the vnum and the count alone. Sockets and attributes keep the old item's
    // values, so a reader has to look at the vnum first to know whether they belong to anything.
    exchange.DelItemOfTarget(3);
    EXPECT_EQ(exchange.GetItemVnumFromTarget(3), 0u);
    EXPECT_EQ(exchange.GetItemCountFromTarget(3), 0);
    EXPECT_EQ(exchange.GetItemTesraSocketFromTarget(3, 2), 77);
    // Both start at 0, so the 1 and the 2 can only come from the call.
    BYTE byType = 0;
    short sValue = 0;
    exchange.GetItemAttributeFromTarget(3, 0, &byType, &sValue);
    EXPECT_EQ(byType, 1);
    EXPECT_EQ(sValue, 2);
}

TEST_F(ExchangeTest, OutOfRangeSlotsSocketsAndAttributes)
{
    StartTrade("Me", "You");
    // Slot 0 is filled because 256 cut to a byte is 0: a writer that cut it would turn vnum 5 into
    // 6, or delete the item.
    exchange.SetItemToSelf(0, 5, 1);
    exchange.SetItemTesraSocketToSelf(0, 0, 9);
    exchange.SetItemAttributeToSelf(0, 0, 3, 4);
    // Writers ignore what lies outside the side.
    exchange.SetItemToSelf(12, 6, 1);
    exchange.SetItemToSelf(256, 6, 1);
    exchange.SetItemTesraSocketToSelf(0, 3, 1);
    exchange.SetItemAttributeToSelf(0, 15, 1, 1);
    exchange.DelItemOfSelf(12);
    exchange.DelItemOfSelf(256);

    // Unlike the writers, the script readers keep just the low byte of the item slot: 256 and 512
    // read slot 0, while 268 becomes 12 and -1 becomes 255, both outside the side. Out of range
    // answers 0, or a pair of zeros for an attribute.
    const std::pair<const char*, const char*> c_cases[] = {
        {"exchange.GetItemAttributeFromSelf(12, 0)", "(0, 0)"},
        {"exchange.GetItemAttributeFromSelf(0, 15)", "(0, 0)"},
        {"exchange.GetItemAttributeFromSelf(0, -1)", "(0, 0)"},
        {"exchange.GetItemAttributeFromSelf(256, 0)", "(3, 4)"}, // the low byte: slot 0
        {"exchange.GetItemVnumFromSelf(12)", "0"},
        {"exchange.GetItemVnumFromSelf(-1)", "0"},
        {"exchange.GetItemVnumFromSelf(256)", "5"},
        {"exchange.GetItemCountFromSelf(268)", "0"}, // low byte 12
        {"exchange.GetItemTesraSocketFromSelf(0, 3)", "0"},
        {"exchange.GetItemTesraSocketFromSelf(0, -1)", "0"},
        {"exchange.GetItemTesraSocketFromSelf(512, 0)", "9"},
    };
    for (const auto& [c_szCall, c_szResult] : c_cases)
        EXPECT_EQ(EvalText(("repr(" + std::string(c_szCall) + ")").c_str()), c_szResult) << c_szCall;
}

TEST_F(ExchangeTest, ModuleRowsElkModeAndBadArguments)
{
    // A function added to the module changes this count.
    EXPECT_EQ(EvalLong("len([n for n, v in exchange.__dict__.items() if callable(v)])"), 18);
    EXPECT_EQ(EvalLong("exchange.EXCHANGE_ITEM_MAX_NUM"), 12);

    // The mode is kept as a yes or no, so 5 reads back as 1.
    ExpectNone({"exchange.SetElkMode(5)"});
    EXPECT_EQ(EvalLong("exchange.GetElkMode()"), 1);
    ExpectNone({"exchange.SetElkMode(0)"});
    EXPECT_EQ(EvalLong("exchange.GetElkMode()"), 0);

    exchange.Start();
    ExpectNone({"exchange.InitTrading()"});
    EXPECT_FALSE(exchange.isTrading());

    // A missing argument, text or a fraction in place of a whole number, and None as the mode all
    // answer None without raising.
    ExpectNone({"exchange.GetItemVnumFromSelf()", "exchange.GetItemCountFromTarget('x')",
                "exchange.GetItemTesraSocketFromSelf(0)", "exchange.GetItemAttributeFromTarget(0, 1.5)",
                "exchange.SetElkMode(None)"});
}
} // namespace
