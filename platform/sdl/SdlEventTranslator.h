#pragma once
// Desktop events as the window messages the engine handles: mouse, wheel, keys (virtual key, scan code, repeat and
// extended bits), typed text in the active code page, input-method composition, and the window's place, size,
// activation and close. Mouse moves also move the stand-in's cursor; composition and results reach the input
// method's context, where WM_IME_COMPOSITION's handler reads them.
#include "platform/window/Window.h"

#include <SDL_events.h>
#include <SDL_rect.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace platform::sdl
{
struct SMessage
{
    HWND hWnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const SMessage&) const = default;
};

class CEventTranslator
{
public:
    // The window of an SDL window id; null sends the event to the main window.
    using WindowFinder = std::function<HWND(Uint32 windowID)>;
    explicit CEventTranslator(WindowFinder findWindow);

    // Appends the messages of one event, in the order the window gets them.
    void Translate(const SDL_Event& event, std::vector<SMessage>& out);

    // Where on the SDL window to put the pointer for a point of the window's client area (the frame may be scaled
    // onto a window of another size); the motion the warp makes reads as that point again. The part of a client
    // pixel the pointer was last read at goes with it, and while a button stays held (a camera drag) the moves after
    // it count on from there: each window pixel moved is as far one way as the other.
    SDL_Point Warp(HWND hWnd, SDL_Window* pWindow, POINT ptClient);

private:
    // A place on a window the frame is scaled onto, exact: client pixels times the window's size along each axis, so
    // a window pixel's move is the client's size and nothing is rounded away.
    struct SPlace
    {
        int64_t x = 0, y = 0;
    };
    // The last warp, while the client and the window keep their sizes.
    struct SWarp
    {
        Uint32 windowID;
        SDL_Point at;
        SPlace place;             // the place warped to
        SDL_Point client, window; // sizes
        bool isHeld;              // made, or pressed on, while a button was held, until all are let go
    };
    // The place the pointer was last read at, on a scaled window.
    struct SRead
    {
        Uint32 windowID;
        SDL_Point client, window;
        SPlace place;
    };

    POINT ClientPoint(HWND hWnd, Uint32 windowID, int x, int y);
    // Whether the pointer was last read on the place the last warp put it.
    bool IsOnWarp() const;
    HWND Target(Uint32 windowID) const;
    void Key(const SDL_KeyboardEvent& key, HWND hWnd, std::vector<SMessage>& out) const;
    void Text(const char* c_szUtf8, HWND hWnd, std::vector<SMessage>& out);
    void Editing(const SDL_TextEditingEvent& editing, HWND hWnd, std::vector<SMessage>& out);
    void Window(const SDL_WindowEvent& window, HWND hWnd, std::vector<SMessage>& out);
    WPARAM MouseKeys() const;

    WindowFinder m_findWindow;
    WPARAM m_buttons = 0; // MK_ bits of the buttons held
    POINT m_ptClient{};
    std::optional<SWarp> m_warp;
    std::optional<SRead> m_read;
    bool m_isComposing = false;
    bool m_isClosing = false;
};

// The code page typed text arrives in: that of the active keyboard layout's language.
UINT ActiveInputCodePage();
} // namespace platform::sdl
