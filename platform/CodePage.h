#pragma once
// Code-page services: multi-byte text of a Windows code page to UTF-16 and back (through iconv), and the lead-byte
// test and character stepping of the double-byte pages. UTF-16 is char16_t here: Linux wchar_t is 32 bits.
#include "platform/Types.h"

#include <string>
#include <string_view>

constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;

constexpr DWORD MB_PRECOMPOSED = 0x00000001;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;

// A length of -1 means a NUL-terminated input whose NUL is converted too. With an output size of 0 the result is the
// size needed. 0 on failure: an unknown code page, invalid input with MB_ERR_INVALID_CHARS, or an output too small.
// Without MB_ERR_INVALID_CHARS an invalid byte becomes U+FFFD.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, const char* lpMultiByteStr, int cbMultiByte,
                        char16_t* lpWideCharStr, int cchWideChar);
// A character the page cannot hold becomes the default character ("?" unless given); *lpUsedDefaultChar tells.
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, const char16_t* lpWideCharStr, int cchWideChar,
                        char* lpMultiByteStr, int cbMultiByte, const char* lpDefaultChar, BOOL* lpUsedDefaultChar);

// False for every byte of a single-byte page, of UTF-8 and of an unknown page.
BOOL IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar);
// The next character: two bytes on for a lead byte followed by a non-NUL byte, else one; stays on a NUL.
const char* CharNextExA(WORD CodePage, const char* lpCurrentChar, DWORD dwFlags);

namespace platform
{
// True for 874, 932, 936, 949, 950, 1250 to 1258 and 65001 (CP_ACP stands for 1252 here).
bool IsValidCodePage(UINT uCodePage);
// Whole-string forms; false (output emptied) for an unknown page. Invalid or unmappable input is replaced as above.
bool MultiByteToUTF16(UINT uCodePage, std::string_view text, std::u16string& out);
bool UTF16ToMultiByte(UINT uCodePage, std::u16string_view text, std::string& out);
// Through UTF-16, between a code page and UTF-8.
bool MultiByteToUTF8(UINT uCodePage, std::string_view text, std::string& out);
bool UTF8ToMultiByte(UINT uCodePage, std::string_view text, std::string& out);
} // namespace platform
