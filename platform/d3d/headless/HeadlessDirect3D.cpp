// The headless Direct3D object: answers from the machine's adapters and creates headless devices.
#include "platform/d3d/headless/HeadlessCall.h"
#include "platform/d3d/headless/HeadlessDevice.h"

#include <algorithm>

namespace platform::d3d
{
namespace
{
// The capabilities of a device type on an adapter, or null when that type does not exist there.
const D3DCAPS8* DeviceCaps(const SHeadlessAdapter& adapter, D3DDEVTYPE type)
{
    // Hardware caps always exist; the reference ones count only when bHasReference is set, and
    // other types such as D3DDEVTYPE_SW get null. Callers turn that null into D3DERR_NOTAVAILABLE,
    // keeping D3DERR_INVALIDCALL for a bad adapter or argument.
    if (type == D3DDEVTYPE_HAL)
        return &adapter.halCaps;
    if (type == D3DDEVTYPE_REF && adapter.bHasReference)
        return &adapter.refCaps;
    return nullptr;
}

// Holds no adapter data of its own: each query looks the adapter up in HeadlessMachine() again, so
// a change to the machine shows in the next call. An ordinal past the end comes back from
// Adapter() as null and has to be tested before use.
class CHeadlessDirect3D final : public TRefCounted<IDirect3D8>
{
public:
    explicit CHeadlessDirect3D(HeadlessDeviceMaker maker) : m_maker(std::move(maker)) {}

    UINT GetAdapterCount() override
    {
        // The return value is a plain count with no room for an error code, so an injected result
        // is not consulted here.
        CHeadlessCall call("GetAdapterCount", {});
        return UINT(HeadlessMachine().adapters.size());
    }

    HRESULT GetAdapterIdentifier(UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER8* pIdentifier) override
    {
        HEADLESS_CALL("GetAdapterIdentifier", Adapter, Flags);
        const SHeadlessAdapter* pAdapter = HeadlessMachine().Adapter(Adapter);
        if (!pAdapter || !pIdentifier)
            return call.Return(D3DERR_INVALIDCALL);
        *pIdentifier = pAdapter->identifier;
        // Clears the level in the caller's copy only; the adapter keeps its own value for later
        // calls without the flag.
        if (Flags & D3DENUM_NO_WHQL_LEVEL)
            pIdentifier->WHQLLevel = 0;
        return call.Return(D3D_OK);
    }

    UINT GetAdapterModeCount(UINT Adapter) override
    {
        CHeadlessCall call("GetAdapterModeCount", {Adapter});
        const SHeadlessAdapter* pAdapter = HeadlessMachine().Adapter(Adapter);
        // An unknown adapter reports zero modes, so a loop over the count simply does not run.
        return pAdapter ? UINT(pAdapter->modes.size()) : 0;
    }

    HRESULT EnumAdapterModes(UINT Adapter, UINT Mode, D3DDISPLAYMODE* pMode) override
    {
        HEADLESS_CALL("EnumAdapterModes", Adapter, Mode);
        const SHeadlessAdapter* pAdapter = HeadlessMachine().Adapter(Adapter);
        // Mode indexes one list that covers all formats and refresh rates. The default adapter has
        // 2 formats x 4 sizes x 2 rates = 16 modes, so 15 is the last valid index and 16 is
        // refused.
        if (!pAdapter || !pMode || Mode >= pAdapter->modes.size())
            return call.Return(D3DERR_INVALIDCALL);
        *pMode = pAdapter->modes[Mode];
        return call.Return(D3D_OK);
    }

    HRESULT GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) override
    {
        HEADLESS_CALL("GetAdapterDisplayMode", Adapter);
        const SHeadlessAdapter* pAdapter = HeadlessMachine().Adapter(Adapter);
        // bDisplayModeFails lets a test make this query fail while the adapter's other answers
        // stay intact.
        if (!pAdapter || !pMode || pAdapter->bDisplayModeFails)
            return call.Return(D3DERR_INVALIDCALL);
        *pMode = pAdapter->desktop;
        return call.Return(D3D_OK);
    }

    HRESULT CheckDeviceType(UINT Adapter, D3DDEVTYPE CheckType, D3DFORMAT DisplayFormat, D3DFORMAT BackBufferFormat,
                            BOOL Windowed) override
    {
        HEADLESS_CALL("CheckDeviceType", Adapter, CheckType, DisplayFormat, BackBufferFormat, DWORD(Windowed));
        const SHeadlessAdapter* pAdapter = HeadlessMachine().Adapter(Adapter);
        if (!pAdapter)
            return call.Return(D3DERR_INVALIDCALL);
        // The back buffer format must equal the display format exactly, so A8R8G8B8 over X8R8G8B8
        // is refused. Windowed mode also needs the desktop's format: with the default X8R8G8B8
        // desktop, R5G6B5 passes full screen but not in a window.
        if (!DeviceCaps(*pAdapter, CheckType) || !IsListedFormat(pAdapter->displayFormats, DisplayFormat) ||
            BackBufferFormat != DisplayFormat || (Windowed && DisplayFormat != pAdapter->desktop.Format))
            return call.Return(D3DERR_NOTAVAILABLE);
        return call.Return(D3D_OK);
    }

    HRESULT CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                              D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) override
    {
        HEADLESS_CALL("CheckDeviceFormat", Adapter, DeviceType, AdapterFormat, Usage, RType, CheckFormat);
        const SHeadlessAdapter* pAdapter = HeadlessMachine().Adapter(Adapter);
        if (!pAdapter)
            return call.Return(D3DERR_INVALIDCALL);
        if (!DeviceCaps(*pAdapter, DeviceType) || !IsListedFormat(pAdapter->displayFormats, AdapterFormat))
            return call.Return(D3DERR_NOTAVAILABLE);
        // Only the depth-stencil bit of Usage matters: it selects the list to search and restricts
        // RType to surfaces and textures. On the default adapter D16 passes with that bit, but
        // without it the search goes to textureFormats, which lacks D16, and fails.
        const bool bDepth = Usage & D3DUSAGE_DEPTHSTENCIL;
        const std::vector<D3DFORMAT>& formats = bDepth ? pAdapter->depthFormats : pAdapter->textureFormats;
        if (!IsListedFormat(formats, CheckFormat) || (bDepth && RType != D3DRTYPE_SURFACE && RType != D3DRTYPE_TEXTURE))
            return call.Return(D3DERR_NOTAVAILABLE);
        return call.Return(D3D_OK);
    }

    HRESULT CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                   D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat) override
    {
        HEADLESS_CALL("CheckDepthStencilMatch", Adapter, DeviceType, AdapterFormat, RenderTargetFormat,
                      DepthStencilFormat);
        const SHeadlessAdapter* pAdapter = HeadlessMachine().Adapter(Adapter);
        if (!pAdapter)
            return call.Return(D3DERR_INVALIDCALL);
        // AdapterFormat and RenderTargetFormat do not affect the answer: a listed depth format
        // matches whatever target is named.
        if (!DeviceCaps(*pAdapter, DeviceType) || !IsListedFormat(pAdapter->depthFormats, DepthStencilFormat))
            return call.Return(D3DERR_NOTAVAILABLE);
        return call.Return(D3D_OK);
    }

    HRESULT GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS8* pCaps) override
    {
        HEADLESS_CALL("GetDeviceCaps", Adapter, DeviceType);
        const SHeadlessAdapter* pAdapter = HeadlessMachine().Adapter(Adapter);
        if (!pAdapter || !pCaps)
            return call.Return(D3DERR_INVALIDCALL);
        const D3DCAPS8* pDeviceCaps = DeviceCaps(*pAdapter, DeviceType);
        if (!pDeviceCaps)
            return call.Return(D3DERR_NOTAVAILABLE);
        *pCaps = *pDeviceCaps;
        // The stored caps are a template whose ordinal is 0 by default, so type and ordinal are
        // stamped on the caller's copy. Otherwise adapter 1 could report itself as adapter 0.
        pCaps->DeviceType = DeviceType;
        pCaps->AdapterOrdinal = Adapter;
        return call.Return(D3D_OK);
    }

    HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                         D3DPRESENT_PARAMETERS* pPresentationParameters,
                         IDirect3DDevice8** ppReturnedDeviceInterface) override
    {
        CHeadlessCall call("CreateDevice", {Adapter, DeviceType, BehaviorFlags});
        // Attached ahead of the injected-result test, so a forced failure carries the requested
        // parameters too.
        if (pPresentationParameters)
            call.SetData(pPresentationParameters, sizeof(D3DPRESENT_PARAMETERS));
        // A forced failure leaves before the out pointer is touched, so the caller's variable
        // keeps its old value on this path.
        if (call.Injected())
            return call.InjectedResult();
        // Cleared before the remaining checks, so each refusal below leaves the caller with null
        // and not a stale pointer.
        if (!ppReturnedDeviceInterface)
            return call.Return(D3DERR_INVALIDCALL);
        *ppReturnedDeviceInterface = nullptr;
        const SHeadlessAdapter* pAdapter = HeadlessMachine().Adapter(Adapter);
        if (!pAdapter)
            return call.Return(D3DERR_INVALIDCALL);
        const D3DCAPS8* pCaps = DeviceCaps(*pAdapter, DeviceType);
        if (!pCaps)
            return call.Return(D3DERR_NOTAVAILABLE);

        // Exactly one processing mode must be given. The masked bits are compared as a whole, so
        // none at all (0) or a pair such as software | hardware equals no single flag and is
        // refused.
        const DWORD processing =
            BehaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                             D3DCREATE_MIXED_VERTEXPROCESSING);
        if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
            processing != D3DCREATE_MIXED_VERTEXPROCESSING)
            return call.Return(D3DERR_INVALIDCALL);
        // Software processing works with any caps; hardware and mixed both need transform and
        // lighting on the device.
        if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && !(pCaps->DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
            return call.Return(D3DERR_NOTAVAILABLE);
        // A pure device needs hardware processing, not mixed or software, as well as the pure
        // device capability.
        if ((BehaviorFlags & D3DCREATE_PUREDEVICE) &&
            (processing != D3DCREATE_HARDWARE_VERTEXPROCESSING || !(pCaps->DevCaps & D3DDEVCAPS_PUREDEVICE)))
            return call.Return(D3DERR_INVALIDCALL);
        // Runs before a device is made because it fills defaults into the caller's struct, and the
        // device is built from that completed struct. The pointer is dereferenced below with no
        // further test, so null has to be turned away here.
        if (const HRESULT hr = ValidatePresentation(*pAdapter, *pCaps, pPresentationParameters); FAILED(hr))
            return call.Return(hr);

        // Stamped the same way as in GetDeviceCaps, so the device starts with the type and ordinal
        // it was created for.
        D3DCAPS8 caps = *pCaps;
        caps.DeviceType = DeviceType;
        caps.AdapterOrdinal = Adapter;
        // Maker and built-in device receive the same checked arguments, so a backend need not
        // repeat the checks above.
        if (m_maker)
            *ppReturnedDeviceInterface =
                m_maker(this, Adapter, DeviceType, hFocusWindow, BehaviorFlags, *pPresentationParameters, caps);
        else
            *ppReturnedDeviceInterface = new CHeadlessDevice(this, Adapter, DeviceType, hFocusWindow, BehaviorFlags,
                                                             *pPresentationParameters, caps);
        // Null can only come from a maker that could not build its device, since a plain new does
        // not return null.
        return call.Return(*ppReturnedDeviceInterface ? D3D_OK : D3DERR_NOTAVAILABLE);
    }

private:
    // May be empty, which is the default of CreateHeadlessDirect3D; CreateDevice tests it before
    // calling, as calling an empty std::function throws.
    HeadlessDeviceMaker m_maker;
};
} // namespace

IDirect3D8* CreateHeadlessDirect3D(HeadlessDeviceMaker maker)
{
    return new CHeadlessDirect3D(std::move(maker));
}
} // namespace platform::d3d
