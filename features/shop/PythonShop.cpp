#include "features/shop/PythonShop.h"

#include "features/shop/PrivateShopSender.h"
#include "foundation/log/Debug.h"

#include <algorithm>
#include <vector>

CPythonShop::CPythonShop()
{
    Clear();
}

void CPythonShop::Open(BOOL isPrivateShop, BOOL isMainPlayerPrivateShop)
{
    m_isShoping = TRUE;
    m_isPrivateShop = isPrivateShop;
    m_isMainPlayerPrivateShop = isMainPlayerPrivateShop;
}

void CPythonShop::Close()
{
    m_isShoping = FALSE;
    m_isPrivateShop = FALSE;
    m_isMainPlayerPrivateShop = FALSE;
}

void CPythonShop::Clear()
{
    Close();
    ClearPrivateShopStock();
    m_bTabCount = 1;
    for (SShopTab& rTab : m_aShoptabs)
        std::fill(std::begin(rTab.items), std::end(rTab.items), SShopItemData());
}

void CPythonShop::SetTabCount(BYTE byTabCount)
{
    if (byTabCount > SHOP_TAB_COUNT_MAX)
    {
        TraceError("CPythonShop::SetTabCount(%d) - the shop has %d tabs", int(byTabCount), int(SHOP_TAB_COUNT_MAX));
        byTabCount = SHOP_TAB_COUNT_MAX;
    }
    m_bTabCount = byTabCount;
}

bool CPythonShop::IsTabInRange(BYTE tabIdx) const
{
    if (tabIdx < m_bTabCount)
        return true;
    TraceError("Out of Index. tabIdx(%d) must be less than %d.", int(tabIdx), int(SHOP_TAB_COUNT_MAX));
    return false;
}

void CPythonShop::SetTabCoinType(BYTE tabIdx, BYTE coinType)
{
    if (IsTabInRange(tabIdx))
        m_aShoptabs[tabIdx].coinType = coinType;
}

BYTE CPythonShop::GetTabCoinType(BYTE tabIdx) const
{
    return IsTabInRange(tabIdx) ? m_aShoptabs[tabIdx].coinType : 0xff;
}

void CPythonShop::SetTabName(BYTE tabIdx, const char* c_szName)
{
    if (IsTabInRange(tabIdx))
        m_aShoptabs[tabIdx].name = c_szName ? c_szName : "";
}

const char* CPythonShop::GetTabName(BYTE tabIdx) const
{
    return IsTabInRange(tabIdx) ? m_aShoptabs[tabIdx].name.c_str() : nullptr;
}

bool CPythonShop::IsSlotInRange(DWORD dwTabIdx, DWORD dwSlotPos) const
{
    if (dwTabIdx < SHOP_TAB_COUNT_MAX && dwSlotPos < SHOP_HOST_ITEM_MAX_NUM)
        return true;
    TraceError("Out of Index. tabIdx(%d) must be less than %d. dwSlotPos(%d) must be less than %d", int(dwTabIdx),
               int(SHOP_TAB_COUNT_MAX), int(dwSlotPos), int(SHOP_HOST_ITEM_MAX_NUM));
    return false;
}

void CPythonShop::SetTabItemData(BYTE tabIdx, DWORD dwSlotPos, const SShopItemData& c_rItemData)
{
    if (IsSlotInRange(tabIdx, dwSlotPos))
        m_aShoptabs[tabIdx].items[dwSlotPos] = c_rItemData;
}

bool CPythonShop::GetTabItemData(BYTE tabIdx, DWORD dwSlotPos, const SShopItemData** c_ppItemData) const
{
    if (!IsSlotInRange(tabIdx, dwSlotPos))
        return false;
    *c_ppItemData = &m_aShoptabs[tabIdx].items[dwSlotPos];
    return true;
}

// The tab is checked at full width before it narrows, so a position of 10240 or more does not wrap to tab 0.
void CPythonShop::SetItemData(DWORD dwIndex, const SShopItemData& c_rItemData)
{
    const DWORD dwTabIdx = dwIndex / SHOP_HOST_ITEM_MAX_NUM, dwSlotPos = dwIndex % SHOP_HOST_ITEM_MAX_NUM;
    if (IsSlotInRange(dwTabIdx, dwSlotPos))
        SetTabItemData(BYTE(dwTabIdx), dwSlotPos, c_rItemData);
}

bool CPythonShop::GetItemData(DWORD dwIndex, const SShopItemData** c_ppItemData) const
{
    const DWORD dwTabIdx = dwIndex / SHOP_HOST_ITEM_MAX_NUM, dwSlotPos = dwIndex % SHOP_HOST_ITEM_MAX_NUM;
    return IsSlotInRange(dwTabIdx, dwSlotPos) && GetTabItemData(BYTE(dwTabIdx), dwSlotPos, c_ppItemData);
}

void CPythonShop::AddPrivateShopItemStock(SItemPosition ItemPos, BYTE dwDisplayPos, DWORD dwPrice)
{
    SPrivateShopItem item;
    item.pos = ItemPos;
    item.price = dwPrice;
    item.display_pos = dwDisplayPos;
    m_PrivateShopItemStock.insert_or_assign(ItemPos, item);
}

void CPythonShop::DelPrivateShopItemStock(SItemPosition ItemPos)
{
    m_PrivateShopItemStock.erase(ItemPos);
}

DWORD CPythonShop::GetPrivateShopItemPrice(SItemPosition ItemPos) const
{
    auto it = m_PrivateShopItemStock.find(ItemPos);
    return it == m_PrivateShopItemStock.end() ? 0 : it->second.price;
}

void CPythonShop::ClearPrivateShopStock()
{
    m_PrivateShopItemStock.clear();
}

bool CPythonShop::BuildPrivateShop(const char* c_szName) const
{
    std::vector<SPrivateShopItem> items;
    items.reserve(m_PrivateShopItemStock.size());
    for (const auto& [pos, item] : m_PrivateShopItemStock)
        items.push_back(item);
    std::stable_sort(items.begin(), items.end(),
                     [](const SPrivateShopItem& a, const SPrivateShopItem& b)
                     { return a.display_pos < b.display_pos; });

    IPrivateShopSender* pSender = IPrivateShopSender::InstancePtr();
    if (!pSender)
    {
        TraceError("CPythonShop::BuildPrivateShop - no connection to send the shop through");
        return false;
    }
    return pSender->SendPrivateShopOpenPacket(c_szName ? c_szName : "", items);
}
