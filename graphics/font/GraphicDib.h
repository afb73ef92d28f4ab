#pragma once
// A GDI memory device context with a 32-bit top-down DIB section selected into it: the canvas text is drawn on
// before it is copied into textures.
#include "platform/gdi/Gdi.h"

class CGraphicDib
{
public:
    CGraphicDib() = default;
    virtual ~CGraphicDib();
    CGraphicDib(const CGraphicDib&) = delete;
    CGraphicDib& operator=(const CGraphicDib&) = delete;

    // Replaces any previous bitmap; the text colour starts white.
    bool Create(HDC hDC, int iWidth, int iHeight);
    void Destroy();

    int GetWidth() const { return m_iWidth; }
    int GetHeight() const { return m_iHeight; }
    // 4 bytes a pixel, blue first, rows of GetWidth pixels, the top row first.
    void* GetPointer() const { return m_pvBuf; }
    HDC GetDCHandle() const { return m_hDC; }

    void SetBkMode(int iBkMode);
    // Black background (shown in the opaque mode), the selected font and text colour.
    void TextOut(int ix, int iy, const char* c_szText);

protected:
    HDC m_hDC = nullptr;
    HBITMAP m_hBmp = nullptr;
    HGDIOBJ m_hOldBmp = nullptr;
    BITMAPINFO m_bmi{};
    int m_iWidth = 0;
    int m_iHeight = 0;
    void* m_pvBuf = nullptr;
};
