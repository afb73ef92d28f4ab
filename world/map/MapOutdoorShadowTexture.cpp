// The character shadow render target: a square texture the characters are drawn into from a light above the
// camera's target, later projected on the ground and the shadow receivers.
#include "foundation/log/Debug.h"
#include "graphics/camera/CameraManager.h"
#include "graphics/state/StateManager.h"
#include "world/map/MapOutdoor.h"

#include <algorithm>

namespace
{
// Width and height in world units of the square seen by the shadow light. A larger value covers
// more ground with fewer texels per unit: at texture size 128 the viewport is 126 texels wide, so
// one texel covers about 20 units.
constexpr float c_fShadowViewSize = 2550.0f;
} // namespace

// Only notes the new size and raises the flag. The texture itself is rebuilt by the next
// BeginRenderCharacterShadowToTexture that has a camera and a device, so this can be called at any
// point in a frame.
void CMapOutdoor::SetShadowTextureSize(WORD wSize)
{
    if (m_wShadowMapSize != wSize)
    {
        ms_bRecreateShadowTexture = true;
        Tracenf("ShadowTextureSize changed %d -> %d", int(m_wShadowMapSize), int(wSize));
    }
    m_wShadowMapSize = wSize;
}

// Drops all three together, so no surface is left behind without its texture. Also the way out of
// each failed step in CreateCharacterShadowTexture.
void CMapOutdoor::ReleaseCharacterShadowTexture()
{
    m_lpCharacterShadowMapRenderTargetSurface.Reset();
    m_lpCharacterShadowMapDepthSurface.Reset();
    m_lpCharacterShadowMapTexture.Reset();
}

// All or nothing: if a step fails, everything made so far is released, and the missing render
// target surface then tells BeginRenderCharacterShadowToTexture to skip the pass. When shadows are
// disabled or there is no device, it returns before touching what exists.
void CMapOutdoor::CreateCharacterShadowTexture()
{
    IDirect3DDevice8* pDevice = GetD3DDevice();
    if (IsShadowTextureDisabled() || !pDevice)
        return;
    ReleaseCharacterShadowTexture();
    // Overrides the requested size, and the member keeps 128 from here on.
    if (IsLowTextureMemory())
        m_wShadowMapSize = 128;
    // Below 3 texels the viewport would have no inside.
    const UINT uSize = std::max<UINT>(m_wShadowMapSize, 3);
    // Leaves a border of one texel on each side that no character is drawn into, so it keeps the
    // white of the clear. Size 128 gives a 126 x 126 viewport starting at (1, 1); the minimum of 3
    // leaves a single texel.
    m_ShadowMapViewport = {1, 1, uSize - 2, uSize - 2, 0.0f, 1.0f};

    if (FAILED(pDevice->CreateTexture(uSize, uSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R5G6B5, D3DPOOL_DEFAULT,
                                      m_lpCharacterShadowMapTexture.GetAddressOf())) ||
        !m_lpCharacterShadowMapTexture)
    {
        TraceError("CMapOutdoor Unable to create Character Shadow render target texture\n");
        ReleaseCharacterShadowTexture();
        return;
    }
    if (FAILED(m_lpCharacterShadowMapTexture->GetSurfaceLevel(
            0, m_lpCharacterShadowMapRenderTargetSurface.GetAddressOf())) ||
        !m_lpCharacterShadowMapRenderTargetSurface)
    {
        TraceError("CMapOutdoor Unable to GetSurfaceLevel Character Shadow render target texture\n");
        ReleaseCharacterShadowTexture();
        return;
    }
    if (FAILED(pDevice->CreateDepthStencilSurface(uSize, uSize, D3DFMT_D16, D3DMULTISAMPLE_NONE,
                                                  m_lpCharacterShadowMapDepthSurface.GetAddressOf())) ||
        !m_lpCharacterShadowMapDepthSurface)
    {
        TraceError("CMapOutdoor Unable to create Character Shadow depth Surface\n");
        ReleaseCharacterShadowTexture();
        return;
    }
}

// Redirects drawing into the shadow texture. An early false return has changed no render state.
// Once m_bShadowTargetBegun is set, EndRenderCharacterShadowToTexture must follow even if this
// returns false, since saved states and the old target wait to be restored.
bool CMapOutdoor::BeginRenderCharacterShadowToTexture()
{
    const CCamera* c_pCamera = CCameraManager::InstancePtr() ? CCameraManager::Instance().GetCurrentCamera() : nullptr;
    IDirect3DDevice8* pDevice = GetD3DDevice();
    if (!c_pCamera || !pDevice)
        return false;
    if (ms_bRecreateShadowTexture)
    {
        CreateCharacterShadowTexture();
        // Cleared whether or not the creation worked, so a failure is not retried every frame; the
        // flag has to be raised again first.
        ms_bRecreateShadowTexture = false;
    }
    // Without a target the characters would be drawn over the window's picture, which the clear below would wipe.
    if (!m_lpCharacterShadowMapRenderTargetSurface)
        return false;

    const D3DXVECTOR3& c_rv3Target = c_pCamera->GetTarget();
    // The offset must not be zero or run straight along z: the look-at matrix needs a view
    // direction that differs from the up vector.
    const D3DXVECTOR3 v3Light = c_rv3Target + ms_v3ShadowLightOffset;
    const D3DXVECTOR3 v3Up(0.0f, 0.0f, 1.0f);
    D3DXMATRIX matView, matProj;
    D3DXMatrixLookAtRH(&matView, &v3Light, &c_rv3Target, &v3Up);
    // A parallel projection, so a character's shadow keeps its size wherever it stands in the
    // square. Only what lies 1 to 15000 units in front of the light is drawn.
    D3DXMatrixOrthoRH(&matProj, c_fShadowViewSize, c_fShadowViewSize, 1.0f, 15000.0f);
    // Both saves are paired with the RestoreTransform calls at the end of the pass.
    STATEMANAGER.SaveTransform(D3DTS_VIEW, &matView);
    STATEMANAGER.SaveTransform(D3DTS_PROJECTION, &matProj);

    ms_dwLightingBackup = STATEMANAGER.GetRenderState(D3DRS_LIGHTING);
    STATEMANAGER.SetRenderState(D3DRS_LIGHTING, FALSE);
    // Stage 0 takes its colour from the texture factor alone, so characters come out as flat mid
    // grey (0x80 in each channel) whatever their textures, on a white ground.
    STATEMANAGER.SaveRenderState(D3DRS_TEXTUREFACTOR, 0xFF808080);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    // Set before the device calls below, so that the end call also cleans up after a pass that
    // failed halfway.
    m_bShadowTargetBegun = true;

    bool bRet = true;
    // Logs a failure and remembers it but does not stop: the remaining calls still run, and the
    // caller learns of the failure from the return value.
    const auto Check = [&bRet](HRESULT hr, const char* c_szLine)
    {
        if (FAILED(hr))
        {
            TraceError("%s", c_szLine);
            bRet = false;
        }
    };
    // Emptied first so that GetAddressOf writes into null pointers. The device adds a reference to
    // each surface it returns, which these members hold until the end of the pass.
    m_lpBackupRenderTargetSurface.Reset();
    m_lpBackupDepthSurface.Reset();
    Check(pDevice->GetRenderTarget(m_lpBackupRenderTargetSurface.GetAddressOf()),
          "CMapOutdoor::BeginRenderCharacterShadowToTexture : Unable to Save Window Render Target\n");
    Check(pDevice->GetDepthStencilSurface(m_lpBackupDepthSurface.GetAddressOf()),
          "CMapOutdoor::BeginRenderCharacterShadowToTexture : Unable to Save Window Depth Surface\n");
    Check(pDevice->SetRenderTarget(m_lpCharacterShadowMapRenderTargetSurface.Get(),
                                   m_lpCharacterShadowMapDepthSurface.Get()),
          "CMapOutdoor::BeginRenderCharacterShadowToTexture : Unable to Set Shadow Map Render Target\n");
    // Comes before the shadow viewport is set. In Direct3D 8 a new render target resets the
    // viewport to its full size, so this clear also whitens the border texels that
    // m_ShadowMapViewport leaves out.
    Check(pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0),
          "CMapOutdoor::BeginRenderCharacterShadowToTexture : Unable to Clear Render Target");
    Check(pDevice->GetViewport(&m_BackupViewport),
          "CMapOutdoor::BeginRenderCharacterShadowToTexture : Unable to Save Window Viewport\n");
    Check(pDevice->SetViewport(&m_ShadowMapViewport),
          "CMapOutdoor::BeginRenderCharacterShadowToTexture : Unable to Set Shadow Map viewport\n");
    return bRet;
}

// Undoes the begin call, and does nothing if no pass was begun, so an unmatched or repeated call
// is harmless.
void CMapOutdoor::EndRenderCharacterShadowToTexture()
{
    IDirect3DDevice8* pDevice = GetD3DDevice();
    if (!m_bShadowTargetBegun || !pDevice)
        return;
    m_bShadowTargetBegun = false;
    pDevice->SetViewport(&m_BackupViewport);
    pDevice->SetRenderTarget(m_lpBackupRenderTargetSurface.Get(), m_lpBackupDepthSurface.Get());
    // Gives back the references taken at the start; holding on to them would keep the window's
    // surfaces alive and get in the way of a device reset.
    m_lpBackupRenderTargetSurface.Reset();
    m_lpBackupDepthSurface.Reset();
    STATEMANAGER.RestoreTransform(D3DTS_VIEW);
    STATEMANAGER.RestoreTransform(D3DTS_PROJECTION);
    // Lighting was saved by hand in ms_dwLightingBackup, so it is written back here instead of
    // going through RestoreRenderState.
    STATEMANAGER.SetRenderState(D3DRS_LIGHTING, ms_dwLightingBackup);
    STATEMANAGER.RestoreRenderState(D3DRS_TEXTUREFACTOR);
}
