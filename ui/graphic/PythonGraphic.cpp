/*
 * Sets up device state for the scripts' drawing and draws a few interface shapes.
 * SetInterfaceRenderState and SetGameRenderState switch the state manager between unlit, blended
 * 2D drawing and lit drawing with linear filters; button frames use whatever state is current,
 * while the cool-time box sets its own colour stage. Camera matrices are kept on a stack, but the
 * viewport has a single backup. Text bars belong to this object and scripts hold only numeric
 * handles, so a handle is released before its bar is destroyed.
 */
#include "ui/graphic/PythonGraphic.h"

#include "foundation/log/Debug.h"
#include "foundation/python/ScriptHandles.h"
#include "graphics/state/StateManager.h"
#include "ui/graphic/CoolTimeFan.h"
#include "ui/graphic/GammaRamp.h"

#include <cmath>

namespace
{
// Viewport values from script fractions: anything not a number or below 0 becomes 0, anything huge the largest.
DWORD ToViewportUnit(float f)
{
    if (!(f > 0.0f))
        return 0;
    // The constant rounds to 2^32 as a float, so each value that reaches the cast is below 2^32
    // and fits a DWORD.
    return f >= 4294967295.0f ? 0xffffffffu : DWORD(f);
}

D3DCOLORVALUE Color(float r, float g, float b, float a)
{
    return D3DCOLORVALUE{r, g, b, a};
}
} // namespace

CPythonGraphic::CPythonGraphic()
    : m_lightColor(PackARGBColor(1.0f, 1.0f, 1.0f, 1.0f)), m_darkColor(PackARGBColor(0.0f, 0.0f, 0.0f, 1.0f))
{
}

// The body runs before the members are destroyed, so the handles are released while m_textBars
// still holds their bars.
CPythonGraphic::~CPythonGraphic()
{
    Tracef("Python Graphic Clear\n");
    for (const auto& [dwHandle, pBar] : m_textBars)
        python::ReleaseScriptHandle(dwHandle);
}

// Saves only the view and projection matrices; the world matrix and render states are not part of
// a saved state.
void CPythonGraphic::PushState()
{
    m_stateStack.push_back(SState{ms_matView, ms_matProj});
}

void CPythonGraphic::PopState()
{
    if (m_stateStack.empty())
        return;
    // A reference into the stack, so the entry may be popped only after both matrices have been
    // copied out.
    const SState& c_rkState = m_stateStack.back();
    ms_matView = c_rkState.matView;
    ms_matProj = c_rkState.matProj;
    ApplyMatrices();
    m_stateStack.pop_back();
}

// Clears all three transforms first, then sets an orthographic projection from the screen size,
// which is read again on each call. Source alpha blending lets interface images show what lies
// behind them.
void CPythonGraphic::SetInterfaceRenderState()
{
    D3DXMATRIX matIdentity;
    D3DXMatrixIdentity(&matIdentity);
    STATEMANAGER.SetTransform(D3DTS_PROJECTION, &matIdentity);
    STATEMANAGER.SetTransform(D3DTS_VIEW, &matIdentity);
    STATEMANAGER.SetTransform(D3DTS_WORLD, &matIdentity);

    STATEMANAGER.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_NONE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_NONE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);

    STATEMANAGER.SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    STATEMANAGER.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    STATEMANAGER.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);

    SetDefaultTextureStageStates();

    UINT uWidth = 0;
    UINT uHeight = 0;
    GetScreenSize(&uWidth, &uHeight);
    SetOrtho2D(float(uWidth), float(uHeight), GetOrtho2DDepth());
    STATEMANAGER.SetRenderState(D3DRS_LIGHTING, FALSE);
}

// Switches back only the filters, blending and lighting. The matrices and blend factors stay as
// SetInterfaceRenderState left them, so the caller has to set its own camera.
void CPythonGraphic::SetGameRenderState()
{
    STATEMANAGER.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    STATEMANAGER.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    STATEMANAGER.SetRenderState(D3DRS_LIGHTING, TRUE);
}

void CPythonGraphic::SetViewport(float fx, float fy, float fWidth, float fHeight)
{
    IDirect3DDevice8* pDevice = GetD3DDevice();
    if (!pDevice)
        return;
    // There is one backup, not a stack: a second SetViewport before RestoreViewport replaces the
    // first saved viewport.
    pDevice->GetViewport(&m_backupViewport);

    D3DVIEWPORT8 viewport{
        ToViewportUnit(fx), ToViewportUnit(fy), ToViewportUnit(fWidth), ToViewportUnit(fHeight), 0.0f, 1.0f};
    if (FAILED(pDevice->SetViewport(&viewport)))
        Tracef("CPythonGraphic::SetViewport(%d, %d, %d, %d) - Error", int(viewport.X), int(viewport.Y),
               int(viewport.Width), int(viewport.Height));
}

void CPythonGraphic::RestoreViewport()
{
    if (IDirect3DDevice8* pDevice = GetD3DDevice())
        pDevice->SetViewport(&m_backupViewport);
}

void CPythonGraphic::SetGamma(float fGamma)
{
    IDirect3DDevice8* pDevice = GetD3DDevice();
    // Without the capability the call does nothing, and the script is not told.
    if (!pDevice || !(GetDeviceCaps().Caps2 & D3DCAPS2_FULLSCREENGAMMA))
        return;
    D3DGAMMARAMP ramp;
    BuildGammaRamp(fGamma, &ramp);
    pDevice->SetGammaRamp(D3DSGR_NO_CALIBRATION, &ramp);
}

// Sets one material and two lights, a spot in slot 0 and a point light in slot 1. They show only
// while D3DRS_LIGHTING is on, which SetGameRenderState turns on and SetInterfaceRenderState turns
// off.
void CPythonGraphic::SetOmniLight()
{
    D3DMATERIAL8 material{};
    material.Diffuse = Color(1.0f, 1.0f, 1.0f, 1.0f);
    material.Ambient = Color(0.3f, 0.3f, 0.3f, 1.0f);
    material.Emissive = Color(0.1f, 0.1f, 0.1f, 1.0f);
    STATEMANAGER.SetMaterial(&material);

    D3DLIGHT8 spot{};
    spot.Type = D3DLIGHT_SPOT;
    spot.Diffuse = spot.Ambient = Color(1.0f, 1.0f, 1.0f, 1.0f);
    spot.Position = D3DXVECTOR3(50.0f, 150.0f, 350.0f);
    spot.Direction = D3DXVECTOR3(-0.15f, -0.3f, -0.9f);
    spot.Range = 500.0f;
    spot.Falloff = 1.0f;
    // Direct3D divides the light by a0 + a1 * d + a2 * d * d. With only a1 set, the spot has
    // factor 1 at distance 200 (0.005 * 200) and 0.5 at 400; beyond the range of 500 it gives
    // nothing.
    spot.Attenuation0 = 0.0f;
    spot.Attenuation1 = 0.005f;
    spot.Attenuation2 = 0.0f;
    // Full strength inside the 30 degree inner cone, fading to nothing at the 45 degree outer
    // cone.
    spot.Theta = D3DXToRadian(30.0f);
    spot.Phi = D3DXToRadian(45.0f);
    STATEMANAGER.SetLight(0, &spot);

    D3DLIGHT8 point{};
    point.Type = D3DLIGHT_POINT;
    point.Diffuse = point.Ambient = Color(1.0f, 1.0f, 1.0f, 1.0f);
    point.Position = D3DXVECTOR3(0.0f, 200.0f, 200.0f);
    point.Range = 500.0f;
    point.Attenuation0 = 0.1f;
    point.Attenuation1 = 0.01f;
    point.Attenuation2 = 0.0f;
    STATEMANAGER.SetLight(1, &point);

    if (IDirect3DDevice8* pDevice = GetD3DDevice())
    {
        pDevice->LightEnable(0, TRUE);
        pDevice->LightEnable(1, TRUE);
    }
}

void CPythonGraphic::SetCursorPosition(int ix, int iy)
{
    UINT uWidth = 0;
    UINT uHeight = 0;
    GetScreenSize(&uWidth, &uHeight);
    // Qualified because this method hides the base class's function of the same name, which also
    // needs the screen size.
    CScreen::SetCursorPosition(ix, iy, int(uWidth), int(uHeight));
}

void CPythonGraphic::RenderButtonFrame(float sx, float sy, float ex, float ey, DWORD dwTopLeftColor,
                                       DWORD dwBottomRightColor)
{
    // The box takes the diffuse colour that is current on entry, so the caller chooses it
    // beforehand. The edges come after it so that they lie on top, and the bottom-right colour is
    // the last one set on return.
    RenderBox2d(sx, sy, ex, ey, 0.0f);
    SetDiffusePackedColor(dwTopLeftColor);
    RenderLine2d(sx, sy, ex, sy, 0.0f);
    RenderLine2d(sx, sy, sx, ey, 0.0f);
    SetDiffusePackedColor(dwBottomRightColor);
    RenderLine2d(sx, ey, ex, ey, 0.0f);
    RenderLine2d(ex, sy, ex, ey, 0.0f);
}

void CPythonGraphic::RenderDownButton(float sx, float sy, float ex, float ey)
{
    // Dark top and left edges make the button look pressed in; RenderUpButton swaps the two
    // colours to make it look raised.
    RenderButtonFrame(sx, sy, ex, ey, m_darkColor, m_lightColor);
}

void CPythonGraphic::RenderUpButton(float sx, float sy, float ex, float ey)
{
    RenderButtonFrame(sx, sy, ex, ey, m_lightColor, m_darkColor);
}

void CPythonGraphic::RenderCoolTimeBox(float fx, float fy, float fHalfSize, float fProgress)
{
    const std::vector<SPDTVertex> vertices = BuildCoolTimeFan(fx, fy, fHalfSize, fProgress);
    // A finished cool time gives an empty fan, and there is nothing to draw when the vertices
    // cannot be put in the stream.
    if (vertices.size() < 3 || !SetPDTStream(vertices.data(), UINT(vertices.size())))
        return;

    // Colour and alpha come from the vertices alone, so no texture affects the overlay. These four
    // stage states are restored after the draw; the textures and the vertex shader are not, so
    // later drawing must set its own.
    STATEMANAGER.SaveTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    STATEMANAGER.SaveTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    STATEMANAGER.SaveTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    STATEMANAGER.SaveTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    STATEMANAGER.SetTexture(0, nullptr);
    STATEMANAGER.SetTexture(1, nullptr);
    STATEMANAGER.SetVertexShader(c_dwPDTVertexFVF);
    // A fan of n vertices has n - 2 triangles: progress 0 gives 10 vertices and 8 triangles,
    // progress 0.3 gives 8 and 6.
    STATEMANAGER.DrawPrimitive(D3DPT_TRIANGLEFAN, 0, UINT(vertices.size() - 2));
    STATEMANAGER.RestoreTextureStageState(0, D3DTSS_COLORARG1);
    STATEMANAGER.RestoreTextureStageState(0, D3DTSS_COLOROP);
    STATEMANAGER.RestoreTextureStageState(0, D3DTSS_ALPHAARG1);
    STATEMANAGER.RestoreTextureStageState(0, D3DTSS_ALPHAOP);
}

DWORD CPythonGraphic::GenerateColor(float fr, float fg, float fb, float fa)
{
    return PackARGBColor(fr, fg, fb, fa);
}

DWORD CPythonGraphic::GetAvailableMemory()
{
    return GetAvailableTextureMemory();
}

IDirect3D8* CPythonGraphic::GetDirect3D()
{
    return GetD3D();
}

DWORD CPythonGraphic::CreateTextBar(int iWidth, int iHeight, int iFontHeight, bool isBold)
{
    // A bar is a bitmap plus one texture per tile: a script asking for more than a few screens' worth gets none.
    constexpr int64_t c_iMaxTextBarPixels = int64_t(4096) * 4096;
    // The product is taken in 64 bits because 65536 * 65536 would not fit an int and could slip
    // under the limit. Exactly 4096 * 4096 pixels still passes.
    if (iWidth < 0 || iHeight < 0 || int64_t(iWidth) * iHeight > c_iMaxTextBarPixels)
        return 0;
    auto pBar = std::make_unique<CTextBar>(iFontHeight, isBold);
    if (!pBar->Create(nullptr, DWORD(iWidth), DWORD(iHeight)))
        return 0;
    // Registration gets only the raw pointer; ownership moves into m_textBars. If no handle is
    // given, pBar frees the bar on return and the script receives 0.
    const DWORD dwHandle = python::RegisterScriptHandle<CTextBar>(pBar.get());
    if (dwHandle)
        m_textBars.emplace(dwHandle, std::move(pBar));
    return dwHandle;
}

// An unknown or already destroyed handle is ignored. The handle goes before the bar so that it
// never refers to a freed object.
void CPythonGraphic::DestroyTextBar(DWORD dwHandle)
{
    auto it = m_textBars.find(dwHandle);
    if (it == m_textBars.end())
        return;
    python::ReleaseScriptHandle(dwHandle);
    m_textBars.erase(it);
}
