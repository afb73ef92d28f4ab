/*
 * Takes messages one at a time and turns closing the window into a quit message, on which
 * MessageProcess returns false.
 */
#include "foundation/window/MSApplication.h"

void CMSApplication::Initialize(HINSTANCE hInstance)
{
    ms_hInstance = hInstance;
}

bool CMSApplication::IsMessage()
{
    MSG msg;
    return PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) != FALSE;
}

bool CMSApplication::MessageProcess()
{
    MSG msg;
    // Waits while the queue is empty; IsMessage tells beforehand, without removing anything,
    // whether a message is there.
    const BOOL result = GetMessageA(&msg, nullptr, 0, 0);
    if (result == 0)
    {
        m_iQuitCode = int(msg.wParam);
        return false;
    }
    if (result < 0) // nothing could be taken
        return true;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return true;
}

LRESULT CMSApplication::WindowProcedure(HWND hWnd, UINT uiMsg, WPARAM wParam, LPARAM lParam)
{
    if (uiMsg == WM_CLOSE)
        PostQuitMessage(0);
    return CMSWindow::WindowProcedure(hWnd, uiMsg, wParam, lParam);
}
