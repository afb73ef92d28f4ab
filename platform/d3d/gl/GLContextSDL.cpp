// The window context: an OpenGL 3.3 core context on the SDL window that shows the device's window on the desktop.
// The device draws into its own framebuffer; Present copies that into the window, turned right way up, and swaps.
// Without a desktop window (the window came before the desktop), the context opens a window of the back buffer's
// size of its own, and closing it reaches the client as WM_CLOSE on its window.
#include "platform/TestStop.h"
#include "platform/d3d/gl/GLContext.h"
#include "platform/sdl/DesktopLoss.h"
#include "platform/sdl/SdlDesktop.h"
#include "platform/sdl/SdlLeakPause.h"
#include "platform/window/WindowText.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

namespace platform::d3d::gl
{
namespace
{
class CSDLContext final : public CGLContext
{
public:
    CSDLContext(HWND hWnd, std::shared_ptr<SDL_Window> window, bool isOwnWindow, SDL_GLContext context)
        : m_hWnd(hWnd), m_window(std::move(window)), m_pWindow(m_window.get()), m_isOwnWindow(isOwnWindow),
          m_context(context)
    {
    }
    ~CSDLContext() override
    {
        ReleaseObjects();
        SDL_GL_MakeCurrent(m_pWindow, nullptr);
        SDL_GL_DeleteContext(m_context);
        // The video subsystem stays up: quitting it closes the display connection and unloads the driver, which
        // leaves the driver's bookkeeping unreachable at exit; a later window starts from it again.
    }
    bool HasWindow() const override { return true; }

    void Present(GLuint framebuffer, UINT width, UINT height, const RECT* pSource, const RECT* pDest) override
    {
        // A window or display taken away shows nothing more: the driver's calls on it would only fail.
        if (sdl::IsDesktopLost())
            return;
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(m_pWindow, &w, &h);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        if (pSource && pDest)
        {
            // An empty or turned-round part shows nothing (a blit would mirror it).
            if (pSource->right <= pSource->left || pSource->bottom <= pSource->top || pDest->right <= pDest->left ||
                pDest->bottom <= pDest->top)
                return;
            // A part goes straight to the front buffer, so what the rest of the window shows (a page over it)
            // stays as it is; a swap would bring a whole back buffer.
            const auto x = [&](LONG v) { return GLint(int64_t(v) * w / std::max<UINT>(1, width)); };
            const auto y = [&](LONG v) { return GLint(int64_t(v) * h / std::max<UINT>(1, height)); };
            glDrawBuffer(GL_FRONT);
            glBlitFramebuffer(pSource->left, pSource->top, pSource->right, pSource->bottom, x(pDest->left),
                              h - y(pDest->top), x(pDest->right), h - y(pDest->bottom), GL_COLOR_BUFFER_BIT,
                              GL_NEAREST);
            glDrawBuffer(GL_BACK);
            glFlush();
        }
        else
        {
            glBlitFramebuffer(0, 0, GLint(width), GLint(height), 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            SDL_GL_SwapWindow(m_pWindow);
        }
        if (!m_isOwnWindow)
            return; // the desktop's message pump takes the events
        SDL_Event event;
        while (platform::sdl::CallSdl(SDL_PollEvent, &event))
        {
            if (event.type == SDL_QUIT ||
                (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
            {
                if (IsWindow(m_hWnd))
                    PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
            }
        }
    }

    // A desktop window keeps the size its window is given; the frame is scaled onto it.
    void Resize(UINT width, UINT height) override
    {
        if (m_isOwnWindow)
            platform::sdl::CallSdl(SDL_SetWindowSize, m_pWindow, int(width), int(height));
    }

private:
    HWND m_hWnd;
    std::shared_ptr<SDL_Window> m_window;
    SDL_Window* m_pWindow;
    bool m_isOwnWindow;
    SDL_GLContext m_context;
};
} // namespace

std::shared_ptr<CGLContext> CreateWindowContext(HWND hWnd, UINT width, UINT height)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        ReportContextFailure("no window system (%s)", SDL_GetError());
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    std::shared_ptr<SDL_Window> window = sdl::GetSdlWindow(hWnd);
    // The GL library reads the server's answers for a context (and a window of its own) without asking whether any
    // came: on a display gone it crashes. The loss is told; the context's failure goes to the log alone.
    if (sdl::IsDesktopGone())
    {
        ReportContextFailure("the display was lost");
        return nullptr;
    }
    const bool isOwnWindow = !window;
    if (isOwnWindow)
    {
        sdl::RefuseDrops();
        char title[256] = "";
        GetWindowTextA(hWnd, title, int(sizeof(title)));
        SDL_Window* pWindow =
            SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, int(width ? width : 800),
                             int(height ? height : 600), SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
        if (!pWindow)
        {
            ReportContextFailure("no window (%s)", SDL_GetError());
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return nullptr;
        }
        window.reset(pWindow, SDL_DestroyWindow);
    }
    SDL_GLContext context = SDL_GL_CreateContext(window.get());
    if (!context)
    {
        ReportContextFailure("no OpenGL 3.3 core context on the window (%s)", SDL_GetError());
        window.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    StopForTest("context made");
    if (!sdl::IsDesktopGone())
        SDL_GL_SetSwapInterval(1);
    return std::make_shared<CSDLContext>(hWnd, std::move(window), isOwnWindow, context);
}
} // namespace platform::d3d::gl
