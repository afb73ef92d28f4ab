// Module eventMgr. A missing or non-number argument returns None without acting.
#include "actors/events/EventManagerModule.h"

#include "actors/events/GameEventManager.h"
#include "foundation/python/PythonModules.h"
#include "foundation/python/PythonUtils.h"

namespace
{
// Passes the three numbers on as they come; SetCenterPosition does the sign change of y, so a
// caller must not negate it first.
PyObject* eventMgrUpdate(PyObject* poSelf, PyObject* poArgs)
{
    float fx = 0.0f;
    float fy = 0.0f;
    float fz = 0.0f;
    // The tests run left to right and stop at the first failure, so the centre moves with three
    // good numbers or not at all.
    if (!PyTuple_GetFloat(poArgs, 0, &fx) || !PyTuple_GetFloat(poArgs, 1, &fy) || !PyTuple_GetFloat(poArgs, 2, &fz))
        return Py_BuildException();
    if (CGameEventManager* pManager = CGameEventManager::InstancePtr())
        pManager->SetCenterPosition(fx, fy, fz);
    return Py_BuildNone();
}

PyMethodDef s_eventManagerModuleMethods[] = {
    {"Update", eventMgrUpdate, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};
} // namespace

bool initeventMgr()
{
    return python::RegisterModule({"eventMgr", s_eventManagerModuleMethods});
}
