/*
 * Supplies the item table's key through GetKeyWords, which falls back to the default below when no
 * usable value was loaded.
 */
#include "foundation/settings/ItemValues.h"

#include "foundation/settings/ChosenValues.h"

namespace chosen
{
std::array<DWORD, 4> GetItemTableKey()
{
    static constexpr std::array<uint8_t, 16> c_default{0x6B, 0x1D, 0xC4, 0x52, 0xE9, 0x37, 0x80, 0x0A,
                                                       0x5F, 0xA2, 0x19, 0xDE, 0x44, 0x7C, 0xB3, 0x26};
    return GetKeyWords("item.table_key", c_default);
}
} // namespace chosen
