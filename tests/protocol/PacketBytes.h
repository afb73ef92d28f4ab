#pragma once
// Server packets built field by field for the game-phase tests.
#include "tests/support/WireBytes.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace testsupport
{
// The header byte, then the parts in order.
inline Bytes Packet(uint8_t header, std::initializer_list<Bytes> parts)
{
    return Cat({Bytes{header}, Cat(parts)});
}
} // namespace testsupport
