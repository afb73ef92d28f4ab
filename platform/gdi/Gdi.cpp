/*
 * Draws and measures text in memory, with heap objects standing behind the GDI handles. Each
 * handle is the address of an object in a live set, and the public calls look it up there before
 * using it. Creation registers an object and deletion removes it; selection counts keep an object
 * alive while a context uses it. Text is turned into code points, measured through the font's face
 * and blended into the selected 32-bit bitmap. The live set, the stock objects and the fault flags
 * are shared by all contexts without a lock, so calls must not overlap between threads.
 */
#include "platform/gdi/Gdi.h"

#include "platform/Charsets.h"
#include "platform/CodePage.h"
#include "platform/gdi/FontRasterizer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>

// Common head of the objects behind handles. Find turns a handle's raw address straight into this
// type, so it must stay the first base of each handle struct. The destructor is virtual because
// Unregister deletes through this type.
struct SGdiObject
{
    enum EKind
    {
        KIND_DC,
        KIND_BITMAP,
        KIND_FONT,
    };
    explicit SGdiObject(EKind k) : kind(k) {}
    virtual ~SGdiObject() = default;
    EKind kind;
    int selectCount = 0; // contexts it is selected into
    // Stock objects are shared, survive DeleteObject and are left out of LiveObjectCount.
    bool stock = false;
};

// Pixels are 32-bit with blue in the low byte, and rows are packed without padding.
struct HBITMAP__ : SGdiObject
{
    HBITMAP__() : SGdiObject(KIND_BITMAP) {}
    int width = 0;
    int height = 0;
    bool topDown = true;
    std::unique_ptr<uint32_t[]> pixels;

    // Takes y counted from the top of the picture, whatever the order in memory: in a bottom-up
    // bitmap 10 rows high, y = 0 is stored row 9. The caller must keep y within the height.
    uint32_t* Row(int y) const { return pixels.get() + size_t(topDown ? y : height - 1 - y) * size_t(width); }
};

// Keeps the LOGFONT because text conversion needs its character set later. The face is set at
// creation, except for the stock font, which FaceOf opens.
struct HFONT__ : SGdiObject
{
    HFONT__() : SGdiObject(KIND_FONT) {}
    LOGFONTA logFont{};
    std::unique_ptr<platform::gdi::IFontFace> face;
};

struct HDC__ : SGdiObject
{
    HDC__() : SGdiObject(KIND_DC) {}
    HBITMAP__* bitmap = nullptr;
    // Null until a font is selected or text first needs one; CurrentFont then fills in the stock
    // font.
    HFONT__* font = nullptr;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
};

namespace
{
// Addresses of the objects that exist now. A handle counts as valid only while it is in here.
std::unordered_set<const SGdiObject*>& LiveObjects()
{
    static std::unordered_set<const SGdiObject*> live;
    return live;
}

// Ownership passes to whoever holds the handle. The insert comes before the release, so an object
// is still freed if the insert throws.
template <typename T>
T* Register(std::unique_ptr<T> object)
{
    LiveObjects().insert(object.get());
    return object.release();
}

void Unregister(SGdiObject* object)
{
    LiveObjects().erase(object);
    delete object;
}

// Looks the address up before reading through it, so a deleted handle is refused without touching
// its memory.
SGdiObject* Find(const void* handle)
{
    auto* object = static_cast<const SGdiObject*>(handle);
    return handle && LiveObjects().count(object) ? const_cast<SGdiObject*>(object) : nullptr;
}

// Also checks the kind, so a font or bitmap handle passed as a context yields null.
HDC__* FindDC(HDC hDC)
{
    SGdiObject* object = Find(hDC);
    return object && object->kind == SGdiObject::KIND_DC ? static_cast<HDC__*>(object) : nullptr;
}

std::unique_ptr<platform::gdi::IFontFace> OpenFace(platform::gdi::IFontRasterizer& rasterizer, const LOGFONTA& logFont)
{
    std::string face;
    const std::string_view name(logFont.lfFaceName);
    // The rasteriser wants UTF-8. A name that does not convert is passed on with its bytes
    // unchanged.
    if (!platform::MultiByteToUTF8(platform::gdi::CodePageOfCharset(logFont.lfCharSet), name, face))
        face.assign(name);
    return rasterizer.OpenFace(logFont, face.c_str());
}

// What a fresh context holds until the caller selects its own: the system font and a 1x1 bitmap. The stock font is
// always FreeType's (an injected rasteriser may be gone before it) and is opened on first use.
HFONT__* StockFont()
{
    static HFONT__* font = nullptr;
    if (!font)
    {
        // The height stays 0, so the rasteriser applies its default cell height.
        auto made = std::make_unique<HFONT__>();
        made->logFont.lfWeight = FW_NORMAL;
        made->stock = true;
        font = Register(std::move(made));
    }
    return font;
}

// Opens the stock font's face on demand, and tries again on the next call if that failed. Other
// fonts already got theirs in CreateFontIndirectA.
platform::gdi::IFontFace* FaceOf(HFONT__& font)
{
    if (!font.face && font.stock)
        font.face = OpenFace(platform::gdi::GetFreeTypeRasterizer(), font.logFont);
    return font.face.get();
}

HBITMAP__* StockBitmap()
{
    static HBITMAP__* bitmap = nullptr;
    if (!bitmap)
    {
        auto made = std::make_unique<HBITMAP__>();
        made->width = made->height = 1;
        made->pixels = std::make_unique<uint32_t[]>(1);
        made->stock = true;
        bitmap = Register(std::move(made));
    }
    return bitmap;
}

// Moves a selection and keeps both counts right; selecting the object already in the slot leaves
// its count unchanged. The slot is a base pointer, so callers copy their typed pointer in and the
// result back out.
void Select(SGdiObject*& slot, SGdiObject* object)
{
    if (slot)
        --slot->selectCount;
    slot = object;
    if (slot)
        ++slot->selectCount;
}

HFONT__* CurrentFont(HDC__& dc)
{
    if (!dc.font)
    {
        // The stock font is really selected, not just returned, so that its count matches the
        // decrement in DeleteDC.
        SGdiObject* slot = nullptr;
        Select(slot, StockFont());
        dc.font = static_cast<HFONT__*>(slot);
    }
    return dc.font;
}

platform::gdi::IFontFace* CurrentFace(HDC__& dc)
{
    return FaceOf(*CurrentFont(dc));
}

// Joins surrogate pairs: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate
// without its partner passes through as its own value.
std::u32string ToCodePoints(const char16_t* text, int count)
{
    std::u32string points;
    for (int i = 0; i < count; ++i)
    {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        {
            points.push_back(0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            ++i;
        }
        else
            points.push_back(unit);
    }
    return points;
}

bool ToWide(const HDC__& dc, const char* text, int count, std::u16string& wide)
{
    // A null text is accepted only with a count of 0. A negative count fails; it does not mean "up
    // to the terminator".
    if (count < 0 || (count > 0 && !text))
        return false;
    const BYTE charset = dc.font ? dc.font->logFont.lfCharSet : ANSI_CHARSET;
    return platform::MultiByteToUTF16(platform::gdi::CodePageOfCharset(charset), std::string_view(text, size_t(count)),
                                      wide);
}

bool Advance(platform::gdi::IFontFace& face, char32_t ch, int& advance)
{
    ABCFLOAT abc{};
    if (!face.GetABCWidths(ch, abc))
        return false;
    // The face reports floats, while the pen moves in whole pixels: a sum of 7.5 becomes 8.
    advance = int(abc.abcfA + abc.abcfB + abc.abcfC + 0.5f);
    return true;
}

// The width is the sum of the advances and the height is that of the font's cell, so an empty text
// measures 0 by the cell height. On failure size is left untouched.
bool Extent(HDC__& dc, const std::u32string& points, SIZE& size)
{
    if (platform::gdi::Faults().failTextExtent)
        return false;
    platform::gdi::IFontFace* face = CurrentFace(dc);
    if (!face)
        return false;
    size.cy = face->GetAscent() + face->GetDescent();
    // A long text may pass the 32-bit range: the width saturates.
    int64_t width = 0;
    for (char32_t ch : points)
    {
        int advance = 0;
        // A character that cannot be measured adds nothing, just as DrawText skips it without
        // moving the pen.
        if (Advance(*face, ch, advance))
            width = std::min<int64_t>(width + advance, INT32_MAX);
    }
    size.cx = LONG(width);
    return true;
}

uint32_t Blend(uint32_t destination, COLORREF color, unsigned coverage)
{
    // COLORREF has red in the low byte and the pixel has blue there, so the channels are listed in
    // pixel order.
    const unsigned source[3] = {GetBValue(color), GetGValue(color), GetRValue(color)};
    uint32_t result = 0;
    for (int channel = 0; channel < 3; ++channel)
    {
        const unsigned d = (destination >> (8 * channel)) & 0xFF;
        // Weighted mean, with 127 added to round. Coverage 255 gives exactly the text colour and 0
        // the old value; black on white at 128 gives (255 * 127 + 127) / 255 = 127. The pixel's
        // top byte comes out as 0.
        const unsigned value = (source[channel] * coverage + d * (255 - coverage) + 127) / 255;
        result |= value << (8 * channel);
    }
    return result;
}

// Clips the rectangle to the bitmap; right and bottom are exclusive.
void FillRect(HBITMAP__& bitmap, int left, int top, int right, int bottom, uint32_t pixel)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, bitmap.width);
    bottom = std::min(bottom, bitmap.height);
    for (int y = top; y < bottom; ++y)
        std::fill(bitmap.Row(y) + left, bitmap.Row(y) + std::max(left, right), pixel);
}

// Paints the background, then each glyph from left to right. The background has to come first, or
// it would cover the text.
BOOL DrawText(HDC__& dc, int x, int y, const std::u32string& points)
{
    platform::gdi::IFontFace* face = CurrentFace(dc);
    if (!face)
        return FALSE;
    HBITMAP__* bitmap = dc.bitmap;
    if (dc.bkMode == OPAQUE && bitmap)
    {
        SIZE size{};
        // When the extent fails, only the background is left out; the glyphs are still drawn.
        if (Extent(dc, points, size))
        {
            const COLORREF bk = dc.bkColor;
            // Swaps red and blue into pixel order: RGB(255, 0, 0) is 0x000000FF as a COLORREF and
            // 0x00FF0000 as a pixel.
            const uint32_t pixel = (uint32_t(GetRValue(bk)) << 16) | (uint32_t(GetGValue(bk)) << 8) | GetBValue(bk);
            FillRect(*bitmap, x, y, x + size.cx, y + size.cy, pixel);
        }
    }
    // y is the top of the cell, but glyphs are placed from the baseline.
    const int baseline = y + face->GetAscent();
    int pen = x;
    for (char32_t ch : points)
    {
        int advance = 0;
        platform::gdi::SGlyphBitmap glyph;
        if (!Advance(*face, ch, advance) || !face->RenderGlyph(ch, glyph))
            continue;
        if (bitmap)
        {
            for (int row = 0; row < glyph.iRows; ++row)
            {
                // iTop counts upwards: with y = 10 and ascent 13 the baseline is 23, and a glyph
                // with iTop 12 starts on row 11.
                const int py = baseline - glyph.iTop + row;
                if (py < 0 || py >= bitmap->height)
                    continue;
                uint32_t* line = bitmap->Row(py);
                for (int col = 0; col < glyph.iWidth; ++col)
                {
                    // iLeft can be negative, so a glyph may reach back under the one before it;
                    // blending keeps what is already there.
                    const int px = pen + glyph.iLeft + col;
                    const unsigned coverage = glyph.coverage[size_t(row) * size_t(glyph.iWidth) + size_t(col)];
                    if (px >= 0 && px < bitmap->width && coverage)
                        line[px] = Blend(line[px], dc.textColor, coverage);
                }
            }
        }
        // The pen moves by the advance, not by the width of the glyph's pixels, so blanks take up
        // room too.
        pen += advance;
    }
    return TRUE;
}
} // namespace

// Each call makes a new context, which the caller must give back through ReleaseDC or DeleteDC.
HDC GetDC(HWND)
{
    return CreateCompatibleDC(nullptr);
}

int ReleaseDC(HWND, HDC hDC)
{
    return DeleteDC(hDC);
}

// hDC is only checked: null is accepted, a stale handle fails, and nothing is copied from it. The
// new context starts with the stock bitmap.
HDC CreateCompatibleDC(HDC hDC)
{
    if (platform::gdi::Faults().failCreateCompatibleDC || (hDC && !FindDC(hDC)))
        return nullptr;
    auto dc = std::make_unique<HDC__>();
    SGdiObject* slot = nullptr;
    Select(slot, StockBitmap());
    dc->bitmap = static_cast<HBITMAP__*>(slot);
    return Register(std::move(dc));
}

BOOL DeleteDC(HDC hDC)
{
    HDC__* dc = FindDC(hDC);
    if (!dc)
        return FALSE;
    // Gives back the selections first, so the font and bitmap can be deleted once the context is
    // gone.
    if (dc->bitmap)
        --dc->bitmap->selectCount;
    if (dc->font)
        --dc->font->selectCount;
    Unregister(dc);
    return TRUE;
}

HBITMAP CreateDIBSection(HDC hDC, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection, DWORD)
{
    // Cleared before the checks, so a failing call leaves null there.
    if (ppvBits)
        *ppvBits = nullptr;
    if (platform::gdi::Faults().failCreateDIBSection || !pbmi || usage != DIB_RGB_COLORS || hSection)
        return nullptr;
    const BITMAPINFOHEADER& header = pbmi->bmiHeader;
    const int64_t width = header.biWidth;
    // Widened before the sign is flipped, since the lowest 32-bit height has no positive
    // counterpart in 32 bits.
    const int64_t height = header.biHeight < 0 ? -int64_t(header.biHeight) : header.biHeight;
    // At most 2^28 pixels, which is 1 GiB at four bytes each. The product is formed in 64 bits, so
    // it cannot wrap past the limit.
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biBitCount != 32 || header.biCompression != BI_RGB ||
        width <= 0 || height <= 0 || width * height > (int64_t(1) << 28))
        return nullptr;
    auto bitmap = std::make_unique<HBITMAP__>();
    bitmap->width = int(width);
    bitmap->height = int(height);
    bitmap->topDown = header.biHeight < 0;
    bitmap->pixels = std::make_unique<uint32_t[]>(size_t(width * height));
    // The caller draws through this pointer, but the bitmap owns the memory; the pointer dies with
    // DeleteObject.
    if (ppvBits)
        *ppvBits = bitmap->pixels.get();
    return Register(std::move(bitmap));
}

HFONT CreateFontIndirectA(const LOGFONTA* lplf)
{
    // A cell taller than any screen is refused: the metrics of such a face leave the 32-bit range.
    constexpr LONG c_lMaxHeight = 16384;
    if (!lplf || platform::gdi::Faults().failCreateFont || lplf->lfHeight > c_lMaxHeight ||
        lplf->lfHeight < -c_lMaxHeight)
        return nullptr;
    auto font = std::make_unique<HFONT__>();
    font->logFont = *lplf;
    // Forces a terminator, because OpenFace reads the name up to its end.
    font->logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    // The rasteriser is chosen here once; a later SetFontRasterizer does not affect this font.
    font->face = OpenFace(platform::gdi::GetFontRasterizer(), font->logFont);
    if (!font->face)
        return nullptr;
    return Register(std::move(font));
}

// Handles fonts and bitmaps; a context passed as the object gives null.
HGDIOBJ SelectObject(HDC hDC, HGDIOBJ hObject)
{
    HDC__* dc = FindDC(hDC);
    SGdiObject* object = Find(hObject);
    if (!dc || !object)
        return nullptr;
    if (object->kind == SGdiObject::KIND_FONT)
    {
        // A context without a font reports the stock one, so the caller can restore the returned
        // handle in the usual way.
        HFONT__* previous = dc->font ? dc->font : StockFont();
        SGdiObject* slot = dc->font;
        Select(slot, object);
        dc->font = static_cast<HFONT__*>(slot);
        return ToGdiObject(previous);
    }
    if (object->kind == SGdiObject::KIND_BITMAP)
    {
        HBITMAP__* previous = dc->bitmap;
        SGdiObject* slot = dc->bitmap;
        Select(slot, object);
        dc->bitmap = static_cast<HBITMAP__*>(slot);
        return ToGdiObject(previous);
    }
    return nullptr;
}

// Refuses contexts, which go through DeleteDC, and anything still selected. An unselected stock
// object reports success but stays alive.
BOOL DeleteObject(HGDIOBJ hObject)
{
    SGdiObject* object = Find(hObject);
    if (!object || object->kind == SGdiObject::KIND_DC || object->selectCount > 0)
        return FALSE;
    if (!object->stock)
        Unregister(object);
    return TRUE;
}

COLORREF SetTextColor(HDC hDC, COLORREF color)
{
    HDC__* dc = FindDC(hDC);
    if (!dc)
        return CLR_INVALID;
    // Keeping 24 bits means that a returned previous colour cannot be mistaken for CLR_INVALID.
    return std::exchange(dc->textColor, color & 0x00FFFFFF);
}

COLORREF SetBkColor(HDC hDC, COLORREF color)
{
    HDC__* dc = FindDC(hDC);
    if (!dc)
        return CLR_INVALID;
    return std::exchange(dc->bkColor, color & 0x00FFFFFF);
}

int SetBkMode(HDC hDC, int mode)
{
    HDC__* dc = FindDC(hDC);
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    // The stored mode is 1 or 2, so a result of 0 can only mean failure.
    return std::exchange(dc->bkMode, mode);
}

// c counts bytes, which are converted with the code page of the selected font before drawing.
BOOL TextOutA(HDC hDC, int x, int y, const char* lpString, int c)
{
    HDC__* dc = FindDC(hDC);
    std::u16string wide;
    if (!dc || !ToWide(*dc, lpString, c, wide))
        return FALSE;
    return DrawText(*dc, x, y, ToCodePoints(wide.data(), int(wide.size())));
}

// c counts UTF-16 units, so a surrogate pair counts as two.
BOOL TextOutW(HDC hDC, int x, int y, const char16_t* lpString, int c)
{
    HDC__* dc = FindDC(hDC);
    if (!dc || c < 0 || (c > 0 && !lpString))
        return FALSE;
    return DrawText(*dc, x, y, ToCodePoints(lpString, c));
}

// Converts as TextOutA does, so the measured width is for the same characters that would be drawn.
BOOL GetTextExtentPoint32A(HDC hDC, const char* lpString, int c, SIZE* psizl)
{
    HDC__* dc = FindDC(hDC);
    std::u16string wide;
    if (!dc || !psizl || !ToWide(*dc, lpString, c, wide))
        return FALSE;
    return Extent(*dc, ToCodePoints(wide.data(), int(wide.size())), *psizl);
}

BOOL GetTextExtentPoint32W(HDC hDC, const char16_t* lpString, int c, SIZE* psizl)
{
    HDC__* dc = FindDC(hDC);
    if (!dc || !psizl || c < 0 || (c > 0 && !lpString))
        return FALSE;
    return Extent(*dc, ToCodePoints(lpString, c), *psizl);
}

// The codes are used directly as code points. lpABC needs room for iLast - iFirst + 1 entries;
// when one character fails, the entries before it have already been written.
BOOL GetCharABCWidthsFloatW(HDC hDC, UINT iFirst, UINT iLast, ABCFLOAT* lpABC)
{
    HDC__* dc = FindDC(hDC);
    if (!dc || !lpABC || iLast < iFirst || platform::gdi::Faults().failABCWidths)
        return FALSE;
    platform::gdi::IFontFace* face = CurrentFace(*dc);
    if (!face)
        return FALSE;
    for (UINT ch = iFirst; ch <= iLast; ++ch)
        if (!face->GetABCWidths(char32_t(ch), lpABC[ch - iFirst]))
            return FALSE;
    return TRUE;
}

namespace platform::gdi
{
// Callers change the flags through the reference, and a flag stays in force until it is cleared.
SFaults& Faults()
{
    static SFaults faults;
    return faults;
}

// Used for both the face name and the text, so the two are read alike. Character sets not listed
// fall back to 1252.
UINT CodePageOfCharset(BYTE charset)
{
    switch (charset)
    {
    case SHIFTJIS_CHARSET:
        return 932;
    case HANGUL_CHARSET:
        return 949;
    case GB2312_CHARSET:
        return 936;
    case CHINESEBIG5_CHARSET:
        return 950;
    case GREEK_CHARSET:
        return 1253;
    case TURKISH_CHARSET:
        return 1254;
    case VIETNAMESE_CHARSET:
        return 1258;
    case HEBREW_CHARSET:
        return 1255;
    case ARABIC_CHARSET:
        return 1256;
    case BALTIC_CHARSET:
        return 1257;
    case RUSSIAN_CHARSET:
        return 1251;
    case THAI_CHARSET:
        return 874;
    case EASTEUROPE_CHARSET:
        return 1250;
    default:
        return 1252;
    }
}

int LiveObjectCount()
{
    // Stock objects appear on first use and stay, so counting them would look like a leak.
    return int(std::count_if(LiveObjects().begin(), LiveObjects().end(),
                             [](const SGdiObject* object) { return !object->stock; }));
}

namespace
{
// Not owned; null selects FreeType.
IFontRasterizer* g_rasterizer = nullptr;
}

void SetFontRasterizer(IFontRasterizer* pRasterizer)
{
    g_rasterizer = pRasterizer;
}

IFontRasterizer& GetFontRasterizer()
{
    return g_rasterizer ? *g_rasterizer : GetFreeTypeRasterizer();
}
} // namespace platform::gdi
