#include "graphics/font/DefaultFont.h"

#include <string>

namespace
{
// GulimChe at size 12, in code page 949.
constexpr const char* c_szInitialFontName = "\xB1\xBC\xB8\xB2\xC3\xBC:12.fnt";
constexpr const char* c_szInitialItalicFontName = "\xB1\xBC\xB8\xB2\xC3\xBC:12i.fnt";

struct SDefaultFonts
{
    std::string strFontName = c_szInitialFontName;
    std::string strItalicFontName = c_szInitialItalicFontName;
    CGraphicText* pFont = nullptr;
    CGraphicText* pItalicFont = nullptr;
    bool bReload = false;
};

SDefaultFonts& Fonts()
{
    static SDefaultFonts s_fonts;
    return s_fonts;
}

// Takes a reference on the new resource, then lets the previous one go.
void Replace(IDefaultFontSource& rSource, CGraphicText** ppSlot, const std::string& c_rName)
{
    CGraphicText* pNew = rSource.GetFontResource(c_rName.c_str());
    if (pNew)
        rSource.AddReference(pNew);
    if (*ppSlot)
        rSource.Release(*ppSlot);
    *ppSlot = pNew;
}

void __ReloadDefaultFonts()
{
    SDefaultFonts& fonts = Fonts();
    fonts.bReload = false;
    IDefaultFontSource* pSource = IDefaultFontSource::InstancePtr();
    if (!pSource)
        return;
    Replace(*pSource, &fonts.pFont, fonts.strFontName);
    Replace(*pSource, &fonts.pItalicFont, fonts.strItalicFontName);
}
} // namespace

void SetDefaultFontName(const char* c_szFontName)
{
    SDefaultFonts& fonts = Fonts();
    const std::string name = c_szFontName ? c_szFontName : "";
    fonts.strFontName = name + ".fnt";
    fonts.strItalicFontName = name.find(':') != std::string::npos ? name + "i.fnt" : name + ".fnt";
    fonts.bReload = true;
}

const char* GetDefaultFontName()
{
    return Fonts().strFontName.c_str();
}

const char* GetDefaultItalicFontName()
{
    return Fonts().strItalicFontName.c_str();
}

CGraphicText* GetDefaultFont()
{
    if (!Fonts().pFont || Fonts().bReload)
        __ReloadDefaultFonts();
    return Fonts().pFont;
}

CGraphicText* GetDefaultItalicFont()
{
    if (!Fonts().pItalicFont || Fonts().bReload)
        __ReloadDefaultFonts();
    return Fonts().pItalicFont;
}

void ForgetDefaultFont()
{
    Fonts().pFont = nullptr;
}

void ReleaseDefaultFont()
{
    SDefaultFonts& fonts = Fonts();
    // The italic font keeps its reference, but not its pointer: the resources go after this, and a later reload
    // would release a resource that no longer exists.
    fonts.pItalicFont = nullptr;
    if (!fonts.pFont)
        return;
    if (IDefaultFontSource* pSource = IDefaultFontSource::InstancePtr())
        pSource->Release(fonts.pFont);
    fonts.pFont = nullptr;
}

namespace default_font
{
void Reset()
{
    Fonts() = SDefaultFonts{};
}
} // namespace default_font
