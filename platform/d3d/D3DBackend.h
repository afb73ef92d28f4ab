#pragma once
// Which Direct3D backend Direct3DCreate8 hands out: the headless one (drawing nothing; the tests' default), the
// OpenGL one off screen (no display needed), or the OpenGL one in a window.
#include <string>

namespace platform::d3d
{
enum class EDirect3DBackend
{
    Headless,
    Offscreen,
    Window,
};

// A window when DISPLAY or WAYLAND_DISPLAY is set, off screen otherwise.
EDirect3DBackend DefaultDirect3DBackend();
void UseDirect3DBackend(EDirect3DBackend backend);
// The last backend chosen; headless until one is.
EDirect3DBackend CurrentDirect3DBackend();
// Why the driver could not give the last device asked of it, as a person reads it ("no OpenGL 3.3 core context on
// the window (...)"); empty when it could, or when nothing but the device's arguments were at fault.
std::string LastDeviceFailure();
} // namespace platform::d3d
