#include "platform/sdl/DesktopLoss.h"

#include "platform/ErrorText.h"
#include "platform/MessageBox.h"
#include "platform/sdl/SdlLeakPause.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::sdl
{
namespace
{
struct SWatch
{
    std::mutex mutex;
    Display* pDisplay = nullptr;
    std::vector<::Window> windows;
    XErrorHandler previousError = nullptr;
    XIOErrorHandler previousIOError = nullptr;
    // The GL extension's request code and first error code on the display; 0 when it has none.
    int glMajor = 0, glErrorBase = 0;
    // The thread that uses the display: only it may read the display's queue.
    std::thread::id owner;
};

SWatch& W()
{
    static SWatch* s_pWatch = new SWatch; // reachable at exit, and never torn down under a late call
    return *s_pWatch;
}

std::atomic<bool> s_isLost = false;

void Lose(const char* c_szWhat)
{
    if (s_isLost.exchange(true))
        return;
    char szLine[256];
    std::snprintf(szLine, sizeof(szLine), "window: %s; the client ends\n", c_szWhat);
    // On the terminal, and in the log when that took standard error's place.
    WriteConsole(szLine);
    if (IsStandardErrorElsewhere())
        WriteErrorText(szLine);
}

bool IsWatched(::Window window)
{
    std::lock_guard lock(W().mutex);
    return std::find(W().windows.begin(), W().windows.end(), window) != W().windows.end();
}

// The GL extension names a gone window with errors of its own: a frame's swap can reach the display before the
// window's destruction reaches us.
bool IsGLDrawableError(const XErrorEvent& c_rError)
{
    constexpr int c_iBadDrawable = 2, c_iBadCurrentWindow = 5, c_iBadCurrentDrawable = 11, c_iBadWindow = 12;
    const int code = int(c_rError.error_code) - W().glErrorBase;
    return W().glMajor != 0 && c_rError.request_code == W().glMajor &&
           (code == c_iBadDrawable || code == c_iBadCurrentWindow || code == c_iBadCurrentDrawable ||
            code == c_iBadWindow);
}

void LoseConnection(Display* pDisplay)
{
    char szWhat[160];
    std::snprintf(szWhat, sizeof(szWhat), "the connection to the display %s was lost", DisplayString(pDisplay));
    Lose(szWhat);
}

// Whether the server closed the connection: read from the socket alone, nothing is asked of the server.
bool IsConnectionClosed(Display* pDisplay)
{
    pollfd fd{ConnectionNumber(pDisplay), POLLRDHUP, 0};
    return poll(&fd, 1, 0) == 1 && (fd.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// Whether a watched window's destruction waits in the connection's queue: the queue is only read.
bool IsWatchedDestroyQueued(Display* pDisplay)
{
    bool isFound = false;
    XEvent event;
    XCheckIfEvent(
        pDisplay, &event,
        [](Display*, XEvent* pEvent, XPointer pFound) -> Bool
        {
            if (pEvent->type == DestroyNotify && IsWatched(pEvent->xdestroywindow.window))
                *reinterpret_cast<bool*>(pFound) = true;
            return False;
        },
        reinterpret_cast<XPointer>(&isFound));
    return isFound;
}

// Another connection of the process (the web page's toolkit, whose window lies inside the game's) can hear of the
// game window's end first: as an error on its own window, drawn before it read the window's destruction. What the
// server already sent the game's connection tells which loss it was: the connection closed, or the window's
// destruction waiting there. Nothing is asked of the server.
void ReadGameNews()
{
    Display* pGame = W().pDisplay;
    if (IsConnectionClosed(pGame))
    {
        LoseConnection(pGame);
        return;
    }
    if (XEventsQueued(pGame, QueuedAfterReading) > 0 && IsWatchedDestroyQueued(pGame))
        Lose("another program closed the window");
}

// The window gone under a request of ours says so as an error about it; once the client is ending, what its last
// calls on the gone window raise is no news, on any connection of the process. Errors of other kinds go where they
// went before.
int OnError(Display* pDisplay, XErrorEvent* pError)
{
    const CSdlLeakResume kChecked;
    if (W().pDisplay && pDisplay != W().pDisplay && !s_isLost && std::this_thread::get_id() == W().owner)
        ReadGameNews();
    if (s_isLost && W().pDisplay)
        return 0;
    if (pDisplay == W().pDisplay)
    {
        if ((pError->error_code == BadWindow || pError->error_code == BadDrawable || IsGLDrawableError(*pError)) &&
            IsWatched(pError->resourceid))
        {
            Lose("another program closed the window");
            return 0;
        }
    }
    return W().previousError ? W().previousError(pDisplay, pError) : 0;
}

// The connection is gone: said once, and then the exit handler below lets the display's calls fail quietly. Another
// connection of the process (the web page's toolkit) losing its display is the same loss: the server ended, or the
// desktop cut it. Its toolkit's own handler would end the process on the spot, in the middle of the client's end;
// that toolkit leaves its calls to fail quietly as well (its module sets the exit handler of its connection).
int OnIOError(Display* pDisplay)
{
    const CSdlLeakResume kChecked;
    if (!W().pDisplay)
        return W().previousIOError ? W().previousIOError(pDisplay) : 0;
    LoseConnection(pDisplay);
    return 0;
}

void OnIOErrorExit(Display*, void*)
{
}

// Another program destroying the window: the display tells its owner at once, before any request of ours fails.
int OnEvent(void*, SDL_Event* pEvent)
{
    const CSdlLeakResume kChecked;
    if (pEvent->type != SDL_SYSWMEVENT)
        return 1;
    const SDL_SysWMmsg* pMessage = pEvent->syswm.msg;
    if (pMessage && pMessage->subsystem == SDL_SYSWM_X11 && pMessage->msg.x11.event.type == DestroyNotify &&
        IsWatched(pMessage->msg.x11.event.xdestroywindow.window))
        Lose("another program closed the window");
    return 0; // nobody else reads the display's raw events
}

bool ReadX11(SDL_Window* pWindow, SDL_SysWMinfo& info)
{
    SDL_VERSION(&info.version);
    return pWindow && SDL_GetWindowWMInfo(pWindow, &info) && info.subsystem == SDL_SYSWM_X11;
}
} // namespace

void KeepDisplayHandlers()
{
    SWatch& w = W();
    std::lock_guard lock(w.mutex);
    if (!w.pDisplay)
        return;
    if (const XErrorHandler previous = XSetErrorHandler(OnError); previous != OnError)
        w.previousError = previous;
    if (const XIOErrorHandler previous = XSetIOErrorHandler(OnIOError); previous != OnIOError)
        w.previousIOError = previous;
}

namespace
{
// SDL opening its connections (XOpenDisplay below hears of each).
std::atomic<bool> s_isVideoStarting = false;
// The first of them, which its windows live on; null when SDL opened none meanwhile.
std::atomic<Display*> s_pVideoDisplay = nullptr;

// The handlers in front of the display library's, from this display on; the display's calls fail quietly once it is
// lost.
void WatchDisplay(Display* pDisplay)
{
    SWatch& w = W();
    {
        std::lock_guard lock(w.mutex);
        if (w.pDisplay)
            return;
        // After SDL's video start, whose own handler (putting the desktop's mode back, then the library's end of
        // the process) stays behind ours for the errors that are not the window's.
        w.pDisplay = pDisplay;
        w.owner = std::this_thread::get_id();
        int event = 0;
        if (!XQueryExtension(w.pDisplay, "GLX", &w.glMajor, &event, &w.glErrorBase))
            w.glMajor = w.glErrorBase = 0;
        w.previousError = XSetErrorHandler(OnError);
        w.previousIOError = XSetIOErrorHandler(OnIOError);
        XSetIOErrorExitHandler(w.pDisplay, OnIOErrorExit, nullptr);
    }
    SDL_SetEventFilter(OnEvent, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}
} // namespace

int StartWatchedVideo()
{
    s_isVideoStarting = true;
    const int c_iResult = SDL_InitSubSystem(SDL_INIT_VIDEO);
    s_isVideoStarting = false;
    if (Display* pDisplay = s_pVideoDisplay.exchange(nullptr); pDisplay && c_iResult == 0)
        WatchDisplay(pDisplay);
    return c_iResult;
}

void WatchWindow(SDL_Window* pWindow)
{
    SDL_SysWMinfo info{};
    if (!ReadX11(pWindow, info))
        return;
    // A window on a display SDL opened before the watch was asked for (the tests' own) brings the handlers.
    WatchDisplay(info.info.x11.display);
    std::lock_guard lock(W().mutex);
    if (info.info.x11.display == W().pDisplay)
        W().windows.push_back(info.info.x11.window);
}

void UnwatchWindow(SDL_Window* pWindow)
{
    SDL_SysWMinfo info{};
    if (!ReadX11(pWindow, info))
        return;
    std::lock_guard lock(W().mutex);
    std::erase(W().windows, info.info.x11.window);
}

bool IsDesktopLost()
{
    return s_isLost;
}

bool IsDesktopGone()
{
    if (s_isLost)
        return true;
    Display* pDisplay = nullptr;
    {
        std::lock_guard lock(W().mutex);
        pDisplay = W().pDisplay;
    }
    if (!pDisplay || !IsConnectionClosed(pDisplay))
        return false;
    LoseConnection(pDisplay);
    return true;
}
} // namespace platform::sdl

// Every connection the process opens to a display comes here first (the program exports it, as below). Those SDL's
// video opens get the watch's quiet end at once: a connection lost during SDL's start or before the first window
// would otherwise end the process on the spot (the display library reads that end before it calls the handler, so
// the handler cannot set it then), with nothing said and no settings written.
extern "C" Display* XOpenDisplay(const char* c_szName)
{
    using TOpenDisplay = Display* (*)(const char*);
    static const auto s_fnNext = reinterpret_cast<TOpenDisplay>(dlsym(RTLD_NEXT, "XOpenDisplay"));
    Display* pDisplay = s_fnNext ? s_fnNext(c_szName) : nullptr;
    if (pDisplay && platform::sdl::s_isVideoStarting)
    {
        XSetIOErrorExitHandler(pDisplay, platform::sdl::OnIOErrorExit, nullptr);
        Display* pNone = nullptr;
        platform::sdl::s_pVideoDisplay.compare_exchange_strong(pNone, pDisplay);
    }
    return pDisplay;
}

// The display's answer to a window's size, for everyone in the process (the program exports it, so the GL driver's
// calls come here first). The software GL driver asks it under each frame and sizes its buffers from the answer even
// when the call failed: a connection cut or a window destroyed between the frame's last reading of the display and
// its swap left it whatever its stack held, and it cleared gigabytes a frame long after the loss was told. A failed
// call answers an empty window, which the driver draws nothing into.
extern "C" Status XGetGeometry(Display* pDisplay, Drawable drawable, ::Window* pRoot, int* pX, int* pY,
                               unsigned int* pWidth, unsigned int* pHeight, unsigned int* pBorder, unsigned int* pDepth)
{
    using TGetGeometry = Status (*)(Display*, Drawable, ::Window*, int*, int*, unsigned int*, unsigned int*,
                                    unsigned int*, unsigned int*);
    static const auto s_fnNext = reinterpret_cast<TGetGeometry>(dlsym(RTLD_NEXT, "XGetGeometry"));
    const Status c_status =
        s_fnNext ? s_fnNext(pDisplay, drawable, pRoot, pX, pY, pWidth, pHeight, pBorder, pDepth) : Status(0);
    if (c_status == 0)
    {
        *pRoot = None;
        *pX = *pY = 0;
        *pWidth = *pHeight = *pBorder = *pDepth = 0;
    }
    return c_status;
}
