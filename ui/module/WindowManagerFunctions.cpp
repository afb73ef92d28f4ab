// Module wndMgr: the functions on the window manager as a whole.
#include "foundation/python/PythonUtils.h"
#include "ui/module/WindowArgument.h"
#include "ui/module/WindowModuleFunctions.h"
#include "ui/window/WindowManager.h"

#include <string>

using UI::CWindowManager;

// The function reads its one argument into poHandler and leaves before touching the manager when
// that fails, so the handler set earlier stays in place.
PyObject* wndMgrSetMouseHandler(PyObject* poSelf, PyObject* poArgs)
{
    PyObject* poHandler = nullptr;
    if (!PyTuple_GetObject(poArgs, 0, &poHandler))
        return Py_BuildException();
    CWindowManager::Instance().SetMouseHandler(poHandler);
    return Py_BuildNone();
}

PyObject* wndMgrSetScreenSize(PyObject* poSelf, PyObject* poArgs)
{
    int iWidth = 0;
    int iHeight = 0;
    // The manager is called once both numbers are read, so a call with a width but no readable
    // height leaves the old size whole.
    if (!PyTuple_GetInteger(poArgs, 0, &iWidth) || !PyTuple_GetInteger(poArgs, 1, &iHeight))
        return Py_BuildException();
    CWindowManager::Instance().SetScreenSize(iWidth, iHeight);
    return Py_BuildNone();
}

PyObject* wndMgrGetScreenWidth(PyObject* poSelf, PyObject* poArgs)
{
    // The format "i" takes a C int from a variable argument list, where the compiler converts
    // nothing to fit, so the getter's type and the format must change together.
    return Py_BuildValue("i", CWindowManager::Instance().GetScreenWidth());
}

PyObject* wndMgrGetScreenHeight(PyObject* poSelf, PyObject* poArgs)
{
    return Py_BuildValue("i", CWindowManager::Instance().GetScreenHeight());
}

PyObject* wndMgrAttachIcon(PyObject* poSelf, PyObject* poArgs)
{
    DWORD dwType = 0;
    DWORD dwIndex = 0;
    DWORD dwSlotNumber = 0;
    BYTE byWidth = 0;
    BYTE byHeight = 0;
    // The order is type, index, slot number, width, height. The last two are read as bytes, the
    // type CGridSlotLayout::CollectCoveredCells takes for an item's size in cells.
    if (!PyTuple_GetInteger(poArgs, 0, &dwType) || !PyTuple_GetInteger(poArgs, 1, &dwIndex) ||
        !PyTuple_GetInteger(poArgs, 2, &dwSlotNumber) || !PyTuple_GetByte(poArgs, 3, &byWidth) ||
        !PyTuple_GetByte(poArgs, 4, &byHeight))
        return Py_BuildException();
    CWindowManager::Instance().AttachIcon(dwType, dwIndex, dwSlotNumber, byWidth, byHeight);
    return Py_BuildNone();
}

PyObject* wndMgrDeattachIcon(PyObject* poSelf, PyObject* poArgs)
{
    CWindowManager::Instance().DeattachIcon();
    return Py_BuildNone();
}

PyObject* wndMgrSetAttachingFlag(PyObject* poSelf, PyObject* poArgs)
{
    bool bFlag = false;
    if (!PyTuple_GetBoolean(poArgs, 0, &bFlag))
        return Py_BuildException();
    CWindowManager::Instance().SetAttachingFlag(bFlag);
    return Py_BuildNone();
}

PyObject* wndMgrGetAspect(PyObject* poSelf, PyObject* poArgs)
{
    return Py_BuildValue("f", CWindowManager::Instance().GetAspect());
}

PyObject* wndMgrOnceIgnoreMouseLeftButtonUpEvent(PyObject* poSelf, PyObject* poArgs)
{
    CWindowManager::Instance().OnceIgnoreMouseLeftButtonUpEvent();
    return Py_BuildNone();
}

PyObject* wndMgrRegister(PyObject* poSelf, PyObject* poArgs)
{
    PyObject* poHandler = nullptr;
    std::string strLayer;
    if (!PyTuple_GetObject(poArgs, 0, &poHandler) || !PyTuple_GetString(poArgs, 1, &strLayer))
        return Py_BuildException();
    // The layer name is passed as a pointer into strLayer, which is valid only until this function
    // returns.
    UI::CWindow* pWindow = CWindowManager::Instance().Register(poHandler, strLayer.c_str());
    // A refused registration is reported to the script as None, not as an exception, so scripts
    // have to test the result before using it as a handle.
    if (!pWindow)
        return Py_BuildNone();
    // Scripts hold a number, never the pointer. The unsigned conversion keeps a handle with its
    // top bit set from turning negative, as the format "i" would make it.
    return PyLong_FromUnsignedLong(pWindow->GetHandle());
}

PyObject* wndMgrDestroy(PyObject* poSelf, PyObject* poArgs)
{
    UI::CWindow* pWindow = nullptr;
    // pWindow is used only after the argument has been resolved to a window, so a failed lookup
    // never reaches DestroyWindow.
    if (!GetWindowArgument(poArgs, 0, &pWindow))
        return Py_BuildException();
    CWindowManager::Instance().DestroyWindow(pWindow);
    return Py_BuildNone();
}

PyObject* wndMgrUnlock(PyObject* poSelf, PyObject* poArgs)
{
    CWindowManager::Instance().UnlockWindow();
    return Py_BuildNone();
}

PyObject* wndMgrGetMousePosition(PyObject* poSelf, PyObject* poArgs)
{
    int32_t lx = 0;
    int32_t ly = 0;
    CWindowManager::Instance().GetMousePosition(lx, ly);
    return Py_BuildValue("(ii)", lx, ly);
}

PyObject* wndMgrIsDragging(PyObject* poSelf, PyObject* poArgs)
{
    return Py_BuildValue("i", CWindowManager::Instance().IsDragging() ? 1 : 0);
}

PyObject* wndMgrSetOutlineFlag(PyObject* poSelf, PyObject* poArgs)
{
    int iFlag = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iFlag))
        return Py_BuildException();
    // The flag goes to a static function of CWindow, so it belongs to no single window.
    UI::CWindow::SetOutlineFlag(iFlag);
    return Py_BuildNone();
}

PyObject* wndMgrShowOverInWindowName(PyObject* poSelf, PyObject* poArgs)
{
    int iFlag = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iFlag))
        return Py_BuildException();
    // Any nonzero number switches the trace on: 2 and -1 both give true, 0 gives false.
    CWindowManager::Instance().SetOverInWindowNameTrace(iFlag != 0);
    return Py_BuildNone();
}
