#include "foundation/python/PythonUtils.h"

#include "foundation/log/Debug.h"
#include "foundation/python/PythonExceptionSender.h"
#include "foundation/python/PythonObjectRef.h"
#include "foundation/python/PythonString.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <type_traits>

namespace
{
PyObject* GetItem(PyObject* poArgs, int pos)
{
    // A reason kept from an earlier argument must not explain this one.
    python::ForgetEncodeFailure();
    if (!poArgs || !PyTuple_Check(poArgs) || pos < 0 || pos >= PyTuple_GET_SIZE(poArgs))
        return nullptr;
    return PyTuple_GET_ITEM(poArgs, pos);
}

// Integers from -2^31 to 2^32-1; the upper half wraps to negative, as 32-bit hexadecimal literals did.
bool ToInt32(PyObject* po, int32_t* pRet)
{
    if (!po || !PyLong_Check(po))
        return false;
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(po, &overflow);
    if (value == -1 && PyErr_Occurred())
    {
        PyErr_Clear();
        return false;
    }
    if (overflow || value < INT32_MIN || value > int64_t(UINT32_MAX))
        return false;
    *pRet = int32_t(uint32_t(value));
    return true;
}

// An integer item cut to the width of T (any nonzero value is true).
template <typename T>
bool ReadCut(PyObject* poArgs, int pos, T* ret)
{
    int32_t value = 0;
    if (!ToInt32(GetItem(poArgs, pos), &value))
        return false;
    if constexpr (std::is_same_v<T, bool>)
        *ret = value != 0;
    else
        *ret = T(std::make_unsigned_t<T>(value));
    return true;
}

// The scripts route the error stream into the sender's text (dbg.RegisterExceptionString).
void ReportCallError()
{
    IPythonExceptionSender* pkSender = GetExceptionSender();
    if (pkSender)
        pkSender->Clear();
    if (PyErr_Occurred())
        PyErr_Print();
    if (pkSender)
        pkSender->Send();
}

// The method and whether it still needs the instance as its first argument. Functions found on the class come back
// unbound, which spares making a bound method for every call. Null, with nothing pending, when there is none.
PyObject* LookupMethod(PyObject* poInstance, PyObject* poName, bool* pisUnbound)
{
    PyObject* poFunc = nullptr;
#if PY_VERSION_HEX < 0x030C0000
    *pisUnbound = _PyObject_GetMethod(poInstance, poName, &poFunc) == 1;
#else
    *pisUnbound = false;
    PyObject_GetOptionalAttr(poInstance, poName, &poFunc);
#endif
    // An object without the handler is not an error, nor is a getter that fails.
    if (!poFunc)
        PyErr_Clear();
    return poFunc;
}

bool CallAttribute(PyObject* poInstance, PyObject* poName, PyObject* poArgs, PyObject** ppRet)
{
    python::PyObjectPtr args(poArgs);
    if (!poInstance)
        return false;
    if (!poArgs || !PyTuple_Check(poArgs))
    {
        TraceError("PyCallAttribute: the call arguments are not a tuple");
        ReportCallError();
        return false;
    }

    bool isUnbound = false;
    python::PyObjectPtr func(LookupMethod(poInstance, poName, &isUnbound));
    if (!func || !PyCallable_Check(func.get()))
        return false;

    PyObject* poRet = nullptr;
    const Py_ssize_t count = PyTuple_GET_SIZE(poArgs);
    if (!isUnbound)
        poRet = PyObject_Call(func.get(), poArgs, nullptr);
    else
    {
        // Slot 0 stays free for the callee (PY_VECTORCALL_ARGUMENTS_OFFSET); slot 1 is the instance.
        constexpr Py_ssize_t kSmall = 8;
        PyObject* apoSmall[kSmall];
        std::unique_ptr<PyObject*[]> apoLarge;
        PyObject** ppoStack = apoSmall;
        if (count + 2 > kSmall)
        {
            apoLarge = std::make_unique<PyObject*[]>(size_t(count + 2));
            ppoStack = apoLarge.get();
        }
        ppoStack[1] = poInstance;
        for (Py_ssize_t i = 0; i < count; ++i)
            ppoStack[i + 2] = PyTuple_GET_ITEM(poArgs, i);
        poRet =
            PyObject_Vectorcall(func.get(), ppoStack + 1, size_t(count + 1) | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr);
    }
    if (!poRet)
    {
        ReportCallError();
        return false;
    }
    *ppRet = poRet;
    return true;
}

// Method names as interned strings, by the text pointer the caller passes (mostly a literal); a hit is confirmed
// by comparing the text, so a reused buffer only costs a miss.
PyObject* InternMethodName(const char* c_szMethod)
{
    struct SSlot
    {
        const char* c_szText = nullptr;
        CPythonObjectRef name;
    };
    static SSlot s_aSlots[64];
    SSlot& rkSlot = s_aSlots[(reinterpret_cast<uintptr_t>(c_szMethod) >> 3) % 64];
    PyObject* poCached = rkSlot.name.Get();
    if (rkSlot.c_szText == c_szMethod && poCached && PyUnicode_IS_COMPACT_ASCII(poCached))
    {
        // Names are short: a plain loop beats a library call.
        const char* c_szCached = static_cast<const char*>(PyUnicode_DATA(poCached));
        size_t i = 0;
        while (c_szCached[i] && c_szCached[i] == c_szMethod[i])
            ++i;
        if (c_szCached[i] == c_szMethod[i])
            return Py_NewRef(poCached);
    }
    PyObject* poName = PyUnicode_InternFromString(c_szMethod);
    if (!poName)
        return nullptr;
    rkSlot.c_szText = c_szMethod;
    rkSlot.name.Set(poName);
    return poName;
}
} // namespace

bool PyTuple_GetInteger(PyObject* poArgs, int pos, int* ret)
{
    return ToInt32(GetItem(poArgs, pos), ret);
}

bool PyTuple_GetInteger(PyObject* poArgs, int pos, DWORD* ret)
{
    return ReadCut(poArgs, pos, ret);
}

bool PyTuple_GetByte(PyObject* poArgs, int pos, BYTE* ret)
{
    return ReadCut(poArgs, pos, ret);
}

bool PyTuple_GetShort(PyObject* poArgs, int pos, short* ret)
{
    return ReadCut(poArgs, pos, ret);
}

bool PyTuple_GetShort(PyObject* poArgs, int pos, WORD* ret)
{
    return ReadCut(poArgs, pos, ret);
}

bool PyTuple_GetBoolean(PyObject* poArgs, int pos, bool* ret)
{
    return ReadCut(poArgs, pos, ret);
}

bool PyTuple_GetFloat(PyObject* poArgs, int pos, float* ret)
{
    PyObject* po = GetItem(poArgs, pos);
    if (!po)
        return false;
    if (PyFloat_Check(po))
    {
        *ret = float(PyFloat_AS_DOUBLE(po));
        return true;
    }
    if (!PyLong_Check(po))
        return false;
    const double value = PyLong_AsDouble(po);
    if (value == -1.0 && PyErr_Occurred())
    {
        PyErr_Clear();
        return false;
    }
    *ret = float(value);
    return true;
}

bool PyTuple_GetString(PyObject* poArgs, int pos, std::string* ret)
{
    PyObject* po = GetItem(poArgs, pos);
    return po && Py_GetCodePageString(po, ret);
}

bool PyTuple_GetObject(PyObject* poArgs, int pos, PyObject** ret)
{
    PyObject* po = GetItem(poArgs, pos);
    if (!po)
        return false;
    *ret = po;
    return true;
}

PyObject* Py_BuildNone()
{
    Py_RETURN_NONE;
}

PyObject* Py_BadArgument()
{
    // A str the code page cannot hold is the right type: the error says what was wrong with it.
    const std::string reason = python::TakeEncodeFailure();
    if (reason.empty())
        PyErr_BadArgument();
    else
        PyErr_Format(PyExc_TypeError, "bad argument for built-in operation: %s", reason.c_str());
    return nullptr;
}

PyObject* Py_BuildException(const char* c_pszErr, ...)
{
    if (!c_pszErr)
    {
        PyErr_Clear();
        Py_RETURN_NONE;
    }
    char szErrBuf[512];
    va_list args;
    va_start(args, c_pszErr);
    const int n = std::vsnprintf(szErrBuf, sizeof(szErrBuf), c_pszErr, args);
    va_end(args);
    const size_t len = n < 0 ? 0 : std::min(size_t(n), sizeof(szErrBuf) - 1);

    if (PyObject* poMessage = Py_BuildCodePageString(std::string_view(szErrBuf, len)))
    {
        PyErr_SetObject(PyExc_RuntimeError, poMessage);
        Py_DECREF(poMessage);
    }
    return nullptr;
}

bool PyCallAttribute(PyObject* poInstance, const char* c_szMethod, PyObject* poArgs, PyObject** ppRet)
{
    if (!poInstance)
    {
        Py_XDECREF(poArgs);
        return false;
    }
    python::PyObjectPtr name(InternMethodName(c_szMethod));
    if (!name)
    {
        PyErr_Clear();
        Py_XDECREF(poArgs);
        return false;
    }
    return CallAttribute(poInstance, name.get(), poArgs, ppRet);
}

bool PyCallAttributeObject(PyObject* poInstance, PyObject* poMethodName, PyObject* poArgs, PyObject** ppRet)
{
    if (!poMethodName || !PyUnicode_Check(poMethodName))
    {
        Py_XDECREF(poArgs);
        return false;
    }
    return CallAttribute(poInstance, poMethodName, poArgs, ppRet);
}

bool PyCallMethod(PyObject* poInstance, const char* c_szMethod, PyObject* poArgs)
{
    PyObject* poRet = nullptr;
    if (!PyCallAttribute(poInstance, c_szMethod, poArgs, &poRet))
        return false;
    Py_DECREF(poRet);
    return true;
}

bool PyCallMethodObject(PyObject* poInstance, PyObject* poMethodName, PyObject* poArgs)
{
    PyObject* poRet = nullptr;
    if (!PyCallAttributeObject(poInstance, poMethodName, poArgs, &poRet))
        return false;
    Py_DECREF(poRet);
    return true;
}

bool PyCallMethodGetLong(PyObject* poInstance, const char* c_szMethod, PyObject* poArgs, int* plRet)
{
    PyObject* poRet = nullptr;
    if (!PyCallAttribute(poInstance, c_szMethod, poArgs, &poRet))
        return false;
    python::PyObjectPtr ret(poRet);
    return ToInt32(poRet, plRet);
}

bool PyCallMethodGetBoolean(PyObject* poInstance, const char* c_szMethod, PyObject* poArgs, bool* pisRet)
{
    PyObject* poRet = nullptr;
    if (!PyCallAttribute(poInstance, c_szMethod, poArgs, &poRet))
        return false;
    python::PyObjectPtr ret(poRet);
    if (PyLong_Check(poRet))
        *pisRet = PyObject_IsTrue(poRet) == 1; // integers of any size
    else if (PyFloat_Check(poRet))
        *pisRet = PyFloat_AS_DOUBLE(poRet) != 0.0;
    else
        *pisRet = true;
    return true;
}
