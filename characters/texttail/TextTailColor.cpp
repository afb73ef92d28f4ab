/*
 * Packs a floating-point colour into one 32-bit value, alpha in the top byte, clamping each
 * channel before it is converted.
 */
#include "characters/texttail/TextTailColor.h"

DWORD TextTailColorToDWORD(const D3DXCOLOR& c_rColor)
{
    auto channel = [](float f) -> DWORD
    {
        if (f >= 1.0f)
            return 255;
        if (f <= 0.0f)
            return 0;
        // Adding 0.5 rounds instead of truncating: 0.5 gives 128.
        return DWORD(f * 255.0f + 0.5f);
    };
    return (channel(c_rColor.a) << 24) | (channel(c_rColor.r) << 16) | (channel(c_rColor.g) << 8) | channel(c_rColor.b);
}
