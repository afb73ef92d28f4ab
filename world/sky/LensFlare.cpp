#include "world/sky/LensFlare.h"

#include "graphics/camera/CameraManager.h"
#include "graphics/resource/ResourceManager.h"
#include "graphics/state/StateManager.h"
#include "platform/d3d/D3DDepthVisibility.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// The element table; the empty name ends it.
const char* const c_aszFlareFiles[] = {
    "flare2.dds", "flare1.dds", "flare2.dds", "flare1.dds", "flare6.dds", "flare4.dds", "flare2.dds", "flare3.dds", ""};
constexpr float c_afFlarePositions[] = {-0.55f, -0.5f, -0.45f, 0.2f, 0.3f, 0.95f, 0.9f, 1.0f};
constexpr float c_afFlareHalfSizes[] = {20.0f, 32.0f, 20.0f, 32.0f, 100.0f, 32.0f, 20.0f, 250.0f};
constexpr float c_afFlareColors[][4] = {
    {1.0f, 1.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.8f}, {0.3f, 0.5f, 1.0f, 0.9f},
    {0.3f, 0.5f, 1.0f, 0.6f}, {1.0f, 0.6f, 0.9f, 0.4f}, {1.0f, 0.0f, 0.0f, 0.5f}, {1.0f, 0.6f, 0.3f, 0.4f},
};
static_assert(std::size(c_afFlarePositions) == std::size(c_aszFlareFiles) - 1);

// Just below 90 degrees between the light and the camera's backward axis.
constexpr float c_fSunInFrontAngle = 1.5707964f;
constexpr float c_fSunDistance = 1.0e8f;

// 0..1; NaN counts as 0.
float Saturate(float f)
{
    return f > 0.0f ? std::min(f, 1.0f) : 0.0f;
}

// Float to int, saturating at the int range; NaN gives 0.
int SaturateToInt(float f)
{
    if (std::isnan(f))
        return 0;
    if (f <= -2147483648.0f)
        return INT32_MIN;
    if (f >= 2147483647.0f)
        return INT32_MAX;
    return int(f);
}

CGraphicImage* ImageResource(const std::string& c_rFileName)
{
    if (!CResourceManager::InstancePtr())
        return nullptr;
    CResource* pResource = CResourceManager::Instance().GetResourcePointer(c_rFileName.c_str());
    return pResource && pResource->IsType(CGraphicImage::Type()) ? static_cast<CGraphicImage*>(pResource) : nullptr;
}

void BindTexture(const CGraphicImageInstance& c_rImage)
{
    const CGraphicTexture* c_pTexture = c_rImage.GetTexturePointer();
    STATEMANAGER.SetTexture(0, c_pTexture ? c_pTexture->GetD3DTexture() : nullptr);
}

// Stage 0: texture colour x diffuse, alpha by the given operation of texture and diffuse; stage 1 off.
void SetSpriteStages(DWORD dwAlphaOp)
{
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAOP, dwAlphaOp);
    STATEMANAGER.SetTexture(1, nullptr);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    STATEMANAGER.SetVertexShader(c_dwPDTVertexFVF);
}

void ScreenSize(float* pfWidth, float* pfHeight)
{
    UINT uWidth = 0, uHeight = 0;
    CGraphicBase::GetScreenSize(&uWidth, &uHeight);
    *pfWidth = float(uWidth);
    *pfHeight = float(uHeight);
}
} // namespace

void CFlare::Init(const std::string& c_rFolder)
{
    m_Elements.clear();
    for (size_t i = 0; *c_aszFlareFiles[i]; ++i)
    {
        auto pElement = std::make_unique<SFlareElement>();
        pElement->m_fPosition = c_afFlarePositions[i];
        pElement->m_fHalfSize = c_afFlareHalfSizes[i];
        pElement->m_pColor = c_afFlareColors[i];
        if (CGraphicImage* pImage = ImageResource(c_rFolder + "/" + c_aszFlareFiles[i]))
            pElement->m_Image.SetImagePointer(pImage);
        m_Elements.push_back(std::move(pElement));
    }
}

D3DXVECTOR2 CFlare::GetSpriteCentre(const SFlareElement& c_rElement, int iWidth, int iHeight, int iSunX, int iSunY)
{
    const float fSunX = float(iSunX), fSunY = float(iSunY);
    const float fdx = fSunX - float(iWidth) / 2.0f;
    const float fdy = fSunY - float(iHeight) / 2.0f;
    return D3DXVECTOR2(fSunX - (c_rElement.m_fPosition + 1.0f) * fdx, fSunY - (c_rElement.m_fPosition + 1.0f) * fdy);
}

void CFlare::Draw(float fBrightness, int iWidth, int iHeight, int iSunX, int iSunY) const
{
    // The sprites add up.
    STATEMANAGER.SaveRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    SetSpriteStages(D3DTOP_MODULATE);

    for (const auto& c_rpElement : m_Elements)
    {
        const SFlareElement& c_rElement = *c_rpElement;
        const D3DXVECTOR2 v2Centre = GetSpriteCentre(c_rElement, iWidth, iHeight, iSunX, iSunY);
        const float fcx = v2Centre.x, fcy = v2Centre.y;
        const float hs = c_rElement.m_fHalfSize;
        DWORD dwColor = 0;
        for (int i = 0; i < 4; ++i)
        {
            const DWORD dwChannel = DWORD(Saturate(c_rElement.m_pColor[i] * fBrightness) * 255.0f + 0.5f);
            // r, g, b, a into A8R8G8B8
            dwColor |= dwChannel << (i == 3 ? 24 : 16 - 8 * i);
        }
        const SPDTVertex c_aVertices[4] = {{{fcx - hs, fcy - hs, 0.0f}, dwColor, {0.0f, 0.0f}},
                                           {{fcx - hs, fcy + hs, 0.0f}, dwColor, {0.0f, 1.0f}},
                                           {{fcx + hs, fcy - hs, 0.0f}, dwColor, {1.0f, 0.0f}},
                                           {{fcx + hs, fcy + hs, 0.0f}, dwColor, {1.0f, 1.0f}}};
        BindTexture(c_rElement.m_Image);
        STATEMANAGER.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, c_aVertices, sizeof(SPDTVertex));
    }
    STATEMANAGER.RestoreRenderState(D3DRS_DESTBLEND);
}

void CLensFlare::SetFlareSettings(bool bEnabled, bool bMainFlareEnabled, float fMaxBrightness, const float* c_pfColor)
{
    m_bEnabled = bEnabled;
    m_bMainFlareEnabled = bMainFlareEnabled;
    m_fMaxBrightness = fMaxBrightness;
    std::copy(c_pfColor, c_pfColor + 3, m_afColor);
}

void CLensFlare::Initialize(const std::string& c_rFolder)
{
    if (m_bEnabled)
        m_cFlare.Init(c_rFolder);
}

void CLensFlare::SetMainFlare(const std::string& c_rFileName, float fSize)
{
    if (!m_bEnabled || !m_bMainFlareEnabled)
        return;
    m_fMainFlareSize = fSize;
    m_MainFlareImage.SetImagePointer(ImageResource(c_rFileName));
}

void CLensFlare::Compute(const D3DXVECTOR3& c_rv3LightDirection)
{
    const CCamera* c_pCamera = CCameraManager::InstancePtr() ? CCameraManager::Instance().GetCurrentCamera() : nullptr;
    if (!c_pCamera)
        return;
    const D3DXVECTOR3& c_rv3Target = c_pCamera->GetTarget();
    const D3DXVECTOR3 v3Sun(c_rv3Target.x - c_rv3LightDirection.x * c_fSunDistance,
                            c_rv3Target.y - c_rv3LightDirection.y * c_fSunDistance,
                            c_rv3Target.z - c_rv3LightDirection.z * c_fSunDistance);
    float fx = 0.0f, fy = 0.0f, fWidth = 0.0f, fHeight = 0.0f;
    ProjectPositionXY(v3Sun.x, v3Sun.y, v3Sun.z, &fx, &fy);
    ScreenSize(&fWidth, &fHeight);
    if (m_bEnabled)
    {
        m_afSunPos[0] = fx;
        m_afSunPos[1] = fy;
        m_afNormalizedSunPos[0] = fx / fWidth;
        m_afNormalizedSunPos[1] = fy / fHeight;
    }

    // The light's direction against the camera's backward axis (the view matrix's third column).
    const float fLength = D3DXVec3Length(&v3Sun);
    const D3DXVECTOR3 v3Backward(ms_matView._13, ms_matView._23, ms_matView._33);
    const float fDot = -(v3Sun.x * v3Backward.x + v3Sun.y * v3Backward.y + v3Sun.z * v3Backward.z) / fLength;
    m_bDrawFlare = std::acos(std::clamp(fDot, -1.0f, 1.0f)) < c_fSunInFrontAngle;

    const float fdx = 0.5f - fx / fWidth, fdy = 0.5f - fy / fHeight;
    const float r = 1.0f - std::sqrt(fdx * fdx + fdy * fdy);
    if (m_bEnabled)
        m_fBeforeBright = Saturate(r) * m_fMaxBrightness;
}

void CLensFlare::SampleVisibility()
{
    if (!m_bEnabled || !m_bDrawFlare)
        return;
    // The sun lies far beyond the far plane: anything drawn at a sample hides it there.
    std::array<platform::d3d::SDepthSample, c_iSampleCount> aSamples;
    const float fHalf = float(c_iSampleGrid / 2) * c_fSampleSpacing;
    for (int i = 0; i < c_iSampleCount; ++i)
    {
        aSamples[size_t(i)].x = m_afSunPos[0] - fHalf + float(i % c_iSampleGrid) * c_fSampleSpacing;
        aSamples[size_t(i)].y = m_afSunPos[1] - fHalf + float(i / c_iSampleGrid) * c_fSampleSpacing;
        aSamples[size_t(i)].z = 1.0f;
    }
    // The latest answer the device has finished, maybe an earlier frame's: waiting for this frame's would stall the
    // frame on the whole scene. Until a first answer the samples stay as they were (all visible at the start).
    IDirect3DDevice8* pDevice = GetD3DDevice();
    platform::d3d::QueryDepthVisibility(pDevice, aSamples);
    std::vector<BYTE> visible;
    m_pReferenceSamples->fill(1.0f);
    if (!platform::d3d::ReadDepthVisibility(pDevice, &visible) || visible.size() != size_t(c_iSampleCount))
        return;
    for (int i = 0; i < c_iSampleCount; ++i)
        (*m_pCurrentSamples)[size_t(i)] = visible[size_t(i)] ? 1.0f : 0.0f;
}

void CLensFlare::ApplyOcclusion()
{
    if (!m_bEnabled)
        return;
    int k = 0;
    for (int i = 0; i < c_iSampleCount; ++i)
        k += (*m_pCurrentSamples)[i] != (*m_pReferenceSamples)[i];
    m_fBeforeBright *= 1.0f - 0.85f * std::sqrt(float(k) / float(c_iSampleCount));
}

void CLensFlare::DrawBeforeFlare()
{
    if (!m_bDrawFlare || !m_bEnabled || !m_bMainFlareEnabled || m_MainFlareImage.IsEmpty())
        return;
    float fWidth = 0.0f, fHeight = 0.0f;
    ScreenSize(&fWidth, &fHeight);

    STATEMANAGER.SaveRenderState(D3DRS_LIGHTING, FALSE);
    STATEMANAGER.SaveRenderState(D3DRS_ZENABLE, FALSE);
    STATEMANAGER.SaveRenderState(D3DRS_ZWRITEENABLE, FALSE);
    STATEMANAGER.SaveRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    STATEMANAGER.SaveRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    STATEMANAGER.SaveRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    STATEMANAGER.SaveRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    STATEMANAGER.SaveRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    STATEMANAGER.SaveRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);

    // The normalised screen, y down.
    D3DXMATRIX matProjection, matWorld;
    D3DXMatrixOrthoOffCenterRH(&matProjection, 0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 1.0f);
    D3DXMatrixTranslation(&matWorld, m_afNormalizedSunPos[0], m_afNormalizedSunPos[1], 0.0f);
    STATEMANAGER.SaveTransform(D3DTS_PROJECTION, &matProjection);
    STATEMANAGER.SaveTransform(D3DTS_VIEW, &ms_matIdentity);
    STATEMANAGER.SetTransform(D3DTS_WORLD, &matWorld);

    // A square on screen.
    const float s = m_fMainFlareSize;
    const float h = s * fWidth / fHeight;
    const DWORD c_dwWhite = 0xffffffff;
    const SPDTVertex c_aVertices[4] = {{{-s, -h, 0.0f}, c_dwWhite, {0.0f, 0.0f}},
                                       {{-s, h, 0.0f}, c_dwWhite, {0.0f, 1.0f}},
                                       {{s, -h, 0.0f}, c_dwWhite, {1.0f, 0.0f}},
                                       {{s, h, 0.0f}, c_dwWhite, {1.0f, 1.0f}}};

    BindTexture(m_MainFlareImage);
    SetSpriteStages(D3DTOP_SELECTARG1);
    STATEMANAGER.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, c_aVertices, sizeof(SPDTVertex));

    STATEMANAGER.RestoreRenderState(D3DRS_LIGHTING);
    STATEMANAGER.RestoreRenderState(D3DRS_ZENABLE);
    STATEMANAGER.RestoreRenderState(D3DRS_ZWRITEENABLE);
    STATEMANAGER.RestoreRenderState(D3DRS_CULLMODE);
    STATEMANAGER.RestoreRenderState(D3DRS_SHADEMODE);
    STATEMANAGER.RestoreRenderState(D3DRS_ALPHATESTENABLE);
    STATEMANAGER.RestoreRenderState(D3DRS_ALPHABLENDENABLE);
    STATEMANAGER.RestoreRenderState(D3DRS_SRCBLEND);
    STATEMANAGER.RestoreRenderState(D3DRS_DESTBLEND);
    STATEMANAGER.RestoreTransform(D3DTS_VIEW);
    STATEMANAGER.RestoreTransform(D3DTS_PROJECTION);
}

void CLensFlare::DrawAfterFlare()
{
    if (!m_bEnabled || !m_bDrawFlare || m_fBeforeBright == 0.0f)
        return;
    float fWidth = 0.0f, fHeight = 0.0f;
    ScreenSize(&fWidth, &fHeight);

    STATEMANAGER.SaveRenderState(D3DRS_LIGHTING, FALSE);
    STATEMANAGER.SaveRenderState(D3DRS_ZENABLE, FALSE);
    STATEMANAGER.SaveRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    STATEMANAGER.SaveRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    STATEMANAGER.SaveRenderState(D3DRS_ALPHABLENDENABLE, TRUE);

    // The screen in pixels.
    D3DXMATRIX matProjection;
    D3DXMatrixOrthoOffCenterRH(&matProjection, 0.0f, fWidth, fHeight, 0.0f, -1.0f, 1.0f);
    STATEMANAGER.SaveTransform(D3DTS_PROJECTION, &matProjection);
    STATEMANAGER.SaveTransform(D3DTS_VIEW, &ms_matIdentity);
    STATEMANAGER.SetTransform(D3DTS_WORLD, &ms_matIdentity);

    // The whole screen whitens, in the brightness colour with alpha B (clamped: the packed colour would wrap). Not a
    // fixed 1,024 x 1,024 rectangle: on a larger screen that would leave a strip on the right and below unwhitened.
    SetDiffuseColor(Saturate(m_afColor[0]), Saturate(m_afColor[1]), Saturate(m_afColor[2]), Saturate(m_fBeforeBright));
    RenderBar2d(0.0f, 0.0f, fWidth, fHeight);

    m_cFlare.Draw(m_fBeforeBright, int(fWidth), int(fHeight), SaturateToInt(m_afSunPos[0]),
                  SaturateToInt(m_afSunPos[1]));

    STATEMANAGER.RestoreRenderState(D3DRS_LIGHTING);
    STATEMANAGER.RestoreRenderState(D3DRS_ZENABLE);
    STATEMANAGER.RestoreRenderState(D3DRS_CULLMODE);
    STATEMANAGER.RestoreRenderState(D3DRS_ALPHATESTENABLE);
    STATEMANAGER.RestoreRenderState(D3DRS_ALPHABLENDENABLE);
    STATEMANAGER.RestoreTransform(D3DTS_VIEW);
    STATEMANAGER.RestoreTransform(D3DTS_PROJECTION);
}

void CLensFlare::ListSceneThings(const D3DXVECTOR3& c_rv3LightDirection, TSceneThings& rThings) const
{
    const CCamera* c_pCamera = CCameraManager::InstancePtr() ? CCameraManager::Instance().GetCurrentCamera() : nullptr;
    if (!m_bEnabled || !c_pCamera)
        return;
    const D3DXVECTOR3& c_rv3Eye = c_pCamera->GetEye();
    const D3DXVECTOR3& c_rv3Target = c_pCamera->GetTarget();
    const D3DXVECTOR3 v3Sun = c_rv3Target - c_rv3LightDirection * c_fSunDistance;
    const D3DXVECTOR3 v3ToSun = v3Sun - c_rv3Eye, v3Ahead = c_rv3Target - c_rv3Eye;
    if (!(D3DXVec3Dot(&v3ToSun, &v3Ahead) > 0.0f))
        return;
    float fWidth = 0.0f, fHeight = 0.0f;
    GetSceneScreenSize(&fWidth, &fHeight);
    const D3DXVECTOR3 v3Screen = ProjectScenePoint(v3Sun);
    const float fdx = 0.5f - v3Screen.x / fWidth, fdy = 0.5f - v3Screen.y / fHeight;
    if (!(Saturate(1.0f - std::sqrt(fdx * fdx + fdy * fdy)) * m_fMaxBrightness > 0.0f))
        return;
    const int iSunX = SaturateToInt(v3Screen.x), iSunY = SaturateToInt(v3Screen.y);
    for (const auto& c_rpElement : m_cFlare.GetElements())
    {
        const D3DXVECTOR2 v2Centre = CFlare::GetSpriteCentre(*c_rpElement, int(fWidth), int(fHeight), iSunX, iSunY);
        const float fHalf = c_rpElement->m_fHalfSize;
        SSceneThing kThing;
        kThing.strKind = "effect";
        kThing.strName = "flare";
        kThing.fLeft = std::max(v2Centre.x - fHalf, 0.0f);
        kThing.fTop = std::max(v2Centre.y - fHalf, 0.0f);
        kThing.fRight = std::min(v2Centre.x + fHalf, fWidth);
        kThing.fBottom = std::min(v2Centre.y + fHalf, fHeight);
        if (kThing.fLeft < kThing.fRight && kThing.fTop < kThing.fBottom)
            rThings.push_back(std::move(kThing));
    }
}
