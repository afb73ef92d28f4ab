#pragma once
// Inline tags of drawn text. In UTF-16 text: "||" a bar, "|c" AARRGGBB a colour, "|r" back to the text colour,
// "|H" link data "|h" link text "|h" a hyperlink. In multi-byte text: '@' and four digits switch the code page.
#include <string>

enum ETextTag
{
    TEXT_TAG_PLAIN,
    TEXT_TAG_TAG, // "||": a literal bar
    TEXT_TAG_COLOR,
    TEXT_TAG_HYPERLINK_START,
    TEXT_TAG_HYPERLINK_END,
    TEXT_TAG_RESTORE_COLOR,
};

// Classifies the text at c_pwszText (iCount characters available): the tag's type and length; for a colour the 8
// digits go to *pstrExtra when given. A bar before anything else, and "|c" with fewer than 10 characters, is plain.
int GetTextTag(const char16_t* c_pwszText, int iCount, int& rLength, std::u16string* pstrExtra = nullptr);
// Characters drawn: plain ones and escaped bars outside link data.
int TaggedTextVisibleLength(const char16_t* c_pwszText, int iCount);
std::u16string TaggedTextToVisibleString(const char16_t* c_pwszText, int iCount);
// Raw index of a visible character; inside a colour run the index of the "|c" that opened it.
int TaggedTextVisibleToRawIndex(const char16_t* c_pwszText, int iCount, int iVisibleIndex);
// How far a cursor jumps over a tag forwards (text starting with "|c" or "||") and backwards (text ending at c_pwszLast
// with "|r" or "||"); 0 when there is no tag to jump.
int GetTextTagForwardLength(const char16_t* c_pwszText, int iCount);
int GetTextTagBackwardLength(const char16_t* c_pwszLast, int iCount);

// The first code-page tag with at least one byte after it, else c_pszEnd.
const char* FindCodePageTag(const char* c_pszBegin, const char* c_pszEnd);
bool IsCodePageTag(const char* c_pszText);
// 9999 stands for UTF-8 (65001).
unsigned ParseCodePageTag(const char* c_pszText);
constexpr int CODE_PAGE_TAG_LENGTH = 5;

// Lets the input method's text line edit tagged text with these rules.
void RegisterTextTagsForIME();
