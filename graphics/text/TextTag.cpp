/*
 * Parses the inline tags of text and answers questions about visible length, raw positions and
 * cursor steps. GetTextTag classifies a single position; ForEachVisible walks a whole text with
 * it, and the functions for visible length, visible string and raw index are callbacks on that
 * walk. The two cursor functions look for tag pairs directly, and the code-page functions work
 * separately on multi-byte text. CTextTagsForIME offers these rules through IIMETextTags once
 * RegisterTextTagsForIME has run.
 */
#include "graphics/text/TextTag.h"

#include "foundation/ime/IMETextTags.h"

namespace
{
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Visits the characters that are drawn (outside link data) and the colour tags, in order. The callback gets the raw
// index and the tag type and returns false to stop.
template <typename Visit>
void ForEachVisible(const char16_t* c_pwszText, int iCount, Visit visit)
{
    bool inLinkData = false;
    int length = 1;
    // GetTextTag sets length to at least 1 on each pass, so the walk moves on and steps over a tag
    // as a whole.
    for (int i = 0; i < iCount; i += length)
    {
        const int type = GetTextTag(c_pwszText + i, iCount - i, length);
        switch (type)
        {
        case TEXT_TAG_HYPERLINK_START:
            inLinkData = true;
            break;
        case TEXT_TAG_HYPERLINK_END:
            // In "|Hdata|hname|h" the first "|h" ends the link data, so "name" is visited; the
            // second finds the flag already false and changes nothing.
            inLinkData = false;
            break;
        case TEXT_TAG_COLOR:
        case TEXT_TAG_RESTORE_COLOR:
            // Colour tags are reported even inside link data, unlike characters.
            if (!visit(i, type))
                return;
            break;
        default:
            if (!inLinkData && !visit(i, type))
                return;
            break;
        }
    }
}

// Tells drawn characters from the colour tags that ForEachVisible reports as well.
bool IsVisibleType(int type)
{
    return type == TEXT_TAG_PLAIN || type == TEXT_TAG_TAG;
}

// Stateless adapter. The leading :: in the calls is needed: without it each method would find its
// own name and call itself without end.
class CTextTagsForIME final : public IIMETextTags
{
public:
    int GetTextTag(const char16_t* p, int n, int& rLength) const override { return ::GetTextTag(p, n, rLength); }
    int TaggedTextVisibleLength(const char16_t* p, int n) const override { return ::TaggedTextVisibleLength(p, n); }
    std::u16string TaggedTextToVisibleString(const char16_t* p, int n) const override
    {
        return ::TaggedTextToVisibleString(p, n);
    }
    int TaggedTextVisibleToRawIndex(const char16_t* p, int n, int iVisibleIndex) const override
    {
        return ::TaggedTextVisibleToRawIndex(p, n, iVisibleIndex);
    }
    int GetTextTagForwardLength(const char16_t* p, int n) const override { return ::GetTextTagForwardLength(p, n); }
    int GetTextTagBackwardLength(const char16_t* pLast, int iCount) const override
    {
        return ::GetTextTagBackwardLength(pLast, iCount);
    }
    const char* FindCodePageTag(const char* begin, const char* end) const override
    {
        return ::FindCodePageTag(begin, end);
    }
    unsigned ParseCodePageTag(const char* p) const override { return ::ParseCodePageTag(p); }
};
} // namespace

int GetTextTag(const char16_t* c_pwszText, int iCount, int& rLength, std::u16string* pstrExtra)
{
    // Set before any return, so a caller can step by rLength for plain text too.
    rLength = 1;
    if (iCount < 2 || c_pwszText[0] != u'|')
        return TEXT_TAG_PLAIN;
    int type = TEXT_TAG_PLAIN;
    switch (c_pwszText[1])
    {
    case u'|':
        type = TEXT_TAG_TAG;
        break;
    case u'c':
        // The tag is two characters and eight digits, 10 in all. When cut short, its bar is plain
        // and the rest is read as ordinary text.
        if (iCount < 10)
            return TEXT_TAG_PLAIN;
        if (pstrExtra)
            pstrExtra->assign(c_pwszText + 2, 8);
        rLength = 10;
        return TEXT_TAG_COLOR;
    case u'H':
        type = TEXT_TAG_HYPERLINK_START;
        break;
    case u'h':
        type = TEXT_TAG_HYPERLINK_END;
        break;
    case u'r':
        type = TEXT_TAG_RESTORE_COLOR;
        break;
    default:
        return TEXT_TAG_PLAIN;
    }
    rLength = 2;
    return type;
}

int TaggedTextVisibleLength(const char16_t* c_pwszText, int iCount)
{
    int visible = 0;
    ForEachVisible(c_pwszText, iCount,
                   [&](int, int type)
                   {
                       visible += IsVisibleType(type);
                       return true;
                   });
    return visible;
}

std::u16string TaggedTextToVisibleString(const char16_t* c_pwszText, int iCount)
{
    std::u16string visible;
    ForEachVisible(c_pwszText, iCount,
                   [&](int index, int type)
                   {
                       if (IsVisibleType(type))
                           visible += c_pwszText[index]; // for "||" the first bar
                       return true;
                   });
    return visible;
}

// In "ab|cFF00FF00cd|re" visible index 1 gives raw 1, indices 2 and 3 both give 2, where the
// colour tag starts, and 4 gives 16. An index past the end gives the result for the last visible
// character, and a text with none gives 0.
int TaggedTextVisibleToRawIndex(const char16_t* c_pwszText, int iCount, int iVisibleIndex)
{
    int visible = 0, runStart = -1, raw = 0;
    ForEachVisible(c_pwszText, iCount,
                   [&](int index, int type)
                   {
                       if (type == TEXT_TAG_COLOR)
                           runStart = index;
                       else if (type == TEXT_TAG_RESTORE_COLOR)
                           runStart = -1;
                       else
                       {
                           raw = runStart >= 0 ? runStart : index;
                           // raw is set before this test, so the walk stops with the wanted
                           // character's position in it.
                           return visible++ != iVisibleIndex;
                       }
                       return true;
                   });
    return raw;
}

// Returns the offset of the last character to jump, not a count: "|cFF00FF00ab|r" gives 13, the
// index of its "r", and "||" gives 1. A colour run that is never closed gives 0.
int GetTextTagForwardLength(const char16_t* c_pwszText, int iCount)
{
    if (iCount > 3 && c_pwszText[0] == u'|' && c_pwszText[1] == u'c')
    {
        const std::u16string_view text(c_pwszText, size_t(iCount));
        const size_t restore = text.find(u"|r", 2);
        return restore == std::u16string_view::npos ? 0 : int(restore) + 1;
    }
    if (iCount > 1 && c_pwszText[0] == u'|' && c_pwszText[1] == u'|')
        return 1;
    return 0;
}

// c_pwszLast points at the last character itself, not past it, and iCount includes it.
// "|cFF00FF00ab|r" gives 14 - 1 = 13, matching the forward jump; with no "|c" before the "|r" the
// result is iCount.
int GetTextTagBackwardLength(const char16_t* c_pwszLast, int iCount)
{
    if (iCount <= 1)
        return 0;
    const std::u16string_view text(c_pwszLast - (iCount - 1), size_t(iCount));
    if (text.ends_with(u"|r"))
    {
        if (iCount >= 3 && text[size_t(iCount) - 3] == u'|')
            return 1;
        const size_t color = text.rfind(u"|c", size_t(iCount) - 3);
        return color == std::u16string_view::npos ? iCount : iCount - int(color + 1);
    }
    return text.ends_with(u"||") ? 1 : 0;
}

const char* FindCodePageTag(const char* c_pszBegin, const char* c_pszEnd)
{
    // Asking for six bytes keeps IsCodePageTag's five reads inside the range.
    for (const char* p = c_pszBegin; c_pszEnd - p >= CODE_PAGE_TAG_LENGTH + 1; ++p)
        if (IsCodePageTag(p))
            return p;
    return c_pszEnd;
}

// The checks stop at the first mismatch, so a zero-terminated text may be shorter than a tag.
bool IsCodePageTag(const char* c_pszText)
{
    return c_pszText[0] == '@' && IsDigit(c_pszText[1]) && IsDigit(c_pszText[2]) && IsDigit(c_pszText[3]) &&
           IsDigit(c_pszText[4]);
}

// Expects text that IsCodePageTag has accepted, as the digits are not checked again. Leading zeros
// drop out: "@0949" gives 949.
unsigned ParseCodePageTag(const char* c_pszText)
{
    unsigned value = 0;
    for (int i = 1; i < CODE_PAGE_TAG_LENGTH; ++i)
        value = value * 10 + unsigned(c_pszText[i] - '0');
    return value == 9999 ? 65001 : value;
}

void RegisterTextTagsForIME()
{
    // Static because Set is given its address, which has to stay valid after this function
    // returns.
    static const CTextTagsForIME tags;
    IIMETextTags::Set(&tags);
}
