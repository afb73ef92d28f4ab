#include "ui/graphic/GammaRamp.h"

#include <algorithm>

void BuildGammaRamp(float fGamma, D3DGAMMARAMP* pRamp)
{
    for (int i = 0; i < 256; ++i)
    {
        // Single precision as the ramp was always made; clamped first so a wild factor cannot overflow the cast.
        const float fValue = float(i) * fGamma * 255.0f;
        const int iValue = fValue >= 0.0f ? int(std::min(fValue, 65535.0f)) : 0;
        const WORD wEntry = iValue <= 32767 ? WORD(iValue) : WORD(32768 + std::min(iValue - 32767, 32767));
        pRamp->red[i] = pRamp->green[i] = pRamp->blue[i] = wEntry;
    }
}
