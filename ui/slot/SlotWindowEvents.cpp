// The slot window's mouse events and the slot events they give its script object.
#include "foundation/python/PythonUtils.h"
#include "ui/slot/SlotWindow.h"
#include "ui/window/WindowManager.h"

namespace UI
{
// The handler is held in a local for the length of the call, and a window without one drops the
// event silently. The "(i)" format builds a one-element tuple, so the script method receives the
// slot number as its only argument.
void CSlotWindow::__CallScript(const char* c_szMethod, int32_t iSlotNumber)
{
    python::PyObjectPtr handler(m_kHandler.GetObject());
    if (!handler)
        return;
    PyCallMethod(handler.get(), c_szMethod, Py_BuildValue("(i)", iSlotNumber));
}

void CSlotWindow::OnSelectEmptySlot(int32_t iSlotNumber)
{
    __CallScript("OnSelectEmptySlot", iSlotNumber);
}

void CSlotWindow::OnSelectItemSlot(int32_t iSlotNumber)
{
    __CallScript("OnSelectItemSlot", iSlotNumber);
    // Asked after the script call because the handler may itself have attached the item's icon to
    // the cursor. The hover then ends at once instead of lasting while the icon is carried.
    if (CWindowManager::Instance().IsAttaching())
        OnOverOutItem();
}

void CSlotWindow::OnUnselectEmptySlot(int32_t iSlotNumber)
{
    __CallScript("OnUnselectEmptySlot", iSlotNumber);
}

void CSlotWindow::OnUnselectItemSlot(int32_t iSlotNumber)
{
    __CallScript("OnUnselectItemSlot", iSlotNumber);
}

void CSlotWindow::OnUseSlot()
{
    TSlot* pSlot = FindSlotUnderMouse();
    if (pSlot && pSlot->isItem)
        __CallScript("OnUseSlot", pSlot->iSlotNumber);
}

// Returns true whenever the slot holds an item, even if no event was sent; OnMouseHover relies on
// that to keep the hover alive. Hovering slot 5 repeatedly sends OnOverInItem(5) once, and moving
// straight to slot 7 sends OnOverInItem(7) with no OnOverOutItem between them.
bool CSlotWindow::OnOverInItem(int32_t iSlotNumber)
{
    TSlot* pSlot = GetSlotPointer(iSlotNumber);
    if (!pSlot || !pSlot->isItem)
        return false;
    if (iSlotNumber != m_iOverInSlotNumber)
    {
        // Stored before the script runs, so a hover on the same slot raised from inside the
        // handler does not send the event again.
        m_iOverInSlotNumber = iSlotNumber;
        __CallScript("OnOverInItem", iSlotNumber);
    }
    return true;
}

void CSlotWindow::OnOverOutItem()
{
    // -1 means no slot is hovered. This guard lets OnMouseHover call here on each miss while the
    // script hears of the end only once.
    if (m_iOverInSlotNumber == -1)
        return;
    m_iOverInSlotNumber = -1;
    python::PyObjectPtr handler(m_kHandler.GetObject());
    if (handler)
        PyCallMethod(handler.get(), "OnOverOutItem", Py_BuildValue("()"));
}

// Gives the mouse position relative to the window's top left corner: mouse x 350 over a window
// whose left is 300 gives 50. The subtraction is done in 64 bits so that it cannot overflow.
void CSlotWindow::GetMouseSlotPosition(int32_t* pix, int32_t* piy) const
{
    int32_t x = 0;
    int32_t y = 0;
    CWindowManager::Instance().GetMousePosition(x, y);
    *pix = int32_t(int64_t(x) - m_rect.left);
    *piy = int32_t(int64_t(y) - m_rect.top);
}

// The first match in list order wins where rectangles overlap. The result points at the list's own
// element, so it must not be kept across a change to m_SlotList.
CSlotWindow::TSlot* CSlotWindow::__FindSlotAtMouse(bool isItemSize)
{
    int32_t x = 0;
    int32_t y = 0;
    GetMouseSlotPosition(&x, &y);
    for (TSlot& rSlot : m_SlotList)
        if (isItemSize ? rSlot.IsInItemRect(x, y) : rSlot.IsInRect(x, y))
            return &rSlot;
    return nullptr;
}

CSlotWindow::TSlot* CSlotWindow::FindSlotUnderMouse()
{
    return __FindSlotAtMouse(true);
}

CSlotWindow::TSlot* CSlotWindow::FindSlotUnderMousePlain()
{
    return __FindSlotAtMouse(false);
}

void CSlotWindow::OnMouseOverOut()
{
    OnOverOutItem();
}

void CSlotWindow::OnMouseHover()
{
    // The hover ends in three cases: another window is under the cursor, no slot is hit, or the
    // slot hit has no item.
    if (CWindowManager::Instance().GetPointWindow() == this)
        if (TSlot* pSlot = FindSlotUnderMouse())
            if (OnOverInItem(pSlot->iSlotNumber))
                return;
    OnOverOutItem();
}

bool CSlotWindow::OnMouseLeftButtonDown()
{
    TSlot* pSlot = FindSlotUnderMouse();
    if (!pSlot)
    {
        CWindowManager::Instance().DeattachIcon();
        return true;
    }
    // A locked item is reported as an empty slot, so the script never gets OnSelectItemSlot for it
    // from a press.
    if (!pSlot->isItem || pSlot->IsLocked())
        OnSelectEmptySlot(pSlot->iSlotNumber);
    else
        OnSelectItemSlot(pSlot->iSlotNumber);
    return true;
}

bool CSlotWindow::OnMouseLeftButtonUp()
{
    CWindowManager& rManager = CWindowManager::Instance();
    // Only the end of a drag is handled here; in other cases false is returned and nothing
    // changes.
    if (!rManager.IsAttaching() || !rManager.IsDragging() || !IsMouseIn())
        return false;
    CWindow* pPointWindow = rManager.GetPointWindow();
    if (!pPointWindow || !pPointWindow->IsType(Type()))
        return false;

    // The type check above is what makes this cast valid. From here on the window under the cursor
    // is used, so a drop on another slot window reaches that window's script and not this one's.
    CSlotWindow* pSlotWindow = static_cast<CSlotWindow*>(pPointWindow);
    TSlot* pSlot = pSlotWindow->FindSlotUnderMouse();
    if (!pSlot)
        rManager.DeattachIcon();
    else if (pSlot->isItem)
        pSlotWindow->OnSelectItemSlot(pSlot->iSlotNumber);
    else
        pSlotWindow->OnSelectEmptySlot(pSlot->iSlotNumber);
    return true;
}

bool CSlotWindow::OnMouseLeftButtonDoubleClick()
{
    OnUseSlot();
    return true;
}

bool CSlotWindow::OnMouseRightButtonDown()
{
    if (TSlot* pSlot = FindSlotUnderMouse())
    {
        if (pSlot->isItem)
            OnUnselectItemSlot(pSlot->iSlotNumber);
        else
            OnUnselectEmptySlot(pSlot->iSlotNumber);
    }
    return true;
}
} // namespace UI
