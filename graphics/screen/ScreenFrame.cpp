/*
 * Holds the drawing state shared by the screen code and runs a frame on the Direct3D 8 device:
 * clear, open the scene, close it, present. Opening and closing go through the state manager,
 * which tracks whether a scene is open; clears and presents go straight to the device. When a
 * present reports the device lost, recovery is tried at once, and the state manager is brought
 * back to its defaults after a successful reset.
 */
#include "graphics/screen/Screen.h"

#include "foundation/log/Debug.h"
#include "graphics/device/GraphicDevice.h"
#include "graphics/state/StateManager.h"
#include "platform/web/WebBrowserControl.h"

DWORD CScreen::ms_diffuseColor = 0xffffffff;
DWORD CScreen::ms_clearColor = 0;
float CScreen::ms_clearDepth = 1.0f;
DWORD CScreen::ms_clearStencil = 0;
D3DXVECTOR3 CScreen::ms_vtPickRayOrig{0.0f, 0.0f, 0.0f};
D3DXVECTOR3 CScreen::ms_vtPickRayDir{0.0f, 0.0f, 0.0f};
CRay CScreen::ms_Ray;
Frustum CScreen::ms_frustum;

void CScreen::Clear()
{
    if (!ms_lpd3dDevice)
        return;
    // The stencil value has no effect here, because D3DCLEAR_STENCIL is not among the flags.
    ms_lpd3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, ms_clearColor, ms_clearDepth,
                          ms_clearStencil);
}

void CScreen::ClearDepthBuffer()
{
    if (!ms_lpd3dDevice)
        return;
    ms_lpd3dDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, ms_clearColor, ms_clearDepth, ms_clearStencil);
}

void CScreen::SetClearColor(float fr, float fg, float fb, float fa)
{
    ms_clearColor = PackARGBColor(fr, fg, fb, fa);
}

bool CScreen::Begin()
{
    ResetRenderedFaceCount();
    if (!STATEMANAGER.BeginScene())
    {
        Tracenf("BeginScene FAILED\n");
        return false;
    }
    return true;
}

void CScreen::End()
{
    STATEMANAGER.EndScene();
}

void CScreen::Show(HWND hWnd)
{
    if (!ms_lpd3dDevice)
        return;

    // Until the page has drawn over its rectangle (its own process loads it in its own time) the game shows there.
    if (!CGraphicDevice::IsWebBrowserMode() || !platform::AreWebPagesDrawn())
    {
        // The result of the restore is dropped: while the device stays lost, the next present
        // reports it again and retries.
        if (ms_lpd3dDevice->Present(nullptr, nullptr, hWnd, nullptr) == D3DERR_DEVICELOST)
            RestoreDevice();
        return;
    }

    // Everything but the rectangle the embedded browser shows through.
    const LONG lWidth = LONG(ms_d3dPresentParameter.BackBufferWidth);
    const LONG lHeight = LONG(ms_d3dPresentParameter.BackBufferHeight);
    const RECT& c_rKeep = CGraphicDevice::GetWebBrowserRect();
    // Four strips around the kept rectangle. With an 800x600 buffer and a page at
    // (100,50)-(700,550) they are 800x50 above, 800x50 below and 100x500 on either side. Direct3D
    // 8 takes such part rectangles only with a copy swap effect.
    const RECT c_arcParts[4] = {
        {0, 0, lWidth, c_rKeep.top},
        {0, c_rKeep.bottom, lWidth, lHeight},
        {0, c_rKeep.top, c_rKeep.left, c_rKeep.bottom},
        {c_rKeep.right, c_rKeep.top, lWidth, c_rKeep.bottom},
    };
    for (const RECT& c_rPart : c_arcParts)
        ms_lpd3dDevice->Present(&c_rPart, &c_rPart, hWnd, nullptr);
}

bool CScreen::IsLostDevice()
{
    return !ms_lpd3dDevice || FAILED(ms_lpd3dDevice->TestCooperativeLevel());
}

bool CScreen::RestoreDevice()
{
    if (!ms_lpd3dDevice)
        return false;

    const HRESULT hr = ms_lpd3dDevice->TestCooperativeLevel();
    if (SUCCEEDED(hr))
        return true;
    // Still lost: a reset would fail now, so the caller has to come back later.
    if (hr == D3DERR_DEVICELOST)
        return false;
    if (hr != D3DERR_DEVICENOTRESET)
        return true;

    SAdapterRecord* pAdapter = CGraphicDevice::GetDeviceEnumeration().GetAdapter(ms_iD3DAdapterInfo);
    if (!pAdapter || !ms_lpd3d)
        return false;
    // The desktop may have changed its format while the device was lost.
    if (FAILED(ms_lpd3d->GetAdapterDisplayMode(pAdapter->m_uAdapterOrdinal, &pAdapter->m_kD3DDMDesktop)))
        return false;
    // A windowed back buffer must match the desktop format, so the format just read goes in before
    // the reset.
    ms_d3dPresentParameter.BackBufferFormat = pAdapter->m_kD3DDMDesktop.Format;
    if (FAILED(ms_lpd3dDevice->Reset(&ms_d3dPresentParameter)))
        return false;
    // The reset wiped the device's states. Without this the state manager would go on skipping
    // sets that its stale record calls redundant.
    STATEMANAGER.SetDefaultStateAfterReset();
    return true;
}
