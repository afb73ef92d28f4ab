#pragma once
// The web browser control, hosted in place in a window of ours. Headless it shows nothing; it remembers the page it
// was sent to.
#include "platform/Types.h"

#include <memory>
#include <string>

namespace platform
{
class IWebBrowserControl
{
public:
    virtual ~IWebBrowserControl() = default;
    // S_OK, or a failure code when the control cannot take the address.
    virtual HRESULT Navigate2(const std::u16string& c_rstURL) = 0;
    virtual std::u16string GetLocationURL() const = 0;
    // The control's own size; the hosting window may change without it.
    virtual RECT GetRect() const = 0;
};

// Results of embedding: 0, or -2 (no browser class), -3 (no browser object), -4 (cannot be shown in place).
int EmbedWebBrowserControl(HWND hWnd, const RECT& c_rcClient, std::unique_ptr<IWebBrowserControl>* ppControl);

// Initialising the thread's object services for the control; counted so tests can see them balanced.
HRESULT OleInitialize(void* pvReserved);
void OleUninitialize();

// Tests: the next n embeddings fail with the given result; the number of initialisations not yet undone.
void FailNextWebBrowserEmbed(int iResult, int n = 1);
int GetOleInitializeCount();
} // namespace platform
