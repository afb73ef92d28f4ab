#pragma once
// The item records that cross the character layer, the item packets and the item stores: one owned item, packed
// exactly as the packets carry it, and where an item lies.
#include "platform/Types.h"

#include <cstddef>
#include <type_traits>

// The windows an item position names.
enum EWindowType : BYTE
{
    RESERVED_WINDOW = 0,
    INVENTORY = 1,
    EQUIPMENT = 2,
    SAFEBOX = 3,
    MALL = 4,
    DRAGON_SOUL_INVENTORY = 5,
    GROUND = 6,
};

enum
{
    ITEM_SOCKET_SLOT_MAX_NUM = 3,
    ITEM_ATTRIBUTE_SLOT_MAX_NUM = 15,
};

#pragma pack(push, 1)
// One attribute of an item: a type and its value.
struct SItemAttribute
{
    BYTE bType = 0;
    short sValue = 0;
};

// Window type, then cell; ordered the same way. One left unset is the inventory's cell past every other: no item.
struct SItemPosition
{
    static constexpr WORD UNSET_CELL = 0xFFFF;

    BYTE window_type = INVENTORY;
    WORD cell = UNSET_CELL;

    friend bool operator==(const SItemPosition& a, const SItemPosition& b)
    {
        return a.window_type == b.window_type && a.cell == b.cell;
    }
    friend bool operator<(const SItemPosition& a, const SItemPosition& b)
    {
        return a.window_type != b.window_type ? a.window_type < b.window_type : a.cell < b.cell;
    }
};

// One owned item (vnum 0: an empty cell); little-endian on the wire, so a packet's 70 bytes copy straight in.
struct SItemData
{
    DWORD vnum = 0;
    BYTE count = 0;
    DWORD flags = 0;
    DWORD anti_flags = 0;
    LONG alSockets[ITEM_SOCKET_SLOT_MAX_NUM] = {};
    SItemAttribute aAttr[ITEM_ATTRIBUTE_SLOT_MAX_NUM] = {};
};
#pragma pack(pop)

// The names the packets use for the same records.
using TItemPos = SItemPosition;
using TItemData = SItemData;

static_assert(sizeof(SItemAttribute) == 3 && sizeof(SItemPosition) == 3 && sizeof(SItemData) == 70);
static_assert(offsetof(SItemData, alSockets) == 13 && offsetof(SItemData, aAttr) == 25);
static_assert(std::is_trivially_copyable_v<SItemData>);
