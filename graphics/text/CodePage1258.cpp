/*
 * Converts text between code page 1258 bytes and UTF-16, and passes other code pages on to the
 * Windows functions. The code page stores most toned Vietnamese letters as a base byte followed by
 * a tone byte, so one composed character may take two bytes. Decoding holds back each character
 * until the next byte shows whether a tone belongs to it; encoding splits a composed letter into
 * its two bytes again. Both directions work from the same constant tables of tones and base
 * letters, so they have to stay in step.
 */
#include "graphics/text/CodePage1258.h"

#include "platform/CodePage.h"

#include <array>
#include <cstring>

namespace
{
// 0x80-0xFF; 0x00-0x7F are ASCII.
constexpr std::array<char16_t, 128> c_aHighBytes = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x008A, 0x2039, 0x0152,
    0x008D, 0x008E, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x009A, 0x203A, 0x0153, 0x009D, 0x009E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x0300, 0x00CD,
    0x00CE, 0x00CF, 0x0110, 0x00D1, 0x0309, 0x00D3, 0x00D4, 0x01A0, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA,
    0x00DB, 0x00DC, 0x01AF, 0x0303, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x0301, 0x00ED, 0x00EE, 0x00EF, 0x0111, 0x00F1, 0x0323, 0x00F3, 0x00F4,
    0x01A1, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x01B0, 0x20AB, 0x00FF,
};

struct SToneMark
{
    char16_t wch;
    BYTE byte;
};
// A tone's position here is its index everywhere else: ToneIndex returns it and every composed row
// in c_aBases is laid out in this order. Reordering one table without the other would swap tones.
constexpr std::array<SToneMark, cp1258::TONE_COUNT> c_aTones = {{
    {0x0301, 0xEC}, // acute
    {0x0300, 0xCC}, // grave
    {0x0309, 0xD2}, // hook above
    {0x0303, 0xDE}, // tilde
    {0x0323, 0xF2}, // dot below
}};

// One letter that can carry a tone, with its own byte and its five toned forms. Letters such as
// U+00C2 or U+01A0 are bases in their own right, since the circumflex or horn is part of the
// letter and not a tone.
struct SBaseLetter
{
    char16_t wch;
    BYTE byte;
    std::array<char16_t, cp1258::TONE_COUNT> composed;
};
constexpr std::array<SBaseLetter, cp1258::BASE_LETTER_COUNT> c_aBases = {{
    {u'A', 'A', {0x00C1, 0x00C0, 0x1EA2, 0x00C3, 0x1EA0}},    {u'a', 'a', {0x00E1, 0x00E0, 0x1EA3, 0x00E3, 0x1EA1}},
    {0x0102, 0xC3, {0x1EAE, 0x1EB0, 0x1EB2, 0x1EB4, 0x1EB6}}, {0x0103, 0xE3, {0x1EAF, 0x1EB1, 0x1EB3, 0x1EB5, 0x1EB7}},
    {0x00C2, 0xC2, {0x1EA4, 0x1EA6, 0x1EA8, 0x1EAA, 0x1EAC}}, {0x00E2, 0xE2, {0x1EA5, 0x1EA7, 0x1EA9, 0x1EAB, 0x1EAD}},
    {u'E', 'E', {0x00C9, 0x00C8, 0x1EBA, 0x1EBC, 0x1EB8}},    {u'e', 'e', {0x00E9, 0x00E8, 0x1EBB, 0x1EBD, 0x1EB9}},
    {0x00CA, 0xCA, {0x1EBE, 0x1EC0, 0x1EC2, 0x1EC4, 0x1EC6}}, {0x00EA, 0xEA, {0x1EBF, 0x1EC1, 0x1EC3, 0x1EC5, 0x1EC7}},
    {u'I', 'I', {0x00CD, 0x00CC, 0x1EC8, 0x0128, 0x1ECA}},    {u'i', 'i', {0x00ED, 0x00EC, 0x1EC9, 0x0129, 0x1ECB}},
    {u'O', 'O', {0x00D3, 0x00D2, 0x1ECE, 0x00D5, 0x1ECC}},    {u'o', 'o', {0x00F3, 0x00F2, 0x1ECF, 0x00F5, 0x1ECD}},
    {0x00D4, 0xD4, {0x1ED0, 0x1ED2, 0x1ED4, 0x1ED6, 0x1ED8}}, {0x00F4, 0xF4, {0x1ED1, 0x1ED3, 0x1ED5, 0x1ED7, 0x1ED9}},
    {0x01A0, 0xD5, {0x1EDA, 0x1EDC, 0x1EDE, 0x1EE0, 0x1EE2}}, {0x01A1, 0xF5, {0x1EDB, 0x1EDD, 0x1EDF, 0x1EE1, 0x1EE3}},
    {u'U', 'U', {0x00DA, 0x00D9, 0x1EE6, 0x0168, 0x1EE4}},    {u'u', 'u', {0x00FA, 0x00F9, 0x1EE7, 0x0169, 0x1EE5}},
    {0x01AF, 0xDD, {0x1EE8, 0x1EEA, 0x1EEC, 0x1EEE, 0x1EF0}}, {0x01B0, 0xFD, {0x1EE9, 0x1EEB, 0x1EED, 0x1EEF, 0x1EF1}},
    {u'Y', 'Y', {0x00DD, 0x1EF2, 0x1EF6, 0x1EF8, 0x1EF4}},    {u'y', 'y', {0x00FD, 0x1EF3, 0x1EF7, 0x1EF9, 0x1EF5}},
}};

int ToneIndex(char16_t wch)
{
    for (size_t i = 0; i < c_aTones.size(); ++i)
        if (c_aTones[i].wch == wch)
            return int(i);
    return -1;
}

const SBaseLetter* FindBase(char16_t wch)
{
    for (const SBaseLetter& base : c_aBases)
        if (base.wch == wch)
            return &base;
    return nullptr;
}

// A character outside c_aBases comes back unchanged, so the tone is dropped. That includes an
// already composed letter: a second tone after U+00E1 has no effect.
char16_t Compose(char16_t wchBase, int iTone)
{
    const SBaseLetter* base = FindBase(wchBase);
    return base ? base->composed[size_t(iTone)] : wchBase;
}

// Byte of the base and of the tone for a composed letter; false for any other character.
bool Decompose(char16_t wch, BYTE& byBase, BYTE& byTone)
{
    for (const SBaseLetter& base : c_aBases)
        for (size_t tone = 0; tone < base.composed.size(); ++tone)
            if (base.composed[tone] == wch)
            {
                byBase = base.byte;
                byTone = c_aTones[tone].byte;
                return true;
            }
    return false;
}

// The other characters of code page 1258 that are not their own byte.
bool SingleByte(char16_t wch, BYTE& byValue)
{
    // Only bases from U+0100 up need the table, for instance U+01A0, which becomes 0xD5. Those
    // below it, such as U+00C2, equal their own byte and are handled by the default case.
    if (const SBaseLetter* base = FindBase(wch); base && wch >= 0x100)
    {
        byValue = base->byte;
        return true;
    }
    switch (wch)
    {
    case 0x0110:
        byValue = 0xD0;
        return true;
    case 0x0111:
        byValue = 0xF0;
        return true;
    // Curly double quotes become the plain ASCII quote, so they don't survive a round trip.
    case 0x201C:
    case 0x201D:
        byValue = 0x22;
        return true;
    case 0x20AB:
        byValue = 0xFE;
        return true;
    default:
        if (wch < 0x100)
        {
            byValue = BYTE(wch);
            return true;
        }
        return false;
    }
}
} // namespace

namespace cp1258
{
// The index is not checked here or in the next two functions; callers keep it within
// BASE_LETTER_COUNT and TONE_COUNT.
char16_t BaseLetter(int iBase)
{
    return c_aBases[size_t(iBase)].wch;
}

char16_t ToneMark(int iTone)
{
    return c_aTones[size_t(iTone)].wch;
}

char16_t Composed(int iBase, int iTone)
{
    return c_aBases[size_t(iBase)].composed[size_t(iTone)];
}

char16_t ByteToWide(BYTE byValue)
{
    return byValue < 0x80 ? char16_t(byValue) : c_aHighBytes[byValue - 0x80];
}
} // namespace cp1258

int MultiByteToWideChar1258(const char* c_pszSrc, int iSrcLen, char16_t* pwszDst, int iDstSize)
{
    if (!c_pszSrc)
        return 0;
    // A negative length means terminated text; the terminator is counted, so it is converted and
    // included in the result.
    if (iSrcLen < 0)
        iSrcLen = int(std::strlen(c_pszSrc)) + 1;
    if (iSrcLen <= 0)
        return 0;
    // With no destination nothing is written and the result is 0, not a required length.
    if (!pwszDst)
        iDstSize = 0;

    int written = 0;
    // The first character has nothing before it to combine with, so a leading tone mark is kept as
    // a character. The length check above guarantees that this byte exists.
    char16_t pending = cp1258::ByteToWide(BYTE(c_pszSrc[0]));
    for (int i = 1; i < iSrcLen; ++i)
    {
        const char16_t wch = cp1258::ByteToWide(BYTE(c_pszSrc[i]));
        // Bytes 0x61 0xEC: 'a' is pending, 0xEC decodes to U+0301, which is tone 0, and pending
        // becomes U+00E1. One character is written for the two bytes.
        if (const int tone = ToneIndex(wch); tone >= 0)
        {
            pending = Compose(pending, tone);
            continue;
        }
        if (written < iDstSize)
            pwszDst[written++] = pending;
        pending = wch;
    }
    // The loop writes a character only when its successor arrives, so the last one is still
    // pending here. A full destination cuts the text short, and the count returned covers only
    // what was stored.
    if (written < iDstSize)
        pwszDst[written++] = pending;
    return written;
}

int WideCharToMultiByte1258(const char16_t* c_pwszSrc, int iSrcLen, char* pszDst, int iDstSize)
{
    if (!c_pwszSrc)
        return 0;
    if (iSrcLen < 0)
    {
        // Counts up to and including the terminator, so "ab" gives 3.
        iSrcLen = 1;
        while (c_pwszSrc[iSrcLen - 1])
            ++iSrcLen;
    }
    if (iSrcLen <= 0 || !pszDst)
        return 0;

    int written = 0;
    for (int i = 0; i < iSrcLen && written < iDstSize; ++i)
    {
        BYTE byBase = 0, byTone = 0;
        // Decompose has to come first: U+00CC is below 0x100, and SingleByte would give it byte
        // 0xCC, which is the grave tone. Split, it becomes 'I' 0xCC. A character that neither
        // function accepts is left out with no substitute.
        if (Decompose(c_pwszSrc[i], byBase, byTone))
        {
            pszDst[written++] = char(byBase);
            // If only one byte of room is left, the base letter is stored without its tone.
            if (written < iDstSize)
                pszDst[written++] = char(byTone);
        }
        else if (SingleByte(c_pwszSrc[i], byBase))
            pszDst[written++] = char(byBase);
    }
    return written;
}

int ConvertToWide(UINT uCodePage, DWORD dwFlags, const char* c_pszSrc, int iSrcLen, char16_t* pwszDst, int iDstSize)
{
    if (uCodePage == 1258)
        return MultiByteToWideChar1258(c_pszSrc, iSrcLen, pwszDst, iDstSize);
    return MultiByteToWideChar(uCodePage, dwFlags, c_pszSrc, iSrcLen, pwszDst, iDstSize);
}

int ConvertToMultiByte(UINT uCodePage, DWORD dwFlags, const char16_t* c_pwszSrc, int iSrcLen, char* pszDst,
                       int iDstSize, const char* c_pszDefaultChar, BOOL* pbUsedDefaultChar)
{
    // For 1258 the flags and the default character play no part, and pbUsedDefaultChar is not
    // written, so the caller's variable keeps its earlier value.
    if (uCodePage == 1258)
        return WideCharToMultiByte1258(c_pwszSrc, iSrcLen, pszDst, iDstSize);
    return WideCharToMultiByte(uCodePage, dwFlags, c_pwszSrc, iSrcLen, pszDst, iDstSize, c_pszDefaultChar,
                               pbUsedDefaultChar);
}
