/*
 * Keeps what the sky kinds share: a table of pictures by file name, the matrices that hold sky and
 * cloud on the eye, and the drawing of the scrolling cloud. Setters fill the scales, names and
 * speeds, RefreshCloud builds the cloud's single quad, and SetCloudColor then gives that quad its
 * transition. UpdatePlacement moves both world matrices when the eye has moved, and RenderCloud
 * draws the quad and advances the scroll by the time since its last step.
 */
#include "world/sky/SkyObject.h"

#include "foundation/timer/Timer.h"
#include "graphics/camera/CameraManager.h"
#include "graphics/resource/ResourceManager.h"
#include "graphics/state/StateManager.h"

namespace
{
// Without a timer the time is 0, so a sky can still be constructed.
DWORD FrameMillisecond()
{
    return CTimer::InstancePtr() ? CTimer::Instance().GetCurrentMillisecond() : 0;
}

// The unit corners of a single quad (and their texture coordinates): the cloud's square at height 0.
constexpr float c_afCloudCorners[4][3] = {{1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}};
} // namespace

CSkyObject::CSkyObject()
{
    D3DXMatrixIdentity(&m_matWorldCloud);
    D3DXMatrixIdentity(&m_matTextureCloud);
    D3DXMatrixIdentity(&m_matWorld);
    // The first scroll step is measured from here.
    m_dwlastTime = FrameMillisecond();
}

void CSkyObject::SetSkyBoxScale(const D3DXVECTOR3& c_rv3Scale)
{
    m_v3Scale = c_rv3Scale;
    // D3DXMatrixScaling rewrites the whole matrix and so clears the eye's translation; the flag
    // makes UpdatePlacement write it again even if the eye has not moved.
    D3DXMatrixScaling(&m_matWorld, c_rv3Scale.x, c_rv3Scale.y, c_rv3Scale.z);
    m_bPlacementDirty = 1;
}

void CSkyObject::SetCloudTexture(const char* c_szFileName)
{
    // The name is set even when the table already holds the file, which is then not loaded again.
    m_FaceCloud.m_strFaceName = c_szFileName ? c_szFileName : "";
    AddTexture(m_FaceCloud.m_strFaceName);
}

void CSkyObject::SetCloudScale(const D3DXVECTOR2& c_rv2CloudScale)
{
    m_v2CloudScale = c_rv2CloudScale;
    // The square is flat at height 0, so z needs no scale; the cloud height enters as a
    // translation in UpdatePlacement.
    D3DXMatrixScaling(&m_matWorldCloud, c_rv2CloudScale.x, c_rv2CloudScale.y, 1.0f);
}

void CSkyObject::SetCloudTextureScale(const D3DXVECTOR2& c_rv2CloudTextureScale)
{
    m_v2CloudTextureScale = c_rv2CloudTextureScale;
    // Only the diagonal is written, so the scroll offset that RenderCloud keeps in the third row
    // survives.
    m_matTextureCloud._11 = c_rv2CloudTextureScale.x;
    m_matTextureCloud._22 = c_rv2CloudTextureScale.y;
}

// Acts on the quads that exist now. RefreshCloud replaces them, so a colour set before it is lost.
void CSkyObject::SetCloudColor(const D3DXCOLOR& c_rStart, const D3DXCOLOR& c_rEnd, DWORD dwDuration)
{
    for (CSkyObjectQuad& rQuad : m_FaceCloud.m_SkyObjectQuadVector)
        for (int i = 0; i < 4; ++i)
            rQuad.SetTransition(i, c_rStart, c_rEnd, dwDuration);
}

CGraphicImageInstance* CSkyObject::GetImageInstance(const std::string& c_rFileName)
{
    CGraphicImageInstance* pInstance = m_GraphicImageInstanceMap[c_rFileName].get();
    return pInstance && !pInstance->IsEmpty() ? pInstance : nullptr;
}

bool CSkyObject::AddTexture(const std::string& c_rFileName)
{
    // A filed name is not looked up again, even if it got no image, until ReleaseTextures empties
    // the table.
    if (m_GraphicImageInstanceMap.count(c_rFileName))
        return false;
    // The entry is made before the lookup, so a name whose resource is absent or of another type
    // stays filed with a null image.
    std::unique_ptr<CGraphicImageInstance>& rpInstance = m_GraphicImageInstanceMap[c_rFileName];
    CResource* pResource = CResourceManager::InstancePtr()
                               ? CResourceManager::Instance().GetResourcePointer(c_rFileName.c_str())
                               : nullptr;
    // The type check is what makes the cast to CGraphicImage below valid.
    if (pResource && pResource->IsType(CGraphicImage::Type()))
    {
        rpInstance = std::make_unique<CGraphicImageInstance>();
        rpInstance->SetImagePointer(static_cast<CGraphicImage*>(pResource));
    }
    return true;
}

void CSkyObject::RefreshCloud()
{
    // Clearing first keeps the cloud at exactly one quad however often this runs.
    m_FaceCloud.m_SkyObjectQuadVector.clear();
    CSkyObjectQuad& rQuad = m_FaceCloud.m_SkyObjectQuadVector.emplace_back();
    for (int i = 0; i < 4; ++i)
        rQuad.SetVertex(i, {{c_afCloudCorners[i][0], c_afCloudCorners[i][1], c_afCloudCorners[i][2]},
                            0,
                            {c_afSingleQuadUV[i][0], c_afSingleQuadUV[i][1]}});
}

void CSkyObject::UpdatePlacement()
{
    const CCamera* c_pCamera = CCameraManager::InstancePtr() ? CCameraManager::Instance().GetCurrentCamera() : nullptr;
    // With no current camera the sky keeps its last placement.
    if (!c_pCamera)
        return;
    const D3DXVECTOR3& c_rv3Eye = c_pCamera->GetEye();
    // The eye is compared exactly, so any movement, however small, places the sky again, while a
    // still eye costs nothing.
    if (c_rv3Eye.x == m_v3EyePosition.x && c_rv3Eye.y == m_v3EyePosition.y && c_rv3Eye.z == m_v3EyePosition.z &&
        !m_bPlacementDirty)
        return;
    m_v3EyePosition = c_rv3Eye;
    // The fourth row is the translation; writing it alone keeps the scale on the diagonal.
    m_matWorld._41 = c_rv3Eye.x;
    m_matWorld._42 = c_rv3Eye.y;
    m_matWorld._43 = c_rv3Eye.z;
    m_matWorldCloud._41 = c_rv3Eye.x;
    m_matWorldCloud._42 = c_rv3Eye.y;
    // With the eye at height 200 and a cloud height of 500, the square lies at 700.
    m_matWorldCloud._43 = c_rv3Eye.z + m_fCloudHeight;
    m_bPlacementDirty = 0;
}

void CSkyObject::RenderQuads(const TSkyObjectFace& c_rFace)
{
    for (const CSkyObjectQuad& c_rQuad : c_rFace.m_SkyObjectQuadVector)
        c_rQuad.Render();
}

void CSkyObject::RenderCloud()
{
    CGraphicImageInstance* pImage = GetImageInstance(m_FaceCloud.m_strFaceName);
    if (!pImage)
        return;

    STATEMANAGER.SaveRenderState(D3DRS_ZENABLE, TRUE);
    STATEMANAGER.SaveRenderState(D3DRS_ZWRITEENABLE, FALSE);
    STATEMANAGER.SaveRenderState(D3DRS_LIGHTING, FALSE);
    STATEMANAGER.SaveRenderState(D3DRS_FOGENABLE, FALSE);
    STATEMANAGER.SaveRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // One and inverse source colour brighten without passing full white: 0.5 over 0.5 gives 0.5 +
    // 0.5 * 0.5 = 0.75.
    STATEMANAGER.SaveRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    STATEMANAGER.SaveRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
    // Two transformed coordinates are used; for a two-component input the third matrix row acts as
    // the offset, which is why the scroll goes there.
    STATEMANAGER.SaveTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);

    // This frame draws the offsets of the previous step.
    m_matTextureCloud._31 = m_v2CloudScrollPosition.x;
    m_matTextureCloud._32 = m_v2CloudScrollPosition.y;
    const DWORD dwNow = FrameMillisecond();
    // The unsigned difference stays right when the millisecond counter wraps round; the factor
    // turns it into seconds.
    const float fElapsed = float(dwNow - m_dwlastTime) * 0.001f;
    // A speed of 0.02 over 50 ms adds 0.001. An offset that reaches 1 starts again at 0, and any
    // excess is dropped.
    m_v2CloudScrollPosition.x += m_v2CloudScrollSpeed.x * fElapsed;
    if (m_v2CloudScrollPosition.x >= 1.0f)
        m_v2CloudScrollPosition.x = 0.0f;
    m_v2CloudScrollPosition.y += m_v2CloudScrollSpeed.y * fElapsed;
    if (m_v2CloudScrollPosition.y >= 1.0f)
        m_v2CloudScrollPosition.y = 0.0f;
    m_dwlastTime = dwNow;

    STATEMANAGER.SaveTransform(D3DTS_TEXTURE0, &m_matTextureCloud);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // This gives texture colour + (1 - texture alpha) * vertex colour: 0.2 with alpha 0.75 over
    // 0.4 becomes 0.2 + 0.25 * 0.4 = 0.3. The vertex colour thus shows most where the texture's
    // alpha is low.
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATEINVALPHA_ADDCOLOR);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);

    // The cloud keeps its own fixed projection, whatever the screen's shape.
    D3DXMATRIX matProjection;
    D3DXMatrixPerspectiveFovRH(&matProjection, D3DX_PI / 4.0f, 1.33333f, 50.0f, 999999.0f);
    // Saved rather than set, because the scene's own projection must be back once the cloud is
    // drawn.
    STATEMANAGER.SaveTransform(D3DTS_PROJECTION, &matProjection);
    STATEMANAGER.SetTransform(D3DTS_WORLD, &m_matWorldCloud);
    STATEMANAGER.SetVertexShader(c_dwPDTVertexFVF);

    pImage->GetTextureReference().SetTextureStage(0);
    RenderQuads(m_FaceCloud);

    STATEMANAGER.RestoreTransform(D3DTS_PROJECTION);
    STATEMANAGER.RestoreTransform(D3DTS_TEXTURE0);
    STATEMANAGER.RestoreTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS);
    STATEMANAGER.RestoreRenderState(D3DRS_ZENABLE);
    STATEMANAGER.RestoreRenderState(D3DRS_ZWRITEENABLE);
    STATEMANAGER.RestoreRenderState(D3DRS_LIGHTING);
    STATEMANAGER.RestoreRenderState(D3DRS_FOGENABLE);
    STATEMANAGER.RestoreRenderState(D3DRS_ALPHABLENDENABLE);
    STATEMANAGER.RestoreRenderState(D3DRS_SRCBLEND);
    STATEMANAGER.RestoreRenderState(D3DRS_DESTBLEND);
}
