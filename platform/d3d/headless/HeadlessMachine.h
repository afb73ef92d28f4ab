#pragma once
// The machine the headless Direct3D backend pretends to run on: its display adapters with their modes, formats,
// capabilities and identifiers, plus the recorder and the fault injector every headless object reports to.
// Tests change the machine before they create the Direct3D object; Reset gives the default machine back.
#include "platform/d3d/D3D8.h"
#include "platform/d3d/D3DFaults.h"
#include "platform/d3d/D3DRecorder.h"

#include <functional>
#include <vector>

namespace platform::d3d
{
struct SHeadlessAdapter
{
    D3DADAPTER_IDENTIFIER8 identifier{};
    D3DDISPLAYMODE desktop{};
    // GetAdapterDisplayMode fails on this adapter.
    bool bDisplayModeFails = false;
    // Full-screen modes, refresh rates included, in the order EnumAdapterModes lists them.
    std::vector<D3DDISPLAYMODE> modes;
    D3DCAPS8 halCaps{};
    // Whether a reference device exists, and its capabilities.
    bool bHasReference = false;
    D3DCAPS8 refCaps{};
    // Formats the adapter can display (CheckDeviceType), use as depth-stencil surfaces, and sample as textures.
    std::vector<D3DFORMAT> displayFormats;
    std::vector<D3DFORMAT> depthFormats;
    std::vector<D3DFORMAT> textureFormats;
    UINT availableTextureMem = 256u << 20;
};

struct SHeadlessMachine
{
    std::vector<SHeadlessAdapter> adapters;
    CD3DRecorder recorder;
    CD3DFaults faults;

    // One default adapter, nothing recorded and nothing kept (a test that reads the calls turns keeping on), no faults.
    void Reset();
    SHeadlessAdapter* Adapter(UINT adapter) { return adapter < adapters.size() ? &adapters[adapter] : nullptr; }
};

SHeadlessMachine& HeadlessMachine();

// A hardware device with transform and lighting, shaders 1.1, 4096-pixel textures, 16x anisotropy, windowed
// rendering and full-screen gamma.
D3DCAPS8 DefaultHeadlessCaps();
// "headless.dll": a 1024x768 X8R8G8B8 desktop; 640x480 to 1280x1024 in X8R8G8B8 and R5G6B5 at 60 and 75 Hz;
// depth D16, D24X8, D24S8, D32; the common texture formats and DXT1 to DXT5; 256 MiB of texture memory.
SHeadlessAdapter DefaultHeadlessAdapter();

// Makes the device CreateDevice hands out once the arguments passed the checks; null when it cannot (the call then
// answers D3DERR_NOTAVAILABLE). Lets a drawing backend build on the headless device.
using HeadlessDeviceMaker =
    std::function<IDirect3DDevice8*(IDirect3D8* pD3D, UINT adapter, D3DDEVTYPE type, HWND hFocusWindow,
                                    DWORD behaviorFlags, const D3DPRESENT_PARAMETERS& pp, const D3DCAPS8& caps)>;

IDirect3D8* CreateHeadlessDirect3D(HeadlessDeviceMaker maker = {});
} // namespace platform::d3d
