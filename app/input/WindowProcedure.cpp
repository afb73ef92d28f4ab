/*
 * Turns the window's system messages into the application's own input, focus, cursor, IME and size
 * handling. A button press moves the mouse, picks at its point, takes the capture and only then
 * reaches the input handlers; a release gives the capture back, picks again and is dispatched.
 * Double clicks are recognised here from the time and place of the last left press. Messages that
 * leave the switch by a break go on to the base class, while those that return are finished here.
 */
#include "app/application/PythonApplication.h"
#include "app/webpage/WebBrowser.h"
#include "foundation/timer/Timer.h"
#include "platform/cursor/Cursor.h"

#include <cstdlib>

namespace
{
// A second left press within this time and distance of the first is a double click.
constexpr DWORD c_dwDoubleClickTime = 300;
// Compared strictly and on each axis alone: a second press 4 pixels off in both x and y still
// pairs, one 5 pixels off in either does not.
constexpr int c_iDoubleClickDistance = 5;
// The system draws neither its composition window nor its candidate windows.
constexpr LPARAM c_lHideImeWindows = 0x7FFFFFF0;
} // namespace

LRESULT CPythonApplication::WindowProcedure(HWND hWnd, UINT uiMsg, WPARAM wParam, LPARAM lParam)
{
    // The words are signed: under capture the pointer may lie left of or above the client area,
    // where 0xFFFF has to read as -1 and not as 65535.
    const int x = short(LOWORD(lParam));
    const int y = short(HIWORD(lParam));

    switch (uiMsg)
    {
    case WM_SIZE:
        // Minimizing leaves the back buffer at its size and changes only the flag below.
        if (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED)
        {
            RECT rc{};
            GetClientRect(&rc);
            m_grpDevice.ResizeBackBuffer(UINT(rc.right - rc.left), UINT(rc.bottom - rc.top));
        }
        m_isMinimizedWnd = wParam == SIZE_MINIMIZED;
        break;

    case WM_CLOSE:
        // The scripts decide whether closing ends the program.
        OnPressExitKey();
        // Returning here keeps the message from the system's default handling, which would destroy
        // the window.
        return 0;

    case WM_DESTROY:
        return 0;

    case WM_ACTIVATEAPP:
        // This message carries TRUE or FALSE in wParam, and WA_ACTIVE has the same value as TRUE.
        m_isActivateWnd = wParam == WA_ACTIVE || wParam == WA_CLICKACTIVE;
        if (m_isActivateWnd)
        {
            m_SoundManager.RestoreSavedVolume();
            if (m_isWindowFullScreenEnable)
                ChangeDisplayMode(int(m_dwWidth), int(m_dwHeight), int(m_pySystem.GetBPP()));
        }
        else
        {
            m_SoundManager.MuteAndSaveVolume();
            if (m_isWindowFullScreenEnable)
                RestoreDisplayMode(hWnd, int(m_dwWidth), int(m_dwHeight));
        }
        break;

    case WM_SETCURSOR:
        // A null cursor hides the system's one, both when the cursor is switched off and when the
        // mode is not the hardware one.
        if (IsActive())
        {
            ::SetCursor(m_bCursorVisible && m_iCursorMode == CURSOR_MODE_HARDWARE ? m_hCurrentCursor : nullptr);
            return 0;
        }
        break;

    case WM_INPUTLANGCHANGE:
        return m_pyIme.WMInputLanguage(hWnd, uiMsg, wParam, lParam);

    case WM_KEYDOWN:
        RunIMEKeyDown(LOWORD(wParam));
        break;

    case WM_CHAR:
        return m_pyIme.WMChar(hWnd, uiMsg, wParam, lParam);

    case WM_SYSKEYUP:
        // Alt alone does not open the system menu.
        if (wParam == VK_MENU)
            return 0;
        break;

    case WM_IME_STARTCOMPOSITION:
        // Ends here because the default handling would open the system's composition window.
        return 1;

    case WM_IME_ENDCOMPOSITION:
        return m_pyIme.WMEndComposition(hWnd, uiMsg, wParam, lParam);

    case WM_IME_COMPOSITION:
        return m_pyIme.WMComposition(hWnd, uiMsg, wParam, lParam);

    case WM_IME_SETCONTEXT:
        // Clears the top bit and the lowest four, the show flags of the composition and candidate
        // windows; the message then goes on to the base class with the rest.
        lParam &= c_lHideImeWindows;
        break;

    case WM_IME_NOTIFY:
        return m_pyIme.WMNotify(hWnd, uiMsg, wParam, lParam);

    case WM_LBUTTONDOWN:
    {
        // A mouse-move step at the press's own position, besides the frame's: the press acts on what lies under it,
        // and the pointer may have moved since the frame polled it.
        OnMouseMove(x, y);
        // Picked before the dispatch, so that handlers of the press find what lies under this
        // point and not under the last frame's.
        PickAt(x, y);
        SetCapture();
        const DWORD dwNow = GetRunningMSec();
        // A stored time of 0 means that no press waits for its pair. After a press at 1000 ms, one
        // at 1299 pairs and one at 1300 starts a new pair.
        const bool isPaired = m_dwLButtonDownTime != 0 && dwNow - m_dwLButtonDownTime < c_dwDoubleClickTime &&
                              std::abs(int(WORD(x)) - int(m_wLButtonDownX)) < c_iDoubleClickDistance &&
                              std::abs(int(WORD(y)) - int(m_wLButtonDownY)) < c_iDoubleClickDistance;
        if (isPaired)
        {
            m_dwLButtonDownTime = 0; // a third press starts over
            OnMouseLeftButtonDoubleClick(x, y);
        }
        else
        {
            m_dwLButtonDownTime = dwNow;
            OnMouseLeftButtonDown(x, y);
        }
        m_wLButtonDownX = WORD(x);
        m_wLButtonDownY = WORD(y);
        return 0;
    }

    case WM_LBUTTONUP:
        // A release counts only while this window holds the capture that the press took.
        if (hWnd == GetCapture())
        {
            ReleaseCapture();
            PickAt(x, y);
            OnMouseLeftButtonUp(x, y);
        }
        return 0;

    case WM_RBUTTONDOWN:
        OnMouseMove(x, y);
        PickAt(x, y);
        SetCapture();
        OnMouseRightButtonDown(x, y);
        return 0;

    case WM_RBUTTONUP:
        if (hWnd == GetCapture())
        {
            ReleaseCapture();
            PickAt(x, y);
            OnMouseRightButtonUp(x, y);
        }
        return 0;

    case WM_MBUTTONDOWN:
        OnMouseMove(x, y);
        PickAt(x, y);
        SetCapture();
        OnMouseMiddleButtonDown(x, y);
        // Unlike the left and right buttons, the middle one also goes on to the base class.
        break;

    case WM_MBUTTONUP:
        if (hWnd == GetCapture())
        {
            ReleaseCapture();
            PickAt(x, y);
            OnMouseMiddleButtonUp(x, y);
        }
        break;

    case WM_MOUSEWHEEL:
        // The embedded web page scrolls itself.
        if (!WebBrowser_IsVisible())
            OnMouseWheel(short(HIWORD(wParam)));
        break;

    case WM_EXITSIZEMOVE:
    {
        RECT rc{};
        GetClientRect(&rc);
        m_grpDevice.ResizeBackBuffer(UINT(rc.right - rc.left), UINT(rc.bottom - rc.top));
        break;
    }

    default:
        break;
    }
    return CMSApplication::WindowProcedure(hWnd, uiMsg, wParam, lParam);
}

void CPythonApplication::SetCapture()
{
    ::SetCapture(GetWindowHandle());
    // One count for each press: with left and right both down it is 2, the first release leaves 1
    // and the second frees the system's capture.
    ++m_iCaptureCount;
}

void CPythonApplication::ReleaseCapture()
{
    // While another button is held the capture stays.
    if (m_iCaptureCount > 0 && --m_iCaptureCount == 0)
        ::ReleaseCapture();
}

void CPythonApplication::ChangeDisplayMode(int iWidth, int iHeight, int iBPP)
{
    DEVMODEA dm{};
    dm.dmSize = sizeof(dm);
    dm.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    dm.dmBitsPerPel = DWORD(iBPP);
    dm.dmPelsWidth = DWORD(iWidth);
    dm.dmPelsHeight = DWORD(iHeight);
    // If the mode could only come after a restart, the null call goes back to the mode stored in
    // the registry.
    if (ChangeDisplaySettingsA(&dm, CDS_FULLSCREEN) == DISP_CHANGE_RESTART)
        ChangeDisplaySettingsA(nullptr, 0);
}

void CPythonApplication::RestoreDisplayMode(HWND hWnd, int iWidth, int iHeight)
{
    // The desktop's stored mode comes back first; the window is then placed at the corner without
    // being activated, and minimized.
    ChangeDisplaySettingsA(nullptr, 0);
    SetWindowPos(hWnd, HWND_TOP, 0, 0, iWidth, iHeight, SWP_NOACTIVATE);
    ShowWindow(hWnd, SW_MINIMIZE);
}
