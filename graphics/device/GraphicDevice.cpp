/*
 * Builds the Direct3D 8 device in one long sequence and takes it down again, dependent resources
 * before the device. Create enumerates adapters with ConfirmDevice as the filter, turns the mode
 * found into presentation parameters, makes the device and then the resources shared through
 * static members. Those parameters stay in ms_d3dPresentParameter: resizing and the web browser
 * mode edit that structure, pass it to Reset and call AfterReset on success. Create begins with
 * Destroy and the destructor calls it too, so either clears what a failed Create leaves behind.
 */
#include "graphics/device/GraphicDevice.h"

#include "foundation/log/Debug.h"
#include "graphics/device/BadDriverList.h"
#include "graphics/state/StateManager.h"
#include "platform/MessageBox.h"
#include "platform/window/Window.h"

#include <cstring>
#include <initializer_list>
#include <strings.h>
#include <vector>

namespace
{
// In the working folder.
constexpr char c_szBadDriverFileName[] = "grpblk.txt";
constexpr DWORD c_dwLowTextureMemory = 64u << 20;
constexpr UINT c_uPDTVertexBufferBytes = CGraphicBase::PDT_VERTEX_NUM * sizeof(SPDTVertex);
// Placement flag of SetWindowPos: show the window.
constexpr UINT c_uSwpShowWindow = 0x0040;

bool StartsWithNoCase(const char* c_szText, const char* c_szPrefix)
{
    return strncasecmp(c_szText, c_szPrefix, std::strlen(c_szPrefix)) == 0;
}

void LogCreateDeviceError(HRESULT hr)
{
    switch (hr)
    {
    case D3DERR_OUTOFVIDEOMEMORY:
        Tracenf("IDirect3DDevice.CreateDevice - ERROR D3DERR_OUTOFVIDEOMEMORY\nDirect3D does not have enough display "
                "memory to perform the operation");
        break;
    case D3DERR_NOTAVAILABLE:
        Tracenf("IDirect3DDevice.CreateDevice - ERROR D3DERR_NOTAVAILABLE\nThis device does not support the queried "
                "technique. ");
        break;
    case D3DERR_INVALIDCALL:
        Tracenf("IDirect3DDevice.CreateDevice - ERROR D3DERR_INVALIDCALL\nThe method call is invalid. For example, a "
                "method's parameter may have an invalid value.");
        break;
    default:
        Tracenf("IDirect3DDevice.CreateDevice - ERROR %d", int(hr));
        break;
    }
}

// The shared index buffers, in the order of CGraphicBase's DEFAULT_IB_ numbers.
const std::vector<std::vector<WORD>>& DefaultIndices()
{
    // Read in pairs, the first four lists are lines: one segment, the sides of a triangle, the
    // sides of a quad and the 12 edges of a box. Read in threes, the others are one triangle, two
    // triangles sharing the edge 1-2, and the 12 triangles of a box, 36 indices for 8 corners.
    // CreateDefaultIndexBuffers looks lists up by buffer number, so a new number needs its list at
    // that position.
    static const std::vector<std::vector<WORD>> s_indices = {
        {0, 1},
        {0, 1, 0, 2, 1, 2},
        {0, 1, 0, 2, 1, 3, 2, 3},
        {0, 1, 0, 2, 1, 3, 2, 3, 0, 4, 1, 5, 2, 6, 3, 7, 4, 5, 4, 6, 5, 7, 6, 7},
        {0, 1, 2},
        {0, 2, 1, 2, 3, 1},
        {0, 1, 2, 1, 3, 2, 2, 0, 6, 0, 4, 6, 0, 1, 4, 1, 5, 4, 1, 3, 5, 3, 7, 5, 3, 2, 7, 2, 6, 7, 4, 5, 6, 5, 7, 6},
    };
    return s_indices;
}
} // namespace

// The filter handed to the enumeration: FALSE refuses the combination of device and behaviour.
// Pure devices are refused outright, while software vertex processing passes without a capability
// test. Each accepted call overwrites the texture size limits, so the last one accepted stands.
BOOL ConfirmDevice(const D3DCAPS8& rkCaps, UINT uBehavior, D3DFORMAT)
{
    if (uBehavior & D3DCREATE_PUREDEVICE)
        return FALSE;
    if (uBehavior & D3DCREATE_HARDWARE_VERTEXPROCESSING)
    {
        const DWORD dwLights = D3DVTXPCAPS_DIRECTIONALLIGHTS | D3DVTXPCAPS_POSITIONALLIGHTS;
        if ((rkCaps.VertexProcessingCaps & dwLights) != dwLights)
            return FALSE;
        if (CGraphicBase::ms_isSoftwareTiling)
        {
            if (!(rkCaps.PrimitiveMiscCaps & D3DPMISCCAPS_CLIPTLVERTS))
                return FALSE;
        }
        else if (!(rkCaps.VertexProcessingCaps & D3DVTXPCAPS_TEXGEN))
        {
            return FALSE;
        }
    }
    CGraphicBase::ms_dwMaxTextureWidth = rkCaps.MaxTextureWidth;
    CGraphicBase::ms_dwMaxTextureHeight = rkCaps.MaxTextureHeight;
    return TRUE;
}

CGraphicDevice::CGraphicDevice() = default;

CGraphicDevice::~CGraphicDevice()
{
    Destroy();
}

// A null text is stored as an empty one and still counts as registered. Create looks up
// CREATE_BAD_DRIVER, so that text has to be registered before Create runs.
void CGraphicDevice::RegisterWarningString(UINT uiMsg, const char* c_szString)
{
    m_kMap_strWarningMessage[uiMsg] = c_szString ? c_szString : "";
}

bool CGraphicDevice::IsBadDriver(const SAdapterRecord& rkAdapter) const
{
    const D3DADAPTER_IDENTIFIER8& rkId = rkAdapter.m_kD3DAdapterIdentifier;
    const std::string_view driverName(rkId.Driver, strnlen(rkId.Driver, 255));
    return IsBadDriverListedInFile(c_szBadDriverFileName, driverName, rkId.DriverVersionHighPart,
                                   rkId.DriverVersionLowPart);
}

void CGraphicDevice::FillPresentParameters(HWND hWnd, int iHres, int iVres, bool bWindowed, UINT uRefreshRate,
                                           const SAdapterRecord& rkAdapter, const SModeRecord& rkMode)
{
    D3DPRESENT_PARAMETERS& pp = ms_d3dPresentParameter;
    pp = {};
    pp.BackBufferWidth = UINT(iHres);
    pp.BackBufferHeight = UINT(iVres);
    // A windowed back buffer takes the desktop's format, since Direct3D 8 presents to a window
    // without converting colours; full screen takes the format of the mode record.
    pp.BackBufferFormat = bWindowed ? rkAdapter.GetDesktopMode().Format : rkMode.m_eD3DFmtPixel;
    pp.BackBufferCount = m_uBackBufferCount;
    pp.MultiSampleType = D3DMULTISAMPLE_NONE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = hWnd;
    pp.Windowed = bWindowed ? TRUE : FALSE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = rkMode.m_eD3DFmtDepthStencil;
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    pp.FullScreen_RefreshRateInHz = bWindowed ? 0 : uRefreshRate;
    pp.FullScreen_PresentationInterval = 0;
    ms_dwD3DBehavior = rkMode.m_dwD3DBehavior;
}

// The bit depth argument is ignored. An early return leaves the objects made so far in the static
// members, so a non-null device doesn't prove success; only the result does.
UINT CGraphicDevice::Create(HWND hWnd, int iHres, int iVres, bool bWindowed, int /*iBit*/, int iReflashRate)
{
    Destroy();
    ms_iWidth = iHres;
    ms_iHeight = iVres;
    ms_hWnd = hWnd;

    ms_lpd3d.Attach(Direct3DCreate8(D3D_SDK_VERSION));
    if (!ms_lpd3d)
        return CREATE_NO_DIRECTX;

    if (!ms_kD3DDetector.Build(ms_lpd3d.Get(), ConfirmDevice))
        return CREATE_ENUM;
    if (!ms_kD3DDetector.Find(800, 600, 32, true, &ms_iD3DModeInfo, &ms_iD3DDevInfo, &ms_iD3DAdapterInfo))
        return CREATE_DETECT;

    const SAdapterRecord* pkAdapter = ms_kD3DDetector.GetAdapter(ms_iD3DAdapterInfo);
    if (!pkAdapter)
    {
        Tracenf("adapter %d is EMPTY", int(ms_iD3DAdapterInfo));
        return CREATE_DETECT;
    }

    UINT uResult = CREATE_OK;
    // A listed driver is a warning, not a failure: the bit is added, a registered text is shown
    // and creation goes on.
    if (IsBadDriver(*pkAdapter))
    {
        uResult |= CREATE_BAD_DRIVER;
        auto it = m_kMap_strWarningMessage.find(CREATE_BAD_DRIVER);
        if (it != m_kMap_strWarningMessage.end())
            MessageBoxA(hWnd, it->second.c_str(), "Warning", MB_TOPMOST);
    }

    const SModeRecord* pkMode = pkAdapter->GetMode(ms_iD3DDevInfo, ms_iD3DModeInfo);
    if (!pkMode)
    {
        Tracenf("device %d, mode %d is EMPTY", int(ms_iD3DDevInfo), int(ms_iD3DModeInfo));
        return CREATE_DETECT;
    }

    const D3DADAPTER_IDENTIFIER8& rkId = pkAdapter->m_kD3DAdapterIdentifier;
    if (bWindowed && StartsWithNoCase(rkId.Driver, "3dfx") && pkAdapter->GetDesktopMode().Format == D3DFMT_X8R8G8B8)
        return CREATE_FORMAT;

    if (pkMode->m_dwD3DBehavior == D3DCREATE_SOFTWARE_VERTEXPROCESSING)
        uResult |= CREATE_NO_TNL;

    // The adapter's own number, which differs from the record's position once an earlier adapter was skipped.
    const UINT uAdapter = pkAdapter->m_uAdapterOrdinal;
    UINT uRefreshRate = UINT(iReflashRate);
    // At most two attempts. With a rate of 75, say, a failure is logged and tried again with 0,
    // the default rate; if that works the result is CREATE_REFRESHRATE alone, 32, and if it fails
    // too, CREATE_DEVICE, 16. The parameters are filled afresh each time because CreateDevice may
    // write to the structure.
    for (int iAttempt = 0;; ++iAttempt)
    {
        FillPresentParameters(hWnd, iHres, iVres, bWindowed, uRefreshRate, *pkAdapter, *pkMode);
        const HRESULT hr = ms_lpd3d->CreateDevice(uAdapter, D3DDEVTYPE_HAL, hWnd, ms_dwD3DBehavior,
                                                  &ms_d3dPresentParameter, ms_lpd3dDevice.GetAddressOf());
        if (SUCCEEDED(hr))
            break;
        LogCreateDeviceError(hr);
        if (iAttempt > 0)
            return CREATE_DEVICE;
        uRefreshRate = 0;
        uResult = CREATE_REFRESHRATE;
    }

    // One missing format of the three turns block compression off for all of them.
    for (D3DFORMAT eFormat : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5})
    {
        if (ms_lpd3d->CheckDeviceFormat(uAdapter, D3DDEVTYPE_HAL, ms_d3dPresentParameter.BackBufferFormat, 0,
                                        D3DRTYPE_TEXTURE, eFormat) == D3DERR_NOTAVAILABLE)
            ms_isBlockCompressionSupported = false;
    }

    if (const HRESULT hr = ms_lpd3dDevice->GetDeviceCaps(&ms_d3dCaps); FAILED(hr))
    {
        Tracenf("IDirect3DDevice.GetDeviceCaps - ERROR %d", int(hr));
        return CREATE_GET_DEVICE_CAPS;
    }

    if (!bWindowed)
        SetWindowPos(hWnd, HWND_TOP, 0, 0, iHres, iVres, c_uSwpShowWindow);

    ms_lpd3dDevice->GetViewport(&ms_Viewport);
    m_pkStateManager = std::make_unique<CStateManager>(ms_lpd3dDevice.Get());
    D3DXCreateMatrixStack(0, ms_lpd3dMatStack.GetAddressOf());
    ms_lpd3dMatStack->LoadIdentity();
    CreateVertexDeclarations();

    D3DXMatrixIdentity(&ms_matIdentity);
    D3DXMatrixIdentity(&ms_matView);
    D3DXMatrixIdentity(&ms_matProj);
    D3DXMatrixIdentity(&ms_matInverseView);

    D3DXCreateSphere(ms_lpd3dDevice.Get(), 1.0f, 32, 32, ms_lpSphereMesh.GetAddressOf(), nullptr);
    D3DXCreateCylinder(ms_lpd3dDevice.Get(), 1.0f, 1.0f, 1.0f, 8, 8, ms_lpCylinderMesh.GetAddressOf(), nullptr);
    ms_lpd3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);

    if (!CreateDefaultIndexBuffers() || !CreatePDTVertexBuffers())
        return CREATE_FAILED;

    if (GetAvailableTextureMemory() < c_dwLowTextureMemory)
        ms_isLowTextureMemory = true;

    // The driver name decides here, whatever the memory measured above: a name beginning with SIS
    // sets all four flags, one beginning with 3dfx all but ms_isLineDrawingOff.
    const bool isSis = StartsWithNoCase(rkId.Driver, "SIS");
    if (isSis)
        ms_isLineDrawingOff = true;
    if (isSis || StartsWithNoCase(rkId.Driver, "3dfx"))
    {
        ms_isLowTextureMemory = true;
        ms_isWeakAdapter = true;
        ms_isShadowTextureDisabled = true;
    }
    return uResult;
}

void CGraphicDevice::CreateVertexDeclarations()
{
    // The elements lie back to back in the stream, so their order must match the vertex layout:
    // position at byte 0, normal at 12, texture coordinates at 24, 32 bytes in all. The second
    // declaration adds another pair at 32 and comes to 40.
    const DWORD adwPNT[] = {D3DVSD_STREAM(0), D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3),
                            D3DVSD_REG(D3DVSDE_NORMAL, D3DVSDT_FLOAT3), D3DVSD_REG(D3DVSDE_TEXCOORD0, D3DVSDT_FLOAT2),
                            D3DVSD_END()};
    const DWORD adwPNT2[] = {D3DVSD_STREAM(0),
                             D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3),
                             D3DVSD_REG(D3DVSDE_NORMAL, D3DVSDT_FLOAT3),
                             D3DVSD_REG(D3DVSDE_TEXCOORD0, D3DVSDT_FLOAT2),
                             D3DVSD_REG(D3DVSDE_TEXCOORD1, D3DVSDT_FLOAT2),
                             D3DVSD_END()};
    // A null function keeps the fixed pipeline and registers just the layout. On failure the
    // handle becomes 0, which Destroy skips, and Create goes on.
    if (FAILED(ms_lpd3dDevice->CreateVertexShader(adwPNT, nullptr, &ms_dwPNTVertexShader, 0)))
        ms_dwPNTVertexShader = 0;
    if (FAILED(ms_lpd3dDevice->CreateVertexShader(adwPNT2, nullptr, &ms_dwPNT2VertexShader, 0)))
        ms_dwPNT2VertexShader = 0;
}

bool CGraphicDevice::CreateDefaultIndexBuffers()
{
    const auto& indices = DefaultIndices();
    for (UINT i = 0; i < DEFAULT_IB_NUM; ++i)
    {
        const UINT uBytes = UINT(indices[i].size() * sizeof(WORD));
        // Managed buffers survive a device Reset, so these are filled once and need no refill
        // after a resize.
        if (FAILED(ms_lpd3dDevice->CreateIndexBuffer(uBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                                     ms_alpd3dDefIB[i].GetAddressOf())))
            return false;
        BYTE* pData = nullptr;
        if (FAILED(ms_alpd3dDefIB[i]->Lock(0, 0, &pData, 0)))
            return false;
        std::memcpy(pData, indices[i].data(), uBytes);
        ms_alpd3dDefIB[i]->Unlock();
    }
    return true;
}

bool CGraphicDevice::CreatePDTVertexBuffers()
{
    ms_alpd3dPDTVB.assign(PDT_VERTEX_BUFFER_NUM, nullptr);
    for (auto& vb : ms_alpd3dPDTVB)
    {
        // System memory also survives Reset, which fails while resources in the default pool still
        // exist.
        if (FAILED(ms_lpd3dDevice->CreateVertexBuffer(c_uPDTVertexBufferBytes, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC,
                                                      c_dwPDTVertexFVF, D3DPOOL_SYSTEMMEM, vb.GetAddressOf())))
            return false;
    }
    return true;
}

void CGraphicDevice::Destroy()
{
    ms_alpd3dPDTVB.clear();
    ms_dwNextPDTVB = 0;
    for (auto& ib : ms_alpd3dDefIB)
        ib = nullptr;
    if (ms_lpd3dDevice)
    {
        // Vertex shaders are plain handles, not counted objects, so they must be deleted
        // explicitly while the device still exists.
        if (ms_dwPNTVertexShader)
            ms_lpd3dDevice->DeleteVertexShader(ms_dwPNTVertexShader);
        if (ms_dwPNT2VertexShader)
            ms_lpd3dDevice->DeleteVertexShader(ms_dwPNT2VertexShader);
    }
    ms_dwPNTVertexShader = ms_dwPNT2VertexShader = 0;
    ms_lpSphereMesh = nullptr;
    ms_lpCylinderMesh = nullptr;
    ms_lpd3dMatStack = nullptr;
    // The state cache holds a reference on the device, so it goes first.
    m_pkStateManager.reset();
    ms_lpd3dDevice = nullptr;
    ms_lpd3d = nullptr;
    ms_iD3DAdapterInfo = ms_iD3DDevInfo = ms_iD3DModeInfo = 0;
    ms_dwShakeEndTime = 0;
}

// Answers true without a reset in full screen and for a size equal to the stored one. False means
// there is no device or Reset failed.
bool CGraphicDevice::ResizeBackBuffer(UINT uWidth, UINT uHeight)
{
    if (!ms_lpd3dDevice)
        return false;
    D3DPRESENT_PARAMETERS& pp = ms_d3dPresentParameter;
    if (!pp.Windowed || (pp.BackBufferWidth == uWidth && pp.BackBufferHeight == uHeight))
        return true;
    pp.BackBufferWidth = uWidth;
    pp.BackBufferHeight = uHeight;
    if (FAILED(ms_lpd3dDevice->Reset(&pp)))
        return false;
    AfterReset();
    return true;
}

void CGraphicDevice::AfterReset()
{
    // Reset returns the device to its default states, so the state manager has to set its own
    // again.
    m_pkStateManager->SetDefaultStateAfterReset();
    // A reset gives the new back buffer's viewport; projections to the screen must use it, not the creation size.
    ms_lpd3dDevice->GetViewport(&ms_Viewport);
}

void CGraphicDevice::EnableWebBrowserMode(const RECT& c_rcWebPage)
{
    if (!ms_lpd3dDevice)
        return;
    ms_isWebBrowserMode = true;
    D3DPRESENT_PARAMETERS& pp = ms_d3dPresentParameter;
    // A copying swap effect means an earlier enable saved the parameters. Saving again would
    // overwrite the original presentation with the web browser one, and DisableWebBrowserMode
    // could no longer return to it.
    if (pp.SwapEffect == D3DSWAPEFFECT_COPY)
        return;
    ms_d3dSavedPresentParameter = pp;
    ms_rcWebPage = c_rcWebPage;
    // Present takes partial rectangles with this swap effect but not with D3DSWAPEFFECT_DISCARD,
    // and Direct3D 8 allows it exactly one back buffer.
    pp.SwapEffect = D3DSWAPEFFECT_COPY;
    pp.BackBufferCount = 1;
    pp.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    if (SUCCEEDED(ms_lpd3dDevice->Reset(&pp)))
        AfterReset();
}

void CGraphicDevice::DisableWebBrowserMode()
{
    // Without an earlier enable there is no saved presentation to go back to.
    if (!ms_lpd3dDevice || !ms_isWebBrowserMode)
        return;
    // Swap effect, buffer count and interval come back together. The flag falls before Reset, so
    // the mode is off even if Reset fails.
    ms_d3dPresentParameter = ms_d3dSavedPresentParameter;
    ms_isWebBrowserMode = false;
    if (SUCCEEDED(ms_lpd3dDevice->Reset(&ms_d3dPresentParameter)))
        AfterReset();
}

void CGraphicDevice::MoveWebBrowserRect(const RECT& c_rcWebPage)
{
    // The rectangle is no part of the presentation parameters, so moving it needs no Reset.
    ms_rcWebPage = c_rcWebPage;
}
