// Module fly. Arguments are ignored; without a flying manager the rows do nothing.
#include "actors/flying/FlyModule.h"

#include "actors/flying/FlyingManager.h"
#include "foundation/python/PythonModules.h"
#include "foundation/python/PythonUtils.h"

namespace
{
PyObject* flyUpdate(PyObject* poSelf, PyObject* poArgs)
{
    // The manager is looked up on each call, so one created or destroyed between two calls is
    // noticed.
    if (CFlyingManager* pManager = CFlyingManager::InstancePtr())
        pManager->Update();
    return Py_BuildNone();
}

PyObject* flyRender(PyObject* poSelf, PyObject* poArgs)
{
    if (CFlyingManager* pManager = CFlyingManager::InstancePtr())
        pManager->Render();
    return Py_BuildNone();
}

// The names on the left are what scripts call; the row of nulls marks the end of the table for
// Python.
PyMethodDef s_flyModuleMethods[] = {
    {"Update", flyUpdate, METH_VARARGS, nullptr},
    {"Render", flyRender, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};
} // namespace

bool initfly()
{
    return python::RegisterModule({"fly", s_flyModuleMethods});
}
