#include "ui/window/Window.h"

#include "foundation/base/Crc32.h"
#include "foundation/base/Saturate.h"
#include "foundation/log/Debug.h"
#include "foundation/python/ScriptHandles.h"
#include "ui/window/WindowManager.h"
#include "ui/window/WindowOutline.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// A copy of a children list for one walk. Script events may destroy, re-parent or raise windows while a walk runs;
// the walk keeps visiting the windows it started with, in their order. Windows are deleted only by the window
// manager's update, never during a walk, so every copied pointer stays valid. The copies share one stack, so a
// frame's walks allocate nothing once it has grown.
class CChildSnapshot
{
public:
    explicit CChildSnapshot(const UI::CWindow::TWindowContainer& c_rkChildren) : m_uBegin(ms_kStack.size())
    {
        ms_kStack.insert(ms_kStack.end(), c_rkChildren.begin(), c_rkChildren.end());
        m_uCount = c_rkChildren.size();
    }
    ~CChildSnapshot() { ms_kStack.resize(m_uBegin); }
    CChildSnapshot(const CChildSnapshot&) = delete;
    CChildSnapshot& operator=(const CChildSnapshot&) = delete;

    size_t size() const { return m_uCount; }
    UI::CWindow* operator[](size_t i) const { return ms_kStack[m_uBegin + i]; }

private:
    size_t m_uBegin;
    size_t m_uCount;
    static inline UI::CWindow::TWindowContainer ms_kStack;
};
} // namespace

namespace UI
{
DWORD CWindow::Type()
{
    static const DWORD s_dwType = GetCRC32("CWindow");
    return s_dwType;
}

CWindow::CWindow(PyObject* ppyObject)
{
    m_kHandler.Set(ppyObject);
}

CWindow::~CWindow()
{
    python::ReleaseScriptHandle(m_dwHandle);
}

void CWindow::OnRender()
{
    if (m_bShow)
        m_kHandler.Call(EVENT_ON_RENDER);
}

void CWindow::OnUpdate()
{
    if (m_bShow)
        m_kHandler.Call(EVENT_ON_UPDATE);
}

void CWindow::OnSetFocus()
{
    m_kHandler.Call(EVENT_ON_SET_FOCUS);
}

void CWindow::OnKillFocus()
{
    m_kHandler.Call(EVENT_ON_KILL_FOCUS);
}

void CWindow::OnMouseDrag(int32_t lx, int32_t ly)
{
    m_kHandler.Call(EVENT_ON_MOUSE_DRAG, lx, ly);
}

void CWindow::OnMouseOverIn()
{
    m_kHandler.Call(EVENT_ON_MOUSE_OVER_IN);
}

void CWindow::OnMouseOverOut()
{
    m_kHandler.Call(EVENT_ON_MOUSE_OVER_OUT);
}

void CWindow::OnDrop()
{
    m_kHandler.Call(EVENT_ON_DROP);
}

void CWindow::OnTop()
{
    m_kHandler.Call(EVENT_ON_TOP);
}

void CWindow::OnIMEUpdate()
{
    m_kHandler.Call(EVENT_ON_IME_UPDATE);
}

void CWindow::OnMoveWindow(int32_t lx, int32_t ly)
{
    m_kHandler.Call(EVENT_ON_MOVE_WINDOW, lx, ly);
}

bool CWindow::OnIMETab()
{
    return m_kHandler.Ask(EVENT_ON_IME_TAB);
}

bool CWindow::OnIMEReturn()
{
    return m_kHandler.Ask(EVENT_ON_IME_RETURN);
}

bool CWindow::OnIMEKeyDown(int iKey)
{
    return m_kHandler.Ask(EVENT_ON_IME_KEY_DOWN, iKey);
}

bool CWindow::OnIMEChangeCodePage()
{
    return m_kHandler.Ask(EVENT_ON_IME_CHANGE_CODE_PAGE);
}

bool CWindow::OnIMEOpenCandidateList()
{
    return m_kHandler.Ask(EVENT_ON_IME_OPEN_CANDIDATE_LIST);
}

bool CWindow::OnIMECloseCandidateList()
{
    return m_kHandler.Ask(EVENT_ON_IME_CLOSE_CANDIDATE_LIST);
}

bool CWindow::OnIMEOpenReadingWnd()
{
    return m_kHandler.Ask(EVENT_ON_IME_OPEN_READING_WND);
}

bool CWindow::OnIMECloseReadingWnd()
{
    return m_kHandler.Ask(EVENT_ON_IME_CLOSE_READING_WND);
}

bool CWindow::OnMouseLeftButtonDown()
{
    return m_kHandler.Ask(EVENT_ON_MOUSE_LEFT_BUTTON_DOWN);
}

bool CWindow::OnMouseLeftButtonUp()
{
    m_kHandler.Call(EVENT_ON_MOUSE_LEFT_BUTTON_UP);
    return true;
}

bool CWindow::OnMouseLeftButtonDoubleClick()
{
    return m_kHandler.Ask(EVENT_ON_MOUSE_LEFT_BUTTON_DOUBLE_CLICK);
}

bool CWindow::OnMouseRightButtonDown()
{
    return m_kHandler.Ask(EVENT_ON_MOUSE_RIGHT_BUTTON_DOWN);
}

bool CWindow::OnMouseRightButtonUp()
{
    return m_kHandler.Ask(EVENT_ON_MOUSE_RIGHT_BUTTON_UP);
}

bool CWindow::OnMouseRightButtonDoubleClick()
{
    return m_kHandler.Ask(EVENT_ON_MOUSE_RIGHT_BUTTON_DOUBLE_CLICK);
}

bool CWindow::OnMouseMiddleButtonDown()
{
    return m_kHandler.Ask(EVENT_ON_MOUSE_MIDDLE_BUTTON_DOWN);
}

bool CWindow::OnMouseMiddleButtonUp()
{
    return m_kHandler.Ask(EVENT_ON_MOUSE_MIDDLE_BUTTON_UP);
}

bool CWindow::OnKeyDown(int iKey)
{
    return m_kHandler.Ask(EVENT_ON_KEY_DOWN, iKey);
}

bool CWindow::OnKeyUp(int iKey)
{
    return m_kHandler.Ask(EVENT_ON_KEY_UP, iKey);
}

bool CWindow::OnPressEscapeKey()
{
    return m_kHandler.Ask(EVENT_ON_PRESS_ESCAPE_KEY);
}

bool CWindow::OnPressExitKey()
{
    return m_kHandler.Ask(EVENT_ON_PRESS_EXIT_KEY);
}

bool CWindow::IsType(DWORD dwType)
{
    return dwType == Type();
}

void CWindow::AddChild(CWindow* pWin)
{
    m_pChildList.push_back(pWin);
    pWin->m_pParent = this;
}

void CWindow::DeleteChild(CWindow* pWin)
{
    std::erase(m_pChildList, pWin);
}

void CWindow::SetTop(CWindow* pWin)
{
    if (!pWin->IsFlag(FLAG_FLOAT))
        return;
    auto it = std::find(m_pChildList.begin(), m_pChildList.end(), pWin);
    if (it == m_pChildList.end())
    {
        TraceError(" CWindow::SetTop - Failed to find child window\n");
        return;
    }
    m_pChildList.erase(it);
    m_pChildList.push_back(pWin);
    pWin->OnTop();
}

CWindow* CWindow::GetTopWindowUnderLayer()
{
    CWindow* pWin = this;
    while (pWin->m_pParent && pWin->m_pParent->IsOrdinaryWindow())
        pWin = pWin->m_pParent;
    return pWin;
}

bool CWindow::IsSelfOrAncestor(const CWindow* pWin) const
{
    for (const CWindow* p = this; p; p = p->m_pParent)
        if (p == pWin)
            return true;
    return false;
}

bool CWindow::IsShownWithParents() const
{
    for (const CWindow* p = this; p; p = p->m_pParent)
        if (!p->m_bShow)
            return false;
    return true;
}

void CWindow::SetPosition(int32_t x, int32_t y)
{
    m_x = x;
    m_y = y;
    UpdateRect();
}

void CWindow::SetSize(int32_t width, int32_t height)
{
    m_lWidth = width;
    m_lHeight = height;
    m_rect.right = SaturateAdd(m_rect.left, m_lWidth);
    m_rect.bottom = SaturateAdd(m_rect.top, m_lHeight);
}

void CWindow::SetHorizontalAlign(DWORD dwAlign)
{
    m_HorizontalAlign = dwAlign;
    UpdateRect();
}

void CWindow::SetVerticalAlign(DWORD dwAlign)
{
    m_VerticalAlign = dwAlign;
    UpdateRect();
}

bool CWindow::UpdateRect()
{
    // Positions and sizes are whatever 32-bit values the scripts set: the edges are worked out in 64 bits and
    // saturate at the 32-bit range.
    int64_t top = m_y;
    if (m_pParent)
    {
        const int64_t parentHeight = m_pParent->m_lHeight;
        switch (m_VerticalAlign)
        {
        case VERTICAL_ALIGN_CENTER:
            top = m_y + (parentHeight - m_lHeight) / 2;
            break;
        case VERTICAL_ALIGN_BOTTOM:
            top = parentHeight - m_y;
            break;
        }
        top += m_pParent->m_rect.top;
    }
    m_rect.top = SaturateInt<int32_t>(top);
    m_rect.bottom = SaturateAdd(m_rect.top, m_lHeight);

    int64_t left = m_x;
    if (m_pParent)
    {
        const int64_t parentWidth = m_pParent->m_lWidth;
        switch (m_HorizontalAlign)
        {
        case HORIZONTAL_ALIGN_CENTER:
            left = parentWidth / 2 - m_lWidth / 2 + m_x;
            break;
        case HORIZONTAL_ALIGN_RIGHT:
            left = std::abs(parentWidth) - m_x;
            break;
        }
        left += parentWidth > 0 ? m_pParent->m_rect.left : std::abs(parentWidth) + m_pParent->m_rect.right;
    }
    m_rect.left = SaturateInt<int32_t>(left);
    m_rect.right = SaturateAdd(m_rect.left, m_lWidth);

    for (CWindow* pChild : m_pChildList)
        pChild->UpdateRect();

    OnPositionChanged();
    return true;
}

void CWindow::GetLocalPosition(int32_t& rlx, int32_t& rly) const
{
    rlx = m_x;
    rly = m_y;
}

void CWindow::GetMouseLocalPosition(int32_t& rlx, int32_t& rly) const
{
    int32_t lx = 0;
    int32_t ly = 0;
    CWindowManager::Instance().GetMousePosition(lx, ly);
    rlx = SaturateSub(lx, m_rect.left);
    rly = SaturateSub(ly, m_rect.top);
}

void CWindow::SetLimitBias(int32_t lLeft, int32_t lTop, int32_t lRight, int32_t lBottom)
{
    m_limitBiasRect = {lLeft, lTop, lRight, lBottom};
}

bool CWindow::IsIn(int32_t x, int32_t y) const
{
    return x >= m_rect.left && x <= m_rect.right && y >= m_rect.top && y <= m_rect.bottom;
}

bool CWindow::IsMouseIn() const
{
    int32_t lx = 0;
    int32_t ly = 0;
    CWindowManager::Instance().GetMousePosition(lx, ly);
    return IsIn(lx, ly);
}

void CWindow::Update()
{
    if (!m_bShow)
        return;
    OnUpdate();
    CChildSnapshot kChildren(m_pChildList);
    for (size_t i = 0; i < kChildren.size(); ++i)
        kChildren[i]->Update();
}

void CWindow::Render()
{
    if (!m_bShow)
        return;
    if (ms_fnRenderListener)
        ms_fnRenderListener(*this);
    OnRender();
    if (ms_iOutlineFlag)
        RenderOutline();
    CChildSnapshot kChildren(m_pChildList);
    for (size_t i = 0; i < kChildren.size(); ++i)
        kChildren[i]->Render();
}

void CWindow::RenderOutline()
{
    RenderWindowOutline(m_rect);
}

CWindow* CWindow::PickWindow(int32_t x, int32_t y)
{
    // No script runs while picking, so the list itself is walked.
    for (auto it = m_pChildList.rbegin(); it != m_pChildList.rend(); ++it)
    {
        CWindow* pChild = *it;
        if (!pChild->IsShow())
            continue;
        if (pChild->IsFlag(FLAG_IGNORE_SIZE) || pChild->IsIn(x, y) || pChild->m_lWidth < 0)
            if (CWindow* pPicked = pChild->PickWindow(x, y))
                return pPicked;
    }
    return IsFlag(FLAG_NOT_PICK) ? nullptr : this;
}

CWindow* CWindow::PickTopWindow(int32_t x, int32_t y)
{
    for (auto it = m_pChildList.rbegin(); it != m_pChildList.rend(); ++it)
    {
        CWindow* pChild = *it;
        if (pChild->IsShow() && pChild->IsIn(x, y) && !pChild->IsFlag(FLAG_NOT_PICK))
            return pChild;
    }
    return nullptr;
}

CWindow* CWindow::RunKeyDownEvent(int iKey)
{
    if (OnKeyDown(iKey))
        return this;
    CChildSnapshot kChildren(m_pChildList);
    for (size_t i = kChildren.size(); i-- > 0;)
    {
        CWindow* pChild = kChildren[i];
        if (!pChild->IsShow())
            continue;
        if (CWindow* pFound = pChild->RunKeyDownEvent(iKey))
            return pFound;
    }
    return nullptr;
}

bool CWindow::RunKeyUpEvent(int iKey)
{
    if (OnKeyUp(iKey))
        return true;
    CChildSnapshot kChildren(m_pChildList);
    for (size_t i = kChildren.size(); i-- > 0;)
    {
        CWindow* pChild = kChildren[i];
        if (pChild->IsShow() && pChild->RunKeyUpEvent(iKey))
            return true;
    }
    return false;
}

bool CWindow::RunIMEReturnEvent()
{
    return __RunShownTreeEvent(&CWindow::OnIMEReturn, &CWindow::RunIMEReturnEvent);
}

bool CWindow::RunIMETabEvent()
{
    return __RunShownTreeEvent(&CWindow::OnIMETab, &CWindow::RunIMETabEvent);
}

bool CWindow::__RunShownTreeEvent(bool (CWindow::*pfnEvent)(), bool (CWindow::*pfnRun)())
{
    if (!IsShownWithParents())
        return false;
    if ((this->*pfnEvent)())
        return true;
    CChildSnapshot kChildren(m_pChildList);
    for (size_t i = kChildren.size(); i-- > 0;)
        if ((kChildren[i]->*pfnRun)())
            return true;
    return false;
}

bool CWindow::RunPressEscapeKeyEvent()
{
    CChildSnapshot kChildren(m_pChildList);
    for (size_t i = kChildren.size(); i-- > 0;)
    {
        CWindow* pChild = kChildren[i];
        if (pChild->IsShow() && pChild->RunPressEscapeKeyEvent())
            return true;
    }
    return OnPressEscapeKey();
}

bool CWindow::RunPressExitKeyEvent()
{
    CChildSnapshot kChildren(m_pChildList);
    for (size_t i = kChildren.size(); i-- > 0;)
    {
        CWindow* pChild = kChildren[i];
        if (pChild->RunPressExitKeyEvent())
            return true;
        if (pChild->IsShow() && pChild->OnPressExitKey())
            return true;
    }
    return false;
}

void CWindow::__DetachSubtree()
{
    for (CWindow* pChild : m_pChildList)
        pChild->__DetachSubtree();
    m_pChildList.clear();
    m_pParent = nullptr;
    ClearHandler();
    Hide();
}
} // namespace UI
