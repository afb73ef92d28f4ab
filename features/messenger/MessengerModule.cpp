// Module messenger. A missing or wrong argument answers None with no error pending.
#include "features/messenger/MessengerModule.h"

#include "features/messenger/PythonMessenger.h"
#include "foundation/python/PythonModules.h"
#include "foundation/python/PythonUtils.h"

#include <string>

namespace
{
// Only the stored list changes here: RemoveFriend tells the handler nothing, so a window that
// shows the name has to drop it on its own.
PyObject* messengerRemoveFriend(PyObject* poSelf, PyObject* poArgs)
{
    std::string strName;
    if (!PyTuple_GetString(poArgs, 0, &strName))
        return Py_BuildNone();
    if (CPythonMessenger* pMessenger = CPythonMessenger::InstancePtr())
        pMessenger->RemoveFriend(strName);
    return Py_BuildNone();
}

// Answers 1 or 0 as a Python int, and 0 as well while no messenger exists. A bad argument gives
// None instead, which a script testing for truth also takes as "no friend".
PyObject* messengerIsFriendByName(PyObject* poSelf, PyObject* poArgs)
{
    std::string strName;
    if (!PyTuple_GetString(poArgs, 0, &strName))
        return Py_BuildNone();
    const CPythonMessenger* pMessenger = CPythonMessenger::InstancePtr();
    return PyLong_FromLong(pMessenger && pMessenger->IsFriendByName(strName) ? 1 : 0);
}

PyObject* messengerDestroy(PyObject* poSelf, PyObject* poArgs)
{
    if (CPythonMessenger* pMessenger = CPythonMessenger::InstancePtr())
        pMessenger->Destroy();
    return Py_BuildNone();
}

// The handler's OnLogin and OnLogout run inside this call, once per guild member, before the
// script gets its None back.
PyObject* messengerRefreshGuildMember(PyObject* poSelf, PyObject* poArgs)
{
    if (CPythonMessenger* pMessenger = CPythonMessenger::InstancePtr())
        pMessenger->RefreshGuildMember();
    return Py_BuildNone();
}

// The messenger holds the handler only weakly, so the script must keep its own reference for as
// long as it wants the calls.
PyObject* messengerSetMessengerHandler(PyObject* poSelf, PyObject* poArgs)
{
    PyObject* poHandler = nullptr;
    if (!PyTuple_GetObject(poArgs, 0, &poHandler))
        return Py_BuildNone();
    if (CPythonMessenger* pMessenger = CPythonMessenger::InstancePtr())
        pMessenger->SetMessengerHandler(poHandler);
    return Py_BuildNone();
}

// The all-null row ends the table. Python keeps pointers into these entries, so the table must
// stay in static storage.
PyMethodDef s_messengerModuleMethods[] = {
    {"RemoveFriend", messengerRemoveFriend, METH_VARARGS, nullptr},
    {"IsFriendByName", messengerIsFriendByName, METH_VARARGS, nullptr},
    {"Destroy", messengerDestroy, METH_VARARGS, nullptr},
    {"RefreshGuildMember", messengerRefreshGuildMember, METH_VARARGS, nullptr},
    {"SetMessengerHandler", messengerSetMessengerHandler, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};
} // namespace

bool initmessenger()
{
    return python::RegisterModule({"messenger", s_messengerModuleMethods});
}
