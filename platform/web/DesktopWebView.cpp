#include "platform/web/DesktopWebView.h"

#include "platform/CodePage.h"
#include "platform/ErrorText.h"
#include "platform/Process.h"
#include "platform/TestStop.h"
#include "platform/sdl/DesktopLoss.h"
#include "platform/sdl/SdlDesktop.h"
#include "platform/web/WebViewModule.h"
#include "platform/window/Window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace platform::web
{
namespace
{
struct SModuleState
{
    bool bTried = false;
    bool bStarted = false;
    const SWebViewModule* pModule = nullptr;
    std::string strPath;
    // The module's views now embedded.
    std::vector<void*> views;
};

SModuleState& M()
{
    static SModuleState state;
    return state;
}

const SWebViewModule* LoadModule()
{
    SModuleState& m = M();
    std::string strPath = m.strPath;
    if (strPath.empty())
        strPath = (std::filesystem::path(GetExecutablePath()).parent_path() / "libvesk_webview.so").string();
    // Never unloaded: the toolkit cannot be ended while the process runs.
    void* pLibrary = dlopen(strPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!pLibrary)
    {
        platform::PrintError("web page: no web view module (%s)\n", dlerror());
        return nullptr;
    }
    const auto pfnGet = reinterpret_cast<PFN_GetWebViewModule>(dlsym(pLibrary, "VeskGetWebViewModule"));
    const SWebViewModule* pModule = pfnGet ? pfnGet() : nullptr;
    if (!pModule || pModule->iVersion != c_iWebViewModuleVersion)
    {
        platform::PrintError("web page: %s is not this program's web view module\n", strPath.c_str());
        return nullptr;
    }
    return pModule;
}

// The X window showing hParent on the desktop; 0 when it has none (or the desktop is not X11).
unsigned long XWindowOf(HWND hParent)
{
    const std::shared_ptr<SDL_Window> window = sdl::GetSdlWindow(hParent);
    if (!window)
        return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window.get(), &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return static_cast<unsigned long>(info.info.x11.window);
}

// A point of hParent's client area where it is seen on the desktop: the frame is scaled onto a window of another size
// (full screen on a larger display, or a size the desktop gave the window), and the page goes where its rectangle is
// seen, at the size it is seen.
POINT SeenPoint(HWND hParent, LONG x, LONG y)
{
    const std::shared_ptr<SDL_Window> window = sdl::GetSdlWindow(hParent);
    RECT rcClient{};
    int w = 0, h = 0;
    if (window && GetClientRect(hParent, &rcClient))
        SDL_GetWindowSize(window.get(), &w, &h);
    const LONG cw = rcClient.right - rcClient.left, ch = rcClient.bottom - rcClient.top;
    if (w <= 0 || h <= 0 || cw <= 0 || ch <= 0)
        return {x, y};
    return {LONG(int64_t(x) * w / cw), LONG(int64_t(y) * h / ch)};
}

class CDesktopWebBrowser final : public IWebBrowserControl
{
public:
    CDesktopWebBrowser(void* pView, HWND hParent, const RECT& c_rc) : m_pView(pView), m_hParent(hParent), m_rc(c_rc)
    {
        M().views.push_back(pView);
    }
    ~CDesktopWebBrowser() override
    {
        std::erase(M().views, m_pView);
        M().pModule->Destroy(m_pView);
    }

    HRESULT Navigate2(const std::u16string& c_rstURL) override
    {
        std::string strURL;
        if (sdl::IsDesktopGone() || !UTF16ToMultiByte(CP_UTF8, c_rstURL, strURL) ||
            !M().pModule->Navigate(m_pView, strURL.c_str()))
            return E_INVALIDARG;
        StopForTest("page helper started");
        return S_OK;
    }
    std::u16string GetLocationURL() const override
    {
        std::u16string stURL;
        MultiByteToUTF16(CP_UTF8, M().pModule->GetURL(m_pView), stURL);
        return stURL;
    }
    RECT GetRect() const override { return m_rc; }
    void MoveTo(LONG x, LONG y) override
    {
        const POINT c_ptSeen = SeenPoint(m_hParent, x, y);
        M().pModule->Move(m_pView, int(c_ptSeen.x), int(c_ptSeen.y));
    }

private:
    void* m_pView;
    HWND m_hParent;
    RECT m_rc;
};
} // namespace

bool StartDesktopWebViews()
{
    SModuleState& m = M();
    // On a display gone the toolkit has nothing to start on: a page helper it launched would find no display and end
    // at once, and the toolkit, hearing of that, ends the whole process.
    if (!m.bStarted && sdl::IsDesktopGone())
        return false;
    if (!m.bTried)
    {
        m.bTried = true;
        m.pModule = LoadModule();
    }
    if (m.pModule && !m.bStarted)
    {
        m.bStarted = m.pModule->Startup([](const char* c_szText) { WriteErrorText(c_szText); });
        // The toolkit ends the process on its own when the client's display goes; the client ends by itself.
        sdl::KeepDisplayHandlers();
        if (m.bStarted)
            StopForTest("page toolkit started");
    }
    return m.bStarted;
}

void EndDesktopWebViews()
{
    SModuleState& m = M();
    if (m.bStarted)
        m.pModule->Cleanup();
    m.bStarted = false;
}

void PumpDesktopWebViews()
{
    if (M().bStarted && !sdl::IsDesktopGone())
        M().pModule->Pump();
}

int EmbedDesktopWebView(HWND hParent, const RECT& c_rcPlace, std::unique_ptr<IWebBrowserControl>* ppControl)
{
    if (!M().bStarted || sdl::IsDesktopGone())
        return -2;
    const unsigned long ulParent = XWindowOf(hParent);
    const int iWidth = int(c_rcPlace.right - c_rcPlace.left);
    const int iHeight = int(c_rcPlace.bottom - c_rcPlace.top);
    const POINT c_ptTopLeft = SeenPoint(hParent, c_rcPlace.left, c_rcPlace.top);
    const POINT c_ptBottomRight = SeenPoint(hParent, c_rcPlace.right, c_rcPlace.bottom);
    const int iSeenWidth = int(c_ptBottomRight.x - c_ptTopLeft.x);
    const int iSeenHeight = int(c_ptBottomRight.y - c_ptTopLeft.y);
    if (!ulParent || iWidth <= 0 || iHeight <= 0 || iSeenWidth <= 0 || iSeenHeight <= 0)
        return -4;
    void* pView = M().pModule->Create(ulParent, int(c_ptTopLeft.x), int(c_ptTopLeft.y), iSeenWidth, iSeenHeight);
    if (!pView)
        return -3;
    // The control's own size is the rectangle's, in the client area's terms.
    *ppControl = std::make_unique<CDesktopWebBrowser>(pView, hParent, RECT{0, 0, iWidth, iHeight});
    return 0;
}

bool AreDesktopWebViewsDrawn()
{
    const SModuleState& c_rm = M();
    return std::all_of(c_rm.views.begin(), c_rm.views.end(), [&](void* pView) { return c_rm.pModule->IsDrawn(pView); });
}

void SetWebViewModulePath(const std::string& c_rstPath)
{
    M().strPath = c_rstPath;
}
} // namespace platform::web
