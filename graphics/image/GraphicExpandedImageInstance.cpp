/*
 * Draws an image as a quad that can be scaled, mirrored, rotated, widened or cropped, and blended
 * in a chosen mode. The setters only store values; OnRender turns them into four vertices, sets
 * the render states it needs, draws, and puts the states back. Attaching an image moves the origin
 * to its centre, so a custom origin has to be set after the image.
 */
#include "graphics/image/GraphicExpandedImageInstance.h"

#include "foundation/base/Saturate.h"
#include "graphics/image/ImageQuad.h"
#include "graphics/state/StateManager.h"

#include <cmath>

CGraphicExpandedImageInstance::TType CGraphicExpandedImageInstance::Type()
{
    static const TType s_type = GetCRC32OfString("CGraphicExpandedImageInstance");
    return s_type;
}

void CGraphicExpandedImageInstance::Destroy()
{
    // The base drops the image first, which calls OnSetImagePointer; Reset then brings the origin
    // back to zero.
    CGraphicImageInstance::Destroy();
    Reset();
}

void CGraphicExpandedImageInstance::Reset()
{
    m_v2Origin = {0.0f, 0.0f};
    m_v2Scale = {1.0f, 1.0f};
    m_fRotation = 0.0f;
    m_RenderingRect = {};
    m_iRenderingMode = RENDERING_MODE_NORMAL;
}

void CGraphicExpandedImageInstance::SetRenderingRect(float fLeft, float fTop, float fRight, float fBottom)
{
    if (IsEmpty())
        return;
    const float fWidth = float(GetWidth());
    // Stored as pixels, not fractions: 0.25 on a 100-pixel width gives 25. The values are not
    // recomputed when another image is attached.
    const float fHeight = float(GetHeight());
    // Scripts pass any fraction: edges beyond the 32-bit range saturate.
    m_RenderingRect = {SaturateCast<LONG>(fWidth * fLeft), SaturateCast<LONG>(fHeight * fTop),
                       SaturateCast<LONG>(fWidth * fRight), SaturateCast<LONG>(fHeight * fBottom)};
}

void CGraphicExpandedImageInstance::OnSetImagePointer()
{
    if (!IsEmpty())
        m_v2Origin = {float(GetWidth()) * 0.5f, float(GetHeight()) * 0.5f};
}

void CGraphicExpandedImageInstance::OnRender()
{
    const CGraphicTexture& rTexture = m_pImage->GetTextureReference();
    if (rTexture.GetWidth() <= 0 || rTexture.GetHeight() <= 0)
        return;
    const RECT& rc = m_pImage->GetRectReference();
    const RECT& rr = m_RenderingRect;
    SPDTVertex vertices[4];
    // Left and top are subtracted while right and bottom are added, so positive values widen the
    // sampled area on each side. The 64-bit sums keep saturated edges from overflowing.
    SetImageQuadUV(vertices, float(int64_t(rc.left) - rr.left), float(int64_t(rc.top) - rr.top),
                   float(int64_t(rc.right) + rr.right), float(int64_t(rc.bottom) + rr.bottom),
                   float(rTexture.GetWidth()), float(rTexture.GetHeight()));
    const DWORD dwColor = ImageQuadColor(m_DiffuseColor);
    const float fWidth = float(m_pImage->GetWidth());
    const float fHeight = float(m_pImage->GetHeight());
    // Direct3D 8 puts pixel centres on whole coordinates; the half-pixel shift lines texels up
    // with pixels.
    const float x0 = m_v2Position.x - 0.5f;
    const float y0 = m_v2Position.y - 0.5f;

    if (m_fRotation == 0.0f)
    {
        // The margins are added after scaling, so they stay in unscaled screen pixels.
        SetImageQuadPositions(vertices, x0 - float(rr.left), y0 - float(rr.top),
                              x0 + fWidth * m_v2Scale.x + float(rr.right),
                              y0 + fHeight * m_v2Scale.y + float(rr.bottom), dwColor);
        // A quad mirrored on one axis turns its back.
        if ((m_v2Scale.x > 0.0f && m_v2Scale.y < 0.0f) || (m_v2Scale.x < 0.0f && m_v2Scale.y > 0.0f))
            STATEMANAGER.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    }
    else
    {
        // The quad's centre lands at position plus origin, and the corners turn around that point.
        const float cx = x0 + m_v2Origin.x;
        const float cy = y0 + m_v2Origin.y;
        const float hw = fWidth * 0.5f * m_v2Scale.x;
        const float hh = fHeight * 0.5f * m_v2Scale.y;
        // Degrees to radians. Screen y points down, so positive angles turn clockwise: at 90
        // degrees the corner (-hw, -hh) moves to (hh, -hw).
        const float fRadian = m_fRotation * 0.017453292f;
        const float c = std::cos(fRadian);
        const float s = std::sin(fRadian);
        const float corners[4][2] = {{-hw, -hh}, {hw, -hh}, {-hw, hh}, {hw, hh}};
        for (int k = 0; k < 4; ++k)
        {
            vertices[k].position = {cx + c * corners[k][0] - s * corners[k][1],
                                    cy + s * corners[k][0] + c * corners[k][1], 0.0f};
            vertices[k].diffuse = dwColor;
        }
    }

    // Only modes that save the blend factors may restore them, so saves and restores stay paired.
    // Screen and colour dodge share the same factors; normal mode keeps the blending already set.
    bool bBlend = true;
    switch (m_iRenderingMode)
    {
    case RENDERING_MODE_SCREEN:
    case RENDERING_MODE_COLOR_DODGE:
        STATEMANAGER.SaveRenderState(D3DRS_SRCBLEND, D3DBLEND_INVDESTCOLOR);
        STATEMANAGER.SaveRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        break;
    case RENDERING_MODE_MODULATE:
        STATEMANAGER.SaveRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        STATEMANAGER.SaveRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
        break;
    default:
        bBlend = false;
        break;
    }
    DrawImageQuad(vertices, rTexture.GetD3DTexture());
    if (bBlend)
    {
        STATEMANAGER.RestoreRenderState(D3DRS_SRCBLEND);
        STATEMANAGER.RestoreRenderState(D3DRS_DESTBLEND);
    }
    // Undoes the reversed culling of a mirrored quad, so later draws find clockwise culling again.
    STATEMANAGER.SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
}
