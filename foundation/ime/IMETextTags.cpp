/*
 * Separates what a reader sees from the markup around it. GetTextTag classifies the characters at
 * one position, and WalkVisible steps through a text by the lengths it returns; visible length,
 * visible string and index mapping are visitors on that walk. The forward and backward lengths
 * examine the raw characters directly instead. Callers get the current rules from Get, which
 * returns the built-in object unless Set has registered another.
 */
#include "foundation/ime/IMETextTags.h"

namespace
{
// The numbers are the return values promised by GetTextTag. WalkVisible reports colour and restore
// tags negated, as -2 and -5, so visitors can take every type from 0 up as a visible character.
constexpr int kOrdinary = 0, kBar = 1, kColor = 2, kLinkStart = 3, kLinkText = 4, kRestore = 5;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

class CBuiltInTags final : public IIMETextTags
{
public:
    int GetTextTag(const char16_t* p, int n, int& rLength) const override
    {
        // The default length of 1 makes a lone bar, an unknown letter or a cut-off tag pass as an
        // ordinary character, and it keeps the walk moving forward.
        rLength = 1;
        if (n < 2 || p[0] != u'|')
            return kOrdinary;
        switch (p[1])
        {
        case u'|':
            rLength = 2;
            return kBar;
        case u'c':
            // A colour tag needs "|c" and eight more characters, which are not checked to be hex
            // digits. A shorter "|cFF" at the end of the text counts as four visible characters.
            if (n < 10)
                return kOrdinary;
            rLength = 10;
            return kColor;
        case u'H':
            rLength = 2;
            return kLinkStart;
        case u'h':
            rLength = 2;
            return kLinkText;
        case u'r':
            rLength = 2;
            return kRestore;
        default:
            return kOrdinary;
        }
    }

    // Calls visit(raw index, type) for each visible character (outside link data).
    template <typename Visit>
    void WalkVisible(const char16_t* p, int n, Visit visit) const
    {
        // In "|Hitem|h[A]|h" the "|H" sets state 1 and hides "item", the first "|h" sets 2 so that
        // "[A]" is visited, and the second returns to 0.
        int linkState = 0; // 0 none, 1 link data, 2 link text
        for (int i = 0; i < n;)
        {
            int length = 1;
            const int type = GetTextTag(p + i, n - i, length);
            if (type == kLinkStart)
                linkState = 1;
            else if (type == kLinkText)
                linkState = linkState == 1 ? 2 : 0;
            else if ((type == kOrdinary || type == kBar) && linkState != 1)
            {
                // A visitor returns false to end the walk early; its result is ignored for colour
                // and restore tags.
                if (!visit(i, type))
                    return;
            }
            else if (type == kColor || type == kRestore)
                visit(i, -type);
            i += length;
        }
    }

    int TaggedTextVisibleLength(const char16_t* p, int n) const override
    {
        int count = 0;
        WalkVisible(p, n,
                    [&](int, int type)
                    {
                        count += type >= 0 ? 1 : 0;
                        return true;
                    });
        return count;
    }

    std::u16string TaggedTextToVisibleString(const char16_t* p, int n) const override
    {
        std::u16string visible;
        WalkVisible(p, n,
                    [&](int i, int type)
                    {
                        // An escaped bar adds only its first character, so "a||b" becomes "a|b".
                        if (type >= 0)
                            visible.push_back(p[i]);
                        return true;
                    });
        return visible;
    }

    // A character inside a colour run maps to the start of the run. In "|cFF00FF00AB|rC" visible
    // indexes 0 and 1 both give 0, and 2 gives 14. An index past the end gives the position of the
    // last visible character, and a text without any gives 0.
    int TaggedTextVisibleToRawIndex(const char16_t* p, int n, int iVisibleIndex) const override
    {
        int visible = 0;
        int colorStart = -1;
        int found = 0;
        WalkVisible(p, n,
                    [&](int i, int type)
                    {
                        if (type == -kColor)
                            colorStart = i;
                        else if (type == -kRestore)
                            colorStart = -1;
                        else
                        {
                            found = colorStart >= 0 ? colorStart : i;
                            if (visible++ == iVisibleIndex)
                                return false;
                        }
                        return true;
                    });
        return found;
    }

    int GetTextTagForwardLength(const char16_t* p, int n) const override
    {
        // The result counts the characters after p up to the end of the run, so "|cFF00FF00A|r",
        // 13 long, gives 12. A run that is never closed gives 0.
        if (n > 3 && p[0] == u'|' && p[1] == u'c')
        {
            for (int i = 2; i + 1 < n; ++i)
                if (p[i] == u'|' && p[i + 1] == u'r')
                    return i + 1;
            return 0;
        }
        if (n > 1 && p[0] == u'|' && p[1] == u'|')
            return 1;
        return 0;
    }

    int GetTextTagBackwardLength(const char16_t* pLast, int iCount) const override
    {
        // At least two characters are needed, because the tests below read the one before pLast.
        if (iCount <= 1)
            return 0;
        const char16_t* first = pLast - (iCount - 1);
        if (pLast[0] == u'r' && pLast[-1] == u'|')
        {
            if (iCount >= 3 && pLast[-2] == u'|')
                return 1;
            // Searches backwards for the nearest "|c". For "|cFF00FF00A|r" it stops at k = 1 and
            // gives 13 - 1 = 12, matching the forward length.
            for (int k = iCount - 2; k >= 1; --k)
                if (first[k] == u'c' && first[k - 1] == u'|')
                    return iCount - k;
            return iCount;
        }
        if (pLast[0] == u'|' && pLast[-1] == u'|')
            return 1;
        return 0;
    }

    const char* FindCodePageTag(const char* begin, const char* end) const override
    {
        // The six bytes are the tag's five and at least one of text, so "@1252" alone is not found
        // but "@1252a" is. The bound also keeps the digit tests inside the buffer.
        for (const char* p = begin; p < end && end - p >= 6; ++p)
            if (*p == '@' && IsDigit(p[1]) && IsDigit(p[2]) && IsDigit(p[3]) && IsDigit(p[4]))
                return p;
        return end;
    }

    // Expects a position that FindCodePageTag found, since the digits are not checked again.
    unsigned ParseCodePageTag(const char* p) const override
    {
        const unsigned value =
            unsigned(p[1] - '0') * 1000 + unsigned(p[2] - '0') * 100 + unsigned(p[3] - '0') * 10 + unsigned(p[4] - '0');
        return value == 9999 ? 65001 : value;
    }
};

const CBuiltInTags g_builtIn;
const IIMETextTags* g_tags = &g_builtIn;
} // namespace

const IIMETextTags& IIMETextTags::Get()
{
    return *g_tags;
}

// Only the pointer is kept, so a registered object has to live until it is replaced.
void IIMETextTags::Set(const IIMETextTags* pTags)
{
    g_tags = pTags ? pTags : &g_builtIn;
}
