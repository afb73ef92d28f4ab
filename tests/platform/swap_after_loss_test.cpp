// The desktop taken away between a frame's last reading of the display and its swap: the frame's GL calls meet the
// loss first. They must tell it and cost nothing: the software driver sized its buffers from a failed size query and
// cleared gigabytes a frame, so a client whose display went at that moment took minutes to end.
#include "platform/sdl/DesktopLoss.h"
#include "tests/support/DesktopLossCases.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// The process's address space in megabytes.
long AddressSpaceMegabytes()
{
    long pages = 0;
    if (FILE* pFile = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(pFile, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(pFile);
    }
    return pages * 4096 / (1024 * 1024);
}

// In the child: a GL window as the client makes it, a frame shown, the window taken away by another program with
// nothing read since, then the frame that had not heard of it and the one after. 0 when the loss was told and the
// frames took no memory worth speaking of.
int SwapAfterTheLoss(bool isKill)
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 10;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* pWindow = SDL_CreateWindow("game", 0, 0, 800, 600, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    SDL_SysWMinfo info{};
    SDL_VERSION(&info.version);
    if (!pWindow || !SDL_GetWindowWMInfo(pWindow, &info) || !SDL_GL_CreateContext(pWindow))
        return 11;
    using TClear = void (*)(unsigned int);
    const auto c_fnClear = reinterpret_cast<TClear>(SDL_GL_GetProcAddress("glClear"));
    if (!c_fnClear)
        return 12;
    platform::sdl::WatchWindow(pWindow);
    const auto Frame = [&]
    {
        c_fnClear(0x4000); // the colour buffer
        SDL_GL_SwapWindow(pWindow);
    };
    Frame();
    SDL_PumpEvents();

    Display* pOther = XOpenDisplay(nullptr);
    if (!pOther)
        return 13;
    if (isKill)
        XKillClient(pOther, info.info.x11.window);
    else
        XDestroyWindow(pOther, info.info.x11.window);
    XSync(pOther, False);

    const long c_lBefore = AddressSpaceMegabytes();
    Frame();
    Frame();
    const long c_lTaken = AddressSpaceMegabytes() - c_lBefore;
    if (c_lTaken > 256)
    {
        std::fprintf(stderr, "the frames after the loss took %ld MB\n", c_lTaken);
        return 14;
    }
    return platform::sdl::IsDesktopLost() ? 0 : 15;
}

TEST(SwapAfterLoss, TheFrameThatMeetsTheLossTellsItAndTakesNothing)
{
    testsupport::ExpectEachDesktopLossTold(
        [](bool isKill)
        {
            setenv("LP_NUM_THREADS", "1", 0);
            return SwapAfterTheLoss(isKill);
        });
}
} // namespace
