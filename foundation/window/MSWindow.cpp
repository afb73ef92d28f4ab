/*
 * Wraps one Win32 window and routes its messages to the object that owns it. Create registers a
 * window class or reuses one, makes the window and stores the object's pointer in the window's
 * user data. MSWindowProcedure reads that pointer back and calls the virtual WindowProcedure. The
 * class names and ms_hInstance are static, shared by all windows, and ms_hInstance has to be set
 * before Create.
 */
#include "foundation/window/MSWindow.h"

#include <cstdio>

HINSTANCE CMSWindow::ms_hInstance = nullptr;
std::set<const char*, CMSWindow::NameLess> CMSWindow::ms_stWCSet;
std::list<std::string> CMSWindow::ms_stWCNameList;

LRESULT MSWindowProcedure(HWND hWnd, UINT uiMsg, WPARAM wParam, LPARAM lParam)
{
    // The user data is still null while CreateWindowExA runs, so messages sent during creation go
    // to DefWindowProcA.
    if (auto* pWnd = reinterpret_cast<CMSWindow*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA)))
        return pWnd->WindowProcedure(hWnd, uiMsg, wParam, lParam);
    return DefWindowProcA(hWnd, uiMsg, wParam, lParam);
}

CMSWindow::~CMSWindow()
{
    Destroy();
}

LRESULT CMSWindow::WindowProcedure(HWND hWnd, UINT uiMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uiMsg)
    {
    case WM_SIZE:
        OnSize(wParam, lParam);
        break;
    case WM_ACTIVATEAPP:
        // wParam is TRUE, equal to WA_ACTIVE, when the program is activated and FALSE when it is
        // deactivated.
        m_isActive = (wParam == WA_ACTIVE) || (wParam == WA_CLICKACTIVE);
        break;
    default:
        break;
    }
    return DefWindowProcA(hWnd, uiMsg, wParam, lParam);
}

void CMSWindow::OnSize(WPARAM wParam, LPARAM)
{
    if (wParam == SIZE_MINIMIZED)
    {
        InvalidateRect(m_hWnd, nullptr, TRUE);
        m_isActive = false;
        m_isVisible = false;
    }
    else
    {
        m_isActive = true;
        m_isVisible = true;
    }
}

void CMSWindow::Destroy()
{
    if (!m_hWnd)
        return;
    if (IsWindow(m_hWnd))
    {
        // Messages sent while the window goes away must not reach an object that is being destroyed.
        SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hWnd);
    }
    m_hWnd = nullptr;
    m_isVisible = false;
}

bool CMSWindow::Create(const char* c_szName, int brush, DWORD cs, DWORD ws, HICON hIcon, int iCursorResource)
{
    Destroy();
    const char* c_szClassName = RegisterWindowClass(cs, brush, MSWindowProcedure, hIcon, iCursorResource);
    // The window is requested with zero size; SetSize gives it its client area.
    m_hWnd = CreateWindowExA(0, c_szClassName, c_szName, ws, 0, 0, 0, 0, nullptr, nullptr, ms_hInstance, nullptr);
    if (!m_hWnd)
        return false;
    SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return true;
}

void CMSWindow::SetSize(int width, int height)
{
    RECT rc{0, 0, width, height};
    const DWORD style = DWORD(GetWindowLongA(m_hWnd, GWL_STYLE));
    const DWORD exStyle = DWORD(GetWindowLongA(m_hWnd, GWL_EXSTYLE));
    // Grows the client rectangle by the frame: with 8-pixel borders and a 23-pixel caption,
    // 800x600 becomes left -8, top -31, right 808, bottom 608, so the window is 816x639.
    AdjustWindowRectEx(&rc, style, GetMenu(m_hWnd) != nullptr, exStyle);
    m_rect = rc;
    // Without SWP_NOMOVE the window also moves to 0,0, so SetPosition has to come after SetSize.
    SetWindowPos(m_hWnd, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top, SWP_NOREDRAW);
}

void CMSWindow::SetPosition(int x, int y)
{
    SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void CMSWindow::Show(bool isVisible)
{
    m_isVisible = isVisible;
    ShowWindow(m_hWnd, isVisible ? SW_SHOW : SW_HIDE);
}

void CMSWindow::GetClientRect(RECT* prc) const
{
    ::GetClientRect(m_hWnd, prc);
}

void CMSWindow::GetMousePosition(POINT* ppt) const
{
    GetCursorPos(ppt);
    ScreenToClient(m_hWnd, ppt);
}

int CMSWindow::GetScreenWidth() const
{
    return GetSystemMetrics(SM_CXSCREEN);
}

int CMSWindow::GetScreenHeight() const
{
    return GetSystemMetrics(SM_CYSCREEN);
}

const char* CMSWindow::AddStaticString(const std::string& c_rstString)
{
    // List nodes do not move, so the returned pointer stays valid as more names are added.
    ms_stWCNameList.push_back(c_rstString);
    return ms_stWCNameList.back().c_str();
}

const char* CMSWindow::RegisterWindowClass(DWORD style, int brush, WNDPROC pfnWndProc, HICON hIcon, int iCursorResource)
{
    char szClassName[1024];
    // Style 3 and brush 4 give a name starting "vesk - s3:b4:p:", then the procedure's address.
    // The same three values find the same class again.
    std::snprintf(szClassName, sizeof(szClassName), "vesk - s%x:b%x:p:%lx", unsigned(style), unsigned(brush),
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(pfnWndProc)));

    if (const auto it = ms_stWCSet.find(szClassName); it != ms_stWCSet.end())
        return *it;

    const char* c_szStaticClassName = AddStaticString(szClassName);
    // The set takes the list's copy, because szClassName ends with this call.
    ms_stWCSet.insert(c_szStaticClassName);

    WNDCLASSA wc{};
    wc.style = 0;
    wc.lpfnWndProc = pfnWndProc;
    wc.hInstance = ms_hInstance;
    wc.hIcon = hIcon ? hIcon : LoadIconA(ms_hInstance, MAKEINTRESOURCEA(IDI_APPLICATION_ID));
    wc.hCursor = LoadCursorA(ms_hInstance, MAKEINTRESOURCEA(iCursorResource));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(brush));
    wc.lpszMenuName = "";
    wc.lpszClassName = c_szStaticClassName;
    if (!RegisterClassA(&wc))
        return "";
    return c_szStaticClassName;
}
