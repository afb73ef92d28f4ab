// The application's side of the embedded web page: the device leaves the page's rectangle free and the system
// cursor is used while it is shown.
#include "app/application/PythonApplication.h"
#include "app/webpage/WebBrowser.h"
#include "foundation/crash/ModuleTable.h"
#include "foundation/log/Debug.h"
#include "platform/web/WebAddress.h"

#include <cerrno>
#include <string>

bool CPythonApplication::IsWebPageMode() const
{
    return WebBrowser_IsVisible();
}

void CPythonApplication::ShowWebPage(const char* c_szURL, const RECT& c_rcWebPage)
{
    if (WebBrowser_IsVisible())
        return;
    // The page would refuse the address and stay empty over a hole in the game: no page mode for it at all.
    if (!c_szURL || !platform::IsAllowedWebAddress(c_szURL))
    {
        const std::string strScheme(platform::WebAddressScheme(c_szURL ? c_szURL : ""));
        TraceError("ShowWebPage: the page refuses the address scheme \"%s\" (only http, https and file load)",
                   strScheme.c_str());
        return;
    }
    m_grpDevice.EnableWebBrowserMode(c_rcWebPage);
    const bool bShown = WebBrowser_Show(GetWindowHandle(), c_szURL, c_rcWebPage);
    if (!bShown)
    {
        TraceError("CREATE_WEBBROWSER_ERROR:%d", errno);
        // No page will ever draw over the rectangle, and no hide will come to give it back to the game.
        m_grpDevice.DisableWebBrowserMode();
    }
    // The first page loads the web view's toolkit, and what it loads: a crash in them names them too.
    crash::ReadLoadedModulesIfChanged();
    // Nor would a hide give back the configured cursor: it stays as it was.
    if (bShown)
        SetCursorMode(CURSOR_MODE_HARDWARE);
}

void CPythonApplication::MoveWebPage(const RECT& c_rcWebPage)
{
    if (!WebBrowser_IsVisible())
        return;
    m_grpDevice.MoveWebBrowserRect(c_rcWebPage);
    WebBrowser_Move(c_rcWebPage);
}

void CPythonApplication::HideWebPage()
{
    if (!WebBrowser_IsVisible())
        return;
    WebBrowser_Hide();
    m_grpDevice.DisableWebBrowserMode();
    SetCursorMode(m_pySystem.IsSoftwareCursor() ? CURSOR_MODE_SOFTWARE : CURSOR_MODE_HARDWARE);
}
