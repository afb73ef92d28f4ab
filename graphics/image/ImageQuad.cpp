/*
 * Fills four vertices and draws them as two indexed triangles. Texture coordinates and positions
 * can be set in either order, since each function writes its own fields, but both are needed
 * before drawing. The corner order has to match the shared rectangle index buffer.
 */
#include "graphics/image/ImageQuad.h"

#include "graphics/state/StateManager.h"

DWORD ImageQuadColor(const D3DXCOLOR& c_rColor)
{
    return DWORD(c_rColor);
}

void SetImageQuadUV(SPDTVertex* pVertices, float fLeft, float fTop, float fRight, float fBottom, float fTextureWidth,
                    float fTextureHeight)
{
    // Pixels become fractions of the texture: edges 32 and 96 in a texture 128 wide give 0.25 and
    // 0.75.
    const float fu1 = fLeft / fTextureWidth;
    const float fv1 = fTop / fTextureHeight;
    const float fu2 = fRight / fTextureWidth;
    const float fv2 = fBottom / fTextureHeight;
    pVertices[0].texCoord = {fu1, fv1};
    pVertices[1].texCoord = {fu2, fv1};
    pVertices[2].texCoord = {fu1, fv2};
    pVertices[3].texCoord = {fu2, fv2};
}

void SetImageQuadPositions(SPDTVertex* pVertices, float x1, float y1, float x2, float y2, DWORD dwColor)
{
    pVertices[0].position = {x1, y1, 0.0f};
    pVertices[1].position = {x2, y1, 0.0f};
    pVertices[2].position = {x1, y2, 0.0f};
    pVertices[3].position = {x2, y2, 0.0f};
    for (int i = 0; i < 4; ++i)
        pVertices[i].diffuse = dwColor;
}

void DrawImageQuad(const SPDTVertex* c_pVertices, IDirect3DTexture8* pTexture)
{
    if (!CGraphicBase::SetPDTStream(c_pVertices, 4))
        return;
    CGraphicBase::SetDefaultIndexBuffer(CGraphicBase::DEFAULT_IB_FILL_RECT);
    STATEMANAGER.SetTexture(0, pTexture);
    // A texture left on stage 1 by earlier drawing could otherwise blend into the quad.
    STATEMANAGER.SetTexture(1, nullptr);
    STATEMANAGER.SetVertexShader(c_dwPDTVertexFVF);
    STATEMANAGER.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);
}
