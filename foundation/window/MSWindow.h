/*
 * Holds one window handle and destroys the window together with the object. Copying is deleted
 * because the window's user data points at the address of one object. A derived class overrides
 * WindowProcedure or OnSize and passes on to the base what it does not replace.
 */
#pragma once
// The one top-level window of the program; its messages reach the virtual WindowProcedure.
#include "platform/window/Window.h"

#include <list>
#include <set>
#include <string>

class CMSWindow
{
public:
    CMSWindow() = default;
    virtual ~CMSWindow();
    CMSWindow(const CMSWindow&) = delete;
    CMSWindow& operator=(const CMSWindow&) = delete;

    bool Create(const char* c_szName, int brush = BLACK_BRUSH, DWORD cs = 0, DWORD ws = WS_OVERLAPPEDWINDOW,
                HICON hIcon = nullptr, int iCursorResource = IDC_ARROW_ID);
    void Destroy();

    void SetSize(int width, int height);
    void SetPosition(int x, int y);
    void Show(bool isVisible);

    void GetClientRect(RECT* prc) const;
    void GetMousePosition(POINT* ppt) const;
    int GetScreenWidth() const;
    int GetScreenHeight() const;
    bool IsActive() const { return m_isActive; }
    bool IsVisible() const { return m_isVisible; }
    HWND GetWindowHandle() const { return m_hWnd; }

    static HINSTANCE GetInstance() { return ms_hInstance; }

    virtual LRESULT WindowProcedure(HWND hWnd, UINT uiMsg, WPARAM wParam, LPARAM lParam);
    virtual void OnSize(WPARAM wParam, LPARAM lParam);

    const char* RegisterWindowClass(DWORD style, int brush, WNDPROC pfnWndProc, HICON hIcon = nullptr,
                                    int iCursorResource = IDC_ARROW_ID);

protected:
    HWND m_hWnd = nullptr;
    // The outer rectangle worked out by SetSize, relative to the corner of the client area and not
    // a screen position.
    RECT m_rect{};
    // Changed by WM_ACTIVATEAPP and also by OnSize, which clears it on minimising.
    bool m_isActive = false;
    bool m_isVisible = false;

    // CMSApplication::Initialize sets it.
    static HINSTANCE ms_hInstance;

private:
    static const char* AddStaticString(const std::string& c_rstString);

    // Compares the text and not the pointers, so a name in a local buffer finds its stored copy.
    struct NameLess
    {
        bool operator()(const char* a, const char* b) const { return std::string_view(a) < std::string_view(b); }
    };
    static std::set<const char*, NameLess> ms_stWCSet;
    static std::list<std::string> ms_stWCNameList; // keeps the names alive: the set holds pointers into it
};

LRESULT MSWindowProcedure(HWND hWnd, UINT uiMsg, WPARAM wParam, LPARAM lParam);
