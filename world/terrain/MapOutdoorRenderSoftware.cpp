// The terrain path on which the CPU transforms and lights every patch into a ring of pre-transformed vertex buffers
// and computes the fog itself.
#include "graphics/state/StateManager.h"
#include "world/map/MapOutdoor.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/TextureSet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Draws the distance-sorted patches of m_PatchVector in three bands: unfogged near ones, fogged
// middle ones, and far ones filled flat with the fog colour. RenderSoftwareTransformPatches fills
// this context once per pass and hands it to the two draw methods, which project a patch's
// vertices into a stack array and pass that to FillSplatRing. That method copies the data into the
// next buffer of a ring and binds it as stream 0, so a draw call must follow its own fill.
// CreateSoftwareTransformBuffers has to run beforehand, since an empty ring slot makes the fill
// fail and the draw is skipped.
struct CMapOutdoor::SSoftwareTransformContext
{
    D3DXMATRIX matViewProj;
    D3DLIGHT8 kLight{};
    D3DMATERIAL8 kMaterial{};
    DWORD dwFogColor = 0xFFFFFFFF;
    float fScreenHalfWidth = 0.0f;
    float fScreenHalfHeight = 0.0f; // negated
    D3DXVECTOR2 v2Viewer{0.0f, 0.0f};
    // Both fog limits are depths after projection, on the same scale as a transformed vertex's z,
    // not distances in world units.
    float fFogNearDepth = 0.0f;
    float fFogFarDepth = 0.0f;
    float fInvFogDepthRange = 0.0f;
    // World positions to the character shadow's texture coordinates.
    D3DXMATRIX matCharacterShadow;
};

namespace
{
constexpr DWORD c_dwSplatFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2;
constexpr DWORD c_dwFogFVF = D3DFVF_XYZRHW;
constexpr UINT c_uVertexCount = CTerrainPatch::PATCH_VERTEX_COUNT;

// Field order and size must match c_dwSplatFVF, because the device reads the raw bytes: 16 for the
// position, 8 for two colours and 16 for two coordinate pairs make 40.
struct SSplatVertex
{
    float x, y, z, rhw;
    DWORD dwDiffuse, dwSpecular;
    float u0, v0, u1, v1;
};
static_assert(sizeof(SSplatVertex) == 40);

struct SFogVertex
{
    float x, y, z, rhw;
};
static_assert(sizeof(SFogVertex) == 16);

// One transformed vertex: screen position, colours and the four coordinate pairs the layers use.
struct STransformed
{
    float x, y, z, rhw;
    DWORD dwDiffuse, dwSpecular;
    float tu, tv, au, av, su, sv, cu, cv;
};

// Alpha of the fog factor; a factor that is not a number gives 0.
DWORD FogAlpha(float f)
{
    // The negated test catches NaN, for which the comparison is false, before it can reach the
    // integer conversion.
    if (!(f >= 0.0f))
        return 0;
    if (f > 1.0f)
        return 255;
    return DWORD(f * 255.0f);
}

// Depth after projection of a point the given distance ahead.
float ProjectedDepth(const D3DXMATRIX& c_rkProj, float fDistance)
{
    D3DXVECTOR4 v;
    // The camera looks down negative z, hence the sign.
    const D3DXVECTOR3 p(0.0f, 0.0f, -fDistance);
    D3DXVec3Transform(&v, &p, &c_rkProj);
    return v.z / v.w;
}
} // namespace

// Empties both rings first, so a repeated call starts from null slots and position 0. A failure
// part way returns false and leaves the buffers made so far in place; FillSplatRing returns null
// for the slots still empty.
bool CMapOutdoor::CreateSoftwareTransformBuffers()
{
    DestroySoftwareTransformBuffers();
    IDirect3DDevice8* pDevice = GetD3DDevice();
    if (!pDevice)
        return false;
    for (auto& rpVB : m_apSoftwareSplatRing)
        if (FAILED(pDevice->CreateVertexBuffer(c_uVertexCount * sizeof(SSplatVertex),
                                               D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, c_dwSplatFVF, D3DPOOL_SYSTEMMEM,
                                               rpVB.GetAddressOf())))
            return false;
    for (auto& rpVB : m_apSoftwareFogRing)
        if (FAILED(pDevice->CreateVertexBuffer(c_uVertexCount * sizeof(SFogVertex),
                                               D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, c_dwFogFVF, D3DPOOL_SYSTEMMEM,
                                               rpVB.GetAddressOf())))
            return false;
    return true;
}

void CMapOutdoor::DestroySoftwareTransformBuffers()
{
    for (auto& rpVB : m_apSoftwareSplatRing)
        rpVB = nullptr;
    for (auto& rpVB : m_apSoftwareFogRing)
        rpVB = nullptr;
    m_dwSplatRingPos = m_dwFogRingPos = 0;
}

// Copies one patch's vertices into the next ring buffer and binds it. uSize must cover exactly
// c_uVertexCount vertices, as the stride is derived from it. On null nothing new was bound and
// stream 0 keeps its earlier buffer, so callers must not draw.
IDirect3DVertexBuffer8* CMapOutdoor::FillSplatRing(const void* c_pvData, UINT uSize, bool isFogRing)
{
    DWORD& rdwPos = isFogRing ? m_dwFogRingPos : m_dwSplatRingPos;
    IDirect3DVertexBuffer8* pVB = (isFogRing ? m_apSoftwareFogRing : m_apSoftwareSplatRing)[rdwPos].Get();
    // The mask wraps the position correctly only if the ring size is a power of two: with 8 slots,
    // 7 + 1 becomes 0. The step comes before the lock, so a slot that fails is passed over next
    // time.
    rdwPos = (rdwPos + 1) & (c_dwSplatRingSize - 1);
    BYTE* pbData = nullptr;
    if (!pVB || FAILED(pVB->Lock(0, uSize, &pbData, isFogRing ? D3DLOCK_DISCARD : 0)) || !pbData)
        return nullptr;
    std::memcpy(pbData, c_pvData, uSize);
    pVB->Unlock();
    // The stride comes out as 40 for splat vertices and 16 for fog vertices.
    STATEMANAGER.SetStreamSource(0, pVB, uSize / c_uVertexCount);
    return pVB;
}

// Needs m_PatchVector sorted by distance, which RenderTerrain sees to: the band search and the
// level of detail both depend on that order.
void CMapOutdoor::RenderSoftwareTransformPatches()
{
    const DWORD dwFogColor = GetFogColor();
    float fFogNear, fFogFar;
    GetFogDistances(&fFogNear, &fFogFar);

    const DWORD dwFogEnable = STATEMANAGER.GetRenderState(D3DRS_FOGENABLE);
    const bool isSoftwareVertexProcessing = !IsTLVertexClipping();
    if (isSoftwareVertexProcessing)
        STATEMANAGER.SaveRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, TRUE);
    STATEMANAGER.SetRenderState(D3DRS_LIGHTING, FALSE);
    // Device fog stays off for the ground layers, whose fog is blended from the vertex alpha; the
    // shadow pass turns it on around its own draw.
    STATEMANAGER.SetRenderState(D3DRS_FOGENABLE, FALSE);
    BeginSplatStates(dwFogColor, D3DTOP_SELECTARG1);

    SSoftwareTransformContext context;
    const D3DXMATRIX& c_rkProj = GetProjectionMatrix();
    context.matViewProj = *GetViewMatrix() * c_rkProj;
    STATEMANAGER.GetLight(0, &context.kLight);
    STATEMANAGER.GetMaterial(&context.kMaterial);
    context.dwFogColor = dwFogColor;
    UINT uWidth = 0, uHeight = 0;
    GetScreenSize(&uWidth, &uHeight);
    context.fScreenHalfWidth = float(uWidth) * 0.5f;
    context.fScreenHalfHeight = -float(uHeight) * 0.5f;
    // The y is negated because the proxies get their centres from the quadtree nodes, whose y runs
    // opposite to world y.
    context.v2Viewer = D3DXVECTOR2(m_v3Player.x, -m_v3Player.y);
    context.fFogNearDepth = ProjectedDepth(c_rkProj, fFogNear);
    context.fFogFarDepth = ProjectedDepth(c_rkProj, fFogFar);
    // Equal fog distances make this infinite; FogAlpha then clamps the factor to 0 or 255, which
    // gives a hard edge instead of a ramp.
    context.fInvFogDepthRange = 1.0f / (context.fFogFarDepth - context.fFogNearDepth);
    // The character-shadow matrix takes camera-space positions, as the other path's texture coordinates are; the
    // positions here are the world's, so they go through the light's view alone (the view and its inverse cancel).
    context.matCharacterShadow = m_matLightView * m_matDynamicShadowScale;

    // Finds the first patch at or past the bound; 0 is the lowest patch number, so ties fall into
    // the later band. With fog from 5000 to 10000 the bands split at 1800 and 10800. The margins
    // are there because the list holds distances of patch centres, while fog works on single
    // vertices.
    const auto itNear =
        std::lower_bound(m_PatchVector.begin(), m_PatchVector.end(), std::make_pair(fFogNear - 3200.0f, 0L));
    const auto itFar =
        std::lower_bound(m_PatchVector.begin(), m_PatchVector.end(), std::make_pair(fFogFar + 800.0f, 0L));

    BYTE byLevel = 0;
    DWORD dwPrimitiveCount = 0;
    D3DPRIMITIVETYPE ePrimitiveType = D3DPT_TRIANGLESTRIP;
    SetPatchDrawVars(0, &dwPrimitiveCount, &ePrimitiveType);

    STATEMANAGER.SetVertexShader(c_dwSplatFVF);
    const auto DrawRange =
        [&](TTerrainRenderList::const_iterator itBegin, TTerrainRenderList::const_iterator itEnd, bool isFog)
    {
        // The limit is tested between patches here and between layers in DrawSplatLayers, so a
        // pass can stop in the middle of a patch.
        for (auto it = itBegin; it != itEnd && m_iRenderedSplatNum < m_iSplatLimit; ++it)
        {
            UpdateLevelOfDetail(it->first, &byLevel, &dwPrimitiveCount, &ePrimitiveType);
            DrawSoftwareTransformPatch(context, it->second, dwPrimitiveCount, ePrimitiveType, isFog);
        }
    };
    DrawRange(m_PatchVector.begin(), itNear, false);
    DrawRange(itNear, itFar, true);

    SetFlatPatchStates();
    STATEMANAGER.SetVertexShader(c_dwFogFVF);
    if (IsHardwareVertexShader())
    {
        // Far patches are a single colour, so they go straight to level 2 whatever level the walk
        // had reached.
        if (byLevel != 2)
            SetPatchDrawVars(byLevel = 2, &dwPrimitiveCount, &ePrimitiveType);
        // Fog patches do not raise m_iRenderedSplatNum, so this test lets through either the whole
        // band or none of it.
        for (auto it = itFar; it != m_PatchVector.end() && m_iRenderedSplatNum < m_iSplatLimit; ++it)
            DrawSoftwareTransformFogPatch(context, it->second, dwPrimitiveCount, ePrimitiveType);
    }

    STATEMANAGER.SetRenderState(D3DRS_FOGENABLE, dwFogEnable);
    EndSplatStates();
    if (isSoftwareVertexProcessing)
        STATEMANAGER.RestoreRenderState(D3DRS_SOFTWAREVERTEXPROCESSING);
}

// Projects and colours the patch once, then sends the result to the device up to twice: first with
// ground and splat-alpha coordinates for the layers, then with the two shadow coordinate pairs. An
// undrawable patch or a failed first fill returns before the counters change.
void CMapOutdoor::DrawSoftwareTransformPatch(const SSoftwareTransformContext& c_rkContext, long patchnum,
                                             DWORD dwPrimitiveCount, D3DPRIMITIVETYPE ePrimitiveType, bool isFogEnable)
{
    CTerrain* pTerrain = nullptr;
    CTerrainPatch* pPatch = nullptr;
    if (!GetDrawablePatch(patchnum, &pTerrain, &pPatch))
        return;
    const CTerrainPatchProxy& rProxy = m_PatchProxies[size_t(patchnum)];
    SoftwareTransformPatch_SSourceVertex* pSource = pPatch->SoftwareTransformPatch_GetTerrainVertexDataPtr();
    if (!pSource)
        return;
    const bool isNear = m_bDrawChrShadow && rProxy.IsIn(c_rkContext.v2Viewer, 3000.0f);

    // Has to come before the loop below, which copies dwDiffuse out of the source vertices.
    pPatch->UpdateSoftwareLighting(m_dwLightVersion, c_rkContext.kLight, c_rkContext.kMaterial);

    WORD wCoordX, wCoordY;
    pTerrain->GetCoordinate(&wCoordX, &wCoordY);
    const float fBase = m_fTerrainTexCoordBase;
    // Moves world positions into the terrain's own frame. World y falls as the terrain's y
    // coordinate grows, so for terrain (2, 1) two widths are subtracted from x and one height is
    // added to y.
    const float ox = 12.30769f * fBase - float(wCoordX) * float(CTerrainImpl::TERRAIN_XSIZE);
    const float oy = float(wCoordY) * float(CTerrainImpl::TERRAIN_YSIZE) + 12.30769f * fBase;

    std::array<STransformed, c_uVertexCount> transformed;
    for (UINT i = 0; i < c_uVertexCount; ++i)
    {
        const D3DXVECTOR3& p = pSource[i].kPosition;
        D3DXVECTOR4 v;
        D3DXVec3Transform(&v, &p, &c_rkContext.matViewProj);
        STransformed& t = transformed[i];
        t.rhw = 1.0f / v.w;
        // Maps the -1 to 1 range to pixels. On an 800 by 600 screen the centre gives (0 + 1) * 400
        // = 400 and (0 - 1) * -300 = 300, and the top edge, y = 1, gives 0.
        t.x = (v.x * t.rhw + 1.0f) * c_rkContext.fScreenHalfWidth;
        t.y = (v.y * t.rhw - 1.0f) * c_rkContext.fScreenHalfHeight;
        t.z = v.z * t.rhw;
        if (isFogEnable)
        {
            // Runs from 1 at the near fog depth to 0 at the far one: with limits 0.9 and 1.0, a z
            // of 0.95 gives 0.5 and an alpha of 127.
            const float f = (c_rkContext.fFogFarDepth - t.z) * c_rkContext.fInvFogDepthRange;
            // Diffuse alpha drives the blend of the ground layers; specular alpha is where the
            // device takes the fog factor for pre-transformed vertices, which the shadow pass
            // uses.
            t.dwDiffuse = t.dwSpecular = (pSource[i].dwDiffuse & 0x00FFFFFF) | FogAlpha(f) << 24;
        }
        else
        {
            t.dwDiffuse = pSource[i].dwDiffuse;
            t.dwSpecular = 0xFFFFFFFF;
        }
        // Every ground texture repeats every 640 units on this path.
        t.tu = p.x * 0.0015625f;
        t.tv = p.y * -0.0015625f;
        // Applies just the scale and offset of m_matSplatAlpha, so that matrix must not rotate or
        // shear.
        t.au = (p.x + ox) * m_matSplatAlpha._11 + m_matSplatAlpha._41;
        t.av = (p.y + oy) * m_matSplatAlpha._22 + m_matSplatAlpha._42;
        t.su = (p.x + ox) * fBase * 0.125f;
        t.sv = (p.y + oy) * fBase * -0.125f;
        t.cu = t.cv = 0.0f;
        if (isNear)
        {
            D3DXVECTOR3 c;
            D3DXVec3TransformCoord(&c, &p, &c_rkContext.matCharacterShadow);
            t.cu = c.x;
            t.cv = c.y;
        }
    }

    std::array<SSplatVertex, c_uVertexCount> vertices;
    for (UINT i = 0; i < c_uVertexCount; ++i)
    {
        const STransformed& t = transformed[i];
        vertices[i] = {t.x, t.y, t.z, t.rhw, t.dwDiffuse, t.dwSpecular, t.tu, t.tv, t.au, t.av};
    }
    if (!FillSplatRing(vertices.data(), sizeof(vertices), false))
        return;

    // Fogged layers mix texture and texture factor by diffuse alpha: 255 shows the texture, 0 the
    // fog colour. Neither mode uses the vertex light, which enters in the shadow pass below.
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG2, isFogEnable ? D3DTA_TFACTOR : D3DTA_DIFFUSE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, isFogEnable ? D3DTOP_BLENDDIFFUSEALPHA : D3DTOP_SELECTARG1);

    const size_t uPatch = size_t(rProxy.GetPatchNum());
    // SELECTARG2 gives the first layer the ground texture's alpha in place of the splat's. No
    // texture matrices are set, as the coordinates are already in the vertices.
    int iDraws = DrawSplatLayers(pTerrain, uPatch, dwPrimitiveCount, ePrimitiveType, D3DTOP_SELECTARG2, false);

    if (m_bDrawShadow)
    {
        for (UINT i = 0; i < c_uVertexCount; ++i)
        {
            const STransformed& t = transformed[i];
            vertices[i] = {t.x, t.y, t.z, t.rhw, t.dwDiffuse, t.dwSpecular, t.su, t.sv, t.cu, t.cv};
        }
        if (FillSplatRing(vertices.data(), sizeof(vertices), false))
        {
            // Zero and source colour multiply what is already on screen by shadow times vertex
            // light.
            STATEMANAGER.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
            STATEMANAGER.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
            STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
            STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
            STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            STATEMANAGER.SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
            STATEMANAGER.SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
            if (isNear)
            {
                STATEMANAGER.SetTexture(1, m_lpCharacterShadowMapTexture.Get());
                STATEMANAGER.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
                STATEMANAGER.SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
                STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
                STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
                STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            }
            else
            {
                STATEMANAGER.SetTexture(1, nullptr);
                STATEMANAGER.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
                STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            }
            STATEMANAGER.SetTexture(0, pTerrain->GetShadowTexture());
            if (isFogEnable)
            {
                STATEMANAGER.SetRenderState(D3DRS_FOGENABLE, TRUE);
                // White fog fades the multiplier towards 1 with distance, so the shadow vanishes
                // into ground that already carries its fog.
                STATEMANAGER.SetRenderState(D3DRS_FOGCOLOR, 0xFFFFFFFF);
                STATEMANAGER.DrawIndexedPrimitive(ePrimitiveType, 0, m_wPatchVertexCount, 0, dwPrimitiveCount);
                STATEMANAGER.SetRenderState(D3DRS_FOGCOLOR, c_rkContext.dwFogColor);
                STATEMANAGER.SetRenderState(D3DRS_FOGENABLE, FALSE);
            }
            else
            {
                STATEMANAGER.DrawIndexedPrimitive(ePrimitiveType, 0, m_wPatchVertexCount, 0, dwPrimitiveCount);
            }
            STATEMANAGER.SetTexture(1, nullptr);
            STATEMANAGER.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
            STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
            STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            STATEMANAGER.SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
            STATEMANAGER.SetTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
            if (!isNear)
                STATEMANAGER.SetRenderState(D3DRS_FOGENABLE, FALSE);
            AddRenderedFaceCount(dwPrimitiveCount);
            ++m_iRenderedSplatNum;
            ++iDraws;
            // Puts back what the layers of the next patch rely on: wrapped ground textures and
            // ordinary alpha blending.
            STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
            STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            STATEMANAGER.SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
            STATEMANAGER.SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
            STATEMANAGER.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            STATEMANAGER.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        }
    }

    ++m_iRenderedPatchNum;
    m_iRenderedSplatNumSqSum += iDraws * iDraws;
}

// Sends positions alone; the colour is the texture factor chosen by SetFlatPatchStates, so no
// lighting or coordinates are worked out.
void CMapOutdoor::DrawSoftwareTransformFogPatch(const SSoftwareTransformContext& c_rkContext, long patchnum,
                                                DWORD dwPrimitiveCount, D3DPRIMITIVETYPE ePrimitiveType)
{
    CTerrain* pTerrain = nullptr;
    CTerrainPatch* pPatch = nullptr;
    if (!GetDrawablePatch(patchnum, &pTerrain, &pPatch))
        return;
    const SoftwareTransformPatch_SSourceVertex* pSource = pPatch->SoftwareTransformPatch_GetTerrainVertexDataPtr();
    if (!pSource)
        return;
    std::array<SFogVertex, c_uVertexCount> vertices;
    for (UINT i = 0; i < c_uVertexCount; ++i)
    {
        D3DXVECTOR4 v;
        D3DXVec3Transform(&v, &pSource[i].kPosition, &c_rkContext.matViewProj);
        const float rhw = 1.0f / v.w;
        vertices[i] = {(v.x * rhw + 1.0f) * c_rkContext.fScreenHalfWidth,
                       (v.y * rhw - 1.0f) * c_rkContext.fScreenHalfHeight, v.z * rhw, rhw};
    }
    if (!FillSplatRing(vertices.data(), sizeof(vertices), true))
        return;
    STATEMANAGER.DrawIndexedPrimitive(ePrimitiveType, 0, m_wPatchVertexCount, 0, dwPrimitiveCount);
    AddRenderedFaceCount(dwPrimitiveCount);
}
