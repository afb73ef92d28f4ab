// Module dbg: the loggers for the scripts, and the channel for script error text.
#include "foundation/log/Debug.h"
#include "foundation/python/FoundationModules.h"
#include "foundation/python/PythonExceptionSender.h"
#include "foundation/python/PythonModules.h"
#include "foundation/python/PythonUtils.h"

namespace
{
PyObject* dbgLogBox(PyObject* poSelf, PyObject* poArgs)
{
    std::string strText;
    // The text is required; without a string in first place the call ends in an error before
    // anything is shown.
    if (!PyTuple_GetString(poArgs, 0, &strText))
        return Py_BuildException();
    std::string strCaption;
    // The caption is optional: if the second argument yields no string, LogBox gets null in its
    // place.
    const bool hasCaption = PyTuple_GetString(poArgs, 1, &strCaption);
    LogBox(strText.c_str(), hasCaption ? strCaption.c_str() : nullptr, nullptr);
    return Py_BuildNone();
}

PyObject* dbgTrace(PyObject* poSelf, PyObject* poArgs)
{
    std::string strText;
    if (!PyTuple_GetString(poArgs, 0, &strText))
        return Py_BuildException();
    Trace(strText.c_str());
    return Py_BuildNone();
}

PyObject* dbgTracen(PyObject* poSelf, PyObject* poArgs)
{
    std::string strText;
    if (!PyTuple_GetString(poArgs, 0, &strText))
        return Py_BuildException();
    Tracen(strText.c_str());
    return Py_BuildNone();
}

PyObject* dbgTraceError(PyObject* poSelf, PyObject* poArgs)
{
    std::string strText;
    if (!PyTuple_GetString(poArgs, 0, &strText))
        return Py_BuildException();
    // The script's text is passed as an argument, not as the format, so a percent sign in it is
    // printed as it stands.
    TraceError("%s", strText.c_str());
    return Py_BuildNone();
}

PyObject* dbgRegisterExceptionString(PyObject* poSelf, PyObject* poArgs)
{
    std::string strText;
    if (!PyTuple_GetString(poArgs, 0, &strText))
        return Py_BuildException();
    // The text is appended to what the sender already holds, so an error may arrive in pieces.
    // With no sender set it is dropped and the call still succeeds.
    if (IPythonExceptionSender* pkSender = GetExceptionSender())
        pkSender->RegisterExceptionString(strText);
    return Py_BuildNone();
}

// Static because the interpreter keeps pointing into the table while the module lives; the null
// entry marks its end.
PyMethodDef s_debugModuleMethods[] = {
    {"LogBox", dbgLogBox, METH_VARARGS, nullptr},
    {"Trace", dbgTrace, METH_VARARGS, nullptr},
    {"Tracen", dbgTracen, METH_VARARGS, nullptr},
    {"TraceError", dbgTraceError, METH_VARARGS, nullptr},
    {"RegisterExceptionString", dbgRegisterExceptionString, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};
} // namespace

// Passes on the answer of RegisterModule, so the caller can tell a failed registration.
bool initdbg()
{
    return python::RegisterModule({"dbg", s_debugModuleMethods});
}
