/*
 * Enciphers and deciphers single blocks or whole buffers. The public functions only choose a
 * direction: Run splits a buffer into 8-byte blocks, RunBlock converts each to two words and back,
 * and Encipher or Decipher does the rounds. No block depends on another.
 */
#include "foundation/lzo/Tea.h"
#include "foundation/lzo/WordIO.h"

#include <cstring>

namespace
{
constexpr DWORD c_dwDelta = 0x9E3779B9;
constexpr int c_iCycles = 32;

void Encipher(DWORD& y, DWORD& z, const DWORD* k)
{
    DWORD sum = 0;
    for (int i = 0; i < c_iCycles; ++i)
    {
        y += (((z << 4) ^ (z >> 5)) + z) ^ (sum + k[sum & 3]);
        sum += c_dwDelta;
        z += (((y << 4) ^ (y >> 5)) + y) ^ (sum + k[(sum >> 11) & 3]);
    }
}

// Undoes Encipher's steps in reverse order, so sum starts at its final value, 32 * 0x9E3779B9 cut
// to 32 bits, which is 0xC6EF3720, and ends at 0.
void Decipher(DWORD& y, DWORD& z, const DWORD* k)
{
    DWORD sum = c_dwDelta * c_iCycles;
    for (int i = 0; i < c_iCycles; ++i)
    {
        z -= (((y << 4) ^ (y >> 5)) + y) ^ (sum + k[(sum >> 11) & 3]);
        sum -= c_dwDelta;
        y -= (((z << 4) ^ (z >> 5)) + z) ^ (sum + k[sum & 3]);
    }
}

template <void (*Cipher)(DWORD&, DWORD&, const DWORD*)>
void RunBlock(void* pDest, const void* c_pSrc, const DWORD* c_pdwKey)
{
    const BYTE* src = static_cast<const BYTE*>(c_pSrc);
    // Both words are read before either is written, which is what lets source and destination be
    // the same.
    DWORD y = LoadLE32(src);
    DWORD z = LoadLE32(src + 4);
    Cipher(y, z, c_pdwKey);
    BYTE* dest = static_cast<BYTE*>(pDest);
    StoreLE32(dest, y);
    StoreLE32(dest + 4, z);
}

template <void (*Cipher)(DWORD&, DWORD&, const DWORD*), bool bPadSource>
DWORD Run(void* pDest, const void* c_pSrc, const DWORD* c_pdwKey, DWORD dwSize)
{
    // Above 0xFFFFFFF8 the rounded size would wrap to 0 in 32 bits.
    if (dwSize == 0 || dwSize > 0xFFFFFFF8u)
        return 0;
    const BYTE* src = static_cast<const BYTE*>(c_pSrc);
    BYTE* dest = static_cast<BYTE*>(pDest);
    // For 13 bytes, enciphering runs one whole block here and pads the other 5 bytes below,
    // returning 16; deciphering runs both blocks here.
    const DWORD whole = bPadSource ? dwSize & ~7u : (dwSize + 7) & ~7u;
    for (DWORD i = 0; i < whole; i += 8)
        RunBlock<Cipher>(dest + i, src + i, c_pdwKey);
    if (whole >= dwSize)
        return whole;
    BYTE last[8] = {};
    std::memcpy(last, src + whole, dwSize - whole);
    RunBlock<Cipher>(dest + whole, last, c_pdwKey);
    return whole + 8;
}
} // namespace

void TEA_EncryptBlock(void* pDest, const void* c_pSrc, const DWORD* c_pdwKey)
{
    RunBlock<Encipher>(pDest, c_pSrc, c_pdwKey);
}

void TEA_DecryptBlock(void* pDest, const void* c_pSrc, const DWORD* c_pdwKey)
{
    RunBlock<Decipher>(pDest, c_pSrc, c_pdwKey);
}

DWORD TEA_Encrypt(void* pDest, const void* c_pSrc, const DWORD* c_pdwKey, DWORD dwSize)
{
    return Run<Encipher, true>(pDest, c_pSrc, c_pdwKey, dwSize);
}

DWORD TEA_Decrypt(void* pDest, const void* c_pSrc, const DWORD* c_pdwKey, DWORD dwSize)
{
    return Run<Decipher, false>(pDest, c_pSrc, c_pdwKey, dwSize);
}
