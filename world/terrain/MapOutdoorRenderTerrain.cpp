// Terrain drawing: culling the patch quadtree, the distance-sorted render list, level of detail, and the path on which
// the device transforms the patch vertex buffers.
#include "graphics/camera/CameraManager.h"
#include "graphics/state/FramePass.h"
#include "graphics/state/StateManager.h"
#include "world/environment/EnvironmentData.h"
#include "world/map/MapOutdoor.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/TextureSet.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// Rounds to the nearest step, so 0.5 gives 128. Values from 1 up give 255; zero, negatives and NaN
// give 0, so the result fits in its byte when GetFogColor shifts it.
DWORD ChannelToByte(float c)
{
    if (c >= 1.0f)
        return 255;
    if (!(c > 0.0f))
        return 0;
    return DWORD(c * 255.0f + 0.5f);
}
} // namespace

// Packs alpha, red, green and blue from the top byte down: opaque (1, 0.5, 0) becomes 0xFFFF8000.
// Without environment data the colour is opaque white.
DWORD CMapOutdoor::GetFogColor() const
{
    if (!mc_pEnvironmentData)
        return 0xFFFFFFFF;
    const D3DXCOLOR& c = mc_pEnvironmentData->FogColor;
    return ChannelToByte(c.a) << 24 | ChannelToByte(c.r) << 16 | ChannelToByte(c.g) << 8 | ChannelToByte(c.b);
}

// Falls back to 5000 and 10000 without environment data, so both render paths have a usable range
// to split the list by.
void CMapOutdoor::GetFogDistances(float* pfNear, float* pfFar) const
{
    *pfNear = mc_pEnvironmentData ? mc_pEnvironmentData->GetFogNearDistance() : 5000.0f;
    *pfFar = mc_pEnvironmentData ? mc_pEnvironmentData->GetFogFarDistance() : 10000.0f;
}

// More than statistics: m_iRenderedSplatNum is also what the draw loops compare with
// m_iSplatLimit. Without the reset that BeginSplatStates makes at the start of each pass, the
// count would carry over and patches would stop being drawn.
void CMapOutdoor::ResetRenderingStats()
{
    m_iRenderedSplatNum = 0;
    m_iRenderedPatchNum = 0;
    m_iRenderedSplatNumSqSum = 0;
    m_RenderedTextureNumVector.clear();
}

// The linear search keeps entries unique; EndSplatStates puts them in order once the pass is over.
void CMapOutdoor::AddRenderedTexture(int iEntry)
{
    if (std::find(m_RenderedTextureNumVector.begin(), m_RenderedTextureNumVector.end(), iEntry) ==
        m_RenderedTextureNumVector.end())
        m_RenderedTextureNumVector.push_back(iEntry);
}

// The ratio is the sum of squared draws per patch over the number of patches, so it weights
// heavily layered patches: two patches with 2 and 4 draws give (4 + 16) / 2 = 10. The returned
// reference is to the live list, which the next pass clears.
const std::vector<int>& CMapOutdoor::GetRenderingStats(int* piPatch, int* piSplat, float* pfSplatRatio) const
{
    *piPatch = m_iRenderedPatchNum;
    *piSplat = m_iRenderedSplatNum;
    *pfSplatRatio = m_iRenderedPatchNum ? float(m_iRenderedSplatNumSqSum) / float(m_iRenderedPatchNum) : 0.0f;
    return m_RenderedTextureNumVector;
}

// Turns an index into m_PatchProxies into a terrain and a patch. On false the terrain pointer may
// already have been written while the patch pointer has not, so callers may use either one only
// after true.
bool CMapOutdoor::GetDrawablePatch(long patchnum, CTerrain** ppTerrain, CTerrainPatch** ppPatch) const
{
    if (patchnum < 0 || size_t(patchnum) >= m_PatchProxies.size())
        return false;
    const CTerrainPatchProxy& rProxy = m_PatchProxies[size_t(patchnum)];
    if (!rProxy.isUsed() || rProxy.GetPatchNum() < 0 || rProxy.GetTerrainNum() == c_byNoTerrainSlot ||
        !GetTerrainPointer(rProxy.GetTerrainNum(), ppTerrain) || !rProxy.GetTerrainPatchPtr())
        return false;
    *ppPatch = rProxy.GetTerrainPatchPtr();
    return true;
}

// Walks the quadtree and adds the leaves in view to m_PatchVector. bCull says whether the node may
// still cross a frustum plane; once a bounding sphere lies wholly inside, its whole subtree is
// taken without further plane tests.
void CMapOutdoor::CollectVisiblePatches(CTerrainQuadtreeNode* pNode, bool bCull)
{
    if (!pNode)
        return;
    if (bCull)
    {
        bool isInside = true;
        for (const D3DXPLANE& p : m_plane)
        {
            // Node centres store y with the opposite sign to the world, in which the planes are
            // given.
            const float d = p.a * pNode->center.x + p.b * -pNode->center.y + p.c * pNode->center.z + p.d;
            // With a radius of 100, a distance of -100 drops the node and its subtree, 100 keeps
            // it but goes on testing its children, and 150 counts as inside this plane.
            if (d <= -pNode->radius)
                return;
            if (!(d > pNode->radius))
                isInside = false;
        }
        if (isInside)
            bCull = false;
    }
    if (pNode->Size == 1)
    {
        if (pNode->PatchNum < 0 || size_t(pNode->PatchNum) >= m_PatchProxies.size())
            return;
        CTerrainPatchProxy& rProxy = m_PatchProxies[size_t(pNode->PatchNum)];
        if (!rProxy.isUsed())
            return;
        // Stored for the range test that the software path makes on the proxy later in the frame.
        rProxy.SetCenterPosition(pNode->center);
        // The larger of the two axis distances to the eye, with height ignored. The members hold
        // the negated eye position: for an eye at (1000, -2000) and a centre at (1500, 2300) the
        // offsets are 500 and 300, so the distance is 500.
        const float fDistance = std::max(std::fabs(pNode->center.x + m_fXforDistanceCaculation),
                                         std::fabs(pNode->center.y - m_fYforDistanceCaculation));
        m_PatchVector.emplace_back(fDistance, pNode->PatchNum);
        return;
    }
    CollectVisiblePatches(pNode->NW_Node.get(), bCull);
    CollectVisiblePatches(pNode->NE_Node.get(), bCull);
    CollectVisiblePatches(pNode->SW_Node.get(), bCull);
    CollectVisiblePatches(pNode->SE_Node.get(), bCull);
}

// Rebuilds the visible list from scratch on each call, sorts it and hands it to one of the two
// render paths. Nothing is drawn without patch proxies or a current camera.
void CMapOutdoor::RenderTerrain()
{
    if (!IsVisiblePart(PART_TERRAIN) || m_PatchProxies.empty() || !CCameraManager::InstancePtr())
        return;
    const CCamera* pCamera = CCameraManager::Instance().GetCurrentCamera();
    if (!pCamera)
        return;

    // The planes and the negated eye position are inputs to CollectVisiblePatches, so they are set
    // before the walk.
    BuildViewFrustum(*GetViewMatrix() * GetProjectionMatrix());
    m_fXforDistanceCaculation = -pCamera->GetEye().x;
    m_fYforDistanceCaculation = -pCamera->GetEye().y;

    m_PatchVector.clear();
    CollectVisiblePatches(m_pRootNode.get(), true);
    // Orders by distance, then by patch number. The binary searches that split the list and the
    // one-way level of detail both need this order.
    std::sort(m_PatchVector.begin(), m_PatchVector.end());

    if (CTerrainPatch::SOFTWARE_TRANSFORM_PATCH_ENABLE)
        RenderSoftwareTransformPatches();
    else
        RenderHardwareTransformPatches();
}

// Moves at most one level per call and never back, which suits a list walked from near to far. A
// first patch already past the full visible distance is therefore drawn at level 1, and the next
// one moves on to level 2. The draw variables are fetched again just when the level changes.
void CMapOutdoor::UpdateLevelOfDetail(float fDistance, BYTE* pbyLevel, DWORD* pdwPrimitiveCount,
                                      D3DPRIMITIVETYPE* pePrimitiveType)
{
    if (*pbyLevel == 0 && fDistance >= GetHalfVisibleDistance())
        SetPatchDrawVars(*pbyLevel = 1, pdwPrimitiveCount, pePrimitiveType);
    else if (*pbyLevel == 1 && fDistance >= GetVisibleDistance())
        SetPatchDrawVars(*pbyLevel = 2, pdwPrimitiveCount, pePrimitiveType);
}

// Opens a terrain pass for either path and must be matched by EndSplatStates, which restores the
// five render states saved here. The texture factor holds the fog colour for the flat far patches
// and for the software path's fog blend.
void CMapOutdoor::BeginSplatStates(DWORD dwFogColor, DWORD dwStage0ColorOp)
{
    STATEMANAGER.SaveRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    STATEMANAGER.SaveRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    STATEMANAGER.SaveRenderState(D3DRS_ALPHAREF, 0x00000000);
    // With a reference of 0 this drops pixels of zero alpha, where a layer would add nothing.
    STATEMANAGER.SaveRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    STATEMANAGER.SaveRenderState(D3DRS_TEXTUREFACTOR, dwFogColor);
    SetSplatLayerStages(dwStage0ColorOp);

    // DrawHardwareTransformPatch leaves a terrain offset in these two fields for its texture
    // matrices. It has to be cleared before the matrix serves as the world transform, or the
    // patches would be shifted.
    m_matWorldForCommonUse._41 = 0.0f;
    m_matWorldForCommonUse._42 = 0.0f;
    STATEMANAGER.SetTransform(D3DTS_WORLD, &m_matWorldForCommonUse);
    ResetRenderingStats();
    CTerrainPatch::ms_isTerrainRenderBegun = true;
}

// Stage 0 supplies the ground texture's colour, and stage 1 passes that colour on while replacing
// the alpha with the splat texture's, which the blend uses as the layer's coverage. Ground
// textures wrap to repeat; the splat alpha is clamped so that it does not reappear past its edge.
void CMapOutdoor::SetSplatLayerStages(DWORD dwStage0ColorOp)
{
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, dwStage0ColorOp);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    STATEMANAGER.SetDefaultTextureFilter(0);
    STATEMANAGER.SetDefaultTextureFilter(1);
}

// Takes the colour from the texture factor alone. Both paths call this once their textured patches
// are done, since it undoes the stage setup the layers need.
void CMapOutdoor::SetFlatPatchStates()
{
    STATEMANAGER.SetTexture(0, nullptr);
    STATEMANAGER.SetTexture(1, nullptr);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

// Closes the pass. Lighting and the texture stages are set to fixed values, not to what they were
// before the pass; just the states saved by BeginSplatStates get their old values back.
void CMapOutdoor::EndSplatStates()
{
    STATEMANAGER.SetRenderState(D3DRS_LIGHTING, TRUE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    std::sort(m_RenderedTextureNumVector.begin(), m_RenderedTextureNumVector.end());
    STATEMANAGER.RestoreRenderState(D3DRS_TEXTUREFACTOR);
    STATEMANAGER.RestoreRenderState(D3DRS_ALPHABLENDENABLE);
    STATEMANAGER.RestoreRenderState(D3DRS_ALPHATESTENABLE);
    STATEMANAGER.RestoreRenderState(D3DRS_ALPHAREF);
    STATEMANAGER.RestoreRenderState(D3DRS_ALPHAFUNC);
}

// Everything before pitNear lies nearer than fNear, and everything from pitFar on is at fFar or
// beyond; a patch exactly at a bound goes to the later band. The iterators hold until
// m_PatchVector is next changed.
void CMapOutdoor::SplitRenderList(float fNear, float fFar, TTerrainRenderList::const_iterator* pitNear,
                                  TTerrainRenderList::const_iterator* pitFar) const
{
    *pitNear = std::lower_bound(m_PatchVector.begin(), m_PatchVector.end(), std::make_pair(fNear, 0L));
    *pitFar = std::lower_bound(m_PatchVector.begin(), m_PatchVector.end(), std::make_pair(fFar, 0L));
}

// Draws a patch's ground textures one over another, one draw call each, and returns the number of
// its own draws. iLayersDrawn is how many of the patch's layers an earlier call has already put
// down. The patch's vertex stream must be bound first.
int CMapOutdoor::DrawSplatLayers(const CTerrain* c_pTerrain, size_t uPatch, DWORD dwPrimitiveCount,
                                 D3DPRIMITIVETYPE ePrimitiveType, DWORD dwFirstLayerAlphaOp, bool bSetTextureTransform,
                                 int iLayersDrawn)
{
    int iDraws = 0;
    int iSkip = iLayersDrawn;
    CTextureSet* pTextureSet = CTerrainImpl::GetTextureSet();
    const size_t uCount = std::min<size_t>(pTextureSet->GetTextureCount(), CTerrainImpl::MAX_TEXTURE_COUNT);
    for (size_t i = 1; i < uCount && m_iRenderedSplatNum < m_iSplatLimit; ++i)
    {
        // The skip count is last in the condition, so it falls only for layers that are active and
        // have tiles on this patch. With iLayersDrawn at 2, the first two such layers are passed
        // over and the third is drawn.
        if (!c_pTerrain->GetSplat(i).Active || c_pTerrain->GetPatchTileCount(uPatch, i) == 0 || iSkip-- > 0)
            continue;
        CTextureSet::STexture& rTexture = pTextureSet->GetTexture(i);
        if (bSetTextureTransform)
        {
            // The device generates coordinates from camera-space positions, so the inverse view
            // first brings them back to the world.
            const D3DXMATRIX matTexture = m_matViewInverse * rTexture.m_matTransform;
            STATEMANAGER.SetTransform(D3DTS_TEXTURE0, &matTexture);
        }
        STATEMANAGER.SetTexture(0, rTexture.pd3dTexture);
        STATEMANAGER.SetTexture(1, c_pTerrain->GetSplatTexture(i));
        // The first layer keeps what lies under it out of the way: its alpha is not the alpha texture's.
        STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAOP,
                                          iDraws == 0 && iLayersDrawn == 0 ? dwFirstLayerAlphaOp : D3DTOP_SELECTARG1);
        STATEMANAGER.DrawIndexedPrimitive(ePrimitiveType, 0, m_wPatchVertexCount, 0, dwPrimitiveCount);
        AddRenderedTexture(int(i));
        ++m_iRenderedSplatNum;
        ++iDraws;
    }
    // Needed when the loop ended on the first layer, whose alpha operation would otherwise stay
    // set for the next draw.
    STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    return iDraws;
}

// Draws three bands: near patches with fog off, middle ones with the caller's fog setting, and far
// ones flat in the fog colour. The states saved on the way in are restored at the end, so an early
// return added in between would leak them.
void CMapOutdoor::RenderHardwareTransformPatches()
{
    const DWORD dwFogColor = GetFogColor();
    float fFogNear, fFogFar;
    GetFogDistances(&fFogNear, &fFogFar);

    for (DWORD dwStage : {0u, 1u})
    {
        // Texture coordinates come from the camera-space position, not from the vertices. That is
        // why the texture matrices of the layers begin with the inverse view.
        STATEMANAGER.SaveTextureStageState(dwStage, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
        STATEMANAGER.SaveTextureStageState(dwStage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    }
    BeginSplatStates(dwFogColor, D3DTOP_MODULATE);
    STATEMANAGER.SaveTransform(D3DTS_TEXTURE0, &m_matWorldForCommonUse);
    STATEMANAGER.SaveTransform(D3DTS_TEXTURE1, &m_matWorldForCommonUse);
    const DWORD dwOnePassStages = GetOnePassStageCount();
    SaveOnePassStages(dwOnePassStages);
    STATEMANAGER.SetVertexShader(CTerrainPatch::c_dwTerrainFVF);

    TTerrainRenderList::const_iterator itNear, itFar;
    // With fog from 5000 to 10000 the bands split at 1800 and 11600.
    SplitRenderList(fFogNear - 3200.0f, fFogFar + 1600.0f, &itNear, &itFar);

    BYTE byLevel = 0;
    DWORD dwPrimitiveCount = 0;
    D3DPRIMITIVETYPE ePrimitiveType = D3DPT_TRIANGLESTRIP;
    SetPatchDrawVars(0, &dwPrimitiveCount, &ePrimitiveType);
    const auto DrawRange = [&](TTerrainRenderList::const_iterator itBegin, TTerrainRenderList::const_iterator itEnd)
    {
        for (auto it = itBegin; it != itEnd && m_iRenderedSplatNum < m_iSplatLimit; ++it)
        {
            UpdateLevelOfDetail(it->first, &byLevel, &dwPrimitiveCount, &ePrimitiveType);
            DrawHardwareTransformPatch(it->second, dwPrimitiveCount, ePrimitiveType, dwOnePassStages);
            // Follows the patch's own draw, which has just bound the vertex stream this one
            // reuses.
            if (m_bDrawWireFrame)
                DrawWireFramePatch(it->second, dwPrimitiveCount, ePrimitiveType);
        }
    };

    // Read before the save below switches fog off, because the middle band needs the caller's
    // value.
    const DWORD dwFogEnable = STATEMANAGER.GetRenderState(D3DRS_FOGENABLE);
    STATEMANAGER.SaveRenderState(D3DRS_FOGENABLE, FALSE);
    DrawRange(m_PatchVector.begin(), itNear);
    STATEMANAGER.SetRenderState(D3DRS_FOGENABLE, dwFogEnable);
    DrawRange(itNear, itFar);

    // Beyond the fog: flat patches in the fog colour.
    STATEMANAGER.SetRenderState(D3DRS_FOGENABLE, FALSE);
    STATEMANAGER.SetRenderState(D3DRS_LIGHTING, FALSE);
    // Nothing is textured from here on, so the coordinate transforms are switched off.
    STATEMANAGER.SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    SetFlatPatchStates();
    // This band is not held to the splat limit, and it carries on from the level of detail the
    // textured bands reached.
    for (auto it = itFar; it != m_PatchVector.cend(); ++it)
    {
        UpdateLevelOfDetail(it->first, &byLevel, &dwPrimitiveCount, &ePrimitiveType);
        CTerrain* pTerrain = nullptr;
        CTerrainPatch* pPatch = nullptr;
        if (!GetDrawablePatch(it->second, &pTerrain, &pPatch))
            continue;
        CGraphicVertexBuffer* pVB = pPatch->HardwareTransformPatch_GetVertexBufferPtr();
        if (pVB->IsEmpty())
            continue;
        STATEMANAGER.SetStreamSource(0, pVB->GetD3DVertexBuffer(), m_wTerrainVertexStride);
        STATEMANAGER.DrawIndexedPrimitive(ePrimitiveType, 0, m_wPatchVertexCount, 0, dwPrimitiveCount);
    }

    STATEMANAGER.RestoreRenderState(D3DRS_FOGENABLE);
    EndSplatStates();
    RestoreOnePassStages(dwOnePassStages);
    STATEMANAGER.RestoreTransform(D3DTS_TEXTURE0);
    STATEMANAGER.RestoreTransform(D3DTS_TEXTURE1);
    for (DWORD dwStage : {0u, 1u})
    {
        STATEMANAGER.RestoreTextureStageState(dwStage, D3DTSS_TEXCOORDINDEX);
        STATEMANAGER.RestoreTextureStageState(dwStage, D3DTSS_TEXTURETRANSFORMFLAGS);
    }
}

// Projects the patch's bounding box into the shadow texture and tests whether its range meets the
// 0 to 1 square. The range may be wider than the patch itself, so a true can be a near miss, which
// costs some work but does not lose a shadow.
bool CMapOutdoor::IsPatchUnderCharacterShadow(const CTerrainPatch& c_rPatch) const
{
    // The texture coordinates are affine in the position: the box's corners bound them. Camera space goes to the
    // light's through the inverse view, so from the world it is the light's view alone.
    const D3DXMATRIX matWorldToShadow = m_matLightView * m_matDynamicShadowScale;
    float fMinU = FLT_MAX, fMaxU = -FLT_MAX, fMinV = FLT_MAX, fMaxV = -FLT_MAX;
    for (int i = 0; i < 8; ++i)
    {
        // Each bit of i picks one end of an axis: i = 5 takes the largest x, the negated largest y
        // and the largest z. Negating y turns the stored bounds into world positions.
        const D3DXVECTOR3 v3Corner(i & 1 ? c_rPatch.GetMaxX() : c_rPatch.GetMinX(),
                                   i & 2 ? -c_rPatch.GetMinY() : -c_rPatch.GetMaxY(),
                                   i & 4 ? c_rPatch.GetMaxZ() : c_rPatch.GetMinZ());
        D3DXVECTOR3 v3Shadow;
        D3DXVec3TransformCoord(&v3Shadow, &v3Corner, &matWorldToShadow);
        fMinU = std::min(fMinU, v3Shadow.x);
        fMaxU = std::max(fMaxU, v3Shadow.x);
        fMinV = std::min(fMinV, v3Shadow.y);
        fMaxV = std::max(fMaxV, v3Shadow.y);
    }
    // Past the square by any amount, bilinear filtering with clamped addressing reads only the rim; the half texel
    // it leaves to spare covers the rounding of the two routes to the coordinates.
    return fMaxU >= 0.0f && fMinU <= 1.0f && fMaxV >= 0.0f && fMinV <= 1.0f;
}

// Draws the patch in up to three steps: the layers that fit in one pass, the layers left over, and
// a separate shadow pass if the first step did not include the shadow. It expects the stage setup
// of SetSplatLayerStages and puts the stages back that way for the next patch.
void CMapOutdoor::DrawHardwareTransformPatch(long patchnum, DWORD dwPrimitiveCount, D3DPRIMITIVETYPE ePrimitiveType,
                                             DWORD dwOnePassStages)
{
    CTerrain* pTerrain = nullptr;
    CTerrainPatch* pPatch = nullptr;
    if (!GetDrawablePatch(patchnum, &pTerrain, &pPatch))
        return;
    CGraphicVertexBuffer* pVB = pPatch->HardwareTransformPatch_GetVertexBufferPtr();
    if (pVB->IsEmpty())
        return;

    WORD wCoordX, wCoordY;
    pTerrain->GetCoordinate(&wCoordX, &wCoordY);
    // Meant for the texture matrices alone and not sent as the world transform. For terrain (2, 1)
    // it takes two widths off x and adds one height to y, giving positions relative to the
    // terrain.
    m_matWorldForCommonUse._41 = -float(wCoordX) * float(CTerrainImpl::TERRAIN_XSIZE);
    m_matWorldForCommonUse._42 = float(wCoordY) * float(CTerrainImpl::TERRAIN_YSIZE);

    const D3DXMATRIX matTexWorld = m_matViewInverse * m_matWorldForCommonUse;
    const D3DXMATRIX matSplatAlpha = matTexWorld * m_matSplatAlpha;
    STATEMANAGER.SetTransform(D3DTS_TEXTURE1, &matSplatAlpha);
    STATEMANAGER.SetStreamSource(0, pVB->GetD3DVertexBuffer(), m_wTerrainVertexStride);
    STATEMANAGER.SetRenderState(D3DRS_LIGHTING, FALSE);

    // patchnum indexes the proxies; the layer data is indexed by the patch's number within its own
    // terrain.
    const size_t uPatch = size_t(m_PatchProxies[size_t(patchnum)].GetPatchNum());
    const bool bChrShadow = m_bDrawChrShadow && IsPatchUnderCharacterShadow(*pPatch);
    bool bShadowDrawn = false;
    const int iLayersDrawn = DrawSplatLayersInOnePass(pTerrain, uPatch, dwPrimitiveCount, ePrimitiveType,
                                                      dwOnePassStages, matTexWorld, bChrShadow, &bShadowDrawn);
    int iDraws = iLayersDrawn + (bShadowDrawn ? 1 : 0);
    // Continues after the layers already drawn. The first-layer alpha operation takes effect only
    // when the one-pass step drew none.
    iDraws += DrawSplatLayers(pTerrain, uPatch, dwPrimitiveCount, ePrimitiveType, D3DTOP_DISABLE, true, iLayersDrawn);

    if (m_bDrawShadow && !bShadowDrawn)
    {
        CFramePassMark kPass(EFramePass::TerrainShadows);
        const DWORD dwFogColor = STATEMANAGER.GetRenderState(D3DRS_FOGCOLOR);
        // Lighting is on just for this pass, so the ground gets its light here, multiplied by the
        // shadow texture.
        STATEMANAGER.SetRenderState(D3DRS_LIGHTING, TRUE);
        // White fog fades the multiplier towards 1 with distance, leaving ground that is already
        // fogged unchanged.
        STATEMANAGER.SetRenderState(D3DRS_FOGCOLOR, 0xFFFFFFFF);
        STATEMANAGER.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        STATEMANAGER.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);

        const D3DXMATRIX matShadow = matTexWorld * m_matStaticShadow;
        STATEMANAGER.SetTransform(D3DTS_TEXTURE0, &matShadow);
        STATEMANAGER.SetTexture(0, pTerrain->GetShadowTexture());
        STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        STATEMANAGER.SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
        STATEMANAGER.SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
        if (bChrShadow)
        {
            // Used without matTexWorld, because this matrix takes camera-space positions directly.
            STATEMANAGER.SetTransform(D3DTS_TEXTURE1, &m_matDynamicShadow);
            STATEMANAGER.SetTexture(1, m_lpCharacterShadowMapTexture.Get());
            STATEMANAGER.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            STATEMANAGER.SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
            STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
            STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        }
        else if (m_bDrawChrShadow)
        {
            STATEMANAGER.SetTexture(1, nullptr);
            STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
            STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        }
        else
        {
            // Stage 1 can keep its layer setup here, which passes the colour of stage 0 through;
            // this is also why the restore below is limited to the character-shadow case.
            STATEMANAGER.SetTexture(1, nullptr);
        }

        STATEMANAGER.DrawIndexedPrimitive(ePrimitiveType, 0, m_wPatchVertexCount, 0, dwPrimitiveCount);
        ++m_iRenderedSplatNum;
        ++iDraws;
        AddRenderedFaceCount(dwPrimitiveCount);

        if (m_bDrawChrShadow)
        {
            STATEMANAGER.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
            STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        }
        // Returns the stage and blend states to what the layers expect; left multiplying, the next
        // patch would darken the screen instead of covering it.
        STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        STATEMANAGER.SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
        STATEMANAGER.SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
        STATEMANAGER.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        STATEMANAGER.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        STATEMANAGER.SetRenderState(D3DRS_FOGCOLOR, dwFogColor);
        STATEMANAGER.SetRenderState(D3DRS_LIGHTING, FALSE);
    }

    ++m_iRenderedPatchNum;
    // Squared per patch for the ratio in GetRenderingStats; the shadow counts as a draw whether it
    // was separate or part of the one-pass step.
    m_iRenderedSplatNumSqSum += iDraws * iDraws;
}

// Draws the patch's triangles again as lines, at the same level of detail and without fog. It
// binds no stream of its own and is left out of the splat counts.
void CMapOutdoor::DrawWireFramePatch(long patchnum, DWORD dwPrimitiveCount, D3DPRIMITIVETYPE ePrimitiveType)
{
    // Only after the patch's layers bound its stream.
    CTerrain* pTerrain = nullptr;
    CTerrainPatch* pPatch = nullptr;
    if (!GetDrawablePatch(patchnum, &pTerrain, &pPatch) ||
        pPatch->HardwareTransformPatch_GetVertexBufferPtr()->IsEmpty())
        return;

    const DWORD dwFillMode = STATEMANAGER.GetRenderState(D3DRS_FILLMODE);
    const DWORD dwFogEnable = STATEMANAGER.GetRenderState(D3DRS_FOGENABLE);
    STATEMANAGER.SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    STATEMANAGER.SetRenderState(D3DRS_FOGENABLE, FALSE);
    STATEMANAGER.SetTexture(0, nullptr);
    STATEMANAGER.SetTexture(1, nullptr);
    // Disabling stage 0 ends texturing altogether, so the lines take the vertex colour.
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
    STATEMANAGER.DrawIndexedPrimitive(ePrimitiveType, 0, m_wPatchVertexCount, 0, dwPrimitiveCount);
    STATEMANAGER.SetRenderState(D3DRS_FILLMODE, dwFillMode);
    STATEMANAGER.SetRenderState(D3DRS_FOGENABLE, dwFogEnable);
    // MODULATE is the operation this path's layers use. The textures stay unbound, as the layer
    // draws bind their own.
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
}
