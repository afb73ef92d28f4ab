/*
 * Passes mouse, keyboard and IME input on to the window manager, which hands it to the windows.
 * The camera has a share in two of the handlers: a mouse move may drag it before the windows hear
 * of the move, and the wheel goes to it alone. Most of the other handlers are plain forwards,
 * called from the window procedure or the IME.
 */
#include "app/application/PythonApplication.h"
#include "platform/input/DirectInput.h"

namespace
{
CCamera* CurrentCamera()
{
    // Null without a camera manager, so callers test the result before using it.
    CCameraManager* pManager = CCameraManager::InstancePtr();
    return pManager ? pManager->GetCurrentCamera() : nullptr;
}
} // namespace

void CPythonApplication::OnMouseMove(int x, int y)
{
    // The camera is dragged only over a map.
    CCamera* pCamera = CurrentCamera();
    if (pCamera && m_pyBackground.IsMapReady())
    {
        POINT ptReturn{};
        // The pointer goes back to the drag's start only when it left it: a warp each frame would put it back over
        // a move the desktop has made but not yet reported, and that move would never be read.
        if (pCamera->Drag(x, y, &ptReturn) && (ptReturn.x != x || ptReturn.y != y))
        {
            // The windows below are given the put-back position as well, so they and the system
            // cursor agree.
            x = ptReturn.x;
            y = ptReturn.y;
            // SetCursorPos takes screen coordinates, so x and y must be copied before this call
            // converts the point in place.
            ClientToScreen(GetWindowHandle(), &ptReturn);
            SetCursorPos(ptReturn.x, ptReturn.y);
        }
    }
    RECT rc{};
    GetClientRect(&rc);
    // Refreshed before the dispatch, so the window manager handles the position against the
    // current client size.
    m_kWndMgr.SetClientSize(rc.right - rc.left, rc.bottom - rc.top);
    m_kWndMgr.DispatchMouseMove(x, y);
}

void CPythonApplication::OnMouseLeftButtonDown(int x, int y)
{
    m_kWndMgr.DispatchLeftButtonDown(x, y);
}

void CPythonApplication::OnMouseLeftButtonUp(int x, int y)
{
    m_kWndMgr.DispatchLeftButtonUp(x, y);
}

void CPythonApplication::OnMouseLeftButtonDoubleClick(int x, int y)
{
    // The windows get a second ordinary press before the double click, since the window procedure
    // calls this handler in place of OnMouseLeftButtonDown.
    m_kWndMgr.DispatchLeftButtonDown(x, y);
    m_kWndMgr.DispatchLeftButtonDoubleClick(x, y);
}

void CPythonApplication::OnMouseRightButtonDown(int x, int y)
{
    m_kWndMgr.DispatchRightButtonDown(x, y);
}

void CPythonApplication::OnMouseRightButtonUp(int x, int y)
{
    m_kWndMgr.DispatchRightButtonUp(x, y);
}

void CPythonApplication::OnMouseMiddleButtonDown(int x, int y)
{
    m_kWndMgr.DispatchMiddleButtonDown(x, y);
}

void CPythonApplication::OnMouseMiddleButtonUp(int x, int y)
{
    m_kWndMgr.DispatchMiddleButtonUp(x, y);
}

void CPythonApplication::OnMouseWheel(int nLen)
{
    // Only stored as a pending zoom here; without a camera the turn of the wheel is dropped.
    if (CCamera* pCamera = CurrentCamera())
        pCamera->SetPendingZoom(nLen);
}

void CPythonApplication::OnPressExitKey()
{
    m_kWndMgr.DispatchExitKey();
}

void CPythonApplication::OnKeyDown(int iIndex)
{
    // Escape arrives twice, first as its own event and then as an ordinary key.
    if (iIndex == DIK_ESCAPE)
        m_kWndMgr.DispatchEscapeKey();
    m_kWndMgr.DispatchKeyDown(iIndex);
}

void CPythonApplication::OnKeyUp(int iIndex)
{
    m_kWndMgr.DispatchKeyUp(iIndex);
}

void CPythonApplication::RunIMEKeyDown(WPARAM wParam)
{
    m_kWndMgr.DispatchIMEKeyDown(int(wParam));
}

void CPythonApplication::RunIMEUpdate()
{
    m_kWndMgr.DispatchIMEUpdate();
}

bool CPythonApplication::RunIMETabEvent()
{
    return m_kWndMgr.DispatchIMETab();
}

bool CPythonApplication::RunIMEReturnEvent()
{
    return m_kWndMgr.DispatchIMEReturn();
}

void CPythonApplication::RunIMEChangeCodePage()
{
    m_kWndMgr.DispatchIMEChangeCodePage();
}

void CPythonApplication::RunOpenCandidate()
{
    m_kWndMgr.DispatchIMEOpenCandidateList();
}

void CPythonApplication::RunCloseCandidate()
{
    m_kWndMgr.DispatchIMECloseCandidateList();
}

void CPythonApplication::RunOpenReading()
{
    m_kWndMgr.DispatchIMEOpenReadingWnd();
}

void CPythonApplication::RunCloseReading()
{
    m_kWndMgr.DispatchIMECloseReadingWnd();
}
