/*
 * Hosts a browser control in a single child window. The window handle and its parent are file-wide
 * state, while the control belongs to a site object whose pointer sits in the window's user data.
 * Showing a page creates the window, whose WM_CREATE embeds the control, and only then navigates;
 * hiding destroys the window, whose WM_DESTROY frees the site. WebBrowser_Startup has to run
 * first, because it registers the window class.
 */
#include "app/webpage/WebBrowser.h"

#include "platform/CodePage.h"
#include "platform/web/WebBrowserControl.h"

#include <memory>

namespace
{
constexpr const char* c_szClassName = "WEBBROWSER";

// What one browser window holds; it lives exactly as long as the window.
struct SWebBrowserSite
{
    HWND hWnd = nullptr;
    std::unique_ptr<platform::IWebBrowserControl> pControl;
};

HINSTANCE s_hInstance = nullptr;
bool s_bRegistered = false;
// Non-null from a successful Show until Hide; this is what keeps a second page from opening.
HWND s_hWndWebBrowser = nullptr;
HWND s_hWndParent = nullptr;

// Null for a window whose control is not embedded yet or is already released, so callers test the
// result.
SWebBrowserSite* GetSite(HWND hWnd)
{
    return reinterpret_cast<SWebBrowserSite*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
}
} // namespace

bool WebBrowser_Startup(HINSTANCE hInstance)
{
    if (FAILED(platform::OleInitialize(nullptr)))
        return false;
    WNDCLASSA wc{};
    wc.lpfnWndProc = WebBrowser_WindowProcedure;
    wc.cbWndExtra = 0;
    wc.hInstance = hInstance;
    wc.lpszClassName = c_szClassName;
    // A failed registration does not fail start-up; it shows later, when Show cannot create its
    // window.
    s_bRegistered = RegisterClassA(&wc) != 0;
    s_hInstance = hInstance;
    return true;
}

void WebBrowser_Cleanup()
{
    if (s_bRegistered)
        UnregisterClassA(c_szClassName, s_hInstance);
    s_bRegistered = false;
    s_hInstance = nullptr;
    platform::OleUninitialize();
}

// On failure the site is freed on return and the user data stays unset; the non-zero result makes
// WM_CREATE refuse the window.
int WebBrowser_Embed(HWND hWnd)
{
    auto pSite = std::make_unique<SWebBrowserSite>();
    pSite->hWnd = hWnd;
    // A child window's rectangle is its place in the parent's client area.
    RECT rcPlace{};
    GetWindowRect(hWnd, &rcPlace);
    const int iResult = platform::EmbedWebBrowserControl(hWnd, s_hWndParent, rcPlace, &pSite->pControl);
    if (iResult != 0)
        return iResult;
    // From here the window owns the site, until WebBrowser_Unembed takes the pointer back.
    SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pSite.release()));
    return 0;
}

void WebBrowser_Unembed(HWND hWnd)
{
    // Takes ownership back, and the site is deleted at the end of the scope, after the user data
    // is cleared. Messages that arrive while the control is torn down therefore find no site. A
    // second call finds null and does nothing.
    std::unique_ptr<SWebBrowserSite> pSite(GetSite(hWnd));
    SetWindowLongPtrA(hWnd, GWLP_USERDATA, 0);
}

int WebBrowser_Navigate(HWND hWnd, const char* c_szURL)
{
    SWebBrowserSite* pSite = GetSite(hWnd);
    if (!pSite || !pSite->pControl)
        return -5;
    std::u16string stURL;
    // The address is read in the system's ANSI code page, whereas WebBrowser_GetLocationURL
    // returns UTF-8.
    if (!c_szURL || !platform::MultiByteToUTF16(CP_ACP, c_szURL, stURL))
        return -6;
    pSite->pControl->Navigate2(stURL);
    return 0;
}

LRESULT WebBrowser_WindowProcedure(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg)
    {
    case WM_CREATE:
        // Returning -1 from WM_CREATE cancels the creation, so CreateWindowExA gives null and Show
        // returns false.
        return WebBrowser_Embed(hWnd) == 0 ? 0 : -1;
    case WM_DESTROY:
        WebBrowser_Unembed(hWnd);
        return 1;
    case WM_SIZE:
        // The browser keeps the size it was made with.
        return 0;
    case WM_MOVE:
        // On a desktop the browser's own window stands in for this one: it follows it.
        if (SWebBrowserSite* pSite = GetSite(hWnd); pSite && pSite->pControl)
        {
            RECT rcPlace{};
            GetWindowRect(hWnd, &rcPlace);
            pSite->pControl->MoveTo(rcPlace.left, rcPlace.top);
        }
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    default:
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
}

bool WebBrowser_Show(HWND hParent, const char* c_szURL, const RECT& c_rcWebPage)
{
    if (s_hWndWebBrowser)
        return false;
    // Must be set before the window is created: WM_CREATE arrives inside CreateWindowExA, and
    // WebBrowser_Embed reads the parent from here.
    s_hWndParent = hParent;
    s_hWndWebBrowser = CreateWindowExA(0, c_szClassName, "web browser", WS_CHILD | WS_VISIBLE, c_rcWebPage.left,
                                       c_rcWebPage.top, c_rcWebPage.right - c_rcWebPage.left,
                                       c_rcWebPage.bottom - c_rcWebPage.top, hParent, nullptr, s_hInstance, nullptr);
    if (!s_hWndWebBrowser)
        return false;
    // The result is ignored, so an address that cannot be converted still leaves the window open.
    WebBrowser_Navigate(s_hWndWebBrowser, c_szURL);
    ShowWindow(s_hWndWebBrowser, SW_SHOW);
    InvalidateRect(s_hWndWebBrowser, nullptr, TRUE);
    SetFocus(s_hWndWebBrowser);
    return true;
}

void WebBrowser_Move(const RECT& c_rcWebPage)
{
    if (!s_hWndWebBrowser)
        return;
    // SWP_NOZORDER makes the call disregard HWND_TOP, so the stacking order stays. The window
    // takes the new size, but the control follows only the position, through WM_MOVE.
    SetWindowPos(s_hWndWebBrowser, HWND_TOP, c_rcWebPage.left, c_rcWebPage.top, c_rcWebPage.right - c_rcWebPage.left,
                 c_rcWebPage.bottom - c_rcWebPage.top, SWP_NOZORDER);
    InvalidateRect(s_hWndWebBrowser, nullptr, TRUE);
}

void WebBrowser_Hide()
{
    if (!s_hWndWebBrowser)
        return;
    ShowWindow(s_hWndWebBrowser, SW_HIDE);
    if (IsWindow(s_hWndWebBrowser))
        DestroyWindow(s_hWndWebBrowser);
    // Cleared only after DestroyWindow has run WM_DESTROY. The parent handle is kept, as the focus
    // goes back to it next.
    s_hWndWebBrowser = nullptr;
    SetFocus(s_hWndParent);
}

void WebBrowser_Destroy()
{
    // Hiding already destroys the window, so nothing more is left to release.
    WebBrowser_Hide();
}

bool WebBrowser_IsVisible()
{
    // Tells whether a page window is held, not whether it can be seen on the screen.
    return s_hWndWebBrowser != nullptr;
}

std::string WebBrowser_GetLocationURL()
{
    SWebBrowserSite* pSite = s_hWndWebBrowser ? GetSite(s_hWndWebBrowser) : nullptr;
    std::string strURL;
    if (pSite && pSite->pControl)
        platform::UTF16ToMultiByte(CP_UTF8, pSite->pControl->GetLocationURL(), strURL);
    return strURL;
}
