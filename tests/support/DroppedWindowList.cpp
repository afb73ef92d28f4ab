// Asks for the children of a window that has one and drops the list XQueryTree gives, as code of ours that forgot
// XFree would: the tests' leak check must report it. With "paused" the list is asked for as SDL's losses are, inside
// the pause that leaves them out of the check; with "called back", by code of ours that SDL calls inside the pause
// (an event filter), which is checked. Exits 2 without a display, 3 when the list is not the one child.
#include "platform/sdl/SdlLeakPause.h"

#include <X11/Xlib.h>

#include <cstring>
#include <optional>

namespace
{
// Out of line: once it has returned, the list is in no frame the leak check reads.
__attribute__((noinline)) unsigned CountChildren(Display* pDisplay, Window window)
{
    Window root = None, parent = None;
    Window* pChildren = nullptr;
    unsigned int uChildren = 0;
    if (!XQueryTree(pDisplay, window, &root, &parent, &pChildren, &uChildren))
        return 0;
    return uChildren;
}
} // namespace

int main(int argc, char** argv)
{
    Display* pDisplay = XOpenDisplay(nullptr);
    if (!pDisplay)
        return 2;
    const Window parent = XCreateSimpleWindow(pDisplay, DefaultRootWindow(pDisplay), 0, 0, 16, 16, 0, 0, 0);
    XCreateSimpleWindow(pDisplay, parent, 0, 0, 8, 8, 0, 0, 0);
    const char* c_szMode = argc > 1 ? argv[1] : "ours";
    std::optional<platform::sdl::CSdlLeakPause> pause;
    if (std::strcmp(c_szMode, "ours") != 0)
        pause.emplace();
    std::optional<platform::sdl::CSdlLeakResume> calledBack;
    if (std::strcmp(c_szMode, "called back") == 0)
        calledBack.emplace();
    const unsigned uChildren = CountChildren(pDisplay, parent);
    calledBack.reset();
    pause.reset();
    XCloseDisplay(pDisplay);
    return uChildren == 1 ? 0 : 3;
}
