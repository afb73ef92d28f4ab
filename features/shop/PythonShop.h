#pragma once
// The shop open on the player's screen (an NPC shop of one to three tabs, or another player's private shop in the
// same slots), and the stock of the player's own private shop while it is being set up.
#include "features/shop/ShopItemData.h"
#include "foundation/base/Singleton.h"

#include <map>
#include <string>

class CPythonShop : public CSingleton<CPythonShop>
{
public:
    enum
    {
        SHOP_HOST_ITEM_MAX_NUM = 40,
        SHOP_TAB_COUNT_MAX = 3,
        SHOP_SIGN_MAX_LEN = 32,
    };
    enum ECoinType
    {
        SHOP_COIN_TYPE_GOLD = 0,
        SHOP_COIN_TYPE_SECONDARY_COIN = 1,
    };

    struct SShopTab
    {
        BYTE coinType = SHOP_COIN_TYPE_GOLD;
        std::string name;
        SShopItemData items[SHOP_HOST_ITEM_MAX_NUM];
    };

    CPythonShop();
    ~CPythonShop() override = default;

    void Open(BOOL isPrivateShop, BOOL isMainPlayerPrivateShop);
    // Clears the flags only: the slots keep the last shop's items.
    void Close();
    // Closes, empties the stock and every slot, one tab; tab names and coin types stay.
    void Clear();
    BOOL IsOpen() const { return m_isShoping; }
    BOOL IsPrivateShop() const { return m_isPrivateShop; }
    BOOL IsMainPlayerPrivateShop() const { return m_isMainPlayerPrivateShop; }

    // The count a shop packet gives; the shop has three tabs, so more are taken as three (logged).
    void SetTabCount(BYTE byTabCount);
    BYTE GetTabCount() const { return m_bTabCount; }

    // Tabs below the tab count; others are logged and ignored (coin type 255, no name).
    void SetTabCoinType(BYTE tabIdx, BYTE coinType);
    BYTE GetTabCoinType(BYTE tabIdx) const;
    void SetTabName(BYTE tabIdx, const char* c_szName);
    // Null for a tab at or beyond the tab count; valid until the name changes.
    const char* GetTabName(BYTE tabIdx) const;

    // Any of the three tabs and slots 0 to 39, whatever the tab count; others are logged and ignored.
    void SetTabItemData(BYTE tabIdx, DWORD dwSlotPos, const SShopItemData& c_rItemData);
    bool GetTabItemData(BYTE tabIdx, DWORD dwSlotPos, const SShopItemData** c_ppItemData) const;
    // The same by shop position: tab = position / 40, slot = position % 40.
    void SetItemData(DWORD dwIndex, const SShopItemData& c_rItemData);
    bool GetItemData(DWORD dwIndex, const SShopItemData** c_ppItemData) const;

    // The private-shop stock, one entry per inventory position.
    void AddPrivateShopItemStock(SItemPosition ItemPos, BYTE dwDisplayPos, DWORD dwPrice);
    void DelPrivateShopItemStock(SItemPosition ItemPos);
    DWORD GetPrivateShopItemPrice(SItemPosition ItemPos) const;
    void ClearPrivateShopStock();
    // Sends the sign and the stock, ordered by display position (ties in stock order); the stock stays.
    bool BuildPrivateShop(const char* c_szName) const;

private:
    // False, logged, for a tab at or beyond three or a slot at or beyond 40.
    bool IsSlotInRange(DWORD dwTabIdx, DWORD dwSlotPos) const;
    bool IsTabInRange(BYTE tabIdx) const;

    BOOL m_isShoping = FALSE;
    BOOL m_isPrivateShop = FALSE;
    BOOL m_isMainPlayerPrivateShop = FALSE;
    BYTE m_bTabCount = 1;
    SShopTab m_aShoptabs[SHOP_TAB_COUNT_MAX];
    std::map<SItemPosition, SPrivateShopItem> m_PrivateShopItemStock;
};
