#pragma once
// Little-endian fields of the game protocol's packed records, read and written byte by byte.
#include "foundation/lzo/WordIO.h"

#include <cstdint>

inline WORD LoadLE16(const BYTE* p)
{
    return WORD(p[0] | p[1] << 8);
}

inline void StoreLE16(BYTE* p, WORD v)
{
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
}
