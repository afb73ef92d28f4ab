#pragma once
// A GDI drawing surface shown on screen: a 32-bit canvas cut into tiles of at most 256 pixels, each with its own
// texture; every change uploads the whole canvas.
#include "graphics/font/GraphicDib.h"
#include "graphics/textbar/BlockTexture.h"

#include <memory>
#include <vector>

class CDibBar
{
public:
    static constexpr int c_iTileSize = 256;

    CDibBar() = default;
    virtual ~CDibBar();
    CDibBar(const CDibBar&) = delete;
    CDibBar& operator=(const CDibBar&) = delete;

    // A null context stands for the screen. A tile whose texture cannot be made is left out (logged): the bar shows
    // nothing there.
    bool Create(HDC hDC, DWORD dwWidth, DWORD dwHeight);
    void Invalidate();
    void SetClipRect(const RECT& c_rRect);
    void ClearBar();
    void Render(int ix, int iy);

    int GetWidth() const { return m_dwWidth; }
    int GetHeight() const { return m_dwHeight; }
    const std::vector<std::unique_ptr<CBlockTexture>>& GetBlocks() const { return m_kList_pkBlockTexture; }
    CGraphicDib& GetDib() { return m_dib; }

    // The smallest power of two not below the value; 0 for 0.
    static DWORD GetNextPowerOfTwo(DWORD dwValue);

protected:
    virtual void OnCreate() {}

    void __BuildTextureBlockList(DWORD dwWidth, DWORD dwHeight);
    void __AddBlock(const RECT& c_rRect, DWORD dwTextureWidth, DWORD dwTextureHeight);

    CGraphicDib m_dib;
    std::vector<std::unique_ptr<CBlockTexture>> m_kList_pkBlockTexture;
    int m_dwWidth = 0;
    int m_dwHeight = 0;
};
