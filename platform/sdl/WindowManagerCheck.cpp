#include "platform/sdl/WindowManagerCheck.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform::sdl
{
namespace
{
// The window asked about while its property is read, and whether the display said it is gone; other errors go where
// they went before.
struct SAsked
{
    Display* pDisplay = nullptr;
    Window window = None;
    bool isGone = false;
    XErrorHandler previous = nullptr;
} s_asked;

int NoteGoneWindow(Display* pDisplay, XErrorEvent* pError)
{
    if (pDisplay == s_asked.pDisplay && pError->resourceid == s_asked.window)
    {
        s_asked.isGone = true;
        return 0;
    }
    return s_asked.previous ? s_asked.previous(pDisplay, pError) : 0;
}

// The one window a window property names; None when it names none (or the window is gone).
Window ReadWindowProperty(Display* pDisplay, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* pData = nullptr;
    Window named = None;
    if (XGetWindowProperty(pDisplay, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                           &pData) == Success &&
        type == XA_WINDOW && format == 32 && count == 1 && pData)
        named = Window(*reinterpret_cast<unsigned long*>(pData));
    if (pData)
        XFree(pData);
    return named;
}
} // namespace

// A window manager names a window of its own on the root window, and names it again on that window; the name is known
// to the display only once one ran. A manager that quit leaves the root's name behind, naming a window that is gone
// (or, its number reused, one that names nothing). A desktop that is no X display is taken to have one.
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
    const Window named = ReadWindowProperty(pDisplay, DefaultRootWindow(pDisplay), check);
    if (named == None)
        return false;
    // Asking a window that is gone is an X error: noted here, not the process's end.
    XSync(pDisplay, False);
    s_asked = {pDisplay, named, false, nullptr};
    s_asked.previous = XSetErrorHandler(NoteGoneWindow);
    const bool isOwn = ReadWindowProperty(pDisplay, named, check) == named;
    XSync(pDisplay, False);
    XSetErrorHandler(s_asked.previous);
    const bool isGone = s_asked.isGone;
    s_asked = {};
    return isOwn && !isGone;
}
} // namespace platform::sdl
