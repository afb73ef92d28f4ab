#pragma once
// The SDL desktop under the platform stand-ins: top-level windows become SDL windows (made for OpenGL), SDL's events
// become their messages, and the keyboard, key states, pointer, clipboard and display modes are SDL's. Installed
// with the renderer's window target; the headless stand-ins are back once it is removed.
#include "platform/d3d/D3D8Types.h"
#include "platform/window/Window.h"

#include <memory>
#include <vector>

struct SDL_Window;

namespace platform::sdl
{
enum class EDesktop
{
    Windows,    // a display: windows are shown
    EventsOnly, // no display: the events pushed into SDL's queue reach the main window (tests and benchmarks)
};

// False (and a line on the error stream) when SDL cannot start; the stand-ins then stay headless.
bool InstallDesktop(EDesktop kind = EDesktop::Windows);
void RemoveDesktop();
bool IsDesktopInstalled();
// Nothing of the game takes files or text dropped on its windows: they do not offer to (SDL would copy each dropped
// path for us to free). Kept until SDL's events stop.
void RefuseDrops();

// The SDL window showing a window of the stand-in; null when it has none. Whoever holds it keeps it open.
std::shared_ptr<SDL_Window> GetSdlWindow(HWND hWnd);
// Full screen at that size (the desktop's own full screen when the size is the desktop's); 0 x 0: windowed again.
bool SetFullScreen(HWND hWnd, int iWidth, int iHeight);
// The display's desktop mode and full-screen modes (each size once, in 32 and 16 bits); false without a display.
bool ReadDisplayModes(D3DDISPLAYMODE& desktop, std::vector<D3DDISPLAYMODE>& modes);
} // namespace platform::sdl
