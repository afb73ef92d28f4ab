/*
 * Owns a memory device context and the bitmap selected into it, and draws text there through GDI.
 * Create starts with Destroy, and after a failure Destroy still frees whatever had been made.
 */
#include "graphics/font/GraphicDib.h"

#include <cstring>

CGraphicDib::~CGraphicDib()
{
    Destroy();
}

bool CGraphicDib::Create(HDC hDC, int iWidth, int iHeight)
{
    Destroy();
    m_iWidth = iWidth;
    m_iHeight = iHeight;

    m_hDC = CreateCompatibleDC(hDC);
    if (!m_hDC)
        return false;

    m_bmi = {};
    m_bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    m_bmi.bmiHeader.biWidth = iWidth;
    // A negative height makes the rows run top down, so pixel (x, y) is at index y * width + x of
    // the buffer.
    m_bmi.bmiHeader.biHeight = -iHeight;
    m_bmi.bmiHeader.biPlanes = 1;
    m_bmi.bmiHeader.biBitCount = 32;
    m_bmi.bmiHeader.biCompression = BI_RGB;
    m_hBmp = CreateDIBSection(m_hDC, &m_bmi, DIB_RGB_COLORS, &m_pvBuf, nullptr, 0);
    if (!m_hBmp)
        return false;

    // The context's first bitmap is kept because Destroy has to select it back.
    m_hOldBmp = SelectObject(m_hDC, m_hBmp);
    ::SetTextColor(m_hDC, RGB(255, 255, 255));
    return true;
}

void CGraphicDib::Destroy()
{
    // The bitmap is selected out before it is deleted: GDI refuses to delete a selected bitmap.
    if (m_hDC)
    {
        if (m_hOldBmp)
            SelectObject(m_hDC, m_hOldBmp);
        DeleteDC(m_hDC);
    }
    if (m_hBmp)
        DeleteObject(m_hBmp);
    m_hDC = nullptr;
    m_hBmp = nullptr;
    m_hOldBmp = nullptr;
    m_pvBuf = nullptr;
    m_iWidth = 0;
    m_iHeight = 0;
}

void CGraphicDib::SetBkMode(int iBkMode)
{
    ::SetBkMode(m_hDC, iBkMode);
}

void CGraphicDib::TextOut(int ix, int iy, const char* c_szText)
{
    ::SetBkColor(m_hDC, RGB(0, 0, 0));
    ::TextOutA(m_hDC, ix, iy, c_szText, int(std::strlen(c_szText)));
}
