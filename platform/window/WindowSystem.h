#pragma once
// A desktop under the window stand-in. The stand-in keeps the windows, classes and the queue whichever runs; a window
// system shows each top-level window for real and turns the desktop's events into the messages of those windows.
// None is installed by default: the stand-in is then headless, and only what tests inject arrives.
#include "platform/window/Window.h"

#include <memory>

namespace platform
{
class IWindowSystem
{
public:
    virtual ~IWindowSystem() = default;
    // A top-level window came or went; false refuses the window (creation fails).
    virtual bool OnCreateWindow(HWND hWnd, const char* c_szTitle) = 0;
    virtual void OnDestroyWindow(HWND hWnd) = 0;
    // The stand-in's state of the window changed: shown or hidden, minimised, or its client area (screen
    // coordinates) moved or resized.
    virtual void OnShowWindow(HWND hWnd, bool bVisible, bool bMinimized) = 0;
    virtual void OnPlaceWindow(HWND hWnd, const RECT& rcClient) = 0;
    virtual void OnSetCursorPos(HWND hWnd, POINT ptClient) = 0;
    // Turns waiting desktop events into messages until one is posted; bWait blocks until something arrives.
    // True when a message was posted.
    virtual bool Poll(bool bWait) = 0;
    // Whether typed text arrives as messages of its own; then key presses only give the control characters.
    virtual bool DeliversText() const = 0;
};

// Installs a window system (null: headless); the windows that exist stay headless.
void SetWindowSystem(std::unique_ptr<IWindowSystem> system);
IWindowSystem* GetWindowSystem();

// A message from the desktop: the stand-in's state follows it (place, activation, minimising), then the window gets
// it as the system would give it: window-state messages at once, input through the queue.
// True when the message was posted (input), false when it was handled at once or its window is gone. dwTime: when
// the desktop saw it, on the timeGetTime clock.
bool DeliverDesktopMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD dwTime);
// The first live visible top-level window, else the first live one: where input without a window goes.
HWND GetMainWindow();
} // namespace platform
