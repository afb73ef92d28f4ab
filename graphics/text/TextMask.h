#pragma once
// What a text's glyphs cover on the screen when drawn as they should be, made afresh from the font for the picture
// checks (app/demo/ScreenShotText.h): each character drawn on its own by the font as the glyph cache draws it into
// its cell (white on black, any light a covered pixel), the cells laid side by side by their advances from the pen,
// lines wrapped as a multi-line text wraps them. Nothing of the glyph cache, its pages or a text instance's layout is
// used, so a fault there shows as a difference from this.
#include "platform/Types.h"

#include <string>
#include <vector>

struct STextMask
{
    int iWidth = 0;
    int iHeight = 0;
    std::vector<BYTE> kCovered;  // iWidth x iHeight, the top row first: 1 where a glyph covers the pixel
    std::vector<int> kGlyphLeft; // each glyph's cell: its left column, its top row and its width
    std::vector<int> kGlyphTop;
    std::vector<int> kGlyphWidth;
};

struct STextMaskFont
{
    std::string strFace;
    int iSize = 0;
    bool bItalic = false;
    UINT uCodePage = 0; // the character set the font is made for
};

// fLimitWidth wraps a multi-line text where a glyph would reach past it, measured from fLimitFrom (the text's position
// less its pen's); a single line is laid out whole. False when the font cannot be made or a character measured.
bool MakeTextMask(const STextMaskFont& c_rFont, const std::u16string& c_rText, bool isMultiLine, float fLimitWidth,
                  float fLimitFrom, STextMask* pMask);
