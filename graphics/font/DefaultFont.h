#pragma once
// The default font and its italic twin, named "face:size.fnt" (the italic one "face:sizei.fnt"), fetched from the
// resource manager when first asked for after the names change.
#include "foundation/base/Singleton.h"

class CGraphicText;

// Where the font resources come from: the resource manager, through whoever registers this.
class IDefaultFontSource : public TAbstractSingleton<IDefaultFontSource>
{
public:
    // The resource of that name, or null; the caller takes its own reference.
    virtual CGraphicText* GetFontResource(const char* c_szFileName) = 0;
    virtual void AddReference(CGraphicText* pFont) = 0;
    virtual void Release(CGraphicText* pFont) = 0;
};

// name + ".fnt"; the italic one name + "i.fnt" when the name holds a ':' (face:size), else the same as the default.
void SetDefaultFontName(const char* c_szFontName);
const char* GetDefaultFontName();
const char* GetDefaultItalicFontName();

// Null when no source is registered or it has no such font.
CGraphicText* GetDefaultFont();
CGraphicText* GetDefaultItalicFont();

// Drops the default font without releasing it: the device it was made for is gone.
void ForgetDefaultFont();
// Releases the default font; the italic one keeps its reference but is dropped, so the next call fetches it anew.
void ReleaseDefaultFont();

namespace default_font
{
// Back to the initial names with no resources held. For tests.
void Reset();
} // namespace default_font
