/*
 * Implements a Direct3D 8 device that works in plain memory: it checks arguments, keeps the
 * states, bindings and resources, and passes the actual work to On... hooks, of which OnClear has
 * its memory version here. The API methods open a CHeadlessCall, so an injected fault can answer
 * in their place and the call is recorded when the method returns. ResetState gives the device its
 * starting state, both on construction and after a successful Reset. Draws check the bound
 * buffers, copy the data they use into the record while the recorder is keeping, and then hand an
 * SDrawRequest to OnDraw. Resources share m_link with the device, which tells them when it is
 * gone.
 */
#include "platform/d3d/headless/HeadlessDevice.h"

#include "platform/d3d/D3DFormat.h"
#include "platform/d3d/headless/HeadlessCall.h"

#include <algorithm>
#include <cstring>

namespace platform::d3d
{
namespace
{
// 268,435,456 bytes, the limit for one resource and also for the vertex or index data of a draw
// from user memory.
constexpr UINT c_maxResourceBytes = 256u << 20;

// Vertices (or indices) a draw of that many primitives reads; 0 for an unknown type.
uint64_t ElementCount(D3DPRIMITIVETYPE type, UINT primitives)
{
    // Widened to 64 bits before the arithmetic, so a huge primitive count cannot wrap. Ten
    // triangles read 30 vertices as a list but 12 as a strip or fan, where each one after the
    // first adds a single vertex.
    switch (type)
    {
    case D3DPT_POINTLIST:
        return primitives;
    case D3DPT_LINELIST:
        return uint64_t(primitives) * 2;
    case D3DPT_LINESTRIP:
        return uint64_t(primitives) + 1;
    case D3DPT_TRIANGLELIST:
        return uint64_t(primitives) * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        return uint64_t(primitives) + 2;
    default:
        return 0;
    }
}

// An unchecked downcast: a surface given to the device must be a CHeadlessSurface, as those it
// creates are.
CHeadlessSurface* AsSurface(IDirect3DSurface8* p)
{
    return static_cast<CHeadlessSurface*>(p);
}

// Rectangles that do not overlap come out inverted: 10..20 clamped to 30..40 gives 30..20. Clear
// tests for this and drops them.
void ClampRect(RECT& r, const RECT& bounds)
{
    r.left = std::max(r.left, bounds.left);
    r.top = std::max(r.top, bounds.top);
    r.right = std::min(r.right, bounds.right);
    r.bottom = std::min(r.bottom, bounds.bottom);
}
} // namespace

// Checks the parameters of a new or reset device and fills in defaults in the caller's structure,
// so after success it describes the real back buffers. After a failure some defaults may already
// have been written.
HRESULT ValidatePresentation(const SHeadlessAdapter& adapter, const D3DCAPS8& caps, D3DPRESENT_PARAMETERS* pp)
{
    if (!pp || pp->BackBufferCount > 3 || pp->SwapEffect < D3DSWAPEFFECT_DISCARD ||
        pp->SwapEffect > D3DSWAPEFFECT_COPY_VSYNC)
        return D3DERR_INVALIDCALL;
    if (pp->BackBufferCount == 0)
        pp->BackBufferCount = 1;
    // The copy swap effects work with exactly one back buffer.
    if ((pp->SwapEffect == D3DSWAPEFFECT_COPY || pp->SwapEffect == D3DSWAPEFFECT_COPY_VSYNC) && pp->BackBufferCount > 1)
        return D3DERR_INVALIDCALL;

    if (pp->Windowed)
    {
        if (!(caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED))
            return D3DERR_NOTAVAILABLE;
        // An unknown format in a window means the desktop's. It is replaced before the comparison
        // below, which accepts no other format and no refresh rate.
        if (pp->BackBufferFormat == D3DFMT_UNKNOWN)
            pp->BackBufferFormat = adapter.desktop.Format;
        if (pp->BackBufferFormat != adapter.desktop.Format || pp->FullScreen_RefreshRateInHz != 0)
            return D3DERR_INVALIDCALL;
        if (pp->BackBufferWidth == 0)
            pp->BackBufferWidth = adapter.desktop.Width;
        if (pp->BackBufferHeight == 0)
            pp->BackBufferHeight = adapter.desktop.Height;
    }
    else
    {
        // Full screen needs a listed mode with the same size and format, and the refresh rate must
        // be the default or belong to such a mode. With 640x480 at 60 Hz and 800x600 at 75 Hz
        // listed, 640x480 at 75 Hz fails.
        bool bSize = false, bRefresh = pp->FullScreen_RefreshRateInHz == D3DPRESENT_RATE_DEFAULT;
        for (const D3DDISPLAYMODE& mode : adapter.modes)
        {
            if (mode.Width == pp->BackBufferWidth && mode.Height == pp->BackBufferHeight &&
                mode.Format == pp->BackBufferFormat)
            {
                bSize = true;
                bRefresh = bRefresh || mode.RefreshRate == pp->FullScreen_RefreshRateInHz;
            }
        }
        if (!bSize || !bRefresh)
            return D3DERR_INVALIDCALL;
    }
    // Tested after the defaults are filled in, so a window size of 0 has already become the
    // desktop's.
    if (pp->BackBufferWidth == 0 || pp->BackBufferHeight == 0 ||
        SurfaceBytes(pp->BackBufferFormat, pp->BackBufferWidth, pp->BackBufferHeight) > c_maxResourceBytes)
        return D3DERR_INVALIDCALL;
    if (pp->EnableAutoDepthStencil && !IsListedFormat(adapter.depthFormats, pp->AutoDepthStencilFormat))
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// Takes pp as it stands. BackBufferCount must be at least 1, as ValidatePresentation makes it,
// because ResetState takes the first back buffer as the render target.
CHeadlessDevice::CHeadlessDevice(IDirect3D8* pD3D, UINT adapter, D3DDEVTYPE type, HWND hFocusWindow,
                                 DWORD behaviorFlags, const D3DPRESENT_PARAMETERS& pp, const D3DCAPS8& caps)
    : m_d3d(pD3D), m_adapter(adapter), m_type(type), m_hFocusWindow(hFocusWindow), m_behaviorFlags(behaviorFlags),
      m_pp(pp), m_caps(caps), m_link(std::make_shared<SDeviceLink>())
{
    // Set before ResetState, which gives the link to the surfaces it creates.
    m_link->pDevice = this;
    ResetState();
}

CHeadlessDevice::~CHeadlessDevice()
{
    // A resource that outlives the device still holds the link, and the null keeps it from
    // following a dangling pointer.
    m_link->pDevice = nullptr;
}

// Rebuilds the back buffers and the depth surface from m_pp and returns the states and bindings to
// their defaults. Created shaders and the handle counter are left alone, so shader handles stay
// valid across a reset.
void CHeadlessDevice::ResetState()
{
    m_backBuffers.clear();
    D3DSURFACE_DESC desc{};
    desc.Format = m_pp.BackBufferFormat;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = D3DUSAGE_RENDERTARGET;
    desc.Pool = D3DPOOL_DEFAULT;
    desc.Width = m_pp.BackBufferWidth;
    desc.Height = m_pp.BackBufferHeight;
    const bool bLockable = m_pp.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    for (UINT i = 0; i < m_pp.BackBufferCount; ++i)
        m_backBuffers.emplace_back().Attach(new CHeadlessSurface(m_link, desc, bLockable, false));
    m_renderTarget = m_backBuffers.front();

    // Dropped first, so a reset without an automatic depth surface leaves none bound.
    m_depthStencil = nullptr;
    if (m_pp.EnableAutoDepthStencil)
    {
        // The description is reused: size and pool stay those of the back buffers, only format and
        // usage change.
        desc.Format = m_pp.AutoDepthStencilFormat;
        desc.Usage = D3DUSAGE_DEPTHSTENCIL;
        m_depthStencil.Attach(
            new CHeadlessSurface(m_link, desc, m_pp.AutoDepthStencilFormat == D3DFMT_D16_LOCKABLE, false));
    }

    SetDefaultRenderStates();
    for (DWORD stage = 0; stage < D3DTSS_MAXSTAGES; ++stage)
    {
        auto& s = m_stageStates[stage];
        s.fill(0);
        // Only stage 0 is active: it multiplies the texture with the current colour and takes its
        // alpha from the texture. The disabled stage 1 ends the chain.
        s[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        s[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        s[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        s[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        s[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        s[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage starts with the coordinate set of its own number: stage 2 reads set 2.
        s[D3DTSS_TEXCOORDINDEX] = stage;
        s[D3DTSS_ADDRESSU] = s[D3DTSS_ADDRESSV] = s[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
        s[D3DTSS_MAGFILTER] = s[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        s[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        s[D3DTSS_MAXANISOTROPY] = 1;
        s[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
        s[D3DTSS_COLORARG0] = s[D3DTSS_ALPHAARG0] = s[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }
    for (auto& texture : m_textures)
        texture = nullptr;
    for (D3DMATRIX& m : m_transforms)
    {
        m = D3DMATRIX{};
        // Ones on the diagonal of a zeroed matrix make the identity.
        m._11 = m._22 = m._33 = m._44 = 1.0f;
    }
    // Covers the whole back buffer with the full depth range.
    m_viewport = {0, 0, m_pp.BackBufferWidth, m_pp.BackBufferHeight, 0.0f, 1.0f};
    m_material = {};
    m_lights.clear();
    m_vertexShader = m_pixelShader = 0;
    m_vertexConstants = {};
    m_pixelConstants = {};
    for (SStream& stream : m_streams)
        stream = {};
    m_indices = nullptr;
    m_baseVertexIndex = 0;
    m_bInScene = false;
    // An identity ramp: multiplying by 257 repeats the 8-bit value in both bytes, so 0 stays 0,
    // 128 becomes 32896 and 255 becomes 65535, the full 16-bit range.
    for (UINT i = 0; i < 256; ++i)
        m_gammaRamp.red[i] = m_gammaRamp.green[i] = m_gammaRamp.blue[i] = WORD(i * 257);
}

// Zeroes the states, then sets those whose default is not zero. Two depend on the device: depth
// testing on the automatic depth surface, vertex processing on the creation flags.
void CHeadlessDevice::SetDefaultRenderStates()
{
    auto& rs = m_renderStates;
    rs.fill(0);
    rs[D3DRS_ZENABLE] = m_pp.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_LASTPIXEL] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    // Render states are DWORDs, so a float state holds the float's bit pattern: 1.0f is stored as
    // 0x3f800000. FOGSTART stays 0, which is also 0.0f.
    rs[D3DRS_FOGEND] = FloatBits(1.0f);
    rs[D3DRS_FOGDENSITY] = FloatBits(1.0f);
    rs[D3DRS_STENCILFAIL] = rs[D3DRS_STENCILZFAIL] = rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILMASK] = rs[D3DRS_STENCILWRITEMASK] = 0xffffffff;
    rs[D3DRS_TEXTUREFACTOR] = 0xffffffff;
    rs[D3DRS_CLIPPING] = TRUE;
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_COLORVERTEX] = TRUE;
    rs[D3DRS_LOCALVIEWER] = TRUE;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_SOFTWAREVERTEXPROCESSING] = (m_behaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? TRUE : FALSE;
    rs[D3DRS_POINTSIZE] = FloatBits(1.0f);
    rs[D3DRS_POINTSCALE_A] = FloatBits(1.0f);
    rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    rs[D3DRS_MULTISAMPLEMASK] = 0xffffffff;
    rs[D3DRS_PATCHSEGMENTS] = FloatBits(1.0f);
    rs[D3DRS_POINTSIZE_MAX] = FloatBits(64.0f);
    // Four bits, one for each of red, green, blue and alpha: all channels are written.
    rs[D3DRS_COLORWRITEENABLE] = 0xf;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
}

// The device is never lost by itself; only an injected fault gives another answer.
HRESULT CHeadlessDevice::TestCooperativeLevel()
{
    HEADLESS_CALL("TestCooperativeLevel");
    return call.Return(D3D_OK);
}

UINT CHeadlessDevice::GetAvailableTextureMem()
{
    // Made by hand because HEADLESS_CALL returns an HRESULT on a fault, which would be read here
    // as an amount of memory. An injected fault therefore does not change the result.
    CHeadlessCall call("GetAvailableTextureMem", {});
    const SHeadlessAdapter* pAdapter = HeadlessMachine().Adapter(m_adapter);
    return pAdapter ? pAdapter->availableTextureMem : 0;
}

HRESULT CHeadlessDevice::GetDirect3D(IDirect3D8** ppD3D8)
{
    HEADLESS_CALL("GetDirect3D");
    if (!ppD3D8)
        return call.Return(D3DERR_INVALIDCALL);
    *ppD3D8 = m_d3d.Get();
    // The caller gets a reference of its own and has to release it. The other getters that return
    // objects do the same.
    m_d3d->AddRef();
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::GetDeviceCaps(D3DCAPS8* pCaps)
{
    HEADLESS_CALL("GetDeviceCaps");
    if (!pCaps)
        return call.Return(D3DERR_INVALIDCALL);
    *pCaps = m_caps;
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::GetDisplayMode(D3DDISPLAYMODE* pMode)
{
    HEADLESS_CALL("GetDisplayMode");
    const SHeadlessAdapter* pAdapter = HeadlessMachine().Adapter(m_adapter);
    if (!pMode || !pAdapter)
        return call.Return(D3DERR_INVALIDCALL);
    // In a window the mode is the adapter's desktop as it is now; in full screen it is the one the
    // device was created or reset with.
    if (m_pp.Windowed)
        *pMode = pAdapter->desktop;
    else
        *pMode = {m_pp.BackBufferWidth, m_pp.BackBufferHeight, m_pp.FullScreen_RefreshRateInHz, m_pp.BackBufferFormat};
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters)
{
    HEADLESS_CALL("GetCreationParameters");
    if (!pParameters)
        return call.Return(D3DERR_INVALIDCALL);
    *pParameters = {m_adapter, m_type, m_hFocusWindow, m_behaviorFlags};
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::Reset(D3DPRESENT_PARAMETERS* pPresentationParameters)
{
    // Written out instead of using HEADLESS_CALL, so the parameters are in the record even when an
    // injected fault answers the call.
    CHeadlessCall call("Reset", {});
    if (pPresentationParameters)
        call.SetData(pPresentationParameters, sizeof(D3DPRESENT_PARAMETERS));
    if (call.Injected())
        return call.InjectedResult();
    const SHeadlessAdapter* pAdapter = HeadlessMachine().Adapter(m_adapter);
    // Resources of the default pool must be released before a reset.
    if (!pAdapter || m_link->defaultPoolResources > 0)
        return call.Return(D3DERR_INVALIDCALL);
    // A null pointer is refused in there too. On failure m_pp and the device's state stay as they
    // were.
    if (const HRESULT hr = ValidatePresentation(*pAdapter, m_caps, pPresentationParameters); FAILED(hr))
        return call.Return(hr);
    m_pp = *pPresentationParameters;
    ResetState();
    // Called after ResetState, so the hook finds the new back buffers and default states in place.
    OnReset();
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                                 const void* pDirtyRegion)
{
    HEADLESS_CALL("Present", pSourceRect ? 1u : 0u, pDestRect ? 1u : 0u);
    // A missing rectangle is recorded as zeros; the two arguments above tell it from a real
    // rectangle that is all zero.
    RECT rects[2] = {pSourceRect ? *pSourceRect : RECT{}, pDestRect ? *pDestRect : RECT{}};
    call.SetData(rects, sizeof(rects));
    // Presenting between BeginScene and EndScene is refused, so the hook sees finished scenes
    // only.
    if (m_bInScene)
        return call.Return(D3DERR_INVALIDCALL);
    OnPresent(pSourceRect, pDestRect);
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::GetBackBuffer(UINT BackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface8** ppBackBuffer)
{
    HEADLESS_CALL("GetBackBuffer", BackBuffer, Type);
    // The index alone selects the buffer; the type is merely recorded.
    if (!ppBackBuffer || BackBuffer >= m_backBuffers.size())
        return call.Return(D3DERR_INVALIDCALL);
    *ppBackBuffer = m_backBuffers[BackBuffer].Get();
    (*ppBackBuffer)->AddRef();
    return call.Return(D3D_OK);
}

// With no result to return, an injected fault has no effect on this method or on GetGammaRamp;
// both calls are still recorded. A null ramp leaves the current one in place.
void CHeadlessDevice::SetGammaRamp(DWORD Flags, const D3DGAMMARAMP* pRamp)
{
    CHeadlessCall call("SetGammaRamp", {Flags});
    if (pRamp)
    {
        call.SetData(pRamp, sizeof(D3DGAMMARAMP));
        m_gammaRamp = *pRamp;
    }
}

void CHeadlessDevice::GetGammaRamp(D3DGAMMARAMP* pRamp)
{
    CHeadlessCall call("GetGammaRamp", {});
    if (pRamp)
        *pRamp = m_gammaRamp;
}

HRESULT CHeadlessDevice::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                       D3DPOOL Pool, IDirect3DTexture8** ppTexture)
{
    HEADLESS_CALL("CreateTexture", Width, Height, Levels, Usage, Format, Pool);
    if (!ppTexture)
        return call.Return(D3DERR_INVALIDCALL);
    *ppTexture = nullptr;
    const SHeadlessAdapter* pAdapter = HeadlessMachine().Adapter(m_adapter);
    // A format with 0 bits per pixel is one the runtime does not know, so no size could be
    // computed for it.
    if (!pAdapter || Width == 0 || Height == 0 || Width > m_caps.MaxTextureWidth || Height > m_caps.MaxTextureHeight ||
        BitsPerPixel(Format) == 0)
        return call.Return(D3DERR_INVALIDCALL);
    // The scratch pool takes any format the runtime knows; the others only what the adapter can sample.
    if (Pool != D3DPOOL_SCRATCH && !IsListedFormat(pAdapter->textureFormats, Format))
        return call.Return(D3DERR_INVALIDCALL);
    // Counts the levels down to 1x1 along the longer side: for 256x64, 256 >> 8 is 1 and 256 >> 9
    // is 0, so the chain has 9 levels.
    UINT chain = 1;
    while ((std::max(Width, Height) >> chain) > 0)
        ++chain;
    // Zero levels asks for the full chain; more than the chain holds is an error.
    if (Levels == 0)
        Levels = chain;
    if (Levels > chain)
        return call.Return(D3DERR_INVALIDCALL);
    // The sum has 64 bits, and a side that has shrunk to nothing counts as 1: level 7 of a 256x64
    // texture is 2x1.
    uint64_t bytes = 0;
    for (UINT i = 0; i < Levels; ++i)
        bytes += SurfaceBytes(Format, std::max(1u, Width >> i), std::max(1u, Height >> i));
    if (bytes > c_maxResourceBytes)
        return call.Return(D3DERR_OUTOFVIDEOMEMORY);
    auto* pTexture = new CHeadlessTexture(m_link, Width, Height, Levels, Usage, Format, Pool);
    // The hook gets the texture before the caller does, so a backend can prepare it first.
    OnTextureCreated(*pTexture);
    *ppTexture = pTexture;
    return call.Return(D3D_OK);
}

// Zero length and the scratch pool are invalid calls, while a length over the limit is reported as
// lack of video memory. The out pointer is cleared before these checks, so a failed call leaves
// null behind rather than a stale pointer.
HRESULT CHeadlessDevice::CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                            IDirect3DVertexBuffer8** ppVertexBuffer)
{
    HEADLESS_CALL("CreateVertexBuffer", Length, Usage, FVF, Pool);
    if (!ppVertexBuffer)
        return call.Return(D3DERR_INVALIDCALL);
    *ppVertexBuffer = nullptr;
    if (Length == 0 || Pool == D3DPOOL_SCRATCH)
        return call.Return(D3DERR_INVALIDCALL);
    if (Length > c_maxResourceBytes)
        return call.Return(D3DERR_OUTOFVIDEOMEMORY);
    *ppVertexBuffer = new CHeadlessVertexBuffer(m_link, Length, Usage, FVF, Pool);
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                           IDirect3DIndexBuffer8** ppIndexBuffer)
{
    HEADLESS_CALL("CreateIndexBuffer", Length, Usage, Format, Pool);
    if (!ppIndexBuffer)
        return call.Return(D3DERR_INVALIDCALL);
    *ppIndexBuffer = nullptr;
    // Only 16-bit and 32-bit indices exist, and the draws rely on this: they take any format other
    // than INDEX32 as two bytes per index.
    if (Length == 0 || Pool == D3DPOOL_SCRATCH || (Format != D3DFMT_INDEX16 && Format != D3DFMT_INDEX32))
        return call.Return(D3DERR_INVALIDCALL);
    if (Length > c_maxResourceBytes)
        return call.Return(D3DERR_OUTOFVIDEOMEMORY);
    *ppIndexBuffer = new CHeadlessIndexBuffer(m_link, Length, Usage, Format, Pool);
    return call.Return(D3D_OK);
}

// The format is not looked up in the adapter's lists; it only has to be known, uncompressed and
// not a depth format. Unlike for a texture, too large a size is reported as an invalid call.
HRESULT CHeadlessDevice::CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                            BOOL Lockable, IDirect3DSurface8** ppSurface)
{
    HEADLESS_CALL("CreateRenderTarget", Width, Height, Format, MultiSample, DWORD(Lockable));
    if (!ppSurface)
        return call.Return(D3DERR_INVALIDCALL);
    *ppSurface = nullptr;
    if (Width == 0 || Height == 0 || BitsPerPixel(Format) == 0 || IsBlockCompressed(Format) || IsDepthFormat(Format) ||
        SurfaceBytes(Format, Width, Height) > c_maxResourceBytes)
        return call.Return(D3DERR_INVALIDCALL);
    const D3DSURFACE_DESC desc{Format, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, 0, MultiSample, Width,
                               Height};
    *ppSurface = new CHeadlessSurface(m_link, desc, Lockable != FALSE, true);
    return call.Return(D3D_OK);
}

// Here the format must be in the adapter's depth list. Only D3DFMT_D16_LOCKABLE gives a surface
// that can be locked.
HRESULT CHeadlessDevice::CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                                   D3DMULTISAMPLE_TYPE MultiSample, IDirect3DSurface8** ppSurface)
{
    HEADLESS_CALL("CreateDepthStencilSurface", Width, Height, Format, MultiSample);
    if (!ppSurface)
        return call.Return(D3DERR_INVALIDCALL);
    *ppSurface = nullptr;
    const SHeadlessAdapter* pAdapter = HeadlessMachine().Adapter(m_adapter);
    if (!pAdapter || Width == 0 || Height == 0 || !IsListedFormat(pAdapter->depthFormats, Format) ||
        SurfaceBytes(Format, Width, Height) > c_maxResourceBytes)
        return call.Return(D3DERR_INVALIDCALL);
    const D3DSURFACE_DESC desc{Format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, 0, MultiSample, Width,
                               Height};
    *ppSurface = new CHeadlessSurface(m_link, desc, Format == D3DFMT_D16_LOCKABLE, true);
    return call.Return(D3D_OK);
}

// An image surface lives in system memory and can always be locked. Block-compressed formats are
// allowed, unlike for render targets.
HRESULT CHeadlessDevice::CreateImageSurface(UINT Width, UINT Height, D3DFORMAT Format, IDirect3DSurface8** ppSurface)
{
    HEADLESS_CALL("CreateImageSurface", Width, Height, Format);
    if (!ppSurface)
        return call.Return(D3DERR_INVALIDCALL);
    *ppSurface = nullptr;
    if (Width == 0 || Height == 0 || BitsPerPixel(Format) == 0 || IsDepthFormat(Format) ||
        SurfaceBytes(Format, Width, Height) > c_maxResourceBytes)
        return call.Return(D3DERR_INVALIDCALL);
    const D3DSURFACE_DESC desc{Format, D3DRTYPE_SURFACE, 0, D3DPOOL_SYSTEMMEM, 0, D3DMULTISAMPLE_NONE, Width, Height};
    *ppSurface = new CHeadlessSurface(m_link, desc, true, false);
    return call.Return(D3D_OK);
}

// Copies rectangles between two surfaces of the same format without conversion or scaling.
// Rectangles are checked one by one as they are copied, so when a later one is refused the earlier
// ones are already in the destination.
HRESULT CHeadlessDevice::CopyRects(IDirect3DSurface8* pSourceSurface, const RECT* pSourceRectsArray, UINT cRects,
                                   IDirect3DSurface8* pDestinationSurface, const POINT* pDestPointsArray)
{
    HEADLESS_CALL("CopyRects", cRects);
    if (!pSourceSurface || !pDestinationSurface || pSourceSurface == pDestinationSurface)
        return call.Return(D3DERR_INVALIDCALL);
    CHeadlessSurface* pSrc = AsSurface(pSourceSurface);
    CHeadlessSurface* pDst = AsSurface(pDestinationSurface);
    const D3DSURFACE_DESC& src = pSrc->Desc();
    const D3DSURFACE_DESC& dst = pDst->Desc();
    if (src.Format != dst.Format || pSrc->IsLocked() || pDst->IsLocked() || IsDepthFormat(src.Format))
        return call.Return(D3DERR_INVALIDCALL);

    // The pixels of a drawn surface may live on the backend's side, so they are brought into
    // memory before Bits() is read.
    pSrc->FetchForRead();
    // Tells the backend that the destination's memory is about to change, so that it does not keep
    // using an older copy.
    pDst->MarkWritten();
    const bool bBlocks = IsBlockCompressed(src.Format);
    // Compressed formats are copied in blocks of 4x4 pixels, 8 bytes each for DXT1 and 16 for the
    // others; plain formats go pixel by pixel. Rows and columns below count in these units.
    const UINT unit = bBlocks ? 4 : 1;
    const UINT unitBytes = bBlocks ? (src.Format == D3DFMT_DXT1 ? 8 : 16) : BitsPerPixel(src.Format) / 8;
    const RECT whole = {0, 0, LONG(src.Width), LONG(src.Height)};
    // Without rectangles the whole surface is copied once, whatever cRects says.
    const UINT count = pSourceRectsArray ? cRects : 1;
    for (UINT i = 0; i < count; ++i)
    {
        const RECT r = pSourceRectsArray ? pSourceRectsArray[i] : whole;
        // Without destination points each rectangle lands at the position it came from, and the
        // whole surface at 0, 0.
        const POINT p = pDestPointsArray ? pDestPointsArray[i]
                                         : POINT{pSourceRectsArray ? r.left : 0, pSourceRectsArray ? r.top : 0};
        // Empty and inverted rectangles are refused too. The sums are made in 64 bits, so a large
        // destination point cannot wrap round and pass.
        if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || r.right > whole.right ||
            r.bottom > whole.bottom || p.x < 0 || p.y < 0 || int64_t(p.x) + (r.right - r.left) > int64_t(dst.Width) ||
            int64_t(p.y) + (r.bottom - r.top) > int64_t(dst.Height))
            return call.Return(D3DERR_INVALIDCALL);
        // Any low bit set in one of the four survives the OR, so a single test finds a position
        // that is not a multiple of 4: 8, 4, 0 and 12 pass, while a 6 among them leaves 2.
        if (bBlocks && ((r.left | r.top | p.x | p.y) & 3))
            return call.Return(D3DERR_INVALIDCALL);
        // Rounded up to whole blocks, since right and bottom need not be aligned: a 10x10 area in
        // DXT1 is 3 rows of 3 * 8 = 24 bytes.
        const UINT rows = (UINT(r.bottom - r.top) + unit - 1) / unit;
        const UINT rowBytes = (UINT(r.right - r.left) + unit - 1) / unit * unitBytes;
        for (UINT row = 0; row < rows; ++row)
        {
            // For compressed formats the row counts blocks, so the pitch is the distance between
            // two rows of blocks.
            const BYTE* s = pSrc->Bits() + size_t(r.top / LONG(unit) + row) * pSrc->Pitch() +
                            size_t(r.left / LONG(unit)) * unitBytes;
            BYTE* d =
                pDst->Bits() + size_t(p.y / LONG(unit) + row) * pDst->Pitch() + size_t(p.x / LONG(unit)) * unitBytes;
            // Copied row by row because the two surfaces may have different pitches.
            std::memcpy(d, s, rowBytes);
        }
    }
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::UpdateTexture(IDirect3DBaseTexture8* pSourceTexture,
                                       IDirect3DBaseTexture8* pDestinationTexture)
{
    HEADLESS_CALL("UpdateTexture");
    // The type checks come first because the casts below have no check of their own.
    if (!pSourceTexture || !pDestinationTexture || pSourceTexture->GetType() != D3DRTYPE_TEXTURE ||
        pDestinationTexture->GetType() != D3DRTYPE_TEXTURE)
        return call.Return(D3DERR_INVALIDCALL);
    auto* pSrc = static_cast<CHeadlessTexture*>(pSourceTexture);
    auto* pDst = static_cast<CHeadlessTexture*>(pDestinationTexture);
    // Levels are paired by number from the largest down and only those both textures have are
    // copied. Both must therefore start at the same size; a mismatch at level 0 fails before
    // anything is copied.
    const DWORD levels = std::min(pSrc->GetLevelCount(), pDst->GetLevelCount());
    for (DWORD i = 0; i < levels; ++i)
    {
        CHeadlessSurface* s = pSrc->Level(i);
        CHeadlessSurface* d = pDst->Level(i);
        if (s->Desc().Format != d->Desc().Format || s->Desc().Width != d->Desc().Width ||
            s->Desc().Height != d->Desc().Height)
            return call.Return(D3DERR_INVALIDCALL);
        // With format and size equal, the whole level is copied in one go.
        std::memcpy(d->Bits(), s->Bits(), s->Size());
        // Marked after the copy, so the level counts as changed and a backend uploads it again.
        d->MarkWritten();
    }
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::SetRenderTarget(IDirect3DSurface8* pRenderTarget, IDirect3DSurface8* pNewZStencil)
{
    HEADLESS_CALL("SetRenderTarget");
    // Noted before the checks, so a refused call still shows which surface was asked for.
    call.Record().pObject = pRenderTarget;
    if (pRenderTarget && !(AsSurface(pRenderTarget)->Desc().Usage & D3DUSAGE_RENDERTARGET))
        return call.Return(D3DERR_INVALIDCALL);
    if (pNewZStencil && !(AsSurface(pNewZStencil)->Desc().Usage & D3DUSAGE_DEPTHSTENCIL))
        return call.Return(D3DERR_INVALIDCALL);
    // The two nulls differ: no render target keeps the current one, no depth surface takes the
    // current one away. m_renderTarget is thus never null after construction.
    if (pRenderTarget)
        m_renderTarget = ComPtr<CHeadlessSurface>(AsSurface(pRenderTarget));
    m_depthStencil = ComPtr<CHeadlessSurface>(pNewZStencil ? AsSurface(pNewZStencil) : nullptr);
    // A new target resets the viewport to its full size, so a smaller viewport has to be set after
    // SetRenderTarget.
    const D3DSURFACE_DESC& desc = m_renderTarget->Desc();
    m_viewport = {0, 0, desc.Width, desc.Height, 0.0f, 1.0f};
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::GetRenderTarget(IDirect3DSurface8** ppRenderTarget)
{
    HEADLESS_CALL("GetRenderTarget");
    if (!ppRenderTarget)
        return call.Return(D3DERR_INVALIDCALL);
    *ppRenderTarget = m_renderTarget.Get();
    (*ppRenderTarget)->AddRef();
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::GetDepthStencilSurface(IDirect3DSurface8** ppZStencilSurface)
{
    HEADLESS_CALL("GetDepthStencilSurface");
    if (!ppZStencilSurface)
        return call.Return(D3DERR_INVALIDCALL);
    *ppZStencilSurface = m_depthStencil.Get();
    // Having no depth surface is an answer of its own here: the pointer is null and the result
    // D3DERR_NOTFOUND. GetTexture and GetIndices report success with a null pointer instead.
    if (!*ppZStencilSurface)
        return call.Return(D3DERR_NOTFOUND);
    (*ppZStencilSurface)->AddRef();
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::BeginScene()
{
    HEADLESS_CALL("BeginScene");
    // Scenes do not nest; a second BeginScene fails and the open scene goes on.
    if (m_bInScene)
        return call.Return(D3DERR_INVALIDCALL);
    m_bInScene = true;
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::EndScene()
{
    HEADLESS_CALL("EndScene");
    if (!m_bInScene)
        return call.Return(D3DERR_INVALIDCALL);
    m_bInScene = false;
    return call.Return(D3D_OK);
}

// Turns the rectangles into areas clipped to the viewport and gives these to OnClear. A null
// pointer or a count of 0 means the whole viewport.
HRESULT CHeadlessDevice::Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil)
{
    HEADLESS_CALL("Clear", Count, Flags, Color, FloatBits(Z), Stencil);
    // The record keeps at most 64 rectangles; all of them are still cleared.
    if (pRects && Count)
        call.SetData(pRects, size_t(std::min<DWORD>(Count, 64)) * sizeof(D3DRECT));
    // Refused before the hook runs, so OnClear may rely on a depth surface when one of these flags
    // is set.
    if ((Flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_depthStencil)
        return call.Return(D3DERR_INVALIDCALL);

    const RECT viewport = {LONG(m_viewport.X), LONG(m_viewport.Y), LONG(m_viewport.X + m_viewport.Width),
                           LONG(m_viewport.Y + m_viewport.Height)};
    std::vector<RECT> areas;
    if (pRects && Count)
    {
        for (DWORD i = 0; i < Count; ++i)
        {
            RECT r = {pRects[i].x1, pRects[i].y1, pRects[i].x2, pRects[i].y2};
            // With a viewport of 0..200, a rectangle of 100..300 becomes 100..200. One that lies
            // outside comes out inverted and is dropped, so the list can end up empty.
            ClampRect(r, viewport);
            if (r.left < r.right && r.top < r.bottom)
                areas.push_back(r);
        }
    }
    else
    {
        areas.push_back(viewport);
    }
    OnClear(areas, Flags, Color, Z, Stencil);
    return call.Return(D3D_OK);
}

// The memory version of a clear: fills the rows of each area in the surface's own pixel format.
// The areas come from Clear and are already within the viewport.
void CHeadlessDevice::OnClear(const std::vector<RECT>& areas, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    auto fill = [&](CHeadlessSurface* pSurface, bool bDepth)
    {
        const D3DSURFACE_DESC& desc = pSurface->Desc();
        // A compressed format has no bytes of its own for each pixel, so the row arithmetic below
        // would not hold.
        if (IsBlockCompressed(desc.Format))
            return;
        const RECT bounds = {0, 0, LONG(desc.Width), LONG(desc.Height)};
        const UINT bytes = BitsPerPixel(desc.Format) / 8;
        // A copy of each area, because the same list is used for both the colour and the depth
        // surface and each clips it to its own size.
        for (RECT r : areas)
        {
            ClampRect(r, bounds);
            for (LONG y = r.top; y < r.bottom; ++y)
            {
                BYTE* p = pSurface->Bits() + size_t(y) * pSurface->Pitch() + size_t(r.left) * bytes;
                if (bDepth)
                    WriteDepth(p, desc.Format, UINT(r.right - r.left), z, stencil);
                else
                    WriteColor(p, desc.Format, UINT(r.right - r.left), color);
            }
        }
    };
    if (flags & D3DCLEAR_TARGET)
        fill(m_renderTarget.Get(), false);
    if (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))
        fill(m_depthStencil.Get(), true);
}

HRESULT CHeadlessDevice::SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix)
{
    HEADLESS_CALL("SetTransform", State);
    // The state is an index into m_transforms, so the bound keeps the store inside the array.
    // GetTransform applies the same one.
    if (!pMatrix || State >= c_transforms)
        return call.Return(D3DERR_INVALIDCALL);
    call.SetData(pMatrix, sizeof(D3DMATRIX));
    m_transforms[State] = *pMatrix;
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix)
{
    HEADLESS_CALL("GetTransform", State);
    if (!pMatrix || State >= c_transforms)
        return call.Return(D3DERR_INVALIDCALL);
    *pMatrix = m_transforms[State];
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::SetViewport(const D3DVIEWPORT8* pViewport)
{
    HEADLESS_CALL("SetViewport");
    if (!pViewport)
        return call.Return(D3DERR_INVALIDCALL);
    // Recorded before the range check, so a refused viewport can be seen in the record.
    call.SetData(pViewport, sizeof(D3DVIEWPORT8));
    const D3DSURFACE_DESC& desc = m_renderTarget->Desc();
    // The viewport must be non-empty and lie within the current render target. The sums have 64
    // bits, so a large X or Y cannot wrap: on a target 640 wide, X = 600 with a width of 40 passes
    // and 41 fails.
    if (uint64_t(pViewport->X) + pViewport->Width > desc.Width ||
        uint64_t(pViewport->Y) + pViewport->Height > desc.Height || pViewport->Width == 0 || pViewport->Height == 0)
        return call.Return(D3DERR_INVALIDCALL);
    m_viewport = *pViewport;
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::GetViewport(D3DVIEWPORT8* pViewport)
{
    HEADLESS_CALL("GetViewport");
    if (!pViewport)
        return call.Return(D3DERR_INVALIDCALL);
    *pViewport = m_viewport;
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::SetMaterial(const D3DMATERIAL8* pMaterial)
{
    HEADLESS_CALL("SetMaterial");
    if (!pMaterial)
        return call.Return(D3DERR_INVALIDCALL);
    call.SetData(pMaterial, sizeof(D3DMATERIAL8));
    m_material = *pMaterial;
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::GetMaterial(D3DMATERIAL8* pMaterial)
{
    HEADLESS_CALL("GetMaterial");
    if (!pMaterial)
        return call.Return(D3DERR_INVALIDCALL);
    *pMaterial = m_material;
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::SetLight(DWORD Index, const D3DLIGHT8* pLight)
{
    HEADLESS_CALL("SetLight", Index);
    if (!pLight)
        return call.Return(D3DERR_INVALIDCALL);
    call.SetData(pLight, sizeof(D3DLIGHT8));
    // Creates the entry for a new index; an existing light keeps its on or off state. Lights are
    // kept in a map, so indices may be sparse.
    m_lights[Index].light = *pLight;
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::GetLight(DWORD Index, D3DLIGHT8* pLight)
{
    HEADLESS_CALL("GetLight", Index);
    auto it = m_lights.find(Index);
    // Only lights given by SetLight, or made by LightEnable, can be read back.
    if (!pLight || it == m_lights.end())
        return call.Return(D3DERR_INVALIDCALL);
    *pLight = it->second.light;
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::LightEnable(DWORD Index, BOOL Enable)
{
    HEADLESS_CALL("LightEnable", Index, DWORD(Enable));
    auto it = m_lights.find(Index);
    if (it == m_lights.end())
    {
        // Enabling a light never set gives it the default light: white, directional, down +z.
        SLight light;
        light.light.Type = D3DLIGHT_DIRECTIONAL;
        light.light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
        light.light.Direction = {0.0f, 0.0f, 1.0f};
        it = m_lights.emplace(Index, light).first;
    }
    // Any non-zero value is stored as TRUE, so GetLightEnable returns one of two values.
    it->second.bEnabled = Enable ? TRUE : FALSE;
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::GetLightEnable(DWORD Index, BOOL* pEnable)
{
    HEADLESS_CALL("GetLightEnable", Index);
    auto it = m_lights.find(Index);
    if (!pEnable || it == m_lights.end())
        return call.Return(D3DERR_INVALIDCALL);
    *pEnable = it->second.bEnabled;
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value)
{
    HEADLESS_CALL("SetRenderState", State, Value);
    // Only the range is checked; the value is stored as it is and whoever reads the state has to
    // interpret it.
    if (State >= D3DRS_MAX)
        return call.Return(D3DERR_INVALIDCALL);
    m_renderStates[State] = Value;
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue)
{
    HEADLESS_CALL("GetRenderState", State);
    if (!pValue || State >= D3DRS_MAX)
        return call.Return(D3DERR_INVALIDCALL);
    *pValue = m_renderStates[State];
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::SetTexture(DWORD Stage, IDirect3DBaseTexture8* pTexture)
{
    HEADLESS_CALL("SetTexture", Stage, pTexture ? 1u : 0u);
    if (Stage >= D3DTSS_MAXSTAGES)
        return call.Return(D3DERR_INVALIDCALL);
    call.Record().pObject = pTexture;
    // The stage holds a reference, so the texture lives on while bound even if the application
    // releases it. Null empties the stage.
    m_textures[Stage] = ComPtr<IDirect3DBaseTexture8>(pTexture);
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::GetTexture(DWORD Stage, IDirect3DBaseTexture8** ppTexture)
{
    HEADLESS_CALL("GetTexture", Stage);
    if (!ppTexture || Stage >= D3DTSS_MAXSTAGES)
        return call.Return(D3DERR_INVALIDCALL);
    *ppTexture = m_textures[Stage].Get();
    if (*ppTexture)
        (*ppTexture)->AddRef();
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value)
{
    HEADLESS_CALL("SetTextureStageState", Stage, Type, Value);
    // Both numbers index m_stageStates, so both are bounded. GetTextureStageState applies the same
    // limits.
    if (Stage >= D3DTSS_MAXSTAGES || Type >= D3DTSS_MAX)
        return call.Return(D3DERR_INVALIDCALL);
    m_stageStates[Stage][Type] = Value;
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue)
{
    HEADLESS_CALL("GetTextureStageState", Stage, Type);
    if (!pValue || Stage >= D3DTSS_MAXSTAGES || Type >= D3DTSS_MAX)
        return call.Return(D3DERR_INVALIDCALL);
    *pValue = m_stageStates[Stage][Type];
    return call.Return(D3D_OK);
}

// Whatever states are set, the answer is that one pass is enough.
HRESULT CHeadlessDevice::ValidateDevice(DWORD* pNumPasses)
{
    HEADLESS_CALL("ValidateDevice");
    if (pNumPasses)
        *pNumPasses = 1;
    return call.Return(D3D_OK);
}

// Checks that the vertices lie within the buffer and notes them in the record. The check is made
// even when the recorder keeps nothing, so a draw succeeds or fails the same either way.
bool CHeadlessDevice::CopyVertices(SD3DCall& call, const std::vector<BYTE>& bytes, uint64_t first, uint64_t count,
                                   UINT stride)
{
    // First vertex 10, count 4 and stride 20 give bytes 200 to 280. A stride of 0 would make every
    // range empty and let it pass, so it is refused.
    const uint64_t begin = first * stride, end = begin + count * stride;
    if (stride == 0 || end > bytes.size())
        return false;
    if (HeadlessMachine().recorder.IsKeeping())
        call.data.assign(bytes.begin() + ptrdiff_t(begin), bytes.begin() + ptrdiff_t(end));
    call.stride = stride;
    return true;
}

// Draws from the buffer of stream 0. The shader and buffer are put in the record before the
// checks, so a refused draw shows what was bound.
HRESULT CHeadlessDevice::DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount)
{
    HEADLESS_CALL("DrawPrimitive", PrimitiveType, StartVertex, PrimitiveCount);
    call.Record().vertexShader = m_vertexShader;
    const uint64_t count = ElementCount(PrimitiveType, PrimitiveCount);
    const SStream& stream = m_streams[0];
    call.Record().pObject = stream.vb.Get();
    // A count of 0 for a non-zero number of primitives means ElementCount did not know the type.
    if (!stream.vb || (count == 0 && PrimitiveCount != 0))
        return call.Return(D3DERR_INVALIDCALL);
    auto* pVertexBuffer = static_cast<CHeadlessVertexBuffer*>(stream.vb.Get());
    if (!CopyVertices(call.Record(), pVertexBuffer->Bytes(), StartVertex, count, stream.stride))
        return call.Return(D3DERR_INVALIDCALL);
    // The request points at the bound buffer rather than at a copy, so OnDraw sees its contents as
    // they are at this call.
    SDrawRequest request;
    request.type = PrimitiveType;
    request.primitiveCount = PrimitiveCount;
    request.elementCount = UINT(count);
    request.stride = stream.stride;
    request.pVertexBuffer = pVertexBuffer;
    request.startVertex = StartVertex;
    OnDraw(request);
    return call.Return(D3D_OK);
}

// Like DrawPrimitive, but with an index range to check first. The indices are passed on unchanged,
// with the base vertex beside them for OnDraw to add.
HRESULT CHeadlessDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT MinIndex, UINT NumVertices,
                                              UINT StartIndex, UINT PrimitiveCount)
{
    HEADLESS_CALL("DrawIndexedPrimitive", PrimitiveType, MinIndex, NumVertices, StartIndex, PrimitiveCount);
    SD3DCall& record = call.Record();
    record.vertexShader = m_vertexShader;
    const uint64_t count = ElementCount(PrimitiveType, PrimitiveCount);
    const SStream& stream = m_streams[0];
    record.pObject = stream.vb.Get();
    if (!stream.vb || !m_indices || (count == 0 && PrimitiveCount != 0))
        return call.Return(D3DERR_INVALIDCALL);
    auto* pIndices = static_cast<CHeadlessIndexBuffer*>(m_indices.Get());
    const uint64_t indexSize = pIndices->Format() == D3DFMT_INDEX32 ? 4 : 2;
    // Computed in 64 bits because indexSize has them. Two listed triangles from index 6 with
    // 16-bit indices read bytes 12 to 24.
    const uint64_t begin = StartIndex * indexSize, end = begin + count * indexSize;
    if (end > pIndices->Bytes().size())
        return call.Return(D3DERR_INVALIDCALL);
    if (HeadlessMachine().recorder.IsKeeping())
        record.indices.assign(pIndices->Bytes().begin() + ptrdiff_t(begin), pIndices->Bytes().begin() + ptrdiff_t(end));
    auto* pVertexBuffer = static_cast<CHeadlessVertexBuffer*>(stream.vb.Get());
    // The record holds only the vertices the caller says are used: base 100, MinIndex 4 and 4
    // vertices give 104 to 107. An index i in the record therefore means vertex i - MinIndex of
    // its data.
    if (!CopyVertices(record, pVertexBuffer->Bytes(), uint64_t(m_baseVertexIndex) + MinIndex, NumVertices,
                      stream.stride))
        return call.Return(D3DERR_INVALIDCALL);
    SDrawRequest request;
    request.type = PrimitiveType;
    request.primitiveCount = PrimitiveCount;
    request.elementCount = UINT(count);
    request.stride = stream.stride;
    request.pVertexBuffer = pVertexBuffer;
    request.bIndexed = true;
    request.b32BitIndices = indexSize == 4;
    request.pIndexBuffer = pIndices;
    request.startIndex = StartIndex;
    request.baseVertex = m_baseVertexIndex;
    OnDraw(request);
    return call.Return(D3D_OK);
}

// Draws vertices from the caller's memory instead of a buffer. Here a count of 0 is refused
// outright, and the data is limited in size because there is no buffer to check it against.
HRESULT CHeadlessDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                                         const void* pVertexStreamZeroData, UINT VertexStreamZeroStride)
{
    HEADLESS_CALL("DrawPrimitiveUP", PrimitiveType, PrimitiveCount, VertexStreamZeroStride);
    SD3DCall& record = call.Record();
    record.vertexShader = m_vertexShader;
    const uint64_t count = ElementCount(PrimitiveType, PrimitiveCount);
    if (!pVertexStreamZeroData || VertexStreamZeroStride == 0 || count == 0 ||
        count * VertexStreamZeroStride > c_maxResourceBytes)
        return call.Return(D3DERR_INVALIDCALL);
    call.SetData(pVertexStreamZeroData, size_t(count * VertexStreamZeroStride));
    record.stride = VertexStreamZeroStride;
    // Such a draw leaves stream 0 unbound, as Direct3D 8 defines it, so the next DrawPrimitive
    // needs SetStreamSource first.
    m_streams[0] = {};
    SDrawRequest request;
    request.type = PrimitiveType;
    request.primitiveCount = PrimitiveCount;
    request.elementCount = UINT(count);
    request.stride = VertexStreamZeroStride;
    // The caller's memory is only sure to be valid during this call, so OnDraw has to use it
    // before returning.
    request.pVertices = static_cast<const BYTE*>(pVertexStreamZeroData);
    request.vertexBytes = size_t(count * VertexStreamZeroStride);
    OnDraw(request);
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex,
                                                UINT NumVertexIndices, UINT PrimitiveCount, const void* pIndexData,
                                                D3DFORMAT IndexDataFormat, const void* pVertexStreamZeroData,
                                                UINT VertexStreamZeroStride)
{
    HEADLESS_CALL("DrawIndexedPrimitiveUP", PrimitiveType, MinVertexIndex, NumVertexIndices, PrimitiveCount,
                  IndexDataFormat, VertexStreamZeroStride);
    SD3DCall& record = call.Record();
    record.vertexShader = m_vertexShader;
    const uint64_t count = ElementCount(PrimitiveType, PrimitiveCount);
    const uint64_t indexSize = IndexDataFormat == D3DFMT_INDEX32 ? 4 : 2;
    // Indices count from the start of the caller's array, so the size includes the vertices before
    // MinVertexIndex. With 4 of those, 8 used and a stride of 20, it is 240 bytes.
    const uint64_t vertexBytes = (uint64_t(MinVertexIndex) + NumVertexIndices) * VertexStreamZeroStride;
    if (!pIndexData || !pVertexStreamZeroData || VertexStreamZeroStride == 0 || count == 0 ||
        (IndexDataFormat != D3DFMT_INDEX16 && IndexDataFormat != D3DFMT_INDEX32) ||
        count * indexSize > c_maxResourceBytes || vertexBytes > c_maxResourceBytes)
        return call.Return(D3DERR_INVALIDCALL);
    const BYTE* pIndices = static_cast<const BYTE*>(pIndexData);
    const BYTE* pVertices = static_cast<const BYTE*>(pVertexStreamZeroData);
    if (HeadlessMachine().recorder.IsKeeping())
    {
        record.indices.assign(pIndices, pIndices + count * indexSize);
        // The record skips the unused vertices at the front: in the example above it keeps 160
        // bytes, starting at byte 80.
        record.data.assign(pVertices + size_t(MinVertexIndex) * VertexStreamZeroStride, pVertices + vertexBytes);
    }
    record.stride = VertexStreamZeroStride;
    // Unbinds the index buffer as well as stream 0, so later buffer draws need both set again.
    m_streams[0] = {};
    m_indices = nullptr;
    m_baseVertexIndex = 0;
    SDrawRequest request;
    request.type = PrimitiveType;
    request.primitiveCount = PrimitiveCount;
    request.elementCount = UINT(count);
    request.stride = VertexStreamZeroStride;
    request.pVertices = pVertices;
    request.vertexBytes = size_t(vertexBytes);
    request.bIndexed = true;
    request.b32BitIndices = indexSize == 4;
    request.pIndices = pIndices;
    OnDraw(request);
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::CreateVertexShader(const DWORD* pDeclaration, const DWORD* pFunction, DWORD* pHandle,
                                            DWORD Usage)
{
    HEADLESS_CALL("CreateVertexShader", pFunction ? 1u : 0u, Usage);
    if (!pDeclaration || !pHandle)
        return call.Return(D3DERR_INVALIDCALL);
    std::vector<DWORD> declaration;
    // The declaration has no length, only an end token. The limit stops the loop when that token
    // does not turn up within a little over a thousand entries.
    for (const DWORD* p = pDeclaration; *p != D3DVSD_END(); ++p)
    {
        if (declaration.size() > 1024)
            return call.Return(D3DERR_INVALIDCALL);
        declaration.push_back(*p);
    }
    call.SetData(declaration.data(), declaration.size() * sizeof(DWORD));
    // Shader handles are odd, so they never equal a vertex format.
    *pHandle = m_nextShaderHandle;
    // Steps by 2 to stay odd. Vertex and pixel shaders draw from the same counter, so no handle is
    // given out twice.
    m_nextShaderHandle += 2;
    m_vertexShaders.emplace(*pHandle, std::move(declaration));
    // Of the function only its presence is noted: the set tells shaders with a program from those
    // that are a mere declaration.
    if (pFunction)
        m_vertexShaderPrograms.insert(*pHandle);
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::SetVertexShader(DWORD Handle)
{
    HEADLESS_CALL("SetVertexShader", Handle);
    // An even handle is a vertex format and is taken as it is; an odd one must belong to a shader
    // that exists.
    if ((Handle & 1) && !m_vertexShaders.count(Handle))
        return call.Return(D3DERR_INVALIDCALL);
    m_vertexShader = Handle;
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::GetVertexShader(DWORD* pHandle)
{
    HEADLESS_CALL("GetVertexShader");
    if (!pHandle)
        return call.Return(D3DERR_INVALIDCALL);
    *pHandle = m_vertexShader;
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::DeleteVertexShader(DWORD Handle)
{
    HEADLESS_CALL("DeleteVertexShader", Handle);
    if (!m_vertexShaders.erase(Handle))
        return call.Return(D3DERR_INVALIDCALL);
    m_vertexShaderPrograms.erase(Handle);
    // Deleting the current shader sets the handle to 0, so draws do not go on recording one that
    // no longer exists.
    if (m_vertexShader == Handle)
        m_vertexShader = 0;
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::SetVertexShaderConstant(DWORD Register, const void* pConstantData, DWORD ConstantCount)
{
    HEADLESS_CALL("SetVertexShaderConstant", Register, ConstantCount);
    // Added in 64 bits, so a large register number cannot wrap past the limit. The three other
    // constant methods test their ranges the same way.
    if (!pConstantData || uint64_t(Register) + ConstantCount > c_vertexShaderConstants)
        return call.Return(D3DERR_INVALIDCALL);
    call.SetData(pConstantData, size_t(ConstantCount) * sizeof(Constant));
    // Several registers are copied at once, running from one array into the next, which relies on
    // them lying back to back.
    std::memcpy(m_vertexConstants[Register].data(), pConstantData, size_t(ConstantCount) * sizeof(Constant));
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::GetVertexShaderConstant(DWORD Register, void* pConstantData, DWORD ConstantCount)
{
    HEADLESS_CALL("GetVertexShaderConstant", Register, ConstantCount);
    if (!pConstantData || uint64_t(Register) + ConstantCount > c_vertexShaderConstants)
        return call.Return(D3DERR_INVALIDCALL);
    std::memcpy(pConstantData, m_vertexConstants[Register].data(), size_t(ConstantCount) * sizeof(Constant));
    return call.Return(D3D_OK);
}

// Only the handle is remembered; the function must be given but its code is not kept.
HRESULT CHeadlessDevice::CreatePixelShader(const DWORD* pFunction, DWORD* pHandle)
{
    HEADLESS_CALL("CreatePixelShader");
    if (!pFunction || !pHandle)
        return call.Return(D3DERR_INVALIDCALL);
    *pHandle = m_nextShaderHandle;
    m_nextShaderHandle += 2;
    m_pixelShaders.insert(*pHandle);
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::SetPixelShader(DWORD Handle)
{
    HEADLESS_CALL("SetPixelShader", Handle);
    // 0 means no pixel shader and is always accepted. There are no format codes here, so any other
    // handle must have been created.
    if (Handle && !m_pixelShaders.count(Handle))
        return call.Return(D3DERR_INVALIDCALL);
    m_pixelShader = Handle;
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::GetPixelShader(DWORD* pHandle)
{
    HEADLESS_CALL("GetPixelShader");
    if (!pHandle)
        return call.Return(D3DERR_INVALIDCALL);
    *pHandle = m_pixelShader;
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::DeletePixelShader(DWORD Handle)
{
    HEADLESS_CALL("DeletePixelShader", Handle);
    if (!m_pixelShaders.erase(Handle))
        return call.Return(D3DERR_INVALIDCALL);
    // As with vertex shaders, deleting the current one leaves none set.
    if (m_pixelShader == Handle)
        m_pixelShader = 0;
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::SetPixelShaderConstant(DWORD Register, const void* pConstantData, DWORD ConstantCount)
{
    HEADLESS_CALL("SetPixelShaderConstant", Register, ConstantCount);
    if (!pConstantData || uint64_t(Register) + ConstantCount > c_pixelShaderConstants)
        return call.Return(D3DERR_INVALIDCALL);
    call.SetData(pConstantData, size_t(ConstantCount) * sizeof(Constant));
    std::memcpy(m_pixelConstants[Register].data(), pConstantData, size_t(ConstantCount) * sizeof(Constant));
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::GetPixelShaderConstant(DWORD Register, void* pConstantData, DWORD ConstantCount)
{
    HEADLESS_CALL("GetPixelShaderConstant", Register, ConstantCount);
    if (!pConstantData || uint64_t(Register) + ConstantCount > c_pixelShaderConstants)
        return call.Return(D3DERR_INVALIDCALL);
    std::memcpy(pConstantData, m_pixelConstants[Register].data(), size_t(ConstantCount) * sizeof(Constant));
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8* pStreamData, UINT Stride)
{
    HEADLESS_CALL("SetStreamSource", StreamNumber, pStreamData ? 1u : 0u, Stride);
    if (StreamNumber >= c_streams)
        return call.Return(D3DERR_INVALIDCALL);
    call.Record().pObject = pStreamData;
    // Buffer and stride are replaced together, and the old buffer's reference is dropped. Only
    // stream 0 is read by the draws here, but the others are kept for GetStreamSource.
    m_streams[StreamNumber] = {ComPtr<IDirect3DVertexBuffer8>(pStreamData), Stride};
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8** ppStreamData, UINT* pStride)
{
    HEADLESS_CALL("GetStreamSource", StreamNumber);
    if (!ppStreamData || !pStride || StreamNumber >= c_streams)
        return call.Return(D3DERR_INVALIDCALL);
    *ppStreamData = m_streams[StreamNumber].vb.Get();
    // An empty stream is no error: the caller gets a null pointer and the stored stride.
    if (*ppStreamData)
        (*ppStreamData)->AddRef();
    *pStride = m_streams[StreamNumber].stride;
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::SetIndices(IDirect3DIndexBuffer8* pIndexData, UINT BaseVertexIndex)
{
    HEADLESS_CALL("SetIndices", pIndexData ? 1u : 0u, BaseVertexIndex);
    call.Record().pObject = pIndexData;
    m_indices = ComPtr<IDirect3DIndexBuffer8>(pIndexData);
    // Direct3D 8 sets the base vertex along with the index buffer rather than in the draw call;
    // DrawIndexedPrimitive adds it to MinIndex and passes it on.
    m_baseVertexIndex = BaseVertexIndex;
    return call.Return(D3D_OK);
}

HRESULT CHeadlessDevice::GetIndices(IDirect3DIndexBuffer8** ppIndexData, UINT* pBaseVertexIndex)
{
    HEADLESS_CALL("GetIndices");
    if (!ppIndexData || !pBaseVertexIndex)
        return call.Return(D3DERR_INVALIDCALL);
    *ppIndexData = m_indices.Get();
    if (*ppIndexData)
        (*ppIndexData)->AddRef();
    *pBaseVertexIndex = m_baseVertexIndex;
    return call.Return(D3D_OK);
}
} // namespace platform::d3d
