// Module profiler: the scripts mark their sections; nothing is measured.
#include "foundation/python/FoundationModules.h"
#include "foundation/python/PythonModules.h"
#include "foundation/python/PythonUtils.h"

namespace
{
// The name is still demanded, so a call without a string fails; a valid one is read and dropped.
PyObject* profilerPush(PyObject* poSelf, PyObject* poArgs)
{
    std::string strName;
    if (!PyTuple_GetString(poArgs, 0, &strName))
        return Py_BuildException();
    return Py_BuildNone();
}

// Takes a name like Push. Nothing is kept between the two, so an unmatched Pop goes unnoticed.
PyObject* profilerPop(PyObject* poSelf, PyObject* poArgs)
{
    std::string strName;
    if (!PyTuple_GetString(poArgs, 0, &strName))
        return Py_BuildException();
    return Py_BuildNone();
}

PyMethodDef s_profilerModuleMethods[] = {
    {"Push", profilerPush, METH_VARARGS, nullptr},
    {"Pop", profilerPop, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};
} // namespace

// Registers the module so that scripts containing these calls can import it.
bool initprofiler()
{
    return python::RegisterModule({"profiler", s_profilerModuleMethods});
}
