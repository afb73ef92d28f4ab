#pragma once
// The GDI text calls the engine makes: memory device contexts, 32-bit DIB sections, fonts from LOGFONT, text colour
// and background, TextOut, extents and ABC widths. Glyphs come from the font rasteriser (FontRasterizer.h): FreeType
// and fontconfig unless a test injects another one. Handles are checked: a stale or foreign one fails the call.
#include "platform/Types.h"

struct HDC__;
using HDC = HDC__*;
struct HFONT__;
using HFONT = HFONT__*;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;
struct HGDIOBJ__;
using HGDIOBJ = HGDIOBJ__*;
using HANDLE = void*;
using COLORREF = DWORD;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c)
{
    return BYTE(c);
}
constexpr BYTE GetGValue(COLORREF c)
{
    return BYTE(c >> 8);
}
constexpr BYTE GetBValue(COLORREF c)
{
    return BYTE(c >> 16);
}
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

struct SIZE
{
    LONG cx;
    LONG cy;
};

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;

constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE NONANTIALIASED_QUALITY = 3;
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FF_DONTCARE = 0;

constexpr int LF_FACESIZE = 32;

struct LOGFONTA
{
    LONG lfHeight; // > 0: cell height in pixels; < 0: character (em) height; 0: a default size
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE]; // in the code page of lfCharSet
};
using LOGFONT = LOGFONTA;

struct ABCFLOAT
{
    FLOAT abcfA; // left bearing
    FLOAT abcfB; // black box width
    FLOAT abcfC; // right bearing
};

constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;

struct BITMAPINFOHEADER
{
    DWORD biSize;
    LONG biWidth;
    LONG biHeight; // negative: top-down
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD
{
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO
{
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

// The screen's device context stands for every window's: there is no display.
HDC GetDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC hDC);
HDC CreateCompatibleDC(HDC hDC);
BOOL DeleteDC(HDC hDC);

// Only 32-bit uncompressed bitmaps (either row order) are made; the pixels are zeroed.
HBITMAP CreateDIBSection(HDC hDC, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection, DWORD offset);
HFONT CreateFontIndirectA(const LOGFONTA* lplf);
inline HFONT CreateFontIndirect(const LOGFONT* lplf)
{
    return CreateFontIndirectA(lplf);
}
// Returns the object of the same kind selected before; null on failure. An object selected into a context cannot be
// deleted (DeleteObject fails) until it is selected out.
HGDIOBJ SelectObject(HDC hDC, HGDIOBJ hObject);
BOOL DeleteObject(HGDIOBJ hObject);
// Fonts and bitmaps are objects.
inline HGDIOBJ ToGdiObject(HFONT hFont)
{
    return reinterpret_cast<HGDIOBJ>(hFont);
}
inline HGDIOBJ ToGdiObject(HBITMAP hBitmap)
{
    return reinterpret_cast<HGDIOBJ>(hBitmap);
}
inline HGDIOBJ SelectObject(HDC hDC, HFONT hFont)
{
    return SelectObject(hDC, ToGdiObject(hFont));
}
inline HGDIOBJ SelectObject(HDC hDC, HBITMAP hBitmap)
{
    return SelectObject(hDC, ToGdiObject(hBitmap));
}
inline BOOL DeleteObject(HFONT hFont)
{
    return DeleteObject(ToGdiObject(hFont));
}
inline BOOL DeleteObject(HBITMAP hBitmap)
{
    return DeleteObject(ToGdiObject(hBitmap));
}

// Each returns the previous value; CLR_INVALID or 0 for a bad context.
COLORREF SetTextColor(HDC hDC, COLORREF color);
COLORREF SetBkColor(HDC hDC, COLORREF color);
int SetBkMode(HDC hDC, int mode);

// (x, y) is the top-left of the text cell. The opaque mode fills the cell with the background colour first. The
// multi-byte form converts with the code page of the font's character set.
BOOL TextOutA(HDC hDC, int x, int y, const char* lpString, int c);
BOOL TextOutW(HDC hDC, int x, int y, const char16_t* lpString, int c);
BOOL GetTextExtentPoint32A(HDC hDC, const char* lpString, int c, SIZE* psizl);
BOOL GetTextExtentPoint32W(HDC hDC, const char16_t* lpString, int c, SIZE* psizl);
BOOL GetCharABCWidthsFloatW(HDC hDC, UINT iFirst, UINT iLast, ABCFLOAT* lpABC);

namespace platform::gdi
{
// Calls that fail on demand, for tests.
struct SFaults
{
    bool failCreateCompatibleDC = false;
    bool failCreateDIBSection = false;
    bool failCreateFont = false;
    bool failTextExtent = false;
    bool failABCWidths = false;
};
SFaults& Faults();

// The code page the multi-byte calls use for a character set.
UINT CodePageOfCharset(BYTE charset);
// Live device contexts, bitmaps and fonts; tests check that nothing leaks.
int LiveObjectCount();
} // namespace platform::gdi
