#pragma once
// Where GDI fonts get their metrics and glyph pixels. FreeType with fontconfig by default; layout tests inject a
// rasteriser with fixed metrics.
#include "platform/gdi/Gdi.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::gdi
{
// A glyph's coverage (0-255), rows top first, placed relative to the pen on the baseline.
struct SGlyphBitmap
{
    int iLeft = 0; // first column, from the pen x
    int iTop = 0;  // first row, above the baseline
    int iWidth = 0;
    int iRows = 0;
    std::vector<uint8_t> coverage;
};

// One font at one size. Pixels are whole: the cell height is ascent + descent.
class IFontFace
{
public:
    virtual ~IFontFace() = default;
    virtual int GetAscent() const = 0;
    virtual int GetDescent() const = 0;
    // A and C may be negative; A + B + C is the whole advance. False when the character cannot be measured.
    virtual bool GetABCWidths(char32_t ch, ABCFLOAT& abc) = 0;
    virtual bool RenderGlyph(char32_t ch, SGlyphBitmap& bitmap) = 0;
};

class IFontRasterizer
{
public:
    virtual ~IFontRasterizer() = default;
    // The face name is UTF-8. Null when no font can be made.
    virtual std::unique_ptr<IFontFace> OpenFace(const LOGFONTA& logFont, const char* c_szFaceUTF8) = 0;
};

// Fonts made after the call use it; null goes back to FreeType. The rasteriser must outlive those fonts.
void SetFontRasterizer(IFontRasterizer* pRasterizer);
IFontRasterizer& GetFontRasterizer();
IFontRasterizer& GetFreeTypeRasterizer();
} // namespace platform::gdi
