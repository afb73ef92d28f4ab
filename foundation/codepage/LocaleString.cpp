#include "foundation/codepage/LocaleString.h"

#include "foundation/codepage/CodePage.h"
#include "foundation/log/Debug.h"
#include "platform/CodePage.h"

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
    // Trail bytes of the double-byte pages are never white space, so the walk back cannot split a character.
    int i = iLength;
    while (i > 0 && LocaleString_IsSpace(szBase[i - 1]))
        szBase[--i] = '\0';
    return i;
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
