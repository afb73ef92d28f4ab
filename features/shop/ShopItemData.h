#pragma once
// The shop records as the packets carry them: one slot of an open shop, and one entry of the player's private-shop
// stock as it is sent to open the shop.
#include "characters/ItemData.h"

#include <cstddef>

#pragma pack(push, 1)
// One shop slot (vnum 0: empty).
struct SShopItemData
{
    DWORD vnum = 0;
    DWORD price = 0;
    BYTE count = 0;
    BYTE display_pos = 0;
    LONG alSockets[ITEM_SOCKET_SLOT_MAX_NUM] = {};
    SItemAttribute aAttr[ITEM_ATTRIBUTE_SLOT_MAX_NUM] = {};
};

// One private-shop entry: the inventory item, its price and its place in the shop; vnum and count are left to the
// server.
struct SPrivateShopItem
{
    DWORD vnum = 0;
    BYTE count = 0;
    SItemPosition pos;
    DWORD price = 0;
    BYTE display_pos = 0;
};
#pragma pack(pop)

static_assert(sizeof(SShopItemData) == 67 && offsetof(SShopItemData, alSockets) == 10 &&
              offsetof(SShopItemData, aAttr) == 22);
static_assert(sizeof(SPrivateShopItem) == 13 && offsetof(SPrivateShopItem, pos) == 5 &&
              offsetof(SPrivateShopItem, display_pos) == 12);
