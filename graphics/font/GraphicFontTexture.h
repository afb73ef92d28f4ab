#pragma once
// The glyph cache of one font: characters are drawn with GDI on a canvas the first time they are needed, one GDI font
// per code page, and copied into 16-bit texture pages; each (code page, character) keeps its cell in a page.
#include "graphics/font/GraphicDib.h"
#include "graphics/texture/GraphicImageTexture.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CGraphicFontTexture : public CGraphicTexture
{
public:
    using TCharacterKey = std::pair<WORD, char16_t>; // code page, UTF-16 code unit

    struct SCharacterInfo
    {
        short index;  // page
        short width;  // cell, pixels
        short height; // cell, pixels
        float left;   // texture coordinates of the cell in its page
        float top;
        float right;
        float bottom;
        float advance; // whole pixels
    };

    static constexpr int c_iMaxFaceLength = 31;

    CGraphicFontTexture() = default;
    ~CGraphicFontTexture() override;

    void Destroy();
    bool Create(const char* c_szFontName, int iFontSize, bool bItalic);

    bool IsEmpty() const override { return m_fontMap.empty(); }

    // Null when the character cannot be measured or no page has room for it.
    SCharacterInfo* GetCharacterInfo(WORD wCodePage, char16_t wch);
    // Copies the canvas into the last page once glyphs were added; true when there was nothing to do.
    bool UpdateTexture();
    void SelectTexture(DWORD dwTexture);

    size_t GetPageCount() const { return m_pFontTextureVector.size(); }
    CGraphicImageTexture* GetPage(size_t uIndex) const { return m_pFontTextureVector[uIndex].get(); }
    const CGraphicDib& GetCanvas() const { return m_dib; }
    const char* GetFontName() const { return m_fontName.c_str(); }
    int GetFontSize() const { return m_fontSize; }
    bool IsItalic() const { return m_bItalic; }

private:
    SCharacterInfo* UpdateCharacterInfomation(const TCharacterKey& c_rKey);
    bool AppendTexture();
    HFONT GetFont(WORD wCodePage);

    CGraphicDib m_dib;
    std::vector<std::unique_ptr<CGraphicImageTexture>> m_pFontTextureVector;
    std::map<TCharacterKey, SCharacterInfo> m_charInfoMap;
    std::map<WORD, HFONT> m_fontMap;
    HGDIOBJ m_hFontOld = nullptr;
    HFONT m_hFont = nullptr;

    int m_x = 0;
    int m_y = 0;
    int m_step = 0; // height of the tallest glyph of the current row
    bool m_isDirty = false;

    std::string m_fontName;
    int m_fontSize = 0;
    bool m_bItalic = false;
};
