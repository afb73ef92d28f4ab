#pragma once
// The application the module's functions work on.
#include "app/application/PythonApplication.h"

namespace app_module
{
// The application, or null with a runtime error raised when none exists.
inline CPythonApplication* Application()
{
    CPythonApplication* pApplication = GetApplication();
    if (!pApplication)
        PyErr_SetString(PyExc_RuntimeError, "no application");
    return pApplication;
}
} // namespace app_module
