// The outdoor map's drawing passes around the terrain: placed objects (with the character shadow projected on the
// receivers), trees, blended objects, the objects hiding the player, the guild-area overlay, sky, clouds, area
// effects and the lens flare.
#include "foundation/log/Debug.h"
#include "graphics/camera/CameraManager.h"
#include "graphics/image/GraphicImage.h"
#include "graphics/resource/ResourceManager.h"
#include "graphics/state/FramePass.h"
#include "graphics/state/StateManager.h"
#include "models/thing/GraphicThingInstance.h"
#include "platform/Clock.h"
#include "world/area/Area.h"
#include "world/environment/EnvironmentData.h"
#include "world/map/MapOutdoor.h"
#include "world/terrain/Terrain.h"
#include "world/tree/SpeedTreeForestDirectX8.h"

#include <algorithm>
#include <cmath>

namespace
{
// Draws the map's passes through the shared state manager: objects with projected character
// shadows, trees, terrain, blended objects, see-through blockers and the guild overlay, then sky,
// clouds, effects and lens flare. UpdateShadowMatrices runs first in OnRender, because the inverse
// view it stores is the start of the texture matrices used later. The object passes share
// m_RenderObjectVector as scratch space. Objects are hidden and shown to move them between passes:
// RenderArea hides the blockers, and RenderPCBlocker shows and draws them afterwards. States
// changed with a Save call are restored at the end of the same pass.
IDirect3DTexture8* ImageTexture(CGraphicImageInstance& rInstance, const char* c_szFileName)
{
    if (rInstance.IsEmpty() && CResourceManager::InstancePtr())
    {
        CResource* pResource = CResourceManager::Instance().GetResourcePointer(c_szFileName);
        if (pResource && pResource->IsType(CGraphicImage::Type()))
            rInstance.SetImagePointer(static_cast<CGraphicImage*>(pResource));
    }
    const CGraphicTexture* c_pTexture = rInstance.IsEmpty() ? nullptr : rInstance.GetTexturePointer();
    return c_pTexture ? c_pTexture->GetD3DTexture() : nullptr;
}

// z points up in the scene.
const D3DXVECTOR3 c_v3Up(0.0f, 0.0f, 1.0f);
} // namespace

// The image is fetched on first use and kept in the member. While the member stays empty each call
// tries again, and the result is null if no image can be had.
IDirect3DTexture8* CMapOutdoor::GetWhiteTexture()
{
    return ImageTexture(m_WhiteImageInstance, "d:/quor work/special/white.dds");
}

IDirect3DTexture8* CMapOutdoor::GetPCBlockerAlphaTexture()
{
    return ImageTexture(m_PCBlockerAlphaImageInstance, "d:/quor Work/special/PCBlockerAlpha.dds");
}

// RenderArea resets these figures when it starts, so read them after the frame's objects are
// drawn.
void CMapOutdoor::GetRenderedObjectStats(DWORD* pdwCount, DWORD* pdwCRCCount, std::vector<DWORD>* pCRCs) const
{
    *pdwCount = m_dwRenderedObjectCount;
    *pdwCRCCount = m_dwRenderedCRCCount;
    *pCRCs = m_RenderedCRCVector;
}

// Builds the matrix that projects the character shadow map on receivers. Without a camera the
// matrices keep their previous values.
void CMapOutdoor::UpdateShadowMatrices()
{
    const CCamera* c_pCamera = CCameraManager::InstancePtr() ? CCameraManager::Instance().GetCurrentCamera() : nullptr;
    if (!c_pCamera)
        return;
    m_matViewInverse = c_pCamera->GetInverseViewMatrix();
    const D3DXVECTOR3& c_rv3Target = c_pCamera->GetTarget();
    // The light follows the camera's target at a fixed offset, so the shadow map stays centred on
    // what the camera looks at.
    const D3DXVECTOR3 v3Light = c_rv3Target + ms_v3ShadowLightOffset;
    D3DXMatrixLookAtRH(&m_matLightView, &v3Light, &c_rv3Target, &c_v3Up);
    // Read from left to right: camera space back to world, world to light, light to texture. It
    // starts with the inverse view because the stage generates its coordinates from camera-space
    // positions.
    m_matDynamicShadow = m_matViewInverse * m_matLightView * m_matDynamicShadowScale;
}

// Orders objects from nearest to farthest from the eye. Without a camera the order is left as
// collected.
void CMapOutdoor::SortByCameraDistance(std::vector<CGraphicThingInstance*>& rObjects) const
{
    const CCamera* c_pCamera = CCameraManager::InstancePtr() ? CCameraManager::Instance().GetCurrentCamera() : nullptr;
    if (!c_pCamera)
        return;
    const D3DXVECTOR3 c_v3Eye = c_pCamera->GetEye();
    std::sort(rObjects.begin(), rObjects.end(),
              [&c_v3Eye](const CGraphicThingInstance* a, const CGraphicThingInstance* b)
              {
                  const D3DXVECTOR3 da = a->GetPosition() - c_v3Eye, db = b->GetPosition() - c_v3Eye;
                  return D3DXVec3LengthSq(&da) < D3DXVec3LengthSq(&db);
              });
}

// Solid objects, trees and terrain come first and blended objects last, because blending mixes
// with what is already in the frame. The matrices have to be updated before RenderArea, which
// projects shadows with them.
void CMapOutdoor::OnRender()
{
    UpdateShadowMatrices();
    SetDefaultTextureStageStates();
    if (IsVisiblePart(PART_OBJECT))
    {
        CFramePassMark kPass(EFramePass::Objects);
        RenderArea();
    }
    if (IsVisiblePart(PART_TREE) && CSpeedTreeForestDirectX8::InstancePtr())
    {
        CFramePassMark kPass(EFramePass::Trees);
        CSpeedTreeForestDirectX8::Instance().Render(CSpeedTreeForestDirectX8::Wrapper_All);
    }
    // Dungeon maps draw no outdoor terrain; their blocks are drawn in RenderArea.
    if (!m_bDungeon)
    {
        CFramePassMark kPass(EFramePass::Terrain);
        RenderTerrain();
    }
    if (IsVisiblePart(PART_OBJECT))
    {
        CFramePassMark kPass(EFramePass::Objects);
        RenderBlendArea();
    }
}

// Draws the solid objects in three groups: dungeon blocks, shadow receivers if shadows are on,
// then the rest sorted by distance. The blockers stay hidden on return, so RenderPCBlocker has to
// follow to show them again.
void CMapOutdoor::RenderArea()
{
    m_dwRenderedObjectCount = 0;
    m_dwRenderedCRCCount = 0;
    m_RenderedCRCVector.clear();

    for (CArea* pArea : m_pArea)
        if (pArea)
            pArea->RenderDungeon();

    // Drawn see-through later by RenderPCBlocker.
    for (CGraphicObjectInstance* pBlocker : m_PCBlockerVector)
        pBlocker->Hide();

    // Both switches are needed. The result is kept, so the receivers hidden below are shown again
    // under the same condition.
    const bool bShadow = m_bDrawShadow && m_bDrawChrShadow;
    if (bShadow)
    {
        // The fog colour is white just while receivers are drawn; GetFogColor is put back below
        // under the same test.
        if (mc_pEnvironmentData)
            STATEMANAGER.SetRenderState(D3DRS_FOGCOLOR, 0xFFFFFFFF);
        STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);

        // Stage 1 has no coordinates from the mesh: it takes the camera-space position of each
        // vertex and sends it through m_matDynamicShadow to get two shadow map coordinates.
        STATEMANAGER.SaveTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
        STATEMANAGER.SaveTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
        STATEMANAGER.SaveTransform(D3DTS_TEXTURE1, &m_matDynamicShadow);
        STATEMANAGER.SetTexture(1, m_lpCharacterShadowMapTexture.Get());
        STATEMANAGER.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        STATEMANAGER.SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
        // Multiplies the lit texture colour by the shadow map: white leaves it alone, darker
        // texels darken it.
        STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
        STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        // Outside the shadow map the border is read, and white times the colour changes nothing.
        // Clamping would instead smear a shadow at the map's edge over the rest of the object.
        STATEMANAGER.SaveTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_BORDER);
        STATEMANAGER.SaveTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_BORDER);
        STATEMANAGER.SaveTextureStageState(1, D3DTSS_BORDERCOLOR, 0xFFFFFFFF);

        for (CGraphicObjectInstance* pReceiver : m_ShadowReceiverVector)
        {
            pReceiver->RenderShadowReceiver();
            // Hidden once drawn, so that the general pass below does not draw it a second time.
            pReceiver->Hide();
        }

        // Each Save above has its Restore here, in reverse order.
        STATEMANAGER.RestoreTextureStageState(1, D3DTSS_BORDERCOLOR);
        STATEMANAGER.RestoreTextureStageState(1, D3DTSS_ADDRESSV);
        STATEMANAGER.RestoreTextureStageState(1, D3DTSS_ADDRESSU);
        STATEMANAGER.RestoreTransform(D3DTS_TEXTURE1);
        STATEMANAGER.RestoreTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS);
        STATEMANAGER.RestoreTextureStageState(1, D3DTSS_TEXCOORDINDEX);
        STATEMANAGER.SetTexture(1, nullptr);
        // Switches stage 1 off, so the objects that follow are not shadowed as well.
        STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        if (mc_pEnvironmentData)
            STATEMANAGER.SetRenderState(D3DRS_FOGCOLOR, GetFogColor());
    }

    STATEMANAGER.SaveRenderState(D3DRS_ZWRITEENABLE, TRUE);
    m_RenderObjectVector.clear();
    for (CArea* pArea : m_pArea)
        if (pArea)
            pArea->CollectRenderingObject(m_RenderObjectVector);
    // Nearest first lets the depth test reject hidden pixels of farther objects before they are
    // shaded.
    SortByCameraDistance(m_RenderObjectVector);
    for (CGraphicThingInstance* pObject : m_RenderObjectVector)
        pObject->Render();
    STATEMANAGER.RestoreRenderState(D3DRS_ZWRITEENABLE);

    // Receivers have to be visible again for later passes and the next frame.
    if (bShadow)
        for (CGraphicObjectInstance* pReceiver : m_ShadowReceiverVector)
            pReceiver->Show();
}

// Draws the objects that need alpha blending. It runs after the terrain, so the ground is already
// there to show through.
void CMapOutdoor::RenderBlendArea()
{
    m_RenderObjectVector.clear();
    for (CArea* pArea : m_pArea)
        if (pArea)
            pArea->CollectBlendRenderingObject(m_RenderObjectVector);
    // Leaves before any state is saved, so nothing has to be restored.
    if (m_RenderObjectVector.empty())
        return;
    SortByCameraDistance(m_RenderObjectVector);

    STATEMANAGER.SaveRenderState(D3DRS_ZWRITEENABLE, TRUE);
    // Usual transparency: a texel with alpha 0.25 gives a quarter of its own colour and three
    // quarters of what lies behind it.
    STATEMANAGER.SaveRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    STATEMANAGER.SaveRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    STATEMANAGER.SaveRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    STATEMANAGER.SaveTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    STATEMANAGER.SaveTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    STATEMANAGER.SaveTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    // Alpha comes from the texture alone; the diffuse alpha is ignored.
    STATEMANAGER.SaveTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    STATEMANAGER.SaveTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    STATEMANAGER.SaveTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    STATEMANAGER.SaveTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    STATEMANAGER.SaveTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);

    for (CGraphicThingInstance* pObject : m_RenderObjectVector)
        pObject->BlendRender();

    STATEMANAGER.RestoreTextureStageState(1, D3DTSS_ALPHAOP);
    STATEMANAGER.RestoreTextureStageState(1, D3DTSS_COLOROP);
    STATEMANAGER.RestoreTextureStageState(1, D3DTSS_COLORARG2);
    STATEMANAGER.RestoreTextureStageState(1, D3DTSS_COLORARG1);
    STATEMANAGER.RestoreTextureStageState(0, D3DTSS_ALPHAOP);
    STATEMANAGER.RestoreTextureStageState(0, D3DTSS_ALPHAARG1);
    STATEMANAGER.RestoreTextureStageState(0, D3DTSS_COLORARG2);
    STATEMANAGER.RestoreTextureStageState(0, D3DTSS_COLORARG1);
    STATEMANAGER.RestoreRenderState(D3DRS_DESTBLEND);
    STATEMANAGER.RestoreRenderState(D3DRS_SRCBLEND);
    STATEMANAGER.RestoreRenderState(D3DRS_ALPHABLENDENABLE);
    STATEMANAGER.RestoreRenderState(D3DRS_ZWRITEENABLE);
}

// Draws the objects that stand between camera and player, fading them with an alpha texture
// projected from the camera. Has to run after RenderArea, which hid them; the ones drawn here are
// visible again afterwards.
void CMapOutdoor::RenderPCBlocker()
{
    if (m_PCBlockerVector.empty())
        return;

    // Stage 0 multiplies the object's texture with the incoming colour and takes alpha from the
    // texture. These states are set without saving.
    STATEMANAGER.SetTexture(0, nullptr);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);

    STATEMANAGER.SaveRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // The coordinates come from the camera-space position through m_matBuildingTransparent, so the
    // faded region is placed relative to the view and not to the object's own mapping.
    STATEMANAGER.SaveTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
    STATEMANAGER.SaveTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    // Stage 1 passes the colour of stage 0 on and replaces the alpha with that of the projected
    // texture.
    STATEMANAGER.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    // Points projected outside the texture take the alpha of its edge instead of a repeated
    // pattern.
    STATEMANAGER.SaveTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    STATEMANAGER.SaveTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    STATEMANAGER.SaveTransform(D3DTS_TEXTURE1, &m_matBuildingTransparent);
    STATEMANAGER.SetTexture(1, GetPCBlockerAlphaTexture());

    for (CGraphicObjectInstance* pBlocker : m_PCBlockerVector)
    {
        pBlocker->Show();
        // Dungeon blocks answer the model type id without being models.
        const auto* c_pThing = pBlocker->GetType() == CGraphicThingInstance::Type()
                                   ? dynamic_cast<const CGraphicThingInstance*>(pBlocker)
                                   : nullptr;
        // An object with a blend model brings its own transparency, so the projected alpha is
        // switched off for it.
        if (c_pThing && c_pThing->HasBlendModel())
        {
            STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            pBlocker->BlendRender();
        }
        else
        {
            // Set again for each object, because the one before may have switched it off.
            STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            pBlocker->RenderPCBlocker();
        }
    }

    // Unbinds the alpha texture and leaves stage 1 disabled, so later draws do not inherit the
    // fade.
    STATEMANAGER.SetTexture(1, nullptr);
    STATEMANAGER.RestoreTransform(D3DTS_TEXTURE1);
    STATEMANAGER.RestoreTextureStageState(1, D3DTSS_ADDRESSV);
    STATEMANAGER.RestoreTextureStageState(1, D3DTSS_ADDRESSU);
    STATEMANAGER.RestoreTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS);
    STATEMANAGER.RestoreTextureStageState(1, D3DTSS_TEXCOORDINDEX);
    STATEMANAGER.RestoreRenderState(D3DRS_ALPHABLENDENABLE);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

// Draws the visible terrain patches once more as a pulsing white layer, visible where the
// terrain's mark texture has alpha. It relies on m_matViewInverse from UpdateShadowMatrices.
void CMapOutdoor::RenderGuildArea()
{
    if (m_PatchProxies.empty())
        return;
    const CCamera* c_pCamera = CCameraManager::InstancePtr() ? CCameraManager::Instance().GetCurrentCamera() : nullptr;

    // Clears the translation left in the shared matrix. This world transform serves all patches;
    // the per-terrain translation set in the loop goes into the texture matrix alone.
    m_matWorldForCommonUse._41 = 0.0f;
    m_matWorldForCommonUse._42 = 0.0f;
    STATEMANAGER.SetTransform(D3DTS_WORLD, &m_matWorldForCommonUse);
    DWORD dwPrimitiveCount = 0;
    D3DPRIMITIVETYPE ePrimitiveType = D3DPT_TRIANGLESTRIP;
    SetPatchDrawVars(0, &dwPrimitiveCount, &ePrimitiveType);

    D3DXMATRIX matScale;
    // The negative y scale turns the scene's negative y into positive texture coordinates.
    D3DXMatrixScaling(&matScale, 32.0f * m_fTerrainTexCoordBase, -32.0f * m_fTerrainTexCoordBase, 0.0f);
    const D3DXMATRIX matTexture = m_matViewInverse * matScale;
    STATEMANAGER.SaveTransform(D3DTS_TEXTURE0, &matTexture);
    // Saved here so that the caller's stage 1 matrix can be restored; the loop replaces it for
    // each patch.
    STATEMANAGER.SaveTransform(D3DTS_TEXTURE1, &matTexture);
    STATEMANAGER.SaveRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    STATEMANAGER.SaveRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    STATEMANAGER.SaveRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);

    // A slow pulse: alpha 0.1 .. 0.35 over three seconds.
    const DWORD dwNow = timeGetTime();
    // The pulse starts at the first frame drawn, at its brightest.
    if (!m_bGuildAreaPulseStarted)
    {
        m_bGuildAreaPulseStarted = true;
        m_dwGuildAreaPulseStart = dwNow;
    }
    // Unsigned subtraction keeps the elapsed time right even when timeGetTime wraps around.
    const float fPhase = float((dwNow - m_dwGuildAreaPulseStart) % 3000) / 3000.0f;
    // 750 ms into the cycle the phase is 0.25, so alpha is 0.25 * 0.5 + 0.1 = 0.225, or 57 of 255.
    // At the middle of the cycle it is lowest.
    const float fAlpha = std::fabs(fPhase - 0.5f) * 0.5f + 0.1f;
    const DWORD dwAlpha = DWORD(fAlpha * 255.0f + 0.5f);
    // The low 24 bits are white and the top byte carries the pulse.
    STATEMANAGER.SaveRenderState(D3DRS_TEXTUREFACTOR, dwAlpha << 24 | 0x00FFFFFF);

    // Colour and alpha both come from the texture factor, so the texture bound to stage 0 does not
    // affect the result.
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    STATEMANAGER.SaveTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
    STATEMANAGER.SaveTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    STATEMANAGER.SetTexture(0, GetWhiteTexture());

    STATEMANAGER.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    // Multiplies the pulse by the mark texture's alpha, which leaves unmarked cells transparent.
    STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    STATEMANAGER.SaveTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
    STATEMANAGER.SaveTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    // Point filtering keeps the edges of marked cells sharp instead of blending them into their
    // neighbours.
    STATEMANAGER.SaveTextureStageState(1, D3DTSS_MINFILTER, D3DTEXF_POINT);
    STATEMANAGER.SaveTextureStageState(1, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    STATEMANAGER.SaveTextureStageState(1, D3DTSS_MIPFILTER, D3DTEXF_POINT);
    // Clamping keeps marks at one edge of a terrain from wrapping round to the opposite edge.
    STATEMANAGER.SaveTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    STATEMANAGER.SaveTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);

    if (c_pCamera)
    {
        // Collects the patches again for the current view, replacing what m_PatchVector held. The
        // frustum and the negated eye position have to be set before the tree is walked.
        BuildViewFrustum(*GetViewMatrix() * GetProjectionMatrix());
        m_fXforDistanceCaculation = -c_pCamera->GetEye().x;
        m_fYforDistanceCaculation = -c_pCamera->GetEye().y;
        m_PatchVector.clear();
        CollectVisiblePatches(m_pRootNode.get(), true);
    }
    else
        m_PatchVector.clear();

    STATEMANAGER.SaveVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
    for (const auto& c_rEntry : m_PatchVector)
    {
        CTerrain* pTerrain = nullptr;
        CTerrainPatch* pPatch = nullptr;
        // IsMarked is asked last, as pTerrain is set just when GetDrawablePatch succeeds. Terrains
        // without marks cost no draw call.
        if (!GetDrawablePatch(c_rEntry.second, &pTerrain, &pPatch) || !pTerrain->IsMarked())
            continue;
        CGraphicVertexBuffer* pVB = pPatch->HardwareTransformPatch_GetVertexBufferPtr();
        if (pVB->IsEmpty())
            continue;
        WORD wX = 0, wY = 0;
        pTerrain->GetCoordinate(&wX, &wY);
        // Moves world positions to the terrain's own origin. For terrain (2, 1) this adds -51,200
        // and 25,600, so scene point (51,300, -25,700) becomes (100, -100).
        m_matWorldForCommonUse._41 = -float(wX) * float(c_iTerrainSize);
        m_matWorldForCommonUse._42 = float(wY) * float(c_iTerrainSize);
        // Camera space to world, world to terrain, terrain to mark texture.
        const D3DXMATRIX matMark = m_matViewInverse * m_matWorldForCommonUse * m_matStaticShadow;
        STATEMANAGER.SetTransform(D3DTS_TEXTURE1, &matMark);
        STATEMANAGER.SetTexture(1, pTerrain->GetMarkedTexture());
        STATEMANAGER.SetStreamSource(0, pVB->GetD3DVertexBuffer(), m_wTerrainVertexStride);
        STATEMANAGER.DrawIndexedPrimitive(ePrimitiveType, 0, m_wPatchVertexCount, 0, dwPrimitiveCount);
    }
    STATEMANAGER.RestoreVertexShader();

    // Resets the translation in the shared matrix, which still holds that of the last terrain
    // drawn.
    m_matWorldForCommonUse._41 = 0.0f;
    m_matWorldForCommonUse._42 = 0.0f;
    STATEMANAGER.SetTexture(0, nullptr);
    STATEMANAGER.SetTexture(1, nullptr);
    STATEMANAGER.RestoreTextureStageState(1, D3DTSS_ADDRESSV);
    STATEMANAGER.RestoreTextureStageState(1, D3DTSS_ADDRESSU);
    STATEMANAGER.RestoreTextureStageState(1, D3DTSS_MIPFILTER);
    STATEMANAGER.RestoreTextureStageState(1, D3DTSS_MAGFILTER);
    STATEMANAGER.RestoreTextureStageState(1, D3DTSS_MINFILTER);
    STATEMANAGER.RestoreTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS);
    STATEMANAGER.RestoreTextureStageState(1, D3DTSS_TEXCOORDINDEX);
    STATEMANAGER.RestoreTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS);
    STATEMANAGER.RestoreTextureStageState(0, D3DTSS_TEXCOORDINDEX);
    STATEMANAGER.RestoreRenderState(D3DRS_TEXTUREFACTOR);
    STATEMANAGER.RestoreRenderState(D3DRS_DESTBLEND);
    STATEMANAGER.RestoreRenderState(D3DRS_SRCBLEND);
    STATEMANAGER.RestoreRenderState(D3DRS_ALPHABLENDENABLE);
    STATEMANAGER.RestoreTransform(D3DTS_TEXTURE1);
    STATEMANAGER.RestoreTransform(D3DTS_TEXTURE0);
    // These stage states were overwritten without saving, so they are set to fixed values here:
    // texture times current colour on stage 0, and stage 1 off.
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

void CMapOutdoor::RenderSky()
{
    if (IsVisiblePart(PART_SKY))
        m_SkyBox.Render();
}

void CMapOutdoor::RenderCloud()
{
    if (IsVisiblePart(PART_CLOUD))
        m_SkyBox.RenderCloud();
}

// Effects follow the visibility of objects, so switching PART_OBJECT off hides them too.
void CMapOutdoor::RenderEffect()
{
    if (!IsVisiblePart(PART_OBJECT))
        return;
    for (CArea* pArea : m_pArea)
        if (pArea)
            pArea->Render();
}

// Draws for the areas in the slots whatever parts are set visible.
void CMapOutdoor::RenderCollision()
{
    for (CArea* pArea : m_pArea)
        if (pArea)
            pArea->RenderCollision();
}

// Draws the part of the flare that belongs behind the scene, then computes the flare from the
// background light's direction. Without environment data it stops after drawing.
void CMapOutdoor::RenderBeforeLensFlare()
{
    m_LensFlare.DrawBeforeFlare();
    if (!mc_pEnvironmentData)
    {
        // Logged once per map rather than each frame; Load resets the flag.
        if (!m_bMissingEnvironmentLogged)
            TraceError("CMapOutdoor::RenderBeforeLensFlare mc_pEnvironmentData is NULL");
        m_bMissingEnvironmentLogged = true;
        return;
    }
    m_LensFlare.Compute(D3DXVECTOR3(mc_pEnvironmentData->DirLights[ENV_DIRLIGHT_BACKGROUND].Direction));
}

// Visibility is sampled once the scene is drawn, then applied as occlusion, and the front part of
// the flare is drawn last; the three steps depend on this order.
void CMapOutdoor::RenderAfterLensFlare()
{
    m_LensFlare.SampleVisibility();
    m_LensFlare.ApplyOcclusion();
    m_LensFlare.DrawAfterFlare();
}
