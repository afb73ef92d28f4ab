#include "platform/sdl/WindowManagerCheck.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform::sdl
{
// A window manager names a window of its own on the root window; the name is known to the display only once one ran.
// A desktop that is no X display is taken to have one.
bool HasWindowManager(SDL_Window* pWindow)
{
    SDL_SysWMinfo info{};
    SDL_VERSION(&info.version);
    if (!pWindow || !SDL_GetWindowWMInfo(pWindow, &info) || info.subsystem != SDL_SYSWM_X11)
        return true;
    Display* pDisplay = info.info.x11.display;
    const Atom check = XInternAtom(pDisplay, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* pData = nullptr;
    const bool isNamed = XGetWindowProperty(pDisplay, DefaultRootWindow(pDisplay), check, 0, 1, False, XA_WINDOW, &type,
                                            &format, &count, &after, &pData) == Success &&
                         type == XA_WINDOW && count == 1;
    if (pData)
        XFree(pData);
    return isNamed;
}
} // namespace platform::sdl
