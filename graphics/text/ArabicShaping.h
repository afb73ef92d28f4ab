#pragma once
// Contextual forms of Arabic letters for glyph-by-glyph drawing, and the character classes of the right-to-left
// layout. Everything here is pure: it reads its input and writes only its output.

// Each letter in its isolated, initial, medial or final presentation form, lam-alef as one ligature. The
// destination holds at least iCount characters; returns the number written (fewer by the alefs of the ligatures).
int ShapeArabicText(const char16_t* c_pwszSrc, int iCount, char16_t* pwszDst);
// ( ) < > [ ] { } swapped with their partners; any other character unchanged.
char16_t MirrorBracket(char16_t wch);
// Backwards from iIndex over spaces and tabs (never below index 1): is the first other character a presentation form?
bool EndsWithPresentationForm(const char16_t* c_pwszText, int iIndex);

namespace arabic
{
enum EForm
{
    FORM_ISOLATED,
    FORM_INITIAL,
    FORM_MEDIAL,
    FORM_FINAL,
};
// The form of a letter U+0621-U+064A; 0 where it has none (and for any other character).
char16_t GetForm(char16_t wch, EForm eForm);

bool IsArabicLetter(char16_t wch);
bool IsPresentationForm(char16_t wch); // also code 8
bool IsNeutral(char16_t wch);          // ASCII punctuation, digits excluded, and the space
bool IsSpaceOrTab(char16_t wch);
bool IsTransparentMark(char16_t wch);
} // namespace arabic
