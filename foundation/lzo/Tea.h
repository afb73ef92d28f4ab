#pragma once
// The block cipher of compressed blocks and a few small secrets: XTEA, 32 cycles, 128-bit key, 8-byte blocks read
// as two little-endian words.
#include "platform/Types.h"

// One 8-byte block; source and destination may be the same.
void TEA_EncryptBlock(void* pDest, const void* c_pSrc, const DWORD* c_pdwKey);
void TEA_DecryptBlock(void* pDest, const void* c_pSrc, const DWORD* c_pdwKey);

// Size is rounded up to a multiple of 8 and the result is the rounded size; the destination must hold it.
// Enciphering takes the bytes past the source's size as zeros and never touches them; deciphering reads whole
// blocks, so its source holds the rounded size. Source and destination may be the same buffer.
DWORD TEA_Encrypt(void* pDest, const void* c_pSrc, const DWORD* c_pdwKey, DWORD dwSize);
DWORD TEA_Decrypt(void* pDest, const void* c_pSrc, const DWORD* c_pdwKey, DWORD dwSize);
