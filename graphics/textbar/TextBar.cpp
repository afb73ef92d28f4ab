/*
 * Adds a font to the bar's canvas and draws text with it. The base class's Create calls OnCreate
 * once the canvas exists, and the font is made and selected there, so drawing, colour and
 * measuring come after a successful Create.
 */
#include "graphics/textbar/TextBar.h"

#include "foundation/codepage/CodePage.h"

#include <cstring>
#include <string>

CTextBar::CTextBar(int iFontHeight, bool isBold) : m_fontSize(iFontHeight), m_isBold(isBold)
{
}

CTextBar::~CTextBar()
{
    // GDI does not delete a font that is still selected into a context, so the former one is put
    // back first.
    if (m_hOldFont && m_dib.GetDCHandle())
        SelectObject(m_dib.GetDCHandle(), m_hOldFont);
    if (m_hFont)
        DeleteObject(m_hFont);
}

void CTextBar::OnCreate()
{
    m_dib.SetBkMode(TRANSPARENT);

    const UINT uCodePage = GetDefaultCodePage();
    LOGFONT logFont{};
    logFont.lfHeight = m_fontSize;
    logFont.lfWeight = m_isBold ? FW_BOLD : FW_NORMAL;
    logFont.lfCharSet = GetCharsetByCodePage(uCodePage);
    logFont.lfQuality = ANTIALIASED_QUALITY;
    const std::string face = GetFontFaceByCodePage(uCodePage);
    // The structure starts zeroed and at most LF_FACESIZE - 1 characters are copied, so a long
    // name still ends in a zero.
    std::strncpy(logFont.lfFaceName, face.c_str(), LF_FACESIZE - 1);

    if (m_hOldFont)
        SelectObject(m_dib.GetDCHandle(), m_hOldFont);
    if (m_hFont)
        DeleteObject(m_hFont);
    m_hFont = CreateFontIndirect(&logFont);
    m_hOldFont = m_hFont ? SelectObject(m_dib.GetDCHandle(), m_hFont) : nullptr;
}

void CTextBar::TextOut(int ix, int iy, const char* c_szText)
{
    m_dib.TextOut(ix, iy, c_szText ? c_szText : "");
    Invalidate();
}

void CTextBar::SetTextColor(int r, int g, int b)
{
    ::SetTextColor(m_dib.GetDCHandle(), RGB(BYTE(r), BYTE(g), BYTE(b)));
}

void CTextBar::GetTextExtent(const char* c_szText, SIZE* p_size)
{
    if (!p_size)
        return;
    *p_size = {0, 0};
    if (c_szText)
        GetTextExtentPoint32A(m_dib.GetDCHandle(), c_szText, int(std::strlen(c_szText)), p_size);
}
