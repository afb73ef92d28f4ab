#pragma once
// The web browser control, hosted in a window of ours. Headless it shows nothing and remembers the page it was sent
// to; in window mode it is a real page over the window's place in its parent; off screen it cannot be made.
#include "platform/Types.h"

#include <memory>
#include <string>

namespace platform
{
class IWebBrowserControl
{
public:
    virtual ~IWebBrowserControl() = default;
    // S_OK, or a failure code when the control refuses the address (only http, https and file load).
    virtual HRESULT Navigate2(const std::u16string& c_rstURL) = 0;
    virtual std::u16string GetLocationURL() const = 0;
    // The control's own size; the hosting window may change without it.
    virtual RECT GetRect() const = 0;
    // The hosting window moved to (x, y) of its parent's client area; the control's size stays.
    virtual void MoveTo(LONG x, LONG y) = 0;
};

// Embeds a control in hWnd, which stands at c_rcPlace in hParent's client area. Results: 0, or -2 (no browser
// class: the toolkit is not there), -3 (no browser object), -4 (cannot be shown in place).
int EmbedWebBrowserControl(HWND hWnd, HWND hParent, const RECT& c_rcPlace,
                           std::unique_ptr<IWebBrowserControl>* ppControl);

// Initialising the thread's object services for the control; counted so tests can see them balanced. In window mode
// the toolkit starts with the first control embedded and ends with the last uninitialisation.
HRESULT OleInitialize(void* pvReserved);
void OleUninitialize();
// Runs what the toolkit has waiting without blocking; the program's message loop calls it.
void PumpWebBrowserEvents();
// Whether every page embedded has drawn over its place (true without one, and headless at once): until then the
// window's own frame shows there.
bool AreWebPagesDrawn();

// Tests: the next n embeddings fail with the given result; the number of initialisations not yet undone.
void FailNextWebBrowserEmbed(int iResult, int n = 1);
int GetOleInitializeCount();
} // namespace platform
