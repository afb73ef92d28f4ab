/*
 * Defines a small Python type whose instances stand in for sys.stdout and sys.stderr, told apart
 * by their descriptor. A write turns its argument into bytes of the active code page through
 * ToBytes, then sends them to the error log or the terminal. Characters the page lacks are settled
 * by an error handler registered with the codec machinery under c_szErrorHandler.
 * InstallScriptStreams builds all of this and needs a running interpreter.
 */
#include "foundation/python/ScriptStreams.h"

#include "foundation/codepage/CodePage.h"
#include "foundation/log/Debug.h"
#include "foundation/log/LogFile.h"
#include "foundation/python/PythonString.h"
#include "foundation/python/PythonUtils.h"
#include "platform/Terminal.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace
{
constexpr const char* c_szErrorHandler = "vesk.terminal";

struct SStream
{
    // The object header has to come first, since the methods cast between PyObject* and SStream*.
    PyObject_HEAD int iFd;
};

// Surrogate-escaped bytes go back as they came; any other character the page lacks becomes "?".
PyObject* ReplaceUnencodable(PyObject*, PyObject* poError)
{
    Py_ssize_t start = 0, end = 0;
    // The codec machinery can call a handler by name for decoding or translating errors too; those
    // are raised again unchanged.
    if (!PyObject_TypeCheck(poError, reinterpret_cast<PyTypeObject*>(PyExc_UnicodeEncodeError)))
    {
        PyErr_SetObject(PyExceptionInstance_Class(poError), poError);
        return nullptr;
    }
    python::PyObjectPtr text(PyUnicodeEncodeError_GetObject(poError));
    if (!text || PyUnicodeEncodeError_GetStart(poError, &start) != 0 || PyUnicodeEncodeError_GetEnd(poError, &end) != 0)
        return nullptr;
    std::string bytes;
    // The error covers the half-open range from start to end, which may hold several characters.
    for (Py_ssize_t i = start; i < end; ++i)
    {
        const Py_UCS4 ch = PyUnicode_ReadChar(text.get(), i);
        // Surrogateescape stores byte 0xE9 as U+DCE9, so subtracting 0xDC00 gives the byte back.
        bytes += ch >= 0xDC80 && ch <= 0xDCFF ? char(ch - 0xDC00) : '?';
    }
    // A handler returns the replacement and the position to resume at. Being bytes, the
    // replacement goes into the output without being encoded again.
    return Py_BuildValue("(y#n)", bytes.data(), Py_ssize_t(bytes.size()), end);
}

// Python keeps a pointer to this definition, so it must outlive the function object made from it.
PyMethodDef s_kHandlerDef = {"terminal_errors", ReplaceUnencodable, METH_O, nullptr};

// The stream's bytes: a str in the active page, bytes as they are.
bool ToBytes(PyObject* poText, std::string* pstrOut)
{
    if (PyBytes_Check(poText))
        return Py_GetCodePageString(poText, pstrOut);
    if (!PyUnicode_Check(poText))
    {
        PyErr_Format(PyExc_TypeError, "write() argument must be str, not %s", Py_TYPE(poText)->tp_name);
        return false;
    }
    const std::string codec = python::GetCodecName(GetDefaultCodePage());
    python::PyObjectPtr bytes(PyUnicode_AsEncodedString(poText, codec.c_str(), c_szErrorHandler));
    if (!bytes)
    {
        // A page the interpreter has no codec for keeps what Latin-1 can say.
        PyErr_Clear();
        bytes.reset(PyUnicode_AsEncodedString(poText, "latin-1", c_szErrorHandler));
        if (!bytes)
            return false;
    }
    // The explicit size keeps zero bytes inside the text.
    pstrOut->assign(PyBytes_AS_STRING(bytes.get()), size_t(PyBytes_GET_SIZE(bytes.get())));
    return true;
}

PyObject* StreamWrite(PyObject* poSelf, PyObject* poText)
{
    std::string bytes;
    if (!ToBytes(poText, &bytes))
        return nullptr;
    // The error file keeps the page's bytes, with a stamp on each line of a traceback; a person reads UTF-8.
    if (reinterpret_cast<SStream*>(poSelf)->iFd == STDERR_FILENO)
        logging::WriteErrorText(bytes);
    else
        platform::WriteTerminal(stdout, bytes);
    // The result counts characters for a str, as Python's text streams do, not the bytes sent: a
    // two-character str gives 2 even in a page that needs four bytes for it.
    return PyLong_FromSsize_t(PyUnicode_Check(poText) ? PyUnicode_GET_LENGTH(poText) : PyBytes_GET_SIZE(poText));
}

PyObject* StreamFlush(PyObject* poSelf, PyObject*)
{
    // Flushes the C library's buffer; the object itself buffers nothing.
    std::fflush(reinterpret_cast<SStream*>(poSelf)->iFd == STDERR_FILENO ? stderr : stdout);
    Py_RETURN_NONE;
}

PyObject* StreamFileno(PyObject* poSelf, PyObject*)
{
    return PyLong_FromLong(reinterpret_cast<SStream*>(poSelf)->iFd);
}

PyObject* StreamIsatty(PyObject* poSelf, PyObject*)
{
    return PyBool_FromLong(isatty(reinterpret_cast<SStream*>(poSelf)->iFd));
}

PyObject* StreamTrue(PyObject*, PyObject*)
{
    Py_RETURN_TRUE;
}

PyObject* StreamEncoding(PyObject*, void*)
{
    // Looked up on each read, so the attribute follows a change of the active code page.
    return PyUnicode_FromString(python::GetCodecName(GetDefaultCodePage()).c_str());
}

PyObject* StreamErrors(PyObject*, void*)
{
    return PyUnicode_FromString(c_szErrorHandler);
}

PyObject* StreamClosed(PyObject*, void*)
{
    // The type offers no close method, so a stream is open for as long as it exists.
    Py_RETURN_FALSE;
}

PyMethodDef s_akMethods[] = {
    {"write", StreamWrite, METH_O, nullptr},        {"flush", StreamFlush, METH_NOARGS, nullptr},
    {"fileno", StreamFileno, METH_NOARGS, nullptr}, {"isatty", StreamIsatty, METH_NOARGS, nullptr},
    {"writable", StreamTrue, METH_NOARGS, nullptr}, {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef s_akGetSet[] = {
    {"encoding", StreamEncoding, nullptr, nullptr, nullptr},
    {"errors", StreamErrors, nullptr, nullptr, nullptr},
    {"closed", StreamClosed, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot s_akSlots[] = {
    {Py_tp_methods, s_akMethods},
    {Py_tp_getset, s_akGetSet},
    {0, nullptr},
};

// The basic size covers the descriptor after the header; without it the allocation would be too
// short for iFd. The flags leave out Py_TPFLAGS_BASETYPE, so scripts cannot derive from the type.
PyType_Spec s_kSpec = {"vesk.ScriptStream", sizeof(SStream), 0, Py_TPFLAGS_DEFAULT, s_akSlots};

PyObject* MakeStream(PyObject* poType, int iFd)
{
    // The allocation takes a reference to the type for each instance, so the type survives after
    // InstallScriptStreams drops its own.
    PyObject* poStream = PyType_GenericAlloc(reinterpret_cast<PyTypeObject*>(poType), 0);
    if (poStream)
        reinterpret_cast<SStream*>(poStream)->iFd = iFd;
    return poStream;
}
} // namespace

namespace python
{
bool InstallScriptStreams()
{
    PyObjectPtr handler(PyCFunction_New(&s_kHandlerDef, nullptr));
    PyObjectPtr type(PyType_FromSpec(&s_kSpec));
    PyObjectPtr out(type ? MakeStream(type.get(), STDOUT_FILENO) : nullptr);
    PyObjectPtr err(type ? MakeStream(type.get(), STDERR_FILENO) : nullptr);
    // The chain stops at the first failure. The handler is registered before either stream is put
    // in place, so a write through sys.stdout or sys.stderr finds it. The codec registry and sys
    // take their own references, which lets the local pointers release theirs on return.
    const bool isOk = handler && out && err && PyCodec_RegisterError(c_szErrorHandler, handler.get()) == 0 &&
                      PySys_SetObject("stdout", out.get()) == 0 && PySys_SetObject("__stdout__", out.get()) == 0 &&
                      PySys_SetObject("stderr", err.get()) == 0 && PySys_SetObject("__stderr__", err.get()) == 0;
    if (!isOk)
        PyErr_Clear();
    return isOk;
}
} // namespace python
