/*
 * Supplies the monster table's key through GetKeyWords, with the default below for a missing or
 * wrongly sized value.
 */
#include "foundation/settings/MobValues.h"

#include "foundation/settings/ChosenValues.h"

namespace chosen
{
std::array<DWORD, 4> GetMobTableKey()
{
    static constexpr std::array<uint8_t, 16> c_default{0x3A, 0x91, 0x5E, 0x07, 0xC8, 0x24, 0x6F, 0xB1,
                                                       0x12, 0xDD, 0x88, 0x4B, 0xF5, 0x60, 0x29, 0x9C};
    return GetKeyWords("mob.table_key", c_default);
}
} // namespace chosen
