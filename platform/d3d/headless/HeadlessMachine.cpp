/*
 * Builds the one simulated machine that the headless calls consult and provides the
 * Direct3DCreate8 entry point. The machine is created on first use and filled by Reset with a
 * default adapter. Direct3DCreate8 prefers a factory installed through SetDirect3DFactory; without
 * one it reports the call and creates the headless object. The factory is guarded by a mutex,
 * while the machine is handed out by reference with no lock.
 */
#include "platform/d3d/headless/HeadlessMachine.h"

#include "platform/d3d/headless/HeadlessCall.h"

#include <cstring>
#include <mutex>

namespace platform::d3d
{
SHeadlessMachine& HeadlessMachine()
{
    // Initialized once, even when threads race for the first call. It is never deleted, so objects
    // destroyed during program exit can still reach it.
    static SHeadlessMachine* s_pMachine = []
    {
        auto* p = new SHeadlessMachine;
        p->Reset();
        return p;
    }();
    return *s_pMachine;
}

void SHeadlessMachine::Reset()
{
    // Replaces the whole list, so pointers obtained earlier from Adapter() must not be used
    // afterwards. An installed Direct3D factory is not part of the machine and stays in place.
    adapters = {DefaultHeadlessAdapter()};
    recorder.Clear();
    recorder.SetKeeping(false);
    faults.Clear();
}

D3DCAPS8 DefaultHeadlessCaps()
{
    // Zeroed first, so a capability not named below reads as absent.
    D3DCAPS8 caps{};
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.Caps2 = D3DCAPS2_CANRENDERWINDOWED | D3DCAPS2_FULLSCREENGAMMA | D3DCAPS2_DYNAMICTEXTURES;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_PUREDEVICE |
                   D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_TEXTUREVIDEOMEMORY;
    caps.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                             D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_CLIPTLVERTS | D3DPMISCCAPS_BLENDOP |
                             D3DPMISCCAPS_TSSARGTEMP;
    caps.RasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX |
                      D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_ZBIAS |
                      D3DPRASTERCAPS_FOGRANGE | D3DPRASTERCAPS_ANISOTROPY;
    caps.ZCmpCaps = caps.AlphaCmpCaps = 0xff;
    caps.SrcBlendCaps = caps.DestBlendCaps = 0x1fff;
    caps.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED |
                       D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPMAP;
    caps.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MINFANISOTROPIC |
                             D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                             D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MAGFANISOTROPIC;
    caps.TextureAddressCaps =
        D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP | D3DPTADDRESSCAPS_BORDER;
    caps.MaxTextureWidth = caps.MaxTextureHeight = 4096;
    caps.MaxTextureRepeat = 8192;
    caps.MaxTextureAspectRatio = 4096;
    caps.MaxAnisotropy = 16;
    caps.MaxVertexW = 1e10f;
    caps.GuardBandLeft = caps.GuardBandTop = -8192.0f;
    caps.GuardBandRight = caps.GuardBandBottom = 8192.0f;
    caps.StencilCaps = 0xff;
    caps.FVFCaps = 8;
    caps.TextureOpCaps = 0x03ffffff;
    caps.MaxTextureBlendStages = caps.MaxSimultaneousTextures = 8;
    caps.VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                                D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
    caps.MaxActiveLights = 8;
    caps.MaxUserClipPlanes = 6;
    caps.MaxVertexBlendMatrices = 4;
    caps.MaxPointSize = 64.0f;
    caps.MaxPrimitiveCount = caps.MaxVertexIndex = 0xfffff;
    caps.MaxStreams = 16;
    caps.MaxStreamStride = 256;
    caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
    caps.MaxVertexShaderConst = 96;
    caps.PixelShaderVersion = D3DPS_VERSION(1, 1);
    caps.MaxPixelShaderValue = 1.0f;
    return caps;
}

SHeadlessAdapter DefaultHeadlessAdapter()
{
    SHeadlessAdapter adapter;
    std::strcpy(adapter.identifier.Driver, "headless.dll");
    std::strcpy(adapter.identifier.Description, "Headless display adapter");
    adapter.identifier.DriverVersionHighPart = 0x00060001;
    adapter.identifier.DriverVersionLowPart = 0x00010001;
    adapter.desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
    // Format varies slowest and refresh rate fastest, which fixes the indices EnumAdapterModes
    // uses: mode 0 is 640x480 at 60 Hz, mode 3 is 800x600 at 75 Hz, and mode 8 starts over at
    // 640x480 in R5G6B5.
    for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
    {
        for (auto [w, h] : {std::pair{640u, 480u}, {800u, 600u}, {1024u, 768u}, {1280u, 1024u}})
        {
            for (UINT hz : {60u, 75u})
                adapter.modes.push_back({w, h, hz, format});
        }
    }
    adapter.halCaps = DefaultHeadlessCaps();
    // The reference caps are filled in although bHasReference stays false, so a test only has to
    // set that flag to get a usable reference device.
    adapter.refCaps = adapter.halCaps;
    adapter.refCaps.DeviceType = D3DDEVTYPE_REF;
    adapter.displayFormats = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
    adapter.depthFormats = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32};
    adapter.textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5,
                              D3DFMT_A4R4G4B4, D3DFMT_A8,       D3DFMT_L8,     D3DFMT_A8L8,     D3DFMT_DXT1,
                              D3DFMT_DXT2,     D3DFMT_DXT3,     D3DFMT_DXT4,   D3DFMT_DXT5};
    return adapter;
}

namespace
{
std::mutex s_factoryMutex;
std::function<IDirect3D8*()> s_factory;
} // namespace

// Affects later Direct3DCreate8 calls only; an empty function brings the headless object back.
void SetDirect3DFactory(std::function<IDirect3D8*()> factory)
{
    std::lock_guard lock(s_factoryMutex);
    s_factory = std::move(factory);
}
} // namespace platform::d3d

IDirect3D8* Direct3DCreate8(UINT SDKVersion)
{
    using namespace platform::d3d;
    // Copied under the lock and called outside it: a factory that itself calls SetDirect3DFactory
    // would otherwise lock the same non-recursive mutex twice.
    std::function<IDirect3D8*()> factory;
    {
        std::lock_guard lock(s_factoryMutex);
        factory = s_factory;
    }
    // A wrong SDK version yields null without running the factory.
    if (factory)
        return SDKVersion == D3D_SDK_VERSION ? factory() : nullptr;

    CHeadlessCall call("Direct3DCreate8", {SDKVersion});
    if (call.Injected() || SDKVersion != D3D_SDK_VERSION)
    {
        // A forced result takes precedence over the version error. The caller sees only null
        // either way, so the HRESULT goes to the call object alone.
        call.Return(call.Injected() ? call.InjectedResult() : D3DERR_INVALIDCALL);
        return nullptr;
    }
    // No maker is passed, so this object creates plain CHeadlessDevice instances.
    return CreateHeadlessDirect3D();
}
