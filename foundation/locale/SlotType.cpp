/*
 * Turns a slot type into a window type by looking it up in a table built at compile time.
 */
#include "foundation/locale/SlotType.h"

#include <array>

namespace
{
enum : BYTE
{
    SLOT_TYPE_INVENTORY = 1,
    SLOT_TYPE_DRAGON_SOUL_INVENTORY = 11,
    SLOT_TYPE_MAX = 12,
};

enum : BYTE
{
    RESERVED_WINDOW = 0,
    INVENTORY = 1,
    DRAGON_SOUL_INVENTORY = 5,
};

constexpr std::array<BYTE, SLOT_TYPE_MAX> c_abyInvenType = []
{
    // Starts as all zeros, which is RESERVED_WINDOW, so a slot type not set below, such as 2,
    // gives 0.
    std::array<BYTE, SLOT_TYPE_MAX> table{};
    table[SLOT_TYPE_INVENTORY] = INVENTORY;
    table[SLOT_TYPE_DRAGON_SOUL_INVENTORY] = DRAGON_SOUL_INVENTORY;
    return table;
}();
} // namespace

BYTE SlotTypeToInvenType(BYTE bSlotType)
{
    return bSlotType < SLOT_TYPE_MAX ? c_abyInvenType[bSlotType] : BYTE(RESERVED_WINDOW);
}
