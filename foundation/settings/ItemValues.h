#pragma once
// Chosen values of the item tables. The item-table writer reads the same value, so what it writes the client reads.
#include "platform/Types.h"

#include <array>

namespace chosen
{
// "item.table_key": the 128-bit key (16 bytes, four little-endian words) the item table's compressed block is
// enciphered with. A value of another length is logged and the default used.
std::array<DWORD, 4> GetItemTableKey();
} // namespace chosen
