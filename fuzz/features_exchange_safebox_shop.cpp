// The trade window, the safe box and the shop as hostile packets and scripts drive them: bytes become calls with any
// index, count and text. Every call must stay inside the stores, and every answer must agree with what they hold.
#include "features/exchange/PythonExchange.h"
#include "features/safebox/PythonSafeBox.h"
#include "features/shop/PrivateShopSender.h"
#include "features/shop/PythonShop.h"
#include "fuzz/support/Check.h"
#include "fuzz/support/QuietStderr.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

namespace
{
// Turns the input into a run of calls on a trade window, a safe box and a shop, all three new for
// each input. One byte picks the class, the next the operation, and the operation then takes the
// arguments it needs; whatever the input no longer holds reads as zero. Exchange, SafeBox and Shop
// compare many answers with the values just set or with fixed limits, so a mismatch shows close to
// the call that caused it. The reader borrows the input and moves forward through it.
class CBytes
{
public:
    CBytes(const uint8_t* data, size_t size) : m_p(data), m_n(size) {}
    bool Empty() const { return m_n == 0; }

    template <typename T>
    T Take()
    {
        // The value starts as zeros, so a short rest fills only its first bytes: with 01 02 03
        // left, a DWORD becomes 0x00030201 on a little-endian machine. T must be a type that may
        // be filled by copying bytes.
        T value{};
        const size_t n = std::min(sizeof(T), m_n);
        std::memcpy(&value, m_p, n);
        m_p += n;
        m_n -= n;
        return value;
    }
    // A text of up to 63 bytes, zero bytes included.
    std::string Text()
    {
        // std::min takes m_n by reference, so the bound it compares is the size after the length
        // byte was taken, whichever argument is evaluated first.
        const size_t n = std::min<size_t>(Take<uint8_t>() & 63, m_n);
        std::string text(reinterpret_cast<const char*>(m_p), n);
        m_p += n;
        m_n -= n;
        return text;
    }

private:
    const uint8_t* m_p;
    size_t m_n;
};

using fuzzsupport::Check;

// The stock goes out sorted by display position, each inventory position once.
class CCheckingSender : public IPrivateShopSender
{
public:
    bool SendPrivateShopOpenPacket(std::string_view sign, std::span<const SPrivateShopItem> items) override
    {
        std::set<SItemPosition> positions;
        for (size_t i = 0; i < items.size(); ++i)
        {
            // An entry names its item by position alone; vnum and count must still be zero when it
            // is sent.
            Check(items[i].vnum == 0 && items[i].count == 0);
            // Equal display positions may follow each other; only a step down fails.
            Check(i == 0 || items[i - 1].display_pos <= items[i].display_pos);
            Check(positions.insert(items[i].pos).second);
        }
        // An empty sign makes the send fail, so the shop meets both results.
        return !sign.empty();
    }
    bool SendScriptAnswerPacket(int) override { return true; }
    bool SendScriptButtonPacket(unsigned int) override { return true; }
};

void Exchange(CPythonExchange& rExchange, CBytes& rBytes, uint8_t byOp)
{
    // The side and the operation come from the same byte, yet each side reaches all nine
    // operations. For example 0x82 is 130: the top bit means self, and 130 % 9 = 4 sets an
    // attribute.
    const bool isSelf = byOp & 0x80;
    switch (byOp % 9)
    {
    case 0:
    {
        const std::string name = rBytes.Text();
        isSelf ? rExchange.SetSelfName(name.c_str()) : rExchange.SetTargetName(name.c_str());
        // Up to 63 bytes go in, and no more than 24 may be kept.
        Check((isSelf ? rExchange.GetNameFromSelf() : rExchange.GetNameFromTarget()).size() <= 24);
        break;
    }
    case 1:
        isSelf ? rExchange.SetElkToSelf(rBytes.Take<DWORD>()) : rExchange.SetElkToTarget(rBytes.Take<DWORD>());
        break;
    case 2:
    {
        // Declarators are evaluated from left to right, so the position's bytes always come before
        // the vnum's. Arguments of one call would have no such fixed order.
        const DWORD dwPos = rBytes.Take<DWORD>(), dwVnum = rBytes.Take<DWORD>();
        const BYTE byCount = rBytes.Take<BYTE>();
        isSelf ? rExchange.SetItemToSelf(dwPos, dwVnum, byCount) : rExchange.SetItemToTarget(dwPos, dwVnum, byCount);
        // The set call is made with any position, but only the 12 real ones are read back. The
        // test also keeps the cast to int in range.
        if (dwPos < 12)
            Check((isSelf ? rExchange.GetItemVnumFromSelf(int(dwPos)) : rExchange.GetItemVnumFromTarget(int(dwPos))) ==
                  dwVnum);
        break;
    }
    case 3:
    {
        const DWORD dwPos = rBytes.Take<DWORD>(), dwIndex = rBytes.Take<DWORD>();
        const LONG lValue = rBytes.Take<LONG>();
        isSelf ? rExchange.SetItemTesraSocketToSelf(dwPos, dwIndex, lValue)
               : rExchange.SetItemTesraSocketToTarget(dwPos, dwIndex, lValue);
        break;
    }
    case 4:
    {
        const DWORD dwPos = rBytes.Take<DWORD>(), dwIndex = rBytes.Take<DWORD>();
        const BYTE byType = rBytes.Take<BYTE>();
        const short sValue = rBytes.Take<short>();
        isSelf ? rExchange.SetItemAttributeToSelf(dwPos, dwIndex, byType, sValue)
               : rExchange.SetItemAttributeToTarget(dwPos, dwIndex, byType, sValue);
        break;
    }
    case 5:
        isSelf ? rExchange.DelItemOfSelf(rBytes.Take<DWORD>()) : rExchange.DelItemOfTarget(rBytes.Take<DWORD>());
        break;
    case 6:
        isSelf ? rExchange.SetAcceptToSelf(rBytes.Take<DWORD>()) : rExchange.SetAcceptToTarget(rBytes.Take<DWORD>());
        break;
    case 7:
        // A further byte picks among the calls that concern the whole window; for SetElkMode the
        // side bit serves as the value.
        switch (rBytes.Take<BYTE>() % 4)
        {
        case 0:
            rExchange.Start();
            break;
        case 1:
            rExchange.End();
            break;
        case 2:
            rExchange.Clear();
            break;
        default:
            rExchange.SetElkMode(isSelf);
            break;
        }
        break;
    default:
    {
        const int iPos = rBytes.Take<int>(), iIndex = rBytes.Take<int>();
        // Starting at 1 lets the check below tell a getter that wrote zero from one that wrote
        // nothing.
        BYTE byType = 1;
        short sValue = 1;
        isSelf ? rExchange.GetItemAttributeFromSelf(iPos, iIndex, &byType, &sValue)
               : rExchange.GetItemAttributeFromTarget(iPos, iIndex, &byType, &sValue);
        const LONG lSocket = isSelf ? rExchange.GetItemTesraSocketFromSelf(iPos, iIndex)
                                    : rExchange.GetItemTesraSocketFromTarget(iPos, iIndex);
        // The position counts by its low byte: -1 becomes 255 and must read as empty, while 256
        // becomes 0 and is not checked here.
        if (BYTE(iPos) >= 12)
            Check(byType == 0 && sValue == 0 && lSocket == 0 && rExchange.GetItemVnumFromSelf(iPos) == 0 &&
                  rExchange.GetItemCountFromTarget(iPos) == 0);
        // An item has sockets 0 to 2, so any other index must give 0 whatever the position.
        if (iIndex < 0 || iIndex >= 3)
            Check(lSocket == 0);
        break;
    }
    }
}

void SafeBox(CPythonSafeBox& rSafeBox, CBytes& rBytes, uint8_t byOp)
{
    const bool isMall = byOp & 0x80;
    // The size is taken before the operation runs. Only case 0 opens a box, so for cases 1 and 3
    // it is the size their slots are judged by.
    const DWORD dwSize = isMall ? rSafeBox.GetMallSize() : rSafeBox.GetCurrentSafeBoxSize();
    switch (byOp % 5)
    {
    case 0:
        isMall ? rSafeBox.OpenMall(rBytes.Take<int>()) : rSafeBox.OpenSafeBox(rBytes.Take<int>());
        // Any int may be asked for, negative ones included. Sizes must stay multiples of 5 up to
        // 255 * 5 = 1275, and both are checked although only one box was opened.
        Check(rSafeBox.GetMallSize() % 5 == 0 && rSafeBox.GetCurrentSafeBoxSize() % 5 == 0);
        Check(rSafeBox.GetMallSize() <= 1275 && rSafeBox.GetCurrentSafeBoxSize() <= 1275);
        break;
    case 1:
    {
        const DWORD dwSlot = rBytes.Take<DWORD>();
        const TItemData item = rBytes.Take<TItemData>();
        isMall ? rSafeBox.SetMallItemData(dwSlot, item) : rSafeBox.SetItemData(dwSlot, item);
        DWORD dwVnum = 0;
        // A slot at or past the size is still passed to the setter, but nothing is read back for
        // it.
        if (dwSlot < dwSize)
            Check((isMall ? rSafeBox.GetMallSlotItemID(dwSlot, &dwVnum) : rSafeBox.GetSlotItemID(dwSlot, &dwVnum)) &&
                  dwVnum == item.vnum);
        break;
    }
    case 2:
        isMall ? rSafeBox.DelMallItemData(rBytes.Take<DWORD>()) : rSafeBox.DelItemData(rBytes.Take<DWORD>());
        break;
    case 3:
    {
        const DWORD dwSlot = rBytes.Take<DWORD>();
        const TItemData* pItem = nullptr;
        DWORD dwVnum = 0;
        const bool isItem = isMall ? rSafeBox.GetMallItemData(dwSlot, &pItem) : rSafeBox.GetItemData(dwSlot, &pItem);
        const bool isID =
            isMall ? rSafeBox.GetMallSlotItemID(dwSlot, &dwVnum) : rSafeBox.GetSlotItemID(dwSlot, &dwVnum);
        // Both getters must succeed exactly for slots inside the box: with size 45, slot 44
        // answers and 45 does not. pItem is dereferenced only after success, as it is null
        // otherwise.
        Check(isItem == (dwSlot < dwSize) && isID == isItem && (!isItem || pItem->vnum == dwVnum));
        break;
    }
    default:
        rSafeBox.SetMoney(rBytes.Take<DWORD>());
        break;
    }
}

void Shop(CPythonShop& rShop, CBytes& rBytes, uint8_t byOp)
{
    switch (byOp % 8)
    {
    case 0:
        switch (rBytes.Take<BYTE>() % 3)
        {
        case 0:
            rShop.Open(rBytes.Take<BYTE>() & 1, rBytes.Take<BYTE>() & 1);
            break;
        case 1:
            rShop.Close();
            break;
        default:
            rShop.Clear();
            // Clearing leaves one tab and a closed shop, whatever was set before.
            Check(rShop.GetTabCount() == 1 && !rShop.IsOpen());
            break;
        }
        break;
    case 1:
        rShop.SetTabCount(rBytes.Take<BYTE>());
        Check(rShop.GetTabCount() <= 3);
        break;
    case 2:
    {
        const BYTE byTab = rBytes.Take<BYTE>();
        const BYTE byCoin = rBytes.Take<BYTE>();
        const std::string name = rBytes.Text();
        rShop.SetTabCoinType(byTab, byCoin);
        rShop.SetTabName(byTab, name.c_str());
        const char* c_szName = rShop.GetTabName(byTab);
        // The setters run for any tab, but a name may come back only for tabs below the current
        // count.
        Check((c_szName != nullptr) == (byTab < rShop.GetTabCount()));
        // The name travels as a C string, so it is compared up to its first zero byte: "ab", zero,
        // "cd" must come back as "ab".
        Check(!c_szName || (rShop.GetTabCoinType(byTab) == byCoin && c_szName == name.substr(0, name.find('\0'))));
        break;
    }
    case 3:
    {
        const BYTE byTab = rBytes.Take<BYTE>();
        const DWORD dwSlot = rBytes.Take<DWORD>();
        rShop.SetTabItemData(byTab, dwSlot, rBytes.Take<SShopItemData>());
        break;
    }
    case 4:
    {
        const DWORD dwPos = rBytes.Take<DWORD>();
        const SShopItemData item = rBytes.Take<SShopItemData>();
        rShop.SetItemData(dwPos, item);
        const SShopItemData* pItem = nullptr;
        // The flat positions cover the 3 tabs of 40 slots that case 5 checks, so 119 is the last
        // valid one. From 120 on, the next check stops before it touches the null pItem.
        Check(rShop.GetItemData(dwPos, &pItem) == (dwPos < 120));
        Check(dwPos >= 120 || std::memcmp(pItem, &item, sizeof(item)) == 0);
        break;
    }
    case 5:
    {
        const BYTE byTab = rBytes.Take<BYTE>();
        const DWORD dwSlot = rBytes.Take<DWORD>();
        const SShopItemData* pItem = nullptr;
        // The limit here is the fixed 3 tabs and not the current tab count, unlike the names in
        // case 2.
        Check(rShop.GetTabItemData(byTab, dwSlot, &pItem) == (byTab < 3 && dwSlot < 40));
        break;
    }
    case 6:
    {
        // Braces fix the order of evaluation, so the first byte is the BYTE member and the next
        // two are the WORD.
        const SItemPosition pos{rBytes.Take<BYTE>(), rBytes.Take<WORD>()};
        if (rBytes.Take<BYTE>() & 1)
        {
            const BYTE byDisplay = rBytes.Take<BYTE>();
            const DWORD dwPrice = rBytes.Take<DWORD>();
            rShop.AddPrivateShopItemStock(pos, byDisplay, dwPrice);
            // Stocking a position again must replace its price. A price of 0 reads the same as a
            // position that is not stocked, which is also what the check after a removal expects,
            // even if nothing was there.
            Check(rShop.GetPrivateShopItemPrice(pos) == dwPrice);
        }
        else
        {
            rShop.DelPrivateShopItemStock(pos);
            Check(rShop.GetPrivateShopItemPrice(pos) == 0);
        }
        break;
    }
    default:
        rShop.BuildPrivateShop(rBytes.Text().c_str());
        break;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CPythonExchange exchange;
    CPythonSafeBox safeBox;
    CPythonShop shop;
    CCheckingSender sender;
    CBytes bytes(data, size);
    while (!bytes.Empty())
    {
        // Every round takes at least one byte, so the loop ends. A lone last byte picks the class
        // and the operation reads as 0.
        const uint8_t byClass = bytes.Take<uint8_t>(), byOp = bytes.Take<uint8_t>();
        switch (byClass % 3)
        {
        case 0:
            Exchange(exchange, bytes, byOp);
            break;
        case 1:
            SafeBox(safeBox, bytes, byOp);
            break;
        default:
            Shop(shop, bytes, byOp);
            break;
        }
    }
    return 0;
}
