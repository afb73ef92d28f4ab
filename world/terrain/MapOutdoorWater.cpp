// The water pass: the patches the terrain pass found visible draw their water triangles with an animated texture,
// the surface bobbing up and down by a few units.
#include "foundation/base/Random.h"
#include "foundation/timer/Timer.h"
#include "graphics/image/GraphicImage.h"
#include "graphics/resource/ResourceManager.h"
#include "graphics/state/StateManager.h"
#include "world/map/MapOutdoor.h"

#include <cstdio>

namespace
{
// One wave for the whole program: each glide lasts 1 to 3 s, between 0 and up to c_iWaveDeepest units down.
struct SWaveState
{
    // Stays false until the first UpdateWave takes the clock. Without it the first elapsed time
    // would be counted from 0 instead of from the first water drawn.
    bool isStarted = false;
    DWORD dwStartTime = 0;
    // The opening glide runs from 0 to 0, so the surface lies flat for the first 300 ms before a
    // random glide is chosen.
    DWORD dwDuration = 300;
    float fStartHeight = 0.0f;
    float fTargetHeight = 0.0f;
    float fCurrentHeight = 0.0f;
};
SWaveState g_kWave;

// Moves the height in a straight line from start to target and keeps it for the next call. A 2,000
// ms glide from 0 to -10 gives 500 / 2000 * -10 = -2.5 after 500 ms. The unsigned subtraction
// keeps the elapsed time right when the DWORD clock wraps.
float UpdateWave(DWORD dwNow)
{
    SWaveState& w = g_kWave;
    if (!w.isStarted)
    {
        w.isStarted = true;
        w.dwStartTime = dwNow;
    }
    if (dwNow - w.dwStartTime > w.dwDuration)
    {
        w.dwDuration = GetRandomInt(1000, 3000);
        // Glides alternate: after one to a depth comes one back to 0. A random depth of 0 counts
        // as being at the top, so the next glide picks a depth again.
        w.fTargetHeight = w.fTargetHeight != 0.0f ? 0.0f : -float(GetRandomInt(0, CMapOutdoor::c_iWaveDeepest));
        // Starting from the last height returned keeps the surface from jumping, even when no
        // water was drawn for longer than the glide lasted.
        w.fStartHeight = w.fCurrentHeight;
        w.dwStartTime = dwNow;
    }
    w.fCurrentHeight =
        float(dwNow - w.dwStartTime) / float(w.dwDuration) * (w.fTargetHeight - w.fStartHeight) + w.fStartHeight;
    return w.fCurrentHeight;
}
} // namespace

void CMapOutdoor::ResetWaveState()
{
    // A fresh state also clears isStarted, so the next UpdateWave takes its start time from the
    // clock again and begins flat.
    g_kWave = SWaveState();
}

void CMapOutdoor::LoadWaterTexture()
{
    // Emptying the slots first means that a frame which fails to load leaves an empty slot, not a
    // picture from an earlier load.
    ReleaseWaterTexture();
    if (!CResourceManager::InstancePtr())
        return;
    for (int i = 1; i <= c_iWaterFrameCount; ++i)
    {
        char szName[64];
        std::snprintf(szName, sizeof(szName), "d:/quor Work/special/water/%02d.dds", i);
        CResource* pResource = CResourceManager::Instance().GetResourcePointer(szName);
        if (pResource && pResource->IsType(CGraphicImage::Type()))
            m_WaterInstances[size_t(i - 1)].SetImagePointer(static_cast<CGraphicImage*>(pResource));
    }
}

void CMapOutdoor::ReleaseWaterTexture()
{
    for (CGraphicImageInstance& rInstance : m_WaterInstances)
        rInstance.Destroy();
}

// Near patches are drawn first, textured and blended, then the far ones plain. The states set
// through the Save calls must each meet their Restore at the end, so a new early return belongs
// above the first Save.
void CMapOutdoor::RenderWater()
{
    if (m_PatchVector.empty() || !IsVisiblePart(PART_WATER))
        return;

    STATEMANAGER.SaveRenderState(D3DRS_ZWRITEENABLE, FALSE);
    STATEMANAGER.SaveRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    STATEMANAGER.SaveRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    STATEMANAGER.SaveRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    STATEMANAGER.SaveRenderState(D3DRS_COLORVERTEX, TRUE);

    // Each frame shows for 70 ms: at 1,000 ms, 1000 / 70 gives step 14, which the remainder brings
    // into the frame range. An empty slot draws with no texture.
    const CGraphicImageInstance& rFrame = m_WaterInstances[size_t((GetRunningMSec() / 70) % c_iWaterFrameCount)];
    const CGraphicTexture* pFrameTexture = rFrame.IsEmpty() ? nullptr : rFrame.GetTexturePointer();
    STATEMANAGER.SetTexture(0, pFrameTexture ? pFrameTexture->GetD3DTexture() : nullptr);

    D3DXMATRIX matScale;
    // The inverse view matrix takes the camera-space position back to world space, so the texture
    // stays fixed to the map as the camera moves. The zero z scale drops the height, so the
    // bobbing does not shift the texture.
    D3DXMatrixScaling(&matScale, m_fWaterTexCoordBase, -m_fWaterTexCoordBase, 0.0f);
    const D3DXMATRIX matTexture = m_matViewInverse * matScale;
    STATEMANAGER.SaveTransform(D3DTS_TEXTURE0, &matTexture);
    STATEMANAGER.SaveVertexShader(CTerrainPatch::c_dwWaterFVF);

    STATEMANAGER.SaveTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
    STATEMANAGER.SaveTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    STATEMANAGER.SaveTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    STATEMANAGER.SaveTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    STATEMANAGER.SaveTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    STATEMANAGER.SaveTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    STATEMANAGER.SaveTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    // Colour comes from the texture alone and alpha from the vertices. These operations are set
    // without a save, so they stay on stages 0 and 1 after the pass.
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    STATEMANAGER.SetTexture(1, nullptr);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);

    const CTimer* pTimer = CTimer::InstancePtr();
    // The wave moves only when the pass gets this far, and it follows the timer when there is one,
    // whereas the texture frames follow the running time.
    const float fHeight = UpdateWave(pTimer ? pTimer->GetCurrentMillisecond() : GetRunningMSec());
    m_matWorldForCommonUse._41 = 0.0f;
    m_matWorldForCommonUse._42 = 0.0f;
    m_matWorldForCommonUse._43 = fHeight;
    STATEMANAGER.SetTransform(D3DTS_WORLD, &m_matWorldForCommonUse);

    const float fVisibleDistance = GetVisibleDistance();
    for (const auto& [fDistance, lPatch] : m_PatchVector)
        if (fDistance < fVisibleDistance)
            DrawPatchWater(lPatch);
    // Patches at or beyond the visible distance are drawn without texture or blending. The two
    // loops split the list at the same distance, so a patch is drawn in one of them and the states
    // change only once.
    STATEMANAGER.SetTexture(0, nullptr);
    STATEMANAGER.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    for (const auto& [fDistance, lPatch] : m_PatchVector)
        if (fDistance >= fVisibleDistance)
            DrawPatchWater(lPatch);

    // The device keeps the raised world matrix until the next pass sets one.
    m_matWorldForCommonUse._43 = 0.0f;

    STATEMANAGER.RestoreVertexShader();
    STATEMANAGER.RestoreTransform(D3DTS_TEXTURE0);
    STATEMANAGER.RestoreTextureStageState(0, D3DTSS_TEXCOORDINDEX);
    STATEMANAGER.RestoreTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS);
    STATEMANAGER.RestoreTextureStageState(0, D3DTSS_MINFILTER);
    STATEMANAGER.RestoreTextureStageState(0, D3DTSS_MAGFILTER);
    STATEMANAGER.RestoreTextureStageState(0, D3DTSS_MIPFILTER);
    STATEMANAGER.RestoreTextureStageState(0, D3DTSS_ADDRESSU);
    STATEMANAGER.RestoreTextureStageState(0, D3DTSS_ADDRESSV);
    STATEMANAGER.RestoreRenderState(D3DRS_ZWRITEENABLE);
    STATEMANAGER.RestoreRenderState(D3DRS_ALPHABLENDENABLE);
    STATEMANAGER.RestoreRenderState(D3DRS_CULLMODE);
    STATEMANAGER.RestoreRenderState(D3DRS_DIFFUSEMATERIALSOURCE);
    STATEMANAGER.RestoreRenderState(D3DRS_COLORVERTEX);
}

void CMapOutdoor::DrawPatchWater(long patchnum)
{
    // The patch list holds plain numbers, so the number is checked against the proxies, and a
    // proxy without a patch or a patch without water is passed over.
    if (m_PatchProxies.empty() || patchnum < 0 || size_t(patchnum) >= m_PatchProxies.size())
        return;
    const CTerrainPatchProxy& rProxy = m_PatchProxies[size_t(patchnum)];
    if (!rProxy.isUsed())
        return;
    CTerrainPatch* pPatch = rProxy.GetTerrainPatchPtr();
    if (!pPatch || !pPatch->IsWaterExist() || pPatch->GetWaterVertexBufferPointer()->IsEmpty() ||
        pPatch->GetWaterFaceCount() == 0)
        return;
    // The stride must match the layout named by c_dwWaterFVF. The triangles are not indexed, so
    // the buffer must hold three vertices for each face counted.
    STATEMANAGER.SetStreamSource(0, pPatch->GetWaterVertexBufferPointer()->GetD3DVertexBuffer(), sizeof(SWaterVertex));
    STATEMANAGER.DrawPrimitive(D3DPT_TRIANGLELIST, 0, pPatch->GetWaterFaceCount());
    AddRenderedFaceCount(pPatch->GetWaterFaceCount());
}
