// The OpenGL backends: the headless Direct3D object (adapters, checks, recording) making OpenGL devices.
#include "platform/d3d/D3DBackend.h"
#include "platform/d3d/gl/GLDevice.h"
#include "platform/d3d/headless/HeadlessMachine.h"
#include "platform/sdl/SdlDesktop.h"

#include <cstdlib>

namespace platform::d3d
{
namespace
{
EDirect3DBackend s_eBackend = EDirect3DBackend::Headless;

// Builds the headless Direct3D object with a callback that makes GL devices. The callback captures
// only the target, and the window and size come from the present parameters of each device
// creation.
IDirect3D8* CreateGLDirect3D(gl::EGLTarget target)
{
    // On a desktop the first adapter offers the display's modes.
    if (SHeadlessAdapter* pAdapter = HeadlessMachine().Adapter(0); pAdapter && target == gl::EGLTarget::Window)
        sdl::ReadDisplayModes(pAdapter->desktop, pAdapter->modes);
    return CreateHeadlessDirect3D(
        [target](IDirect3D8* pD3D, UINT adapter, D3DDEVTYPE type, HWND hFocusWindow, DWORD behaviorFlags,
                 const D3DPRESENT_PARAMETERS& pp, const D3DCAPS8& caps) -> IDirect3DDevice8*
        {
            // The focus window stands in when the present parameters name no device window.
            const HWND hWnd = pp.hDeviceWindow ? pp.hDeviceWindow : hFocusWindow;
            auto context = gl::AcquireContext(target, hWnd, pp.BackBufferWidth, pp.BackBufferHeight);
            // Without a context no device object is made, and the caller gets null.
            if (!context)
                return nullptr;
            context->Resize(pp.BackBufferWidth, pp.BackBufferHeight);
            if (!pp.Windowed && target == gl::EGLTarget::Window)
                sdl::SetFullScreen(hWnd, int(pp.BackBufferWidth), int(pp.BackBufferHeight));
            return new gl::CGLDevice(std::move(context), pD3D, adapter, type, hFocusWindow, behaviorFlags, pp, caps);
        });
}
} // namespace

// Picks the window backend when either display variable holds text. A variable that is set but
// empty counts as unset, so with both empty the choice is Offscreen.
EDirect3DBackend DefaultDirect3DBackend()
{
    auto set = [](const char* name)
    {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") ? EDirect3DBackend::Window : EDirect3DBackend::Offscreen;
}

// Records the choice and installs the matching factory, which runs later, when a Direct3D object
// is asked for. The desktop hooks follow the same choice, so switching away from Window also
// removes them.
void UseDirect3DBackend(EDirect3DBackend backend)
{
    s_eBackend = backend;
    switch (backend)
    {
    case EDirect3DBackend::Offscreen:
        SetDirect3DFactory([] { return CreateGLDirect3D(gl::EGLTarget::Offscreen); });
        break;
    case EDirect3DBackend::Window:
        SetDirect3DFactory([] { return CreateGLDirect3D(gl::EGLTarget::Window); });
        break;
    default:
        // Headless, and any value without a case, installs an empty factory in place of a GL one.
        SetDirect3DFactory({});
        break;
    }
    // The window the device draws in is a desktop window only with the window target.
    if (backend == EDirect3DBackend::Window)
        sdl::InstallDesktop();
    else
        sdl::RemoveDesktop();
}

EDirect3DBackend CurrentDirect3DBackend()
{
    return s_eBackend;
}

// The headless backend makes no context, so it reports an empty string rather than the text left
// by an earlier GL attempt.
std::string LastDeviceFailure()
{
    return s_eBackend == EDirect3DBackend::Headless ? std::string() : gl::LastContextFailure();
}
} // namespace platform::d3d
