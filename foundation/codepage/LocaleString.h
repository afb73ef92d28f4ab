#pragma once
// String functions that walk multi-byte text by characters, so a double-byte character is never split.
#include "platform/Types.h"

// The first single-byte character equal to c within length bytes (or up to the NUL), walking characters of the
// default code page; null when there is none.
const char* LocaleString_FindChar(const char* c_szBase, int iLength, char c);
// Overwrites trailing single-byte white space with NULs; the length left.
int LocaleString_TrimRight(char* szBase, int iLength);
// Passes over single-byte white space and double-byte characters; the first other character, or the NUL.
const char* LocaleString_Skip(UINT uCodePage, const char* c_szCur);

// ' ', '\t', '\n', '\v', '\f', '\r': the C runtime's white space in the C locale.
inline bool LocaleString_IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}
