#include "platform/web/DesktopWebView.h"

#include "platform/CodePage.h"
#include "platform/Process.h"
#include "platform/sdl/DesktopLoss.h"
#include "platform/sdl/SdlDesktop.h"
#include "platform/web/WebViewModule.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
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
        std::fprintf(stderr, "web page: no web view module (%s)\n", dlerror());
        return nullptr;
    }
    const auto pfnGet = reinterpret_cast<PFN_GetWebViewModule>(dlsym(pLibrary, "VeskGetWebViewModule"));
    const SWebViewModule* pModule = pfnGet ? pfnGet() : nullptr;
    if (!pModule || pModule->iVersion != c_iWebViewModuleVersion)
    {
        std::fprintf(stderr, "web page: %s is not this program's web view module\n", strPath.c_str());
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

class CDesktopWebBrowser final : public IWebBrowserControl
{
public:
    CDesktopWebBrowser(void* pView, const RECT& c_rc) : m_pView(pView), m_rc(c_rc) { M().views.push_back(pView); }
    ~CDesktopWebBrowser() override
    {
        std::erase(M().views, m_pView);
        M().pModule->Destroy(m_pView);
    }

    HRESULT Navigate2(const std::u16string& c_rstURL) override
    {
        std::string strURL;
        if (!UTF16ToMultiByte(CP_UTF8, c_rstURL, strURL) || !M().pModule->Navigate(m_pView, strURL.c_str()))
            return E_INVALIDARG;
        return S_OK;
    }
    std::u16string GetLocationURL() const override
    {
        std::u16string stURL;
        MultiByteToUTF16(CP_UTF8, M().pModule->GetURL(m_pView), stURL);
        return stURL;
    }
    RECT GetRect() const override { return m_rc; }
    void MoveTo(LONG x, LONG y) override { M().pModule->Move(m_pView, int(x), int(y)); }

private:
    void* m_pView;
    RECT m_rc;
};
} // namespace

bool StartDesktopWebViews()
{
    SModuleState& m = M();
    if (!m.bTried)
    {
        m.bTried = true;
        m.pModule = LoadModule();
    }
    if (m.pModule && !m.bStarted)
    {
        m.bStarted = m.pModule->Startup();
        // The toolkit ends the process on its own when the client's display goes; the client ends by itself.
        sdl::KeepDisplayHandlers();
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
    if (M().bStarted)
        M().pModule->Pump();
}

int EmbedDesktopWebView(HWND hParent, const RECT& c_rcPlace, std::unique_ptr<IWebBrowserControl>* ppControl)
{
    if (!M().bStarted)
        return -2;
    const unsigned long ulParent = XWindowOf(hParent);
    const int iWidth = int(c_rcPlace.right - c_rcPlace.left);
    const int iHeight = int(c_rcPlace.bottom - c_rcPlace.top);
    if (!ulParent || iWidth <= 0 || iHeight <= 0)
        return -4;
    void* pView = M().pModule->Create(ulParent, int(c_rcPlace.left), int(c_rcPlace.top), iWidth, iHeight);
    if (!pView)
        return -3;
    *ppControl = std::make_unique<CDesktopWebBrowser>(pView, RECT{0, 0, iWidth, iHeight});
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
