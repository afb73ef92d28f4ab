#pragma once
// The 64 affect flags the server sends with a character: flag n is bit (n mod 8) of byte n / 8.
#include "platform/Types.h"

#include <array>
#include <cstring>

class CAffectFlagContainer
{
public:
    enum
    {
        BIT_SIZE = 64,
        BYTE_SIZE = BIT_SIZE / 8,
    };

    void Clear() { m_aElement.fill(0); }

    // Positions at or beyond BIT_SIZE are ignored.
    void Set(UINT uPos, bool isSet)
    {
        if (uPos >= BIT_SIZE)
            return;
        BYTE& rElement = m_aElement[uPos / 8];
        const BYTE bMask = BYTE(1u << (uPos % 8));
        rElement = isSet ? BYTE(rElement | bMask) : BYTE(rElement & ~bMask);
    }
    bool IsSet(UINT uPos) const { return uPos < BIT_SIZE && (m_aElement[uPos / 8] & (1u << (uPos % 8))) != 0; }

    // Copies up to the end of the flags, starting at byte uPos.
    void CopyData(UINT uPos, UINT uByteSize, const void* c_pvData)
    {
        if (uPos >= BYTE_SIZE || !c_pvData)
            return;
        const UINT uCount = uByteSize < BYTE_SIZE - uPos ? uByteSize : BYTE_SIZE - uPos;
        std::memcpy(m_aElement.data() + uPos, c_pvData, uCount);
    }

    // The two 32-bit halves, low first, as the packets carry them.
    DWORD GetLowPart() const { return __GetPart(0); }
    DWORD GetHighPart() const { return __GetPart(4); }
    void SetParts(DWORD dwLow, DWORD dwHigh)
    {
        for (UINT i = 0; i < 4; ++i)
        {
            m_aElement[i] = BYTE(dwLow >> (8 * i));
            m_aElement[4 + i] = BYTE(dwHigh >> (8 * i));
        }
    }

    friend bool operator==(const CAffectFlagContainer&, const CAffectFlagContainer&) = default;

private:
    DWORD __GetPart(UINT uFirst) const
    {
        DWORD dwPart = 0;
        for (UINT i = 0; i < 4; ++i)
            dwPart |= DWORD(m_aElement[uFirst + i]) << (8 * i);
        return dwPart;
    }

    std::array<BYTE, BYTE_SIZE> m_aElement{};
};
