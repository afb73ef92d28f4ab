// Module wndMgr: the functions that work on any window.
#include "foundation/log/Debug.h"
#include "foundation/python/PythonString.h"
#include "foundation/python/PythonUtils.h"
#include "ui/module/WindowArgument.h"
#include "ui/module/WindowModuleFunctions.h"
#include "ui/window/WindowManager.h"

#include <strings.h>

using UI::CWindow;
using UI::CWindowManager;

namespace
{
// One row pairs the word a script uses with the flag bit it stands for.
struct SFlagName
{
    const char* c_szName;
    DWORD dwFlag;
};

// wndMgrAddFlag searches this table from the top; no word occurs twice, so the order does not
// matter. A new flag needs only a row here. "ltr" is absent because it takes a flag away instead
// of adding one.
constexpr SFlagName c_akFlagName[] = {
    {"movable", CWindow::FLAG_MOVABLE},
    {"limit", CWindow::FLAG_LIMIT},
    {"dragable", CWindow::FLAG_DRAGABLE},
    {"attach", CWindow::FLAG_ATTACH},
    {"restrict_x", CWindow::FLAG_RESTRICT_X},
    {"restrict_y", CWindow::FLAG_RESTRICT_Y},
    {"float", CWindow::FLAG_FLOAT},
    {"not_pick", CWindow::FLAG_NOT_PICK},
    {"ignore_size", CWindow::FLAG_IGNORE_SIZE},
    {"rtl", CWindow::FLAG_RTL},
};

// Functions whose only argument is the window.
template <typename F>
PyObject* WithWindow(PyObject* poArgs, F fnBody)
{
    CWindow* pWindow = nullptr;
    // A handle that resolves to no window ends the call here, so the function bodies passed in may
    // use the pointer without testing it.
    if (!GetWindowArgument(poArgs, 0, &pWindow))
        return Py_BuildException();
    return fnBody(pWindow);
}

PyObject* BuildFlag(bool bFlag)
{
    // The script gets the integer 1 or 0, not a Python bool.
    return Py_BuildValue("i", bFlag ? 1 : 0);
}
} // namespace

PyObject* wndMgrAddFlag(PyObject* poSelf, PyObject* poArgs)
{
    CWindow* pWindow = nullptr;
    std::string strFlag;
    if (!GetWindowArgument(poArgs, 0, &pWindow) || !PyTuple_GetString(poArgs, 1, &strFlag))
        return Py_BuildException();
    // An empty word is accepted silently; without this return it would match no row and be logged
    // as unknown.
    if (strFlag.empty())
        return Py_BuildNone();
    for (const SFlagName& c_rkFlag : c_akFlagName)
    {
        // Case is ignored, so "Movable" and "movable" are the same. The whole string must match:
        // "movable float" matches no row, and a script makes one call for each flag.
        if (strcasecmp(strFlag.c_str(), c_rkFlag.c_szName) == 0)
        {
            pWindow->AddFlag(c_rkFlag.dwFlag);
            return Py_BuildNone();
        }
    }
    // Left to right has no bit of its own; it is the absence of FLAG_RTL, so this word undoes an
    // earlier "rtl".
    if (strcasecmp(strFlag.c_str(), "ltr") == 0)
    {
        pWindow->RemoveFlag(CWindow::FLAG_RTL);
        return Py_BuildNone();
    }
    // An unknown word is only logged. The script gets None, as it does on success, so a misspelt
    // flag shows up in the log alone.
    TraceError("Unknown window flag %s", strFlag.c_str());
    return Py_BuildNone();
}

PyObject* wndMgrIsRTL(PyObject* poSelf, PyObject* poArgs)
{
    return WithWindow(poArgs, [](CWindow* pWindow) { return BuildFlag(pWindow->IsFlag(CWindow::FLAG_RTL)); });
}

PyObject* wndMgrSetName(PyObject* poSelf, PyObject* poArgs)
{
    CWindow* pWindow = nullptr;
    std::string strName;
    if (!GetWindowArgument(poArgs, 0, &pWindow) || !PyTuple_GetString(poArgs, 1, &strName))
        return Py_BuildException();
    // The pointer belongs to the local string and is good only during this call.
    pWindow->SetName(strName.c_str());
    return Py_BuildNone();
}

PyObject* wndMgrGetName(PyObject* poSelf, PyObject* poArgs)
{
    return WithWindow(poArgs, [](CWindow* pWindow) { return Py_BuildCodePageString(pWindow->GetName()); });
}

PyObject* wndMgrSetTop(PyObject* poSelf, PyObject* poArgs)
{
    return WithWindow(poArgs,
                      [](CWindow* pWindow)
                      {
                          // Stacking order, parent, focus, lock and pick are changed through the
                          // manager rather than on the window itself.
                          CWindowManager::Instance().SetTop(pWindow);
                          return Py_BuildNone();
                      });
}

PyObject* wndMgrShow(PyObject* poSelf, PyObject* poArgs)
{
    return WithWindow(poArgs,
                      [](CWindow* pWindow)
                      {
                          pWindow->Show();
                          return Py_BuildNone();
                      });
}

PyObject* wndMgrHide(PyObject* poSelf, PyObject* poArgs)
{
    return WithWindow(poArgs,
                      [](CWindow* pWindow)
                      {
                          pWindow->Hide();
                          return Py_BuildNone();
                      });
}

PyObject* wndMgrIsShow(PyObject* poSelf, PyObject* poArgs)
{
    return WithWindow(poArgs, [](CWindow* pWindow) { return BuildFlag(pWindow->IsShow()); });
}

PyObject* wndMgrSetParent(PyObject* poSelf, PyObject* poArgs)
{
    CWindow* pWindow = nullptr;
    CWindow* pParent = nullptr;
    // Both handles must name live windows before anything changes. As 0 is refused, this function
    // cannot be used to leave a window without a parent.
    if (!GetWindowArgument(poArgs, 0, &pWindow) || !GetWindowArgument(poArgs, 1, &pParent))
        return Py_BuildException();
    CWindowManager::Instance().SetParent(pWindow, pParent);
    return Py_BuildNone();
}

PyObject* wndMgrSetPickAlways(PyObject* poSelf, PyObject* poArgs)
{
    return WithWindow(poArgs,
                      [](CWindow* pWindow)
                      {
                          CWindowManager::Instance().SetPickAlways(pWindow);
                          return Py_BuildNone();
                      });
}

PyObject* wndMgrIsFocus(PyObject* poSelf, PyObject* poArgs)
{
    // pWindow is never null here, so when no window has the focus the answer is 0.
    return WithWindow(poArgs, [](CWindow* pWindow)
                      { return BuildFlag(pWindow == CWindowManager::Instance().GetFocusWindow()); });
}

PyObject* wndMgrSetFocus(PyObject* poSelf, PyObject* poArgs)
{
    return WithWindow(poArgs,
                      [](CWindow* pWindow)
                      {
                          CWindowManager::Instance().SetFocus(pWindow);
                          return Py_BuildNone();
                      });
}

PyObject* wndMgrKillFocus(PyObject* poSelf, PyObject* poArgs)
{
    CWindowManager& rkManager = CWindowManager::Instance();
    DWORD dwHandle = 0;
    // The raw handle is read first because GetWindowArgument answers false alike for a missing
    // handle, for 0 and for a destroyed window. Only the first two may clear any focus; a script
    // that passes the handle of a destroyed window must not take the focus from another one. An
    // argument that cannot be read as an integer counts as no window named.
    if (!PyTuple_GetInteger(poArgs, 0, &dwHandle) || dwHandle == 0)
    {
        // No window named: whatever holds the focus loses it.
        rkManager.KillFocus();
        return Py_BuildNone();
    }
    // A window named: only when it holds the focus. A handle of no live window cannot be the focus window.
    CWindow* pWindow = nullptr;
    // The successful read has to be tested before the comparison: after a failed one pWindow is
    // still null and would equal a null focus window.
    if (GetWindowArgument(poArgs, 0, &pWindow) && pWindow == rkManager.GetFocusWindow())
        rkManager.KillFocus();
    return Py_BuildNone();
}

PyObject* wndMgrLock(PyObject* poSelf, PyObject* poArgs)
{
    return WithWindow(poArgs,
                      [](CWindow* pWindow)
                      {
                          CWindowManager::Instance().LockWindow(pWindow);
                          return Py_BuildNone();
                      });
}

PyObject* wndMgrSetWindowSize(PyObject* poSelf, PyObject* poArgs)
{
    CWindow* pWindow = nullptr;
    int iWidth = 0;
    int iHeight = 0;
    // Width and height are both read before SetSize, so a call that lacks the height does not
    // change the width either. No range is checked here.
    if (!GetWindowArgument(poArgs, 0, &pWindow) || !PyTuple_GetInteger(poArgs, 1, &iWidth) ||
        !PyTuple_GetInteger(poArgs, 2, &iHeight))
        return Py_BuildException();
    pWindow->SetSize(iWidth, iHeight);
    return Py_BuildNone();
}

PyObject* wndMgrSetWindowPosition(PyObject* poSelf, PyObject* poArgs)
{
    CWindow* pWindow = nullptr;
    int ix = 0;
    int iy = 0;
    if (!GetWindowArgument(poArgs, 0, &pWindow) || !PyTuple_GetInteger(poArgs, 1, &ix) ||
        !PyTuple_GetInteger(poArgs, 2, &iy))
        return Py_BuildException();
    // Position follows the same rule as size: both coordinates or no move at all.
    pWindow->SetPosition(ix, iy);
    return Py_BuildNone();
}

PyObject* wndMgrGetWindowWidth(PyObject* poSelf, PyObject* poArgs)
{
    return WithWindow(poArgs, [](CWindow* pWindow) { return Py_BuildValue("i", pWindow->GetWidth()); });
}

PyObject* wndMgrGetWindowHeight(PyObject* poSelf, PyObject* poArgs)
{
    return WithWindow(poArgs, [](CWindow* pWindow) { return Py_BuildValue("i", pWindow->GetHeight()); });
}

PyObject* wndMgrGetWindowLocalPosition(PyObject* poSelf, PyObject* poArgs)
{
    return WithWindow(poArgs,
                      [](CWindow* pWindow)
                      {
                          // The window fills these two by reference; they start at 0 so that the
                          // returned pair is always defined.
                          int32_t lx = 0;
                          int32_t ly = 0;
                          pWindow->GetLocalPosition(lx, ly);
                          return Py_BuildValue("(ii)", lx, ly);
                      });
}

PyObject* wndMgrGetWindowGlobalPosition(PyObject* poSelf, PyObject* poArgs)
{
    return WithWindow(poArgs,
                      [](CWindow* pWindow)
                      {
                          // The left and top edges of the window's rectangle, in contrast to
                          // wndMgrGetWindowLocalPosition, which asks the window for its local
                          // pair.
                          const RECT& c_rkRect = pWindow->GetRect();
                          return Py_BuildValue("(ii)", c_rkRect.left, c_rkRect.top);
                      });
}

PyObject* wndMgrGetWindowRect(PyObject* poSelf, PyObject* poArgs)
{
    return WithWindow(poArgs,
                      [](CWindow* pWindow)
                      {
                          const RECT& c_rkRect = pWindow->GetRect();
                          // The script gets x, y, width and height, not the four edges: left 10,
                          // top 20, right 110 and bottom 50 give (10, 20, 100, 30).
                          return Py_BuildValue("(iiii)", c_rkRect.left, c_rkRect.top, c_rkRect.right - c_rkRect.left,
                                               c_rkRect.bottom - c_rkRect.top);
                      });
}

PyObject* wndMgrSetWindowHorizontalAlign(PyObject* poSelf, PyObject* poArgs)
{
    CWindow* pWindow = nullptr;
    // This aligns the window itself and works on any kind, while wndMgrSetHorizontalAlign accepts
    // only text lines and passes a signed integer.
    DWORD dwAlign = 0;
    if (!GetWindowArgument(poArgs, 0, &pWindow) || !PyTuple_GetInteger(poArgs, 1, &dwAlign))
        return Py_BuildException();
    pWindow->SetHorizontalAlign(dwAlign);
    return Py_BuildNone();
}

PyObject* wndMgrSetWindowVerticalAlign(PyObject* poSelf, PyObject* poArgs)
{
    CWindow* pWindow = nullptr;
    DWORD dwAlign = 0;
    if (!GetWindowArgument(poArgs, 0, &pWindow) || !PyTuple_GetInteger(poArgs, 1, &dwAlign))
        return Py_BuildException();
    pWindow->SetVerticalAlign(dwAlign);
    return Py_BuildNone();
}

PyObject* wndMgrGetChildCount(PyObject* poSelf, PyObject* poArgs)
{
    // The cast matters because Py_BuildValue takes variable arguments and "i" reads exactly an
    // int; a wider count passed as it is would be misread.
    return WithWindow(poArgs, [](CWindow* pWindow) { return Py_BuildValue("i", int(pWindow->GetChildCount())); });
}

PyObject* wndMgrIsPickedWindow(PyObject* poSelf, PyObject* poArgs)
{
    // Compares with the window the manager reports as the point window; with none, the answer is
    // 0.
    return WithWindow(poArgs, [](CWindow* pWindow)
                      { return BuildFlag(pWindow == CWindowManager::Instance().GetPointWindow()); });
}

PyObject* wndMgrGetMouseLocalPosition(PyObject* poSelf, PyObject* poArgs)
{
    return WithWindow(poArgs,
                      [](CWindow* pWindow)
                      {
                          int32_t lx = 0;
                          int32_t ly = 0;
                          pWindow->GetMouseLocalPosition(lx, ly);
                          return Py_BuildValue("(ii)", lx, ly);
                      });
}

PyObject* wndMgrSetLimitBias(PyObject* poSelf, PyObject* poArgs)
{
    CWindow* pWindow = nullptr;
    int iLeft = 0;
    int iRight = 0;
    int iTop = 0;
    int iBottom = 0;
    // Scripts pass left, right, top, bottom. All four must be read before the window is touched,
    // so a short call changes no side.
    if (!GetWindowArgument(poArgs, 0, &pWindow) || !PyTuple_GetInteger(poArgs, 1, &iLeft) ||
        !PyTuple_GetInteger(poArgs, 2, &iRight) || !PyTuple_GetInteger(poArgs, 3, &iTop) ||
        !PyTuple_GetInteger(poArgs, 4, &iBottom))
        return Py_BuildException();
    // The order changes here, top moving ahead of right: script values 1, 2, 3, 4 arrive as 1, 3,
    // 2, 4. Passing them straight through would swap right and top.
    pWindow->SetLimitBias(iLeft, iTop, iRight, iBottom);
    return Py_BuildNone();
}

PyObject* wndMgrUpdateRect(PyObject* poSelf, PyObject* poArgs)
{
    return WithWindow(poArgs,
                      [](CWindow* pWindow)
                      {
                          pWindow->UpdateRect();
                          return Py_BuildNone();
                      });
}
