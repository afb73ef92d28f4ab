#pragma once
// Code page conversion for drawing text glyph by glyph. Vietnamese (code page 1258) keeps tone marks as bytes after
// the letter; drawing wants one precomposed character per letter, so these converters compose and decompose.
#include "platform/Types.h"

// Code page 1258: MultiByteToWideChar1258; any other: the platform converter with the same arguments.
int ConvertToWide(UINT uCodePage, DWORD dwFlags, const char* c_pszSrc, int iSrcLen, char16_t* pwszDst, int iDstSize);
// Code page 1258: WideCharToMultiByte1258 (the default character arguments are not used).
int ConvertToMultiByte(UINT uCodePage, DWORD dwFlags, const char16_t* c_pwszSrc, int iSrcLen, char* pszDst,
                       int iDstSize, const char* c_pszDefaultChar, BOOL* pbUsedDefaultChar);

// A negative length means up to and including the terminating zero. Writes at most iDstSize characters (bytes) and
// returns the number written; 0 for an empty input.
int MultiByteToWideChar1258(const char* c_pszSrc, int iSrcLen, char16_t* pwszDst, int iDstSize);
int WideCharToMultiByte1258(const char16_t* c_pwszSrc, int iSrcLen, char* pszDst, int iDstSize);

namespace cp1258
{
constexpr int BASE_LETTER_COUNT = 24;
constexpr int TONE_COUNT = 5;
// Base letters A a Ă ă Â â E e Ê ê I i O o Ô ô Ơ ơ U u Ư ư Y y; tones acute, grave, hook above, tilde, dot below.
char16_t BaseLetter(int iBase);
char16_t ToneMark(int iTone);
char16_t Composed(int iBase, int iTone);
// The single-byte table (undefined positions map to themselves).
char16_t ByteToWide(BYTE byValue);
} // namespace cp1258
