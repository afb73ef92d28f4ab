#pragma once
// The 64 affect flags the server sends with a character: flag n is bit (n mod 8) of byte n / 8.
#include "platform/Types.h"

#include <array>

class CAffectFlagContainer
{
public:
    enum
    {
        BIT_SIZE = 64,
        BYTE_SIZE = BIT_SIZE / 8,
    };

    void Clear() { m_aElement.fill(0); }

    // Positions at or beyond BIT_SIZE are logged and ignored.
    void Set(UINT uPos, bool isSet);
    // Positions at or beyond BIT_SIZE are logged and read as clear.
    bool IsSet(UINT uPos) const
    {
        if (uPos >= BIT_SIZE)
            return __LogIsSetOutOfRange(uPos);
        return (m_aElement[uPos / 8] & (1u << (uPos % 8))) != 0;
    }

    // The 32 flags from uPos on, from four bytes, the lowest bit of each byte first. The size is not read: the
    // packets always hand over one 32-bit half.
    void CopyData(UINT uPos, UINT uByteSize, const void* c_pvData);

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
    static bool __LogIsSetOutOfRange(UINT uPos);

    DWORD __GetPart(UINT uFirst) const
    {
        DWORD dwPart = 0;
        for (UINT i = 0; i < 4; ++i)
            dwPart |= DWORD(m_aElement[uFirst + i]) << (8 * i);
        return dwPart;
    }

    std::array<BYTE, BYTE_SIZE> m_aElement{};
};
