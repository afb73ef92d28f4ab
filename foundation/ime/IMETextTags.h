#pragma once
// The inline-tag rules the text line shares with the text renderer: colour runs "|c" AARRGGBB ... "|r", links
// "|H" data "|h" text "|h", the escaped bar "||", and code-page tags '@' and four digits in multi-byte text.
// The renderer may register its own implementation; a built-in one serves until then.
#include <string>

class IIMETextTags
{
public:
    virtual ~IIMETextTags() = default;

    // Type of the tag at p: 0 ordinary (length 1), 1 "||" (2), 2 colour (10), 3 "|H" (2), 4 "|h" (2), 5 "|r" (2).
    virtual int GetTextTag(const char16_t* p, int n, int& rLength) const = 0;
    virtual int TaggedTextVisibleLength(const char16_t* p, int n) const = 0;
    virtual std::u16string TaggedTextToVisibleString(const char16_t* p, int n) const = 0;
    virtual int TaggedTextVisibleToRawIndex(const char16_t* p, int n, int iVisibleIndex) const = 0;
    virtual int GetTextTagForwardLength(const char16_t* p, int n) const = 0;
    virtual int GetTextTagBackwardLength(const char16_t* pLast, int iCount) const = 0;
    // Multi-byte text: the first code-page tag with at least 6 bytes from it to the end, else end.
    virtual const char* FindCodePageTag(const char* begin, const char* end) const = 0;
    // 9999 stands for UTF-8 (65001).
    virtual unsigned ParseCodePageTag(const char* p) const = 0;

    static const IIMETextTags& Get();
    static void Set(const IIMETextTags* pTags); // null restores the built-in rules
};
