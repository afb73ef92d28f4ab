/*
 * Mirrors one rectangle of a GDI canvas in a texture and draws it as a screen quad, clipped if
 * asked. Create makes an empty texture and records the canvas and rectangle; InvalidateRect then
 * copies changed canvas areas into it, and Render draws the result. Create copies no pixels, so
 * the block stays transparent until InvalidateRect has run. The canvas is read again at each
 * InvalidateRect, so it must still exist then.
 */
#include "graphics/textbar/BlockTexture.h"

#include "foundation/log/Debug.h"
#include "graphics/font/GraphicDib.h"
#include "graphics/state/StateManager.h"

#include <algorithm>
#include <array>
#include <cstring>

// When the texture cannot be made, the members keep their earlier values. c_rRect is in canvas
// pixels and must fit in dwWidth x dwHeight, because InvalidateRect locks texture areas of its
// size. Clipping is switched off here, so SetClipRect has to come after.
bool CBlockTexture::Create(CGraphicDib* pDIB, const RECT& c_rRect, DWORD dwWidth, DWORD dwHeight)
{
    IDirect3DTexture8* pTexture = nullptr;
    if (!ms_lpd3dDevice ||
        FAILED(ms_lpd3dDevice->CreateTexture(dwWidth, dwHeight, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTexture)))
    {
        Tracef("Failed to create block texture %u, %u\n", dwWidth, dwHeight);
        return false;
    }
    m_lpd3dTexture.Attach(pTexture);

    // Texels outside the canvas part must not show whatever the allocation held.
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(m_lpd3dTexture->LockRect(0, &locked, nullptr, 0)))
    {
        // Cleared row by row, since Pitch may be more than dwWidth * 4.
        for (DWORD y = 0; y < dwHeight; ++y)
            std::memset(static_cast<BYTE*>(locked.pBits) + std::ptrdiff_t(y) * locked.Pitch, 0, size_t(dwWidth) * 4);
        m_lpd3dTexture->UnlockRect(0);
    }

    m_pDIB = pDIB;
    m_rect = c_rRect;
    m_dwWidth = dwWidth;
    m_dwHeight = dwHeight;
    m_bClipEnable = false;
    return true;
}

void CBlockTexture::SetClipRect(const RECT& c_rRect)
{
    m_bClipEnable = true;
    m_clipRect = c_rRect;
}

void CBlockTexture::InvalidateRect(const RECT& c_rRect)
{
    // Rectangles that merely touch pass this test and leave at the empty-area check below, without
    // a log line.
    if (c_rRect.right < m_rect.left || m_rect.right < c_rRect.left || c_rRect.bottom < m_rect.top ||
        m_rect.bottom < c_rRect.top)
    {
        Tracef("InvalidateRect() - Strange rect");
        return;
    }
    const LONG left = std::max(c_rRect.left, m_rect.left), right = std::min(c_rRect.right, m_rect.right);
    const LONG top = std::max(c_rRect.top, m_rect.top), bottom = std::min(c_rRect.bottom, m_rect.bottom);
    if (left >= right || top >= bottom || !m_pDIB || !m_pDIB->GetPointer())
        return;

    // From canvas to texture coordinates: for a block covering canvas columns 256 to 512, a change
    // from 200 to 300 is cut to 256 to 300 and locks texture columns 0 to 44.
    const RECT lockRect = {left - m_rect.left, top - m_rect.top, right - m_rect.left, bottom - m_rect.top};
    D3DLOCKED_RECT locked{};
    if (!m_lpd3dTexture || FAILED(m_lpd3dTexture->LockRect(0, &locked, &lockRect, 0)))
    {
        Tracef("InvalidateRect() - Failed to LockRect");
        return;
    }
    const auto* canvas = static_cast<const DWORD*>(m_pDIB->GetPointer());
    const int canvasWidth = m_pDIB->GetWidth();
    for (LONG y = top; y < bottom; ++y)
    {
        // The source row counts from the canvas top, the target row from the locked area's top,
        // because pBits points at the first locked texel.
        const DWORD* source = canvas + std::ptrdiff_t(y) * canvasWidth;
        auto* target =
            reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + std::ptrdiff_t(y - top) * locked.Pitch);
        // GDI text drawing leaves alpha at zero, so it is made here: 0x00FFFFFF becomes opaque
        // 0xFFFFFFFF, while a zero pixel stays transparent and serves as the background.
        for (LONG x = left; x < right; ++x)
            target[x - left] = source[x] ? (source[x] | 0xFF000000) : 0;
    }
    m_lpd3dTexture->UnlockRect(0);
}

void CBlockTexture::Render(int ix, int iy)
{
    float left = float(ix + m_rect.left);
    float top = float(iy + m_rect.top);
    float right = left + float(m_dwWidth);
    float bottom = top + float(m_dwHeight);
    float su = 0.0f, sv = 0.0f, eu = 1.0f, ev = 1.0f;

    // Each edge moves together with its texture coordinate, so the picture is cut and not
    // squeezed. With left 100, width 256 and clip.left 164, su becomes 64 / 256 = 0.25. The clip
    // rectangle is in screen pixels, like ix and iy.
    if (m_bClipEnable)
    {
        const RECT& clip = m_clipRect;
        if (float(clip.right) < left || right < float(clip.left) || float(clip.bottom) < top ||
            bottom < float(clip.top))
            return;
        if (left < float(clip.left))
        {
            su = (float(clip.left) - left) / float(m_dwWidth);
            left = float(clip.left);
        }
        if (right > float(clip.right))
        {
            eu = 1.0f - (right - float(clip.right)) / float(m_dwWidth);
            right = float(clip.right);
        }
        if (top < float(clip.top))
        {
            sv = (float(clip.top) - top) / float(m_dwHeight);
            top = float(clip.top);
        }
        if (bottom > float(clip.bottom))
        {
            ev = 1.0f - (bottom - float(clip.bottom)) / float(m_dwHeight);
            bottom = float(clip.bottom);
        }
    }

    // Direct3D 8 has pixel centres at whole coordinates; the half-pixel shift puts texel centres
    // on them, so text stays sharp.
    const std::array<SPDTVertex, 4> vertices = {{
        {{left - 0.5f, top - 0.5f, 0.0f}, 0xFFFFFFFF, {su, sv}},
        {{right - 0.5f, top - 0.5f, 0.0f}, 0xFFFFFFFF, {eu, sv}},
        {{left - 0.5f, bottom - 0.5f, 0.0f}, 0xFFFFFFFF, {su, ev}},
        {{right - 0.5f, bottom - 0.5f, 0.0f}, 0xFFFFFFFF, {eu, ev}},
    }};
    if (!CStateManager::InstancePtr() || !SetPDTStream(vertices.data(), UINT(vertices.size())))
        return;
    SetDefaultIndexBuffer(DEFAULT_IB_FILL_RECT);
    STATEMANAGER.SetTexture(0, m_lpd3dTexture.Get());
    // Keeps a texture left in stage 1 by earlier drawing out of this draw.
    STATEMANAGER.SetTexture(1, nullptr);
    STATEMANAGER.SetVertexShader(c_dwPDTVertexFVF);
    STATEMANAGER.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);
}
