/*
 * Passes the scripts' calls for starting, running and ending the program on to the application
 * object. Each function reads the arguments it uses, fetches the application and makes one call on
 * it. Failures reach the script as Python exceptions: bad arguments, no application, or a Create
 * that fails. The rows at the end are handed to initapp, which joins them with those of the other
 * groups.
 */
#include "app/application/PythonApplication.h"
#include "app/module/AppModule.h"
#include "app/module/AppModuleApplication.h"
#include "foundation/python/PythonUtils.h"

#include <array>

namespace
{
// The functions need the application; without one they raise.
using app_module::Application;

PyObject* appCreate(PyObject* poSelf, PyObject* poArgs)
{
    std::string strName;
    int iWidth = 0;
    int iHeight = 0;
    int iWindowed = 0;
    if (!PyTuple_GetString(poArgs, 0, &strName) || !PyTuple_GetInteger(poArgs, 1, &iWidth) ||
        !PyTuple_GetInteger(poArgs, 2, &iHeight) || !PyTuple_GetInteger(poArgs, 3, &iWindowed))
        return Py_BuildException();
    CPythonApplication* pApplication = Application();
    if (!pApplication)
        return nullptr;
    if (!pApplication->Create(strName.c_str(), iWidth, iHeight, iWindowed))
    {
        // A keyboard that cannot start fails without a text of its own.
        if (!PyErr_Occurred())
            PyErr_SetNone(PyExc_RuntimeError);
        // An exception already set during Create is kept, as it tells more than the bare
        // RuntimeError. One of the two must be set, or CPython would report a SystemError for the
        // null result.
        return nullptr;
    }
    return Py_BuildNone();
}

PyObject* appLoop(PyObject* poSelf, PyObject* poArgs)
{
    CPythonApplication* pApplication = Application();
    if (!pApplication)
        return nullptr;
    pApplication->Loop();
    return Py_BuildNone();
}

PyObject* appProcess(PyObject* poSelf, PyObject* poArgs)
{
    CPythonApplication* pApplication = Application();
    if (!pApplication)
        return nullptr;
    pApplication->Process();
    // Returns 1 whenever the call was made; it does not tell how the processing went.
    return Py_BuildValue("i", 1);
}

PyObject* appExit(PyObject* poSelf, PyObject* poArgs)
{
    CPythonApplication* pApplication = Application();
    if (!pApplication)
        return nullptr;
    pApplication->Exit();
    return Py_BuildNone();
}

PyObject* appSetMouseHandler(PyObject* poSelf, PyObject* poArgs)
{
    PyObject* poHandler = nullptr;
    if (!PyTuple_GetObject(poArgs, 0, &poHandler))
        return Py_BuildException();
    CPythonApplication* pApplication = Application();
    if (!pApplication)
        return nullptr;
    pApplication->SetMouseHandler(poHandler);
    return Py_BuildNone();
}

// The size must equal the number of rows. A spare place would be filled with zeros, and its null
// name would break the name comparison when initapp sorts the table.
const std::array<PyMethodDef, 5> c_aLoopMethods = {{
    {"Loop", appLoop, METH_VARARGS, nullptr},
    {"Create", appCreate, METH_VARARGS, nullptr},
    {"Process", appProcess, METH_VARARGS, nullptr},
    {"Exit", appExit, METH_VARARGS, nullptr},
    {"SetMouseHandler", appSetMouseHandler, METH_VARARGS, nullptr},
}};
} // namespace

namespace app_module
{
std::span<const PyMethodDef> LoopMethods()
{
    return c_aLoopMethods;
}
} // namespace app_module
