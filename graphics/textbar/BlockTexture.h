#pragma once
// One square tile (at most 256 pixels) of a text bar: a texture that copies its part of the bar's canvas and draws
// it at the bar's screen position, optionally cut to a clip rectangle.
#include "graphics/base/GraphicBase.h"

class CGraphicDib;

class CBlockTexture : public CGraphicBase
{
public:
    CBlockTexture() = default;
    ~CBlockTexture() override = default;

    // The texture starts transparent.
    bool Create(CGraphicDib* pDIB, const RECT& c_rRect, DWORD dwWidth, DWORD dwHeight);
    void SetClipRect(const RECT& c_rRect);
    void Render(int ix, int iy);
    // Copies the canvas pixels of the tile that lie in the rectangle (bar pixels).
    void InvalidateRect(const RECT& c_rRect);

    const RECT& GetRect() const { return m_rect; }
    DWORD GetWidth() const { return m_dwWidth; }
    DWORD GetHeight() const { return m_dwHeight; }
    IDirect3DTexture8* GetD3DTexture() const { return m_lpd3dTexture.Get(); }

private:
    CGraphicDib* m_pDIB = nullptr;
    RECT m_rect{};
    RECT m_clipRect{};
    bool m_bClipEnable = false;
    DWORD m_dwWidth = 0;
    DWORD m_dwHeight = 0;
    ComPtr<IDirect3DTexture8> m_lpd3dTexture;
};
