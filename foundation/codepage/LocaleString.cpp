#include "foundation/codepage/LocaleString.h"

#include "foundation/codepage/CodePage.h"
#include "foundation/log/Debug.h"
#include "platform/CodePage.h"

#include <algorithm>

namespace
{
constexpr int c_iSkipStepLimit = 9216;
}

const char* LocaleString_FindChar(const char* c_szBase, int iLength, char c)
{
    if (!c_szBase)
        return nullptr;
    const WORD wCodePage = WORD(GetDefaultCodePage());
    const char* p = c_szBase;
    const char* end = c_szBase + (iLength > 0 ? iLength : 0);
    while (p < end && *p)
    {
        const char* next = CharNextExA(wCodePage, p, 0);
        if (next - p == 1 && *p == c)
            return p;
        p = next;
    }
    return nullptr;
}

int LocaleString_TrimRight(char* szBase, int iLength)
{
    if (!szBase || iLength <= 0)
        return 0;
    // Walked by characters from the start, as every other reader of the text walks it: a lead byte takes the byte
    // after it, even a space, so the trim stops behind the last character that is not single-byte white space.
    const WORD wCodePage = WORD(GetDefaultCodePage());
    const char* p = szBase;
    const char* end = szBase + iLength;
    const char* keep = szBase;
    while (p < end)
    {
        // A NUL, or a lead byte as the last byte of the length, stands alone.
        const char* next = *p && p + 1 < end ? CharNextExA(wCodePage, p, 0) : p + 1;
        if (next - p != 1 || !LocaleString_IsSpace(*p))
            keep = next;
        p = next;
    }
    const int iKept = int(keep - szBase);
    std::fill(szBase + iKept, szBase + iLength, '\0');
    return iKept;
}

const char* LocaleString_Skip(UINT uCodePage, const char* c_szCur)
{
    const char* p = c_szCur;
    for (int step = 0; *p; ++step)
    {
        if (step >= c_iSkipStepLimit)
        {
            TraceError("Infinite loop in LocaleString_Skip [%s]", p);
            return p;
        }
        const char* next = CharNextExA(WORD(uCodePage), p, 0);
        if (next - p == 1 && !LocaleString_IsSpace(*p))
            return p;
        p = next;
    }
    return p;
}
