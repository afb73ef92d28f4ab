#include "graphics/text/TextBatch.h"

#include "graphics/font/GlyphPageWhite.h"
#include "graphics/font/GraphicFontTexture.h"
#include "graphics/screen/Screen.h"
#include "graphics/state/StateManager.h"

#include <cmath>

namespace
{
// Whether an untextured shape drawn under the current states comes out in its diffuse colour, as a quad on white
// does under the text's states (a stage without a texture reads white), and whether its lines cover the pixels of
// the quads that stand in for them.
bool AreShapeStatesTextLike()
{
    const auto rs = [](D3DRENDERSTATETYPE eType) { return STATEMANAGER.GetRenderState(eType); };
    const auto ts = [](DWORD dwStage, D3DTEXTURESTAGESTATETYPE eType)
    { return STATEMANAGER.GetTextureStageState(dwStage, eType); };
    const auto isDiffuse = [](DWORD dwArg) { return dwArg == D3DTA_DIFFUSE || dwArg == D3DTA_CURRENT; };
    return rs(D3DRS_SRCBLEND) == D3DBLEND_SRCALPHA && rs(D3DRS_DESTBLEND) == D3DBLEND_INVSRCALPHA &&
           rs(D3DRS_FOGENABLE) == FALSE && rs(D3DRS_LIGHTING) == FALSE && rs(D3DRS_CULLMODE) != D3DCULL_CCW &&
           rs(D3DRS_FILLMODE) == D3DFILL_SOLID && ts(0, D3DTSS_COLOROP) == D3DTOP_MODULATE &&
           ts(0, D3DTSS_COLORARG1) == D3DTA_TEXTURE && isDiffuse(ts(0, D3DTSS_COLORARG2)) &&
           ts(0, D3DTSS_ALPHAOP) == D3DTOP_MODULATE && ts(0, D3DTSS_ALPHAARG1) == D3DTA_TEXTURE &&
           isDiffuse(ts(0, D3DTSS_ALPHAARG2)) && ts(0, D3DTSS_TEXCOORDINDEX) == 0 &&
           ts(0, D3DTSS_TEXTURETRANSFORMFLAGS) == D3DTTFF_DISABLE && ts(1, D3DTSS_COLOROP) == D3DTOP_DISABLE;
}

bool IsWhole(float f)
{
    return std::isfinite(f) && f == std::floor(f);
}
} // namespace

CTextBatch::CTextBatch()
{
    // Without a device nothing draws, as the text instances do not.
    if (ms_pOpen || !CStateManager::InstancePtr())
        return;
    ms_pOpen = this;
    Begin();
}

CTextBatch::~CTextBatch()
{
    if (ms_pOpen != this)
        return;
    End();
    ms_pOpen = nullptr;
}

void CTextBatch::Begin()
{
    ms_isShapeJoining = AreShapeStatesTextLike();
    STATEMANAGER.SaveRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    STATEMANAGER.SaveRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    STATEMANAGER.SaveRenderState(D3DRS_FOGENABLE, FALSE);
    STATEMANAGER.SaveRenderState(D3DRS_LIGHTING, FALSE);
}

void CTextBatch::End()
{
    Flush();
    STATEMANAGER.RestoreRenderState(D3DRS_SRCBLEND);
    STATEMANAGER.RestoreRenderState(D3DRS_DESTBLEND);
    STATEMANAGER.RestoreRenderState(D3DRS_FOGENABLE);
    STATEMANAGER.RestoreRenderState(D3DRS_LIGHTING);
    // A font may go before the next batch.
    ms_pFont = nullptr;
}

void CTextBatch::Suspend()
{
    if (ms_pOpen)
        End();
}

void CTextBatch::Resume()
{
    if (ms_pOpen)
        Begin();
}

void CTextBatch::SetTextStates()
{
    STATEMANAGER.SetVertexShader(c_dwPDTVertexFVF);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
}

void CTextBatch::Flush()
{
    if (ms_vertices.empty())
        return;
    // Quads as the two triangles a strip of their four vertices makes, so the pixels stay those of a strip each.
    static const std::vector<WORD> s_awIndices = []
    {
        std::vector<WORD> indices;
        indices.reserve(size_t(c_uMaxQuadsPerDraw) * 6);
        for (UINT q = 0; q < c_uMaxQuadsPerDraw; ++q)
        {
            const WORD v = WORD(q * 4);
            indices.insert(indices.end(), {v, WORD(v + 1), WORD(v + 2), WORD(v + 2), WORD(v + 1), WORD(v + 3)});
        }
        return indices;
    }();
    SetTextStates();
    ms_pFont->SelectTexture(ms_dwPage);
    STATEMANAGER.SetTexture(0, ms_pFont->GetD3DTexture());
    const UINT uQuads = UINT(ms_vertices.size() / 4);
    STATEMANAGER.DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, uQuads * 4, uQuads * 2, s_awIndices.data(),
                                        D3DFMT_INDEX16, ms_vertices.data(), sizeof(SPDTVertex));
    ms_vertices.clear();
}

void CTextBatch::AppendQuad(CGraphicFontTexture& rFont, DWORD dwPage, const SPDTVertex* c_pQuad)
{
    if (ms_pFont != &rFont || ms_dwPage != dwPage)
    {
        Flush();
        ms_pFont = &rFont;
        ms_dwPage = dwPage;
    }
    ms_vertices.insert(ms_vertices.end(), c_pQuad, c_pQuad + 4);
    if (ms_vertices.size() >= size_t(c_uMaxQuadsPerDraw) * 4)
        Flush();
}

void CTextBatch::AppendGlyphs(CGraphicFontTexture& rFont, std::span<const DWORD> pages,
                              std::span<const SPDTVertex> vertices)
{
    if (!ms_pOpen)
        return;
    for (size_t i = 0; i < pages.size() && i * 4 + 4 <= vertices.size(); ++i)
        AppendQuad(rFont, pages[i], &vertices[i * 4]);
}

void CTextBatch::AppendSolid(CGraphicFontTexture& rFont, float l, float t, float r, float b, float z)
{
    // Any page in use has the block: a run of glyphs goes on unbroken.
    if (!ms_pFont)
    {
        ms_pFont = &rFont;
        ms_dwPage = 0;
    }
    ms_pFont->UpdateTexture();
    const D3DXVECTOR2 uv = GetGlyphPageWhiteTexCoord(*ms_pFont);
    const DWORD dwColor = CScreen::GetDiffuseColor();
    const SPDTVertex quad[4] = {
        {{l, t, z}, dwColor, uv}, {{l, b, z}, dwColor, uv}, {{r, t, z}, dwColor, uv}, {{r, b, z}, dwColor, uv}};
    AppendQuad(*ms_pFont, ms_dwPage, quad);
}

void CTextBatch::AppendLine(CGraphicFontTexture& rFont, float sx, float sy, float ex, float ey, float z)
{
    // A line through pixel centres covers the pixels from its start up to its end, the end left out; one pixel
    // wide, that is the quad over them.
    if (sy == ey && sx != ex)
    {
        const float first = sx < ex ? sx : ex + 1.0f;
        const float last = sx < ex ? ex - 1.0f : sx;
        AppendSolid(rFont, first - 0.5f, sy - 0.5f, last + 0.5f, sy + 0.5f, z);
    }
    else if (sx == ex && sy != ey)
    {
        const float first = sy < ey ? sy : ey + 1.0f;
        const float last = sy < ey ? ey - 1.0f : sy;
        AppendSolid(rFont, sx - 0.5f, first - 0.5f, sx + 0.5f, last + 0.5f, z);
    }
}

void CTextBatch::AppendBox2d(CGraphicFontTexture* pFont, float sx, float sy, float ex, float ey, float z)
{
    if (CGraphicBase::IsLineDrawingOff())
        return;
    if (!ms_pOpen || !ms_isShapeJoining || !pFont || pFont->GetPageCount() == 0 || !IsWhole(sx) || !IsWhole(sy) ||
        !IsWhole(ex) || !IsWhole(ey))
    {
        Suspend();
        CScreen::RenderBox2d(sx, sy, ex, ey, z);
        Resume();
        return;
    }
    // The four lines of CScreen::RenderBox3d, the bottom one a pixel longer.
    AppendLine(*pFont, sx, sy, ex, sy, z);
    AppendLine(*pFont, sx, sy, sx, ey, z);
    AppendLine(*pFont, ex, sy, ex, ey, z);
    AppendLine(*pFont, sx, ey, ex + 1.0f, ey, z);
}

void CTextBatch::AppendBar2d(CGraphicFontTexture* pFont, float sx, float sy, float ex, float ey, float z)
{
    if (!ms_pOpen || !ms_isShapeJoining || !pFont || pFont->GetPageCount() == 0)
    {
        Suspend();
        CScreen::RenderBar2d(sx, sy, ex, ey, z);
        Resume();
        return;
    }
    AppendSolid(*pFont, sx, sy, ex, ey, z);
}
