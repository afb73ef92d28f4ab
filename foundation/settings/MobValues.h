#pragma once
// Chosen values of the monster table. The monster-table writer reads the same value, so what it writes the client
// reads.
#include "platform/Types.h"

#include <array>

namespace chosen
{
// "mob.table_key": the 128-bit key (16 bytes, four little-endian words) the monster table's compressed block is
// enciphered with. A value of another length is logged and the default used.
std::array<DWORD, 4> GetMobTableKey();
} // namespace chosen
