// The window manager's dispatch of mouse, keyboard and input-method events. After every script event the state is
// read again from the members: the script may have destroyed, focused or locked windows meanwhile.
#include "foundation/log/Debug.h"
#include "platform/Clock.h"
#include "ui/window/WindowManager.h"

namespace UI
{
// Arms a single skip. Called at 10000, it swallows a release at 10300; one at 10500 is handled.
// The first release clears the flag in either case.
void CWindowManager::OnceIgnoreMouseLeftButtonUpEvent()
{
    m_bOnceIgnoreMouseLeftButtonUpEventFlag = true;
    m_dwOnceIgnoreMouseLeftButtonUpEventTime = timeGetTime() + c_dwOnceIgnoreTime;
}

CWindow* CWindowManager::__PickWindow()
{
    // A lock shuts out all other windows, the always-picked ones included.
    if (m_pLockWindow)
        return m_pLockWindow->PickWindow(m_lMouseX, m_lMouseY);

    // The first match in list order wins, and the listed window itself is returned, not a child of
    // it.
    for (CWindow* pWin : m_PickAlwaysWindowList)
        if (pWin->IsShownWithParents() && pWin->IsIn(m_lMouseX, m_lMouseY))
            return pWin;

    // Backwards through the layer names, so CURTAIN is asked first and GAME last. A layer that
    // returns only itself counts as a miss, which lets the cursor reach the layers below.
    for (auto it = m_LayerWindowList.rbegin(); it != m_LayerWindowList.rend(); ++it)
    {
        CWindow* pLayer = it->get();
        CWindow* pPicked = pLayer->PickWindow(m_lMouseX, m_lMouseY);
        if (pPicked && pPicked != pLayer)
            return pPicked;
    }
    return nullptr;
}

// A click raises windows of the "UI" layer only, and none while a lock is held.
void CWindowManager::__SetTopUIWindow()
{
    if (m_pLockWindow)
        return;
    if (CWindow* pTop = GetLayer("UI")->PickTopWindow(m_lMouseX, m_lMouseY))
        SetTop(pTop);
}

// A focus window hidden by itself or by a parent keeps the focus, but callers of this method treat
// it as absent.
CWindow* CWindowManager::__GetUsableFocusWindow() const
{
    return m_pActiveWindow && m_pActiveWindow->IsShownWithParents() ? m_pActiveWindow : nullptr;
}

// The lock window is returned without the visibility test applied to the focus window.
CWindow* CWindowManager::__GetLockOrUsableFocusWindow() const
{
    return m_pLockWindow ? m_pLockWindow : __GetUsableFocusWindow();
}

// The press steps shared by the left and right button: raise, store the position, take the window under the
// cursor (its top window under a layer when it is attached) and capture it unless it refuses.
CWindow* CWindowManager::__PressButton(int32_t x, int32_t y, CWindow** ppCaptureWindow)
{
    __SetTopUIWindow();
    SetMousePosition(x, y);

    // This is the window the last DispatchMouseMove settled on; a press does not pick again.
    CWindow* pWin = m_pPointWindow;
    if (!pWin)
        return nullptr;
    // Pressing an attached title bar therefore captures the whole board, and a drag moves the
    // board.
    if (pWin->IsFlag(CWindow::FLAG_ATTACH))
        pWin = pWin->GetTopWindowUnderLayer();
    // A window that refuses capture is still returned and gets the button-down event.
    if (!pWin->IsFlag(CWindow::FLAG_NOT_CAPTURE))
        *ppCaptureWindow = pWin;
    return pWin;
}

void CWindowManager::DispatchMouseMove(int32_t x, int32_t y)
{
    if (m_bAttachingFlag)
    {
        if (x > m_lWidth)
            x = m_lWidth;
        if (y > m_lHeight)
            y = m_lHeight;
    }
    // Must come before the pick, which reads the stored position.
    SetMousePosition(x, y);
    CWindow* pPickedWindow = __PickWindow();

    if (m_bShowOverInWindowName && pPickedWindow && pPickedWindow->GetName() != m_strLastOverInWindowName)
    {
        Tracef(" OverInWindowName [%s]\n", pPickedWindow->GetName().c_str());
        m_strLastOverInWindowName = pPickedWindow->GetName();
    }

    if (CWindow* pLeft = m_pLeftCaptureWindow)
    {
        if (pLeft->IsFlag(CWindow::FLAG_MOVABLE))
        {
            // The grab offset keeps the window under the same point of the cursor, and the
            // parent's corner turns the result into a local position: mouse 300, offset 20 and
            // parent left 100 give 180.
            int32_t lx = m_lMouseX - m_lDragX;
            int32_t ly = m_lMouseY - m_lDragY;
            if (CWindow* pParent = pLeft->GetParent())
            {
                lx -= pParent->GetRect().left;
                ly -= pParent->GetRect().top;
            }
            int32_t lOldX = 0;
            int32_t lOldY = 0;
            pLeft->GetLocalPosition(lOldX, lOldY);
            // A restricted axis keeps its old local value, so the window slides along the other
            // one only.
            if (pLeft->IsFlag(CWindow::FLAG_RESTRICT_X))
                lx = lOldX;
            if (pLeft->IsFlag(CWindow::FLAG_RESTRICT_Y))
                ly = lOldY;
            if (pLeft->IsFlag(CWindow::FLAG_LIMIT))
            {
                // On a screen 800 wide with no bias, a window 200 wide dragged to 650 would end at
                // 850, so it is put back to 600. The left and top bounds are tested first.
                const RECT& c_rkBias = pLeft->GetLimitBias();
                if (lx < c_rkBias.left)
                    lx = c_rkBias.left;
                else if (lx + pLeft->GetWidth() >= m_lWidth - c_rkBias.right)
                    lx = m_lWidth - c_rkBias.right - pLeft->GetWidth();
                if (ly < c_rkBias.top)
                    ly = c_rkBias.top;
                else if (ly + pLeft->GetHeight() >= m_lHeight - c_rkBias.bottom)
                    ly = m_lHeight - c_rkBias.bottom - pLeft->GetHeight();
            }
            // Moved before the event, so the script already finds the window at its new place.
            pLeft->SetPosition(lx, ly);
            pLeft->OnMoveWindow(lx, ly);
        }
        else if (pLeft->IsFlag(CWindow::FLAG_DRAGABLE))
        {
            // The window itself stays put; its script gets the position the drag would give it, in
            // screen units and not relative to the parent.
            pLeft->OnMouseDrag(m_lMouseX - m_lDragX, m_lMouseY - m_lDragY);
        }
    }

    if (pPickedWindow != m_pPointWindow)
    {
        if (CWindow* pOld = m_pPointWindow)
            pOld->OnMouseOverOut();
        // The drag events or OnMouseOverOut may have destroyed the picked window. Its flag can
        // still be read because the memory lasts until the next Update.
        m_pPointWindow = __Keep(pPickedWindow);
        if (m_pPointWindow)
            m_pPointWindow->OnMouseOverIn();
    }

    // Sent on every move, not just on entry. The member is read again because OnMouseOverIn may
    // have destroyed the window, which sets it to null.
    if (m_pPointWindow)
        m_pPointWindow->OnMouseHover();
}

void CWindowManager::DispatchLeftButtonDown(int32_t x, int32_t y)
{
    CWindow* pWin = __PressButton(x, y, &m_pLeftCaptureWindow);
    if (!pWin)
        return;
    // Where inside the window it was grabbed: left edge 100 and a press at 120 give 20.
    // DispatchMouseMove subtracts this while dragging.
    m_lDragX = m_lMouseX - pWin->GetRect().left;
    m_lDragY = m_lMouseY - pWin->GetRect().top;
    // The origin for IsDragging, stored before the event so the handler can already ask.
    m_lPickedX = m_lMouseX;
    m_lPickedY = m_lMouseY;
    pWin->OnMouseLeftButtonDown();
}

void CWindowManager::DispatchLeftButtonUp(int32_t x, int32_t y)
{
    if (m_bOnceIgnoreMouseLeftButtonUpEventFlag)
    {
        m_bOnceIgnoreMouseLeftButtonUpEventFlag = false;
        if (timeGetTime() < m_dwOnceIgnoreMouseLeftButtonUpEventTime)
            return;
    }
    SetMousePosition(x, y);

    // The window that took the press is asked first. If it declines, the window under the cursor
    // gets the release, so a drag can end on another window.
    CWindow* pLeft = m_pLeftCaptureWindow;
    if (!pLeft || !pLeft->OnMouseLeftButtonUp())
        if (CWindow* pPoint = m_pPointWindow)
            pPoint->OnMouseLeftButtonUp();
    m_pLeftCaptureWindow = nullptr;
}

void CWindowManager::DispatchLeftButtonDoubleClick(int32_t x, int32_t y)
{
    SetMousePosition(x, y);
    if (CWindow* pPoint = m_pPointWindow)
        pPoint->OnMouseLeftButtonDoubleClick();
}

void CWindowManager::DispatchRightButtonDown(int32_t x, int32_t y)
{
    if (CWindow* pWin = __PressButton(x, y, &m_pRightCaptureWindow))
        pWin->OnMouseRightButtonDown();
}

void CWindowManager::DispatchRightButtonUp(int32_t x, int32_t y)
{
    // A captured window that answers true ends the release here and the attached icon stays.
    // Otherwise the window under the cursor is told and the icon is detached.
    if (CWindow* pRight = m_pRightCaptureWindow)
        if (pRight->OnMouseRightButtonUp())
        {
            m_pRightCaptureWindow = nullptr;
            return;
        }
    if (CWindow* pPoint = m_pPointWindow)
        pPoint->OnMouseRightButtonUp();
    m_pRightCaptureWindow = nullptr;
    DeattachIcon();
}

void CWindowManager::DispatchMiddleButtonDown(int32_t x, int32_t y)
{
    SetMousePosition(x, y);
    // Unlike the other two buttons, the middle one raises nothing and ignores the attach and
    // capture flags.
    m_pMiddleCaptureWindow = m_pPointWindow;
    if (CWindow* pMiddle = m_pMiddleCaptureWindow)
        pMiddle->OnMouseMiddleButtonDown();
}

void CWindowManager::DispatchMiddleButtonUp(int32_t x, int32_t y)
{
    SetMousePosition(x, y);
    CWindow* pMiddle = m_pMiddleCaptureWindow;
    if (!pMiddle || !pMiddle->OnMouseMiddleButtonUp())
        if (CWindow* pPoint = m_pPointWindow)
            pPoint->OnMouseMiddleButtonUp();
    m_pMiddleCaptureWindow = nullptr;
}

void CWindowManager::DispatchKeyDown(int iKey)
{
    // An existing entry is kept: while a key repeats, the window that took its first key-down keeps it.
    if (CWindow* pLock = m_pLockWindow)
    {
        // The answer is ignored: under a lock no key reaches the focus window or the tree, whether
        // the lock window used it or not.
        pLock->OnKeyDown(iKey);
        if (__Keep(pLock))
            m_KeyCaptureWindowMap.emplace(iKey, pLock);
        return;
    }

    CWindow* pFocus = m_pActiveWindow;
    if (pFocus && pFocus->IsShow() && pFocus->OnKeyDown(iKey))
    {
        // The handler may have destroyed its own window; recording it then would leave a pointer
        // that __ForgetWindow has already passed over.
        if (__Keep(pFocus))
            m_KeyCaptureWindowMap.emplace(iKey, pFocus);
        return;
    }

    if (CWindow* pFound = __Keep(m_pRootWindow->RunKeyDownEvent(iKey)))
        m_KeyCaptureWindowMap.emplace(iKey, pFound);
}

void CWindowManager::DispatchKeyUp(int iKey)
{
    // The release goes to the window that took the press, even if the focus or lock has changed
    // since.
    auto it = m_KeyCaptureWindowMap.find(iKey);
    if (it != m_KeyCaptureWindowMap.end())
    {
        CWindow* pWin = it->second;
        // Erased before the event: a handler that destroys the window makes __ForgetWindow erase
        // its entries too, which would invalidate the iterator.
        m_KeyCaptureWindowMap.erase(it);
        if (pWin)
            pWin->OnKeyUp(iKey);
        return;
    }

    if (CWindow* pLock = m_pLockWindow)
    {
        pLock->OnKeyUp(iKey);
        return;
    }

    if (CWindow* pFocus = m_pActiveWindow)
        if (pFocus->OnKeyUp(iKey))
            return;
    m_pRootWindow->RunKeyUpEvent(iKey);
}

void CWindowManager::DispatchEscapeKey()
{
    if (CWindow* pLock = m_pLockWindow)
    {
        pLock->OnPressEscapeKey();
        return;
    }
    // The focus window is not asked first here, unlike for the exit key.
    m_pRootWindow->RunPressEscapeKeyEvent();
}

void CWindowManager::DispatchExitKey()
{
    if (CWindow* pLock = m_pLockWindow)
    {
        pLock->OnPressExitKey();
        return;
    }
    if (CWindow* pFocus = m_pActiveWindow)
        if (pFocus->OnPressExitKey())
            return;
    m_pRootWindow->RunPressExitKeyEvent();
}

void CWindowManager::DispatchIMEUpdate()
{
    if (CWindow* pWin = __GetLockOrUsableFocusWindow())
        pWin->OnIMEUpdate();
}

bool CWindowManager::DispatchIMETab()
{
    if (CWindow* pLock = m_pLockWindow)
        return pLock->OnIMETab();

    if (CWindow* pFocus = __GetUsableFocusWindow())
        if (pFocus->OnIMETab())
            return true;
    if (m_pRootWindow->RunIMETabEvent())
        return true;
    if (m_ActiveWindowList.empty())
        return false;

    // Cycle through the focus history, oldest first.
    CWindow* pWin = m_ActiveWindowList.front();
    // SetFocus takes the window out of the history and appends the current one. With mail focused
    // and chat, trade remembered, chat gets the focus and trade, mail remain, so repeated tabs
    // visit them all.
    SetFocus(pWin);

    CWindow* pGameLayer = GetLayer("GAME");
    CWindow* pStep = pWin;
    // Climbs to the ancestor directly under the GAME layer and raises it there. For a window of
    // another layer the walk runs out of parents and raises nothing; the bound of 20 limits the
    // climb.
    for (int i = 0; i < 20 && pStep; ++i, pStep = pStep->GetParent())
    {
        if (pStep->GetParent() == pGameLayer)
        {
            pGameLayer->SetTop(pStep);
            break;
        }
    }
    return true;
}

bool CWindowManager::DispatchIMEReturn()
{
    if (CWindow* pLock = m_pLockWindow)
        return pLock->OnIMEReturn();
    if (CWindow* pFocus = __GetUsableFocusWindow())
        if (pFocus->OnIMEReturn())
            return true;
    return m_pRootWindow->RunIMEReturnEvent();
}

void CWindowManager::DispatchIMEChangeCodePage()
{
    // Goes to the focus window even while another window holds the lock, unlike the list and
    // reading events below.
    if (CWindow* pFocus = __GetUsableFocusWindow())
        pFocus->OnIMEChangeCodePage();
}

void CWindowManager::DispatchIMEOpenCandidateList()
{
    if (CWindow* pWin = __GetLockOrUsableFocusWindow())
        pWin->OnIMEOpenCandidateList();
}

void CWindowManager::DispatchIMECloseCandidateList()
{
    if (CWindow* pWin = __GetLockOrUsableFocusWindow())
        pWin->OnIMECloseCandidateList();
}

void CWindowManager::DispatchIMEOpenReadingWnd()
{
    if (CWindow* pWin = __GetLockOrUsableFocusWindow())
        pWin->OnIMEOpenReadingWnd();
}

void CWindowManager::DispatchIMECloseReadingWnd()
{
    if (CWindow* pWin = __GetLockOrUsableFocusWindow())
        pWin->OnIMECloseReadingWnd();
}

// Records no key capture and never asks the tree: without a lock or a visible focus window the key
// goes nowhere.
void CWindowManager::DispatchIMEKeyDown(int iKey)
{
    if (CWindow* pLock = m_pLockWindow)
        pLock->OnKeyDown(iKey);
    else if (CWindow* pFocus = __GetUsableFocusWindow())
        pFocus->OnIMEKeyDown(iKey);
}
} // namespace UI
