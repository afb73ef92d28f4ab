// Module app: the cursor and the keyboard state.
#include "app/module/AppModule.h"
#include "app/module/AppModuleApplication.h"
#include "foundation/python/PythonUtils.h"
#include "ui/window/WindowManager.h"

namespace
{
using app_module::Application;

// Asks the window manager, not the application, for the position. Without a manager the zeros
// stand and the script gets (0, 0), which it cannot tell from a real position in the corner.
PyObject* appGetCursorPosition(PyObject*, PyObject*)
{
    int32_t x = 0;
    int32_t y = 0;
    if (UI::CWindowManager* pManager = UI::CWindowManager::InstancePtr())
        pManager->GetMousePosition(x, y);
    // The casts make the arguments the int that the "i" format reads from the variable argument
    // list.
    return Py_BuildValue("ii", int(x), int(y));
}

// The application decides which numbers are valid. A refused number raises an exception naming it,
// so a script cannot miss the failure as it could with a returned 0.
PyObject* appSetCursor(PyObject*, PyObject* poArgs)
{
    int iCursorNum = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iCursorNum))
        return Py_BuildException();
    CPythonApplication* pApp = Application();
    if (!pApp)
        return nullptr;
    if (!pApp->SetCursorNum(iCursorNum))
        return Py_BuildException("Wrong Cursor Name [%d]", iCursorNum);
    return Py_BuildNone();
}

PyObject* appGetCursor(PyObject*, PyObject*)
{
    CPythonApplication* pApp = Application();
    return pApp ? Py_BuildValue("i", pApp->GetCursorNum()) : nullptr;
}

// Differs from appHideCursor only in the first argument; both pass false as the second. Keep that
// argument the same in the pair when changing one.
PyObject* appShowCursor(PyObject*, PyObject*)
{
    CPythonApplication* pApp = Application();
    if (!pApp)
        return nullptr;
    pApp->SetCursorVisible(TRUE, false);
    return Py_BuildNone();
}

PyObject* appHideCursor(PyObject*, PyObject*)
{
    CPythonApplication* pApp = Application();
    if (!pApp)
        return nullptr;
    pApp->SetCursorVisible(FALSE, false);
    return Py_BuildNone();
}

// Compares with TRUE, which is 1, so a nonzero value other than 1 would be reported as 0.
PyObject* appIsShowCursor(PyObject*, PyObject*)
{
    CPythonApplication* pApp = Application();
    return pApp ? Py_BuildValue("i", pApp->GetCursorVisible() == TRUE ? 1 : 0) : nullptr;
}

PyObject* appIsLiarCursorOn(PyObject*, PyObject*)
{
    CPythonApplication* pApp = Application();
    return pApp ? Py_BuildValue("i", pApp->IsLiarCursorOn() ? 1 : 0) : nullptr;
}

// Scripts choose the mode by calling one of two functions without arguments, so no mode number
// passes through Python and none has to be checked.
PyObject* appSetSoftwareCursor(PyObject*, PyObject*)
{
    CPythonApplication* pApp = Application();
    if (!pApp)
        return nullptr;
    pApp->SetCursorMode(CPythonApplication::CURSOR_MODE_SOFTWARE);
    return Py_BuildNone();
}

PyObject* appSetHardwareCursor(PyObject*, PyObject*)
{
    CPythonApplication* pApp = Application();
    if (!pApp)
        return nullptr;
    pApp->SetCursorMode(CPythonApplication::CURSOR_MODE_HARDWARE);
    return Py_BuildNone();
}

// The key number goes to the application as given, and the answer is 1 or 0. A null application
// fails the call instead of reporting the key as up.
PyObject* appIsPressed(PyObject*, PyObject* poArgs)
{
    int iKey = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iKey))
        return Py_BuildException();
    CPythonApplication* pApp = Application();
    return pApp ? Py_BuildValue("i", pApp->IsPressed(iKey) ? 1 : 0) : nullptr;
}

// Each row ties a script's name to its handler, and scripts depend on the names. The table has no
// closing null row, so its length must come from the span below.
const PyMethodDef c_aAppCursorMethods[] = {
    {"GetCursorPosition", appGetCursorPosition, METH_VARARGS, nullptr},
    {"IsPressed", appIsPressed, METH_VARARGS, nullptr},
    {"SetCursor", appSetCursor, METH_VARARGS, nullptr},
    {"GetCursor", appGetCursor, METH_VARARGS, nullptr},
    {"ShowCursor", appShowCursor, METH_VARARGS, nullptr},
    {"HideCursor", appHideCursor, METH_VARARGS, nullptr},
    {"IsShowCursor", appIsShowCursor, METH_VARARGS, nullptr},
    {"IsLiarCursorOn", appIsLiarCursorOn, METH_VARARGS, nullptr},
    {"SetSoftwareCursor", appSetSoftwareCursor, METH_VARARGS, nullptr},
    {"SetHardwareCursor", appSetHardwareCursor, METH_VARARGS, nullptr},
};
} // namespace

namespace app_module
{
// Gives out a view of the static table, valid for the whole run; its length follows the rows by
// itself.
std::span<const PyMethodDef> CursorMethods()
{
    return c_aAppCursorMethods;
}
} // namespace app_module
