#pragma once
// The login server masks a pack key; the value sent after login completes it. Each little-endian word i of the key
// is combined with v + i x M (M from the values module); doing it twice restores the key.
#include "foundation/lzo/WordIO.h"
#include "foundation/settings/PackValues.h"

#include <span>

inline void ApplyPackKeyMask(std::span<BYTE, 32> key, DWORD dwValue)
{
    const DWORD dwMultiplier = packvalues::GetUnmaskMultiplier();
    for (DWORD i = 0; i < 8; ++i)
        StoreLE32(&key[i * 4], LoadLE32(&key[i * 4]) ^ (dwValue + i * dwMultiplier));
}
