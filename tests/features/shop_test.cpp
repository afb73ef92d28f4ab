// The open shop and the private-shop stock, as the shop packets fill them and module shop reads and fills them.
#include "features/shop/PrivateShopSender.h"
#include "features/shop/PythonShop.h"
#include "features/shop/ShopModule.h"
#include "tests/foundation/PythonFixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Lays the request out as the game stream does: header 55, the sign in 33 bytes, the count, the 13-byte entries.
class CRecordingSender : public IPrivateShopSender
{
public:
    bool SendPrivateShopOpenPacket(std::string_view sign, std::span<const SPrivateShopItem> items) override
    {
        bytes.assign(35, 0);
        bytes[0] = 55;
        std::memcpy(&bytes[1], sign.data(), std::min<size_t>(sign.size(), 32));
        bytes[34] = BYTE(items.size());
        const BYTE* pItems = reinterpret_cast<const BYTE*>(items.data());
        bytes.insert(bytes.end(), pItems, pItems + items.size_bytes());
        return true;
    }
    bool SendScriptAnswerPacket(int) override { return true; }
    bool SendScriptButtonPacket(unsigned int) override { return true; }
    std::vector<BYTE> bytes;
};

SShopItemData ShopItem(DWORD dwVnum, DWORD dwPrice)
{
    SShopItemData item;
    item.vnum = dwVnum;
    item.price = dwPrice;
    item.count = 2;
    item.alSockets[1] = -9;
    item.aAttr[3] = {4, 500};
    return item;
}

class ShopTest : public testsupport::PythonTest
{
protected:
    void SetUp() override
    {
        if (!python::IsModuleRegistered("shop"))
            initshop();
        PythonTest::SetUp();
        ASSERT_TRUE(launcher.RunLine("import shop"));
    }

    std::string Repr(const std::string& c_rCall) { return EvalText(("repr(" + c_rCall + ")").c_str()); }

    // What the shop receiver does for a shop with tabs.
    void StartTabbedShop(BYTE byTabCount)
    {
        shop.Clear();
        shop.SetTabCount(byTabCount);
        for (BYTE t = 0; t < byTabCount; ++t)
        {
            shop.SetTabCoinType(t, t % 2);
            shop.SetTabName(t, ("Tab" + std::to_string(t)).c_str());
            for (DWORD i = 0; i < CPythonShop::SHOP_HOST_ITEM_MAX_NUM; ++i)
                shop.SetTabItemData(t, i, ShopItem(1000 * (t + 1) + i, 10 * i));
        }
    }

    CPythonShop shop;
};

TEST_F(ShopTest, PrivateShopGoesOutInDisplayOrder)
{
    CRecordingSender sender;
    ExpectNone({"shop.AddPrivateShopItemStock(1, 5, 7, 100)", "shop.AddPrivateShopItemStock(1, 2, 3, 200)",
                "shop.AddPrivateShopItemStock(2, 0, 0, 300)", "shop.BuildPrivateShop('My shop')"});
    const BYTE c_abyEntries[3][13] = {
        {0, 0, 0, 0, 0, 2, 0, 0, 0x2c, 0x01, 0, 0, 0}, // (2, 0) price 300, display 0
        {0, 0, 0, 0, 0, 1, 2, 0, 0xc8, 0, 0, 0, 3},    // (1, 2) price 200, display 3
        {0, 0, 0, 0, 0, 1, 5, 0, 100, 0, 0, 0, 7},     // (1, 5) price 100, display 7
    };
    ASSERT_EQ(sender.bytes.size(), 35u + 3 * 13);
    EXPECT_EQ(sender.bytes[0], 55);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sender.bytes[1])), "My shop");
    EXPECT_EQ(sender.bytes[34], 3);
    EXPECT_EQ(std::vector<BYTE>(sender.bytes.begin() + 35, sender.bytes.end()),
              std::vector<BYTE>(&c_abyEntries[0][0], &c_abyEntries[0][0] + sizeof(c_abyEntries)));
    // Sending leaves the stock to the scripts.
    EXPECT_EQ(EvalLong("shop.GetPrivateShopItemPrice(2, 0)"), 300);

    // The same position again keeps one entry with the later values; equal display positions stay in stock order,
    // and display positions compare as unsigned bytes.
    ExpectNone({"shop.AddPrivateShopItemStock(1, 5, 200, 150)", "shop.AddPrivateShopItemStock(1, 2, 0, 250)",
                "shop.BuildPrivateShop('x')"});
    ASSERT_EQ(sender.bytes.size(), 35u + 3 * 13);
    auto entry = [&](size_t i) { return std::make_pair(sender.bytes[35 + 13 * i + 5], sender.bytes[35 + 13 * i + 6]); };
    EXPECT_EQ(entry(0), std::make_pair(BYTE(1), BYTE(2)));
    EXPECT_EQ(entry(1), std::make_pair(BYTE(2), BYTE(0)));
    EXPECT_EQ(entry(2), std::make_pair(BYTE(1), BYTE(5)));
    EXPECT_EQ(EvalLong("shop.GetPrivateShopItemPrice(1, 5)"), 150);

    ExpectNone({"shop.DelPrivateShopItemStock(1, 5)"});
    EXPECT_EQ(Repr("(shop.GetPrivateShopItemPrice(1, 5), shop.GetPrivateShopItemPrice(9, 9))"), "(0, 0)");
    ExpectNone({"shop.ClearPrivateShopStock()"});
    EXPECT_EQ(EvalLong("shop.GetPrivateShopItemPrice(2, 0)"), 0);
}

TEST_F(ShopTest, PrivateShopWithoutAConnectionIsLogged)
{
    shop.AddPrivateShopItemStock({1, 1}, 0, 1);
    EXPECT_FALSE(shop.BuildPrivateShop("x"));
    EXPECT_TRUE(syserr.Has("CPythonShop::BuildPrivateShop"));
}

TEST_F(ShopTest, PositionsSpanTheThreeTabs)
{
    // A one-tab shop, as the receiver fills it; positions beyond 39 still reach the other tabs.
    shop.Clear();
    for (DWORD i = 0; i < 40; ++i)
        shop.SetItemData(i, ShopItem(i + 1, 100 + i));
    shop.SetItemData(40, ShopItem(4040, 1));
    EXPECT_EQ(Repr("(shop.GetItemID(0), shop.GetItemID(39), shop.GetItemPrice(39), shop.GetItemCount(39))"),
              "(1, 40, 139, 2)");
    EXPECT_EQ(Repr("(shop.GetItemID(40), shop.GetItemTesraSocket(40, 1), shop.GetItemAttribute(40, 3))"),
              "(4040, -9, (4, 500))");

    const std::pair<const char*, const char*> c_cases[] = {
        {"shop.GetItemID(120)", "0"},
        {"shop.GetItemID(-1)", "0"},
        {"shop.GetItemID(10240)", "0"}, // the tab does not wrap to 0
        {"shop.GetItemPrice(120)", "0"},
        {"shop.GetItemTesraSocket(40, 3)", "0"},
        {"shop.GetItemTesraSocket(40, -1)", "0"},
        {"shop.GetItemTesraSocket(120, 0)", "0"},
        {"shop.GetItemAttribute(40, 15)", "(0, 0)"},
        {"shop.GetItemAttribute(-40, 0)", "(0, 0)"},
    };
    for (const auto& [c_szCall, c_szResult] : c_cases)
        EXPECT_EQ(Repr(c_szCall), c_szResult) << c_szCall;
    EXPECT_TRUE(syserr.Has("Out of Index. tabIdx(3) must be less than 3. dwSlotPos(0) must be less than 40"));
    EXPECT_TRUE(syserr.Has("Out of Index. tabIdx(256) must be less than 3. dwSlotPos(0) must be less than 40"));

    shop.SetItemData(10240, ShopItem(9, 9));
    shop.SetTabItemData(0, 40, ShopItem(9, 9));
    EXPECT_EQ(EvalLong("shop.GetItemID(0)"), 1);
}

TEST_F(ShopTest, TabsFollowTheTabCount)
{
    StartTabbedShop(2);
    EXPECT_EQ(Repr("(shop.GetTabCount(), shop.GetTabName(1), shop.GetTabCoinType(1), shop.GetItemID(41))"),
              "(2, 'Tab1', 1, 2001)");
    // The tab is a byte: 258 is tab 2.
    EXPECT_EQ(Repr("(shop.GetTabName(2), shop.GetTabCoinType(2), shop.GetTabName(258))"), "(None, 255, None)");
    EXPECT_TRUE(syserr.Has("Out of Index. tabIdx(2) must be less than 3."));

    // A packet's count above three names tabs the shop does not have.
    shop.SetTabCount(9);
    EXPECT_EQ(shop.GetTabCount(), 3);
    EXPECT_TRUE(syserr.Has("CPythonShop::SetTabCount(9)"));

    // Clear keeps names and coin types but empties the slots and goes back to one tab.
    shop.Open(TRUE, FALSE);
    shop.Clear();
    EXPECT_EQ(Repr("(shop.GetTabCount(), shop.IsOpen(), shop.GetTabName(0), shop.GetTabCoinType(0), "
                   "shop.GetItemID(0), shop.GetItemID(41))"),
              "(1, 0, 'Tab0', 0, 0, 0)");
    shop.SetTabCount(2);
    EXPECT_EQ(Repr("(shop.GetTabName(1), shop.GetTabCoinType(1))"), "('Tab1', 1)");

    // With one tab the names of the others are out of reach, their slots are not.
    shop.SetTabCount(1);
    shop.SetTabItemData(1, 0, ShopItem(77, 1));
    EXPECT_EQ(Repr("shop.GetTabName(1)"), "None");
    const SShopItemData* pItem = nullptr;
    ASSERT_TRUE(shop.GetTabItemData(1, 0, &pItem));
    EXPECT_EQ(pItem->vnum, 77u);
    shop.SetTabName(1, "Lost");
    shop.SetTabCoinType(1, 0);
    shop.SetTabCount(2);
    EXPECT_EQ(Repr("(shop.GetTabName(1), shop.GetTabCoinType(1))"), "('Tab1', 1)");
}

TEST_F(ShopTest, ModuleFlagsRowsAndBadArguments)
{
    EXPECT_EQ(EvalLong("len([n for n, v in shop.__dict__.items() if callable(v)])"), 18);
    EXPECT_EQ(Repr("(shop.SHOP_SLOT_COUNT, shop.SHOP_COIN_TYPE_GOLD, shop.SHOP_COIN_TYPE_SECONDARY_COIN)"),
              "(40, 0, 1)");

    ExpectNone({"shop.Open()"});
    EXPECT_EQ(Repr("(shop.IsOpen(), shop.IsPrivateShop(), shop.IsMainPlayerPrivateShop())"), "(1, 0, 0)");
    ExpectNone({"shop.Open(1, 1)"});
    EXPECT_EQ(Repr("(shop.IsOpen(), shop.IsPrivateShop(), shop.IsMainPlayerPrivateShop())"), "(1, 1, 1)");
    shop.SetItemData(0, ShopItem(5, 5));
    ExpectNone({"shop.Close()"});
    EXPECT_EQ(Repr("(shop.IsOpen(), shop.IsPrivateShop(), shop.GetItemID(0))"), "(0, 0, 5)");

    ExpectNone({"shop.Open('x')", "shop.GetTabName()", "shop.GetTabCoinType('a')", "shop.GetItemID(None)",
                "shop.GetItemTesraSocket(0)", "shop.GetItemAttribute(0, 'a')", "shop.AddPrivateShopItemStock(1, 2, 3)",
                "shop.DelPrivateShopItemStock(1)", "shop.GetPrivateShopItemPrice('1', 2)", "shop.BuildPrivateShop(5)"});
    EXPECT_EQ(EvalLong("shop.IsOpen()"), 0); // the refused Open did nothing
}
} // namespace
