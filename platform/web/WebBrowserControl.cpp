/*
 * Makes web browser controls to suit the current Direct3D backend and lets a headless one take
 * only http, https and file addresses. EmbedWebBrowserControl hands a window-mode request to the
 * desktop web views, refuses an offscreen one and otherwise makes a control that just remembers
 * its address. The desktop path needs an OleInitialize still outstanding, and the OleUninitialize
 * that brings the count to zero ends the web views.
 */
#include "platform/web/WebBrowserControl.h"

#include "platform/CodePage.h"
#include "platform/d3d/D3DBackend.h"
#include "platform/web/DesktopWebView.h"
#include "platform/web/WebAddress.h"

namespace platform
{
namespace
{
int g_iFailCount = 0;
int g_iFailResult = 0;
int g_iOleCount = 0;

bool IsAllowed(const std::u16string& c_rstURL)
{
    // The check works on UTF-8, so an address that cannot be converted is refused as well.
    std::string strURL;
    return UTF16ToMultiByte(CP_UTF8, c_rstURL, strURL) && IsAllowedWebAddress(strURL);
}

class CHeadlessWebBrowser : public IWebBrowserControl
{
public:
    explicit CHeadlessWebBrowser(const RECT& c_rc) : m_rc(c_rc) {}

    HRESULT Navigate2(const std::u16string& c_rstURL) override
    {
        if (!IsAllowed(c_rstURL))
            return E_INVALIDARG;
        m_stURL = c_rstURL;
        return S_OK;
    }
    std::u16string GetLocationURL() const override { return m_stURL; }
    RECT GetRect() const override { return m_rc; }
    void MoveTo(LONG, LONG) override {}

private:
    RECT m_rc;
    std::u16string m_stURL;
};
} // namespace

int EmbedWebBrowserControl(HWND hWnd, HWND hParent, const RECT& c_rcPlace,
                           std::unique_ptr<IWebBrowserControl>* ppControl)
{
    // Cleared first, so that a failing return below leaves the caller with no old control.
    ppControl->reset();
    if (!hWnd)
        return -4;
    // Forced failures come after the null check, so a null hWnd uses none of them up.
    if (g_iFailCount > 0)
    {
        --g_iFailCount;
        return g_iFailResult;
    }
    // The place moved to the origin: {10, 20, 110, 70} becomes {0, 0, 100, 50}.
    const RECT rcOwn{0, 0, c_rcPlace.right - c_rcPlace.left, c_rcPlace.bottom - c_rcPlace.top};
    switch (d3d::CurrentDirect3DBackend())
    {
    case d3d::EDirect3DBackend::Window:
        // The toolkit starts with the first page shown: a game that never shows one never pays for it.
        if (g_iOleCount == 0 || !web::StartDesktopWebViews())
            return -2; // a desktop without the toolkit still runs the game: pages then fail
        return web::EmbedDesktopWebView(hParent, c_rcPlace, ppControl);
    case d3d::EDirect3DBackend::Offscreen:
        return -4; // nothing on screen to show it in
    default:
        *ppControl = std::make_unique<CHeadlessWebBrowser>(rcOwn);
        return 0;
    }
}

HRESULT OleInitialize(void*)
{
    ++g_iOleCount;
    return S_OK;
}

void OleUninitialize()
{
    // The first test keeps an unmatched call from taking the count below zero or ending the views
    // again.
    if (g_iOleCount > 0 && --g_iOleCount == 0)
        web::EndDesktopWebViews();
}

void PumpWebBrowserEvents()
{
    web::PumpDesktopWebViews();
}

bool AreWebPagesDrawn()
{
    return web::AreDesktopWebViewsDrawn();
}

void FailNextWebBrowserEmbed(int iResult, int n)
{
    g_iFailResult = iResult;
    g_iFailCount = n;
}

int GetOleInitializeCount()
{
    return g_iOleCount;
}
} // namespace platform
