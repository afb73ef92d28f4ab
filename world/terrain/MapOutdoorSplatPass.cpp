// A patch's layers in one draw through the device's texture stages: the first layer's ground texture, then for each
// further layer its ground texture (into the temporary register) and its alpha texture blending that over the
// colour so far, and, where no fog lies over the ground, the static and character shadows multiplied in. Each pixel
// is then shaded, tested and written once in place of once a layer, to the same colour within the frame buffer's
// rounding: blending the layers one over the other in the frame buffer is the same sum as blending them in the
// stages, as long as the first layer hides what lies under it. The shadow draw's fog goes towards white, not the fog
// colour, so it joins only without fog.
#include "graphics/base/GraphicBase.h"
#include "graphics/state/StateManager.h"
#include "world/map/MapOutdoor.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/TextureSet.h"

#include <algorithm>
#include <array>

namespace
{
constexpr DWORD c_dwMaxStages = CStateManager::STATEMANAGER_MAX_STAGES;

// What the one-pass set-up changes on a stage.
constexpr std::array c_aeStageStates = {
    D3DTSS_COLOROP,       D3DTSS_COLORARG0,
    D3DTSS_COLORARG1,     D3DTSS_COLORARG2,
    D3DTSS_ALPHAOP,       D3DTSS_ALPHAARG1,
    D3DTSS_RESULTARG,     D3DTSS_ADDRESSU,
    D3DTSS_ADDRESSV,      D3DTSS_MINFILTER,
    D3DTSS_MAGFILTER,     D3DTSS_MIPFILTER,
    D3DTSS_TEXCOORDINDEX, D3DTSS_TEXTURETRANSFORMFLAGS,
};
// Of those, what the layer-a-draw set-up of stages 0 and 1 leaves as it finds it.
constexpr std::array c_aeLayerStageStates = {D3DTSS_COLORARG0, D3DTSS_COLORARG2, D3DTSS_RESULTARG};

D3DTRANSFORMSTATETYPE TextureTransform(DWORD dwStage)
{
    return D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + dwStage);
}

struct SStageSetUp
{
    IDirect3DBaseTexture8* pTexture;
    const D3DXMATRIX* pmatTexture;
    DWORD dwAddress;
    DWORD dwColorOp;
    DWORD dwColorArg0;
    DWORD dwColorArg1;
    DWORD dwColorArg2;
    DWORD dwAlphaArg1;
    DWORD dwResult;
};

// Texture coordinates from the camera-space position through the stage's texture matrix, as the layer draws take
// them.
void SetStage(DWORD dwStage, const SStageSetUp& c_rSetUp)
{
    STATEMANAGER.SetTexture(dwStage, c_rSetUp.pTexture);
    STATEMANAGER.SetTransform(TextureTransform(dwStage), c_rSetUp.pmatTexture);
    STATEMANAGER.SetTextureStageState(dwStage, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
    STATEMANAGER.SetTextureStageState(dwStage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    STATEMANAGER.SetTextureStageState(dwStage, D3DTSS_ADDRESSU, c_rSetUp.dwAddress);
    STATEMANAGER.SetTextureStageState(dwStage, D3DTSS_ADDRESSV, c_rSetUp.dwAddress);
    STATEMANAGER.SetDefaultTextureFilter(dwStage);
    STATEMANAGER.SetTextureStageState(dwStage, D3DTSS_COLOROP, c_rSetUp.dwColorOp);
    STATEMANAGER.SetTextureStageState(dwStage, D3DTSS_COLORARG0, c_rSetUp.dwColorArg0);
    STATEMANAGER.SetTextureStageState(dwStage, D3DTSS_COLORARG1, c_rSetUp.dwColorArg1);
    STATEMANAGER.SetTextureStageState(dwStage, D3DTSS_COLORARG2, c_rSetUp.dwColorArg2);
    STATEMANAGER.SetTextureStageState(dwStage, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    STATEMANAGER.SetTextureStageState(dwStage, D3DTSS_ALPHAARG1, c_rSetUp.dwAlphaArg1);
    STATEMANAGER.SetTextureStageState(dwStage, D3DTSS_RESULTARG, c_rSetUp.dwResult);
}

// The alpha the lit vertices bring to the shadow draw's alpha test (the material's: terrain vertices have no colour)
// lets it through.
bool IsShadowDrawnByAlphaTest()
{
    D3DMATERIAL8 material{};
    STATEMANAGER.GetMaterial(&material);
    return material.Diffuse.a * 255.0f >= 0.5f;
}
} // namespace

DWORD CMapOutdoor::GetOnePassStageCount()
{
    const D3DCAPS8& c_rCaps = CGraphicBase::GetDeviceCaps();
    if (!(c_rCaps.PrimitiveMiscCaps & D3DPMISCCAPS_TSSARGTEMP) || !(c_rCaps.TextureOpCaps & D3DTEXOPCAPS_LERP))
        return 0;
    const DWORD dwStages = std::min({c_rCaps.MaxTextureBlendStages, c_rCaps.MaxSimultaneousTextures, c_dwMaxStages});
    // Two stages hold one layer and one shadow at most: such a device draws a layer a draw.
    return dwStages >= 3 ? dwStages : 0;
}

void CMapOutdoor::SaveOnePassStages(DWORD dwStages)
{
    for (DWORD dwStage = 0; dwStage < dwStages; ++dwStage)
    {
        if (dwStage < 2)
        {
            for (D3DTEXTURESTAGESTATETYPE eType : c_aeLayerStageStates)
                STATEMANAGER.SaveTextureStageState(dwStage, eType, STATEMANAGER.GetTextureStageState(dwStage, eType));
            continue;
        }
        for (D3DTEXTURESTAGESTATETYPE eType : c_aeStageStates)
            STATEMANAGER.SaveTextureStageState(dwStage, eType, STATEMANAGER.GetTextureStageState(dwStage, eType));
        D3DXMATRIX matTexture;
        STATEMANAGER.GetTransform(TextureTransform(dwStage), &matTexture);
        STATEMANAGER.SaveTransform(TextureTransform(dwStage), &matTexture);
    }
}

void CMapOutdoor::RestoreOnePassStages(DWORD dwStages)
{
    for (DWORD dwStage = 0; dwStage < dwStages; ++dwStage)
    {
        if (dwStage < 2)
        {
            for (D3DTEXTURESTAGESTATETYPE eType : c_aeLayerStageStates)
                STATEMANAGER.RestoreTextureStageState(dwStage, eType);
            continue;
        }
        for (D3DTEXTURESTAGESTATETYPE eType : c_aeStageStates)
            STATEMANAGER.RestoreTextureStageState(dwStage, eType);
        STATEMANAGER.RestoreTransform(TextureTransform(dwStage));
        STATEMANAGER.SetTexture(dwStage, nullptr);
    }
}

int CMapOutdoor::DrawSplatLayersInOnePass(const CTerrain* c_pTerrain, size_t uPatch, DWORD dwPrimitiveCount,
                                          D3DPRIMITIVETYPE ePrimitiveType, DWORD dwStages,
                                          const D3DXMATRIX& c_rmatTexWorld, bool bChrShadow, bool* pbShadowDrawn)
{
    *pbShadowDrawn = false;
    if (dwStages == 0)
        return 0;

    // The layers the stages hold, in the order of the draws they stand for, within the frame's draw limit.
    CTextureSet* pTextureSet = CTerrainImpl::GetTextureSet();
    const size_t uCount = std::min<size_t>(pTextureSet->GetTextureCount(), CTerrainImpl::MAX_TEXTURE_COUNT);
    const size_t uMaxLayers = (dwStages + 1) / 2;
    std::array<size_t, c_dwMaxStages> auLayers{};
    size_t uLayers = 0;
    bool bAllLayers = true;
    for (size_t i = 1; i < uCount && m_iRenderedSplatNum + int(uLayers) < m_iSplatLimit; ++i)
    {
        if (!c_pTerrain->GetSplat(i).Active || c_pTerrain->GetPatchTileCount(uPatch, i) == 0)
            continue;
        if (uLayers == uMaxLayers)
        {
            bAllLayers = false;
            break;
        }
        auLayers[uLayers++] = i;
    }
    // The first layer's draw blends by its ground texture's own alpha: only an opaque one covers what lies under it.
    if (uLayers == 0 || !pTextureSet->GetTexture(auLayers[0]).bOpaque)
        return 0;
    const DWORD dwShadowStages = bChrShadow ? 2 : 1;
    const bool bShadow = m_bDrawShadow && bAllLayers && STATEMANAGER.GetRenderState(D3DRS_FOGENABLE) == FALSE &&
                         2 * uLayers - 1 + dwShadowStages <= dwStages && IsShadowDrawnByAlphaTest();
    if (uLayers == 1 && !bShadow)
        return 0;

    // Lit when the shadow joins: its draw multiplies the layers by the lit colour, as the stages do layer by layer.
    STATEMANAGER.SetRenderState(D3DRS_LIGHTING, bShadow);
    const D3DXMATRIX matSplatAlpha = c_rmatTexWorld * m_matSplatAlpha;
    DWORD dwStage = 0;
    for (size_t j = 0; j < uLayers; ++j)
    {
        const CTextureSet::STexture& c_rTexture = pTextureSet->GetTexture(auLayers[j]);
        const D3DXMATRIX matGround = m_matViewInverse * c_rTexture.m_matTransform;
        SetStage(dwStage++, {c_rTexture.pd3dTexture, &matGround, D3DTADDRESS_WRAP, D3DTOP_MODULATE, D3DTA_CURRENT,
                             D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TEXTURE, j == 0 ? D3DTA_CURRENT : D3DTA_TEMP});
        if (j > 0)
            SetStage(dwStage++,
                     {c_pTerrain->GetSplatTexture(auLayers[j]), &matSplatAlpha, D3DTADDRESS_CLAMP, D3DTOP_LERP,
                      D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, D3DTA_TEMP, D3DTA_CURRENT, D3DTA_CURRENT, D3DTA_CURRENT});
    }
    if (bShadow)
    {
        const D3DXMATRIX matShadow = c_rmatTexWorld * m_matStaticShadow;
        SetStage(dwStage++, {c_pTerrain->GetShadowTexture(), &matShadow, D3DTADDRESS_CLAMP, D3DTOP_MODULATE,
                             D3DTA_CURRENT, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTA_CURRENT, D3DTA_CURRENT});
        if (bChrShadow)
            SetStage(dwStage++,
                     {m_lpCharacterShadowMapTexture.Get(), &m_matDynamicShadow, D3DTADDRESS_CLAMP, D3DTOP_MODULATE,
                      D3DTA_CURRENT, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTA_CURRENT, D3DTA_CURRENT});
    }
    if (dwStage < c_dwMaxStages)
    {
        STATEMANAGER.SetTextureStageState(dwStage, D3DTSS_COLOROP, D3DTOP_DISABLE);
        STATEMANAGER.SetTextureStageState(dwStage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }

    // The opaque first layer makes every pixel's alpha 1: blending would write the colour as it is and the alpha
    // test would pass everything, so both stay off for this draw.
    STATEMANAGER.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    STATEMANAGER.SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    STATEMANAGER.DrawIndexedPrimitive(ePrimitiveType, 0, m_wPatchVertexCount, 0, dwPrimitiveCount);
    STATEMANAGER.SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    STATEMANAGER.SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);

    for (size_t j = 0; j < uLayers; ++j)
        AddRenderedTexture(int(auLayers[j]));
    m_iRenderedSplatNum += int(uLayers);
    if (bShadow)
    {
        ++m_iRenderedSplatNum;
        AddRenderedFaceCount(dwPrimitiveCount);
        *pbShadowDrawn = true;
    }

    // Back to one layer a draw for whatever the patch still draws.
    if (dwStages > 2)
    {
        STATEMANAGER.SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
        STATEMANAGER.SetTextureStageState(2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
    SetSplatLayerStages(D3DTOP_MODULATE);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_RESULTARG, D3DTA_CURRENT);
    STATEMANAGER.SetTransform(D3DTS_TEXTURE1, &matSplatAlpha);
    STATEMANAGER.SetRenderState(D3DRS_LIGHTING, FALSE);
    return int(uLayers);
}
