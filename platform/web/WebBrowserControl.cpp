#include "platform/web/WebBrowserControl.h"

namespace platform
{
namespace
{
int g_iFailCount = 0;
int g_iFailResult = 0;
int g_iOleCount = 0;

class CHeadlessWebBrowser : public IWebBrowserControl
{
public:
    explicit CHeadlessWebBrowser(const RECT& c_rc) : m_rc(c_rc) {}

    HRESULT Navigate2(const std::u16string& c_rstURL) override
    {
        m_stURL = c_rstURL;
        return S_OK;
    }
    std::u16string GetLocationURL() const override { return m_stURL; }
    RECT GetRect() const override { return m_rc; }

private:
    RECT m_rc;
    std::u16string m_stURL;
};
} // namespace

int EmbedWebBrowserControl(HWND hWnd, const RECT& c_rcClient, std::unique_ptr<IWebBrowserControl>* ppControl)
{
    ppControl->reset();
    if (!hWnd)
        return -4;
    if (g_iFailCount > 0)
    {
        --g_iFailCount;
        return g_iFailResult;
    }
    *ppControl = std::make_unique<CHeadlessWebBrowser>(c_rcClient);
    return 0;
}

HRESULT OleInitialize(void*)
{
    ++g_iOleCount;
    return S_OK;
}

void OleUninitialize()
{
    if (g_iOleCount > 0)
        --g_iOleCount;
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
