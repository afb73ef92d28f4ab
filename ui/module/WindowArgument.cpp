/*
 * Turns the integer handle a script passes into a window pointer, writing the caller's pointer
 * only once the handle has resolved to a window.
 */
#include "ui/module/WindowArgument.h"

#include "foundation/python/PythonUtils.h"
#include "foundation/python/ScriptHandles.h"
#include "ui/window/Window.h"

bool GetWindowArgument(PyObject* poArgs, int pos, UI::CWindow** ppWindow)
{
    DWORD dwHandle = 0;
    if (!PyTuple_GetInteger(poArgs, pos, &dwHandle) || dwHandle == 0)
        return false;
    UI::CWindow* pWindow = python::ResolveScriptHandle<UI::CWindow>(dwHandle);
    if (!pWindow)
        return false;
    *ppWindow = pWindow;
    return true;
}
