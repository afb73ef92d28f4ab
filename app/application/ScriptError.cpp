/*
 * Raises a Python RuntimeError, provided the interpreter is initialised.
 */
#include "app/application/ScriptError.h"

#include "foundation/python/PythonApi.h"

void SetScriptRuntimeError(const char* c_szText)
{
    if (Py_IsInitialized())
        PyErr_SetString(PyExc_RuntimeError, c_szText);
}
