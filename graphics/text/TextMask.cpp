/*
 * Builds a one-byte-per-pixel coverage mask of a text straight from GDI. MakeTextMask creates the
 * font, selects it into a small canvas and has DrawGlyph measure and draw each character there.
 * Two passes over the results follow: the first places the cells and finds the mask's size, the
 * second copies the covered pixels in. No cell is placed until every character has been drawn, so
 * a failure returns false with an empty mask.
 */
#include "graphics/text/TextMask.h"

#include "foundation/codepage/CodePage.h"
#include "graphics/font/GraphicDib.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
struct SGlyph
{
    int iWidth = 0;
    int iHeight = 0;
    float fAdvance = 0.0f;
    std::vector<BYTE> kCovered;
};

// One character drawn at the top left of an empty canvas and cut to its cell, measured as the glyph cache measures
// it (restated here: the mask is what the cache should give, not what it gives).
bool DrawGlyph(CGraphicDib& rCanvas, char16_t wch, SGlyph* pGlyph)
{
    HDC hDC = rCanvas.GetDCHandle();
    // A backspace (8) is measured and drawn as a space, so it still takes up a cell.
    if (wch == 8)
        wch = u' ';
    SIZE size{};
    ABCFLOAT abc{};
    if (!GetTextExtentPoint32W(hDC, &wch, 1, &size) || !GetCharABCWidthsFloatW(hDC, wch, wch, &abc))
        return false;
    // B is cut to whole pixels, positive A and C are rounded up, negative ones add nothing, and
    // one pixel is added. With A 0.5, B 6 and C -1 the cell is 6 + 1 + 1 = 8 wide but the advance
    // is ceil(5.5) = 6, so neighbouring cells can overlap.
    float fCell = std::trunc(abc.abcfB);
    if (abc.abcfA > 0.0f)
        fCell += std::ceil(abc.abcfA);
    if (abc.abcfC > 0.0f)
        fCell += std::ceil(abc.abcfC);
    pGlyph->iWidth = int(fCell) + 1;
    pGlyph->iHeight = int(size.cy);
    pGlyph->fAdvance = float(int(std::ceil(abc.abcfA + abc.abcfB + abc.abcfC)));
    // The copy below reads the canvas by the cell's size, so a cell larger than the canvas has to
    // be refused.
    if (pGlyph->iWidth <= 0 || pGlyph->iHeight <= 0 || pGlyph->iWidth > rCanvas.GetWidth() ||
        pGlyph->iHeight > rCanvas.GetHeight())
        return false;
    // The characters share one canvas; without clearing it, pixels left by the one before could
    // count as covered.
    std::memset(rCanvas.GetPointer(), 0, size_t(rCanvas.GetWidth()) * size_t(rCanvas.GetHeight()) * 4);
    TextOutW(hDC, 0, 0, &wch, 1);
    const auto* c_pPixels = static_cast<const DWORD*>(rCanvas.GetPointer());
    pGlyph->kCovered.assign(size_t(pGlyph->iWidth) * size_t(pGlyph->iHeight), 0);
    // White on black gives greys with equal channels, so testing the low byte is enough.
    for (int y = 0; y < pGlyph->iHeight; ++y)
        for (int x = 0; x < pGlyph->iWidth; ++x)
            pGlyph->kCovered[size_t(y * pGlyph->iWidth + x)] = (c_pPixels[y * rCanvas.GetWidth() + x] & 0xFF) ? 1 : 0;
    return true;
}
} // namespace

bool MakeTextMask(const STextMaskFont& c_rFont, const std::u16string& c_rText, bool isMultiLine, float fLimitWidth,
                  float fLimitFrom, STextMask* pMask)
{
    *pMask = STextMask{};
    LOGFONT logFont{};
    logFont.lfHeight = c_rFont.iSize;
    logFont.lfWeight = FW_NORMAL;
    logFont.lfItalic = c_rFont.bItalic;
    logFont.lfCharSet = GetCharsetByCodePage(c_rFont.uCodePage);
    logFont.lfQuality = ANTIALIASED_QUALITY;
    // The structure starts zeroed and its last character is left alone, so a face name that is too
    // long is cut but still terminated.
    std::strncpy(logFont.lfFaceName, c_rFont.strFace.c_str(), LF_FACESIZE - 1);
    HFONT hFont = CreateFontIndirect(&logFont);
    if (!hFont)
        return false;

    constexpr int c_iCanvas = 128;
    CGraphicDib canvas;
    HDC hScreen = GetDC(nullptr);
    const bool isCreated = canvas.Create(hScreen, c_iCanvas, c_iCanvas);
    ReleaseDC(nullptr, hScreen);
    bool isMade = isCreated;
    std::vector<SGlyph> kGlyphs;
    if (isCreated)
    {
        HGDIOBJ hOld = SelectObject(canvas.GetDCHandle(), hFont);
        SetTextColor(canvas.GetDCHandle(), RGB(255, 255, 255));
        SetBkColor(canvas.GetDCHandle(), RGB(0, 0, 0));
        for (char16_t wch : c_rText)
        {
            SGlyph glyph;
            if (!DrawGlyph(canvas, wch, &glyph))
            {
                // One failing character fails the whole text; leaving by break lets the clean-up
                // below run.
                isMade = false;
                break;
            }
            kGlyphs.push_back(std::move(glyph));
        }
        // GDI does not delete a font properly while it is selected, so the old one goes back
        // first.
        SelectObject(canvas.GetDCHandle(), hOld);
    }
    canvas.Destroy();
    DeleteObject(hFont);
    if (!isMade)
        return false;

    // The cells' places: side by side from the pen; where a multi-line text reaches its limit, the next line starts a
    // cell lower.
    float x = 0.0f;
    int y = 0;
    for (const SGlyph& c_rGlyph : kGlyphs)
    {
        // A cell that ends exactly at the limit stays on the line: with fLimitFrom 0 and a limit
        // of 100, a cell 8 wide fits at x = 92 and wraps at x = 93.
        if (isMultiLine && float(c_rGlyph.iWidth) + x + fLimitFrom > fLimitWidth)
        {
            x = 0.0f;
            y += c_rGlyph.iHeight;
        }
        pMask->kGlyphLeft.push_back(int(x));
        pMask->kGlyphTop.push_back(y);
        pMask->kGlyphWidth.push_back(c_rGlyph.iWidth);
        pMask->iWidth = std::max(pMask->iWidth, int(x) + c_rGlyph.iWidth);
        pMask->iHeight = std::max(pMask->iHeight, y + c_rGlyph.iHeight);
        x += c_rGlyph.fAdvance;
    }
    pMask->kCovered.assign(size_t(pMask->iWidth) * size_t(pMask->iHeight), 0);
    for (size_t i = 0; i < kGlyphs.size(); ++i)
    {
        const SGlyph& c_rGlyph = kGlyphs[i];
        // Only covered pixels are written, so the empty part of an overlapping cell does not erase
        // its neighbour.
        for (int gy = 0; gy < c_rGlyph.iHeight; ++gy)
            for (int gx = 0; gx < c_rGlyph.iWidth; ++gx)
                if (c_rGlyph.kCovered[size_t(gy * c_rGlyph.iWidth + gx)])
                    pMask->kCovered[size_t((pMask->kGlyphTop[i] + gy) * pMask->iWidth + pMask->kGlyphLeft[i] + gx)] = 1;
    }
    return true;
}
