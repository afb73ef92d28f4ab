/*
 * Draws glyphs on demand into a GDI canvas and packs them in rows on texture pages of the same
 * size. GetCharacterInfo looks a glyph up by code page and character; on a miss the glyph is
 * measured, drawn at the m_x, m_y cursor and recorded with its page and texture coordinates.
 * Drawing touches only the canvas and sets m_isDirty, so UpdateTexture must run before new glyphs
 * appear in the last page. Once that page is full it is uploaded a final time and a new one is
 * begun.
 */
#include "graphics/font/GraphicFontTexture.h"

#include "foundation/codepage/CodePage.h"
#include "graphics/font/GlyphPageWhite.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr DWORD c_dwPageFilter = 3;
constexpr int c_iSmallPage = 256;
constexpr int c_iLargePage = 512;
} // namespace

CGraphicFontTexture::~CGraphicFontTexture()
{
    Destroy();
}

void CGraphicFontTexture::Destroy()
{
    // A font must be out of the device context before DeleteObject, and the context must still
    // exist to take the old font back, so this precedes both the canvas and the font cleanup.
    if (m_dib.GetDCHandle() && m_hFontOld)
        SelectObject(m_dib.GetDCHandle(), m_hFontOld);
    m_dib.Destroy();

    m_lpd3dTexture = nullptr;
    m_pFontTextureVector.clear();
    m_charInfoMap.clear();
    for (auto& [codePage, hFont] : m_fontMap)
        DeleteObject(hFont);
    m_fontMap.clear();

    m_hFontOld = nullptr;
    m_hFont = nullptr;
    m_x = m_y = m_step = 0;
    m_isDirty = false;
    m_bItalic = false;
    Initialize();
}

bool CGraphicFontTexture::Create(const char* c_szFontName, int iFontSize, bool bItalic)
{
    Destroy();
    m_fontName.assign(c_szFontName ? c_szFontName : "");
    if (m_fontName.size() > size_t(c_iMaxFaceLength))
        m_fontName.resize(size_t(c_iMaxFaceLength));
    m_fontSize = iFontSize;
    m_bItalic = bItalic;

    // A limit has to exceed 512 to give a large page: 2048 gives 512, while exactly 512 gives 256.
    const int width = GetMaxTextureWidth() > DWORD(c_iLargePage) ? c_iLargePage : c_iSmallPage;
    const int height = GetMaxTextureHeight() > DWORD(c_iLargePage) ? c_iLargePage : c_iSmallPage;

    HDC hDC = GetDC(ms_hWnd);
    const bool created = m_dib.Create(hDC, width, height);
    ReleaseDC(ms_hWnd, hDC);
    if (!created)
        return false;

    HDC hCanvas = m_dib.GetDCHandle();
    m_hFont = GetFont(WORD(GetDefaultCodePage()));
    if (!m_hFont)
        return false;
    m_hFontOld = SelectObject(hCanvas, m_hFont);
    SetTextColor(hCanvas, RGB(255, 255, 255));
    SetBkColor(hCanvas, RGB(0, 0, 0));

    return AppendTexture();
}

// One font per code page, made on first use and owned by m_fontMap until Destroy. A failed
// creation isn't stored, so the next call tries again.
HFONT CGraphicFontTexture::GetFont(WORD wCodePage)
{
    if (auto it = m_fontMap.find(wCodePage); it != m_fontMap.end())
        return it->second;

    LOGFONT logFont{};
    logFont.lfHeight = m_fontSize;
    logFont.lfWeight = FW_NORMAL;
    logFont.lfItalic = m_bItalic;
    logFont.lfCharSet = GetCharsetByCodePage(wCodePage);
    logFont.lfOutPrecision = OUT_DEFAULT_PRECIS;
    logFont.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    logFont.lfQuality = ANTIALIASED_QUALITY;
    logFont.lfPitchAndFamily = DEFAULT_PITCH;
    std::strncpy(logFont.lfFaceName, m_fontName.c_str(), LF_FACESIZE - 1);

    HFONT hFont = CreateFontIndirect(&logFont);
    if (hFont)
        m_fontMap.emplace(wCodePage, hFont);
    return hFont;
}

bool CGraphicFontTexture::AppendTexture()
{
    auto page = std::make_unique<CGraphicImageTexture>();
    if (!page->Create(UINT(m_dib.GetWidth()), UINT(m_dib.GetHeight()), D3DFMT_A4R4G4B4, c_dwPageFilter))
        return false;
    m_pFontTextureVector.push_back(std::move(page));
    // The next copy gives the new page its white block.
    m_isDirty = true;
    return true;
}

bool CGraphicFontTexture::UpdateTexture()
{
    if (!m_isDirty)
        return true;
    m_isDirty = false;
    if (m_pFontTextureVector.empty())
        return false;

    CGraphicImageTexture& page = *m_pFontTextureVector.back();
    int pitch = 0;
    void* pvBits = nullptr;
    if (!page.Lock(&pitch, &pvBits))
        return false;
    const int width = m_dib.GetWidth();
    const auto* source = static_cast<const DWORD*>(m_dib.GetPointer());
    auto* destination = static_cast<BYTE*>(pvBits);
    for (int y = 0; y < m_dib.GetHeight(); ++y)
    {
        auto* row = reinterpret_cast<WORD*>(destination + std::ptrdiff_t(y) * pitch);
        const DWORD* line = source + std::ptrdiff_t(y) * width;
        // A glyph cell on the canvas holds 0x0000FFFF or 0, so the low word is already an A4R4G4B4
        // texel: opaque white or fully transparent.
        for (int x = 0; x < width; ++x)
            row[x] = WORD(line[x]);
    }
    // Written after the copy, which would otherwise overwrite the corner with canvas pixels.
    for (int y = m_dib.GetHeight() - c_iGlyphPageWhiteBlock; y < m_dib.GetHeight(); ++y)
    {
        auto* row = reinterpret_cast<WORD*>(destination + std::ptrdiff_t(y) * pitch);
        std::fill_n(row + width - c_iGlyphPageWhiteBlock, c_iGlyphPageWhiteBlock, WORD(0xFFFF));
    }
    page.Unlock();
    return true;
}

void CGraphicFontTexture::SelectTexture(DWORD dwTexture)
{
    if (dwTexture >= m_pFontTextureVector.size())
        return;
    m_lpd3dTexture = ComPtr<IDirect3DTexture8>(m_pFontTextureVector[dwTexture]->GetD3DTexture());
}

D3DXVECTOR2 GetGlyphPageWhiteTexCoord(const CGraphicFontTexture& c_rFont)
{
    const float width = float(c_rFont.GetCanvas().GetWidth());
    const float height = float(c_rFont.GetCanvas().GetHeight());
    // The block's middle is one texel in from both edges: 255 / 256 = 0.99609375 on a page of 256.
    return {(width - c_iGlyphPageWhiteBlock / 2) / width, (height - c_iGlyphPageWhiteBlock / 2) / height};
}

CGraphicFontTexture::SCharacterInfo* CGraphicFontTexture::GetCharacterInfo(WORD wCodePage, char16_t wch)
{
    const TCharacterKey key(wCodePage, wch);
    if (auto it = m_charInfoMap.find(key); it != m_charInfoMap.end())
        return &it->second;
    return UpdateCharacterInfomation(key);
}

CGraphicFontTexture::SCharacterInfo* CGraphicFontTexture::UpdateCharacterInfomation(const TCharacterKey& c_rKey)
{
    HDC hDC = m_dib.GetDCHandle();
    if (!hDC || m_pFontTextureVector.empty())
        return nullptr;
    HFONT hFont = GetFont(c_rKey.first);
    if (!hFont)
        return nullptr;
    SelectObject(hDC, hFont);

    // A backspace is measured and drawn as a space but filed under its own code.
    const char16_t wch = c_rKey.second == 8 ? u' ' : c_rKey.second;
    SIZE size{};
    ABCFLOAT abc{};
    if (!GetTextExtentPoint32W(hDC, &wch, 1, &size) || !GetCharABCWidthsFloatW(hDC, wch, wch, &abc))
        return nullptr;

    // The cell holds the glyph with its positive side bearings plus one spare column. With A 0.5,
    // B 6.75 and C 0.5 the width is 6 + 1 + 1 + 1 = 9, while the advance rounds the sum 7.75 up to
    // 8.
    float cellWidth = std::trunc(abc.abcfB);
    if (abc.abcfA > 0.0f)
        cellWidth += std::ceil(abc.abcfA);
    if (abc.abcfC > 0.0f)
        cellWidth += std::ceil(abc.abcfC);
    const int width = int(cellWidth) + 1;
    const int height = int(size.cy);
    const float advance = float(int(std::ceil(abc.abcfA + abc.abcfB + abc.abcfC)));

    const int pageWidth = m_dib.GetWidth();
    const int pageHeight = m_dib.GetHeight();
    // A glyph no empty page can hold would open pages without end.
    if (width >= pageWidth - 1 || height >= pageHeight - 1 || height <= 0)
        return nullptr;

    // The last two columns stay free for the white block: on a page of 256, a cell ends at column
    // 253 at most. A new row starts one pixel below the tallest glyph of the old one.
    if (m_x + width >= pageWidth - 1)
    {
        m_y += m_step + 1;
        m_step = 0;
        m_x = 0;
    }
    // Also checked without a new row: a glyph taller than the row must not run past the canvas.
    if (m_y + height >= pageHeight - 1)
    {
        // The order matters: UpdateTexture writes to the last page, so the full canvas must be
        // uploaded before AppendTexture adds another.
        if (!UpdateTexture() || !AppendTexture())
            return nullptr;
        m_x = 0;
        m_y = 0;
        m_step = 0;
    }

    TextOutW(hDC, m_x, m_y, &wch, 1);

    auto* pixels = static_cast<DWORD*>(m_dib.GetPointer());
    for (int y = m_y; y < m_y + height; ++y)
    {
        DWORD* row = pixels + std::ptrdiff_t(y) * pageWidth;
        // Antialiased grey becomes all or nothing here: a blue byte other than 0 turns the pixel
        // fully on.
        for (int x = m_x; x < m_x + width; ++x)
            row[x] = (row[x] & 0xFF) ? 0x0000FFFF : 0;
    }

    SCharacterInfo info{};
    info.index = short(m_pFontTextureVector.size() - 1);
    info.width = short(width);
    info.height = short(height);
    info.left = float(m_x) / float(pageWidth);
    info.top = float(m_y) / float(pageHeight);
    info.right = float(m_x + width) / float(pageWidth);
    info.bottom = float(m_y + height) / float(pageHeight);
    info.advance = advance;

    m_x += width;
    m_step = std::max(m_step, height);
    m_isDirty = true;
    // The pointer refers into m_charInfoMap, which Destroy clears, so it must not be kept beyond
    // that.
    return &m_charInfoMap.emplace(c_rKey, info).first->second;
}
