// The desktop taken away while the web page's toolkit has a window inside the game's: that connection can hear of it
// first, as an error on its own window, when it draws before it has read the window's end. The toolkit's handler
// would end the process on the spot; the loss must be told as the game's own and the client left to its normal end.
#include "platform/sdl/DesktopLoss.h"
#include "tests/support/DesktopLossCases.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
constexpr int c_iToolkitEnded = 4;

// As the page's toolkit does with an error it did not expect.
int ToolkitError(Display*, XErrorEvent*)
{
    _exit(c_iToolkitEnded);
}

// In the child: the game window watched, a toolkit connection with a window inside it, the game taken away by another
// program, and the toolkit drawing on its window. 0 when the loss was told and the process lives on.
int LoseUnderThePage(bool isKill)
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 10;
    SDL_Window* pWindow = SDL_CreateWindow("game", 0, 0, 320, 240, SDL_WINDOW_SHOWN);
    SDL_SysWMinfo info{};
    SDL_VERSION(&info.version);
    if (!pWindow || !SDL_GetWindowWMInfo(pWindow, &info))
        return 11;
    platform::sdl::WatchWindow(pWindow);
    const ::Window game = info.info.x11.window;

    Display* pToolkit = XOpenDisplay(nullptr);
    Display* pOther = XOpenDisplay(nullptr);
    if (!pToolkit || !pOther)
        return 12;
    XSetErrorHandler(ToolkitError);
    platform::sdl::KeepDisplayHandlers();
    const ::Window page = XCreateSimpleWindow(pToolkit, game, 0, 0, 64, 64, 0, 0, 0);
    XMapWindow(pToolkit, page);
    XSync(pToolkit, False);

    if (isKill)
        XKillClient(pOther, game);
    else
        XDestroyWindow(pOther, game);
    XSync(pOther, False);

    XClearWindow(pToolkit, page);
    XSync(pToolkit, False);
    return platform::sdl::IsDesktopLost() ? 0 : 13;
}

TEST(PageWindowLoss, TheToolkitHearingFirstTellsTheLossAndEndsNothing)
{
    testsupport::ExpectEachDesktopLossTold([](bool isKill) { return LoseUnderThePage(isKill); });
}
} // namespace
