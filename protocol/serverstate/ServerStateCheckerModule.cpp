// Module ServerStateChecker: the channel states of one server for the server selection screen.
#include "foundation/python/PythonModules.h"
#include "foundation/python/PythonUtils.h"
#include "protocol/serverstate/ServerStateChecker.h"

namespace
{
// Callers test this for null: without an instance a script call does nothing and still returns
// None, so scripts get no sign that the checker was absent.
CServerStateChecker* Checker()
{
    return CServerStateChecker::InstancePtr();
}

PyObject* ServerStateCheckerCreate(PyObject* poSelf, PyObject* poArgs)
{
    PyObject* poWnd = nullptr;
    // A missing or unusable argument returns here, before the checker is looked up, so its state
    // stays as it was.
    if (!PyTuple_GetObject(poArgs, 0, &poWnd))
        return Py_BadArgument();
    if (CServerStateChecker* pChecker = Checker())
        pChecker->Create(poWnd);
    return Py_BuildNone();
}

PyObject* ServerStateCheckerAddChannel(PyObject* poSelf, PyObject* poArgs)
{
    int iServerIndex = 0;
    std::string strAddr;
    int iPort = 0;
    // All three arguments are read before anything is passed on, so one bad value means no channel
    // is added at all.
    if (!PyTuple_GetInteger(poArgs, 0, &iServerIndex) || !PyTuple_GetString(poArgs, 1, &strAddr) ||
        !PyTuple_GetInteger(poArgs, 2, &iPort))
        return Py_BadArgument();
    if (CServerStateChecker* pChecker = Checker())
        pChecker->AddChannel(UINT(iServerIndex), strAddr.c_str(), UINT(iPort));
    return Py_BuildNone();
}

// The argument tuple is not looked at here, nor in Request and Update, so whatever a script passes
// to them is ignored.
PyObject* ServerStateCheckerInitialize(PyObject* poSelf, PyObject* poArgs)
{
    if (CServerStateChecker* pChecker = Checker())
        pChecker->Initialize();
    return Py_BuildNone();
}

PyObject* ServerStateCheckerRequest(PyObject* poSelf, PyObject* poArgs)
{
    if (CServerStateChecker* pChecker = Checker())
        pChecker->Request();
    return Py_BuildNone();
}

PyObject* ServerStateCheckerUpdate(PyObject* poSelf, PyObject* poArgs)
{
    if (CServerStateChecker* pChecker = Checker())
        pChecker->Update();
    return Py_BuildNone();
}

// METH_VARARGS makes Python hand the arguments over as one tuple, which the functions above index
// from 0. The row of nulls ends the table, as Python is given no count; new rows go before it.
PyMethodDef s_serverStateCheckerModuleMethods[] = {
    {"Create", ServerStateCheckerCreate, METH_VARARGS, nullptr},
    {"AddChannel", ServerStateCheckerAddChannel, METH_VARARGS, nullptr},
    {"Initialize", ServerStateCheckerInitialize, METH_VARARGS, nullptr},
    {"Request", ServerStateCheckerRequest, METH_VARARGS, nullptr},
    {"Update", ServerStateCheckerUpdate, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};
} // namespace

// The table is static because Python's function objects keep pointing into it after registration.
bool initServerStateChecker()
{
    return python::RegisterModule({"ServerStateChecker", s_serverStateCheckerModuleMethods});
}
