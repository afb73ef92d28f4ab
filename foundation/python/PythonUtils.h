#pragma once
// How module functions read their arguments and answer, and how the engine calls methods of script objects.
//
// Readers (argument tuple, index, out): false when the index is outside the tuple or the item has another kind;
// a failed read leaves no error pending. Out values are written only on success.
//
// Call tuples: the call helpers take over the caller's reference to the call tuple in every outcome. Build text
// items with Py_BuildCodePageString and the "N" format (Py_BuildValue's "s" expects UTF-8 and fails on code-page
// bytes): Py_BuildValue("(Ni)", Py_BuildCodePageString(name), id).
#include "foundation/python/PythonApi.h"
#include "platform/Types.h"

#include <memory>
#include <string>

bool PyTuple_GetInteger(PyObject* poArgs, int pos, int* ret);
// The same range as above (-2^31 .. 2^32-1), for packed colours and flags.
bool PyTuple_GetInteger(PyObject* poArgs, int pos, DWORD* ret);
bool PyTuple_GetByte(PyObject* poArgs, int pos, BYTE* ret);
bool PyTuple_GetShort(PyObject* poArgs, int pos, short* ret);
bool PyTuple_GetShort(PyObject* poArgs, int pos, WORD* ret);
bool PyTuple_GetBoolean(PyObject* poArgs, int pos, bool* ret);
// Integers are accepted.
bool PyTuple_GetFloat(PyObject* poArgs, int pos, float* ret);
// A str in the default code page, or bytes as they are.
bool PyTuple_GetString(PyObject* poArgs, int pos, std::string* ret);
// A borrowed reference to the item.
bool PyTuple_GetObject(PyObject* poArgs, int pos, PyObject** ret);

// A new reference to None.
PyObject* Py_BuildNone();
// Raises the bad-argument TypeError, which says that the text could not be encoded when the last argument read was
// a str the code page cannot hold; returns null.
PyObject* Py_BadArgument();
// With a format: raises RuntimeError with the formatted message (at most 511 bytes) and returns null. Without:
// clears any pending error and returns None.
PyObject* Py_BuildException(const char* c_pszErr = nullptr, ...) __attribute__((format(printf, 1, 2)));

// Calls the named attribute of the object with the call tuple. False when the object is null, has no such
// attribute (not an error: no handler), the attribute cannot be called, or the call raised; a raised error is
// printed to the script error stream and handed to the exception sender. On success *ppRet is a new reference.
bool PyCallAttribute(PyObject* poInstance, const char* c_szMethod, PyObject* poArgs, PyObject** ppRet);
bool PyCallAttributeObject(PyObject* poInstance, PyObject* poMethodName, PyObject* poArgs, PyObject** ppRet);
bool PyCallMethod(PyObject* poInstance, const char* c_szMethod, PyObject* poArgs);
bool PyCallMethodObject(PyObject* poInstance, PyObject* poMethodName, PyObject* poArgs);
// True only when the call succeeded and returned an integer (a bool counts).
bool PyCallMethodGetLong(PyObject* poInstance, const char* c_szMethod, PyObject* poArgs, int* plRet);
// True when the call succeeded: a number gives whether it is not 0, anything else (None included) gives true.
bool PyCallMethodGetBoolean(PyObject* poInstance, const char* c_szMethod, PyObject* poArgs, bool* pisRet);

namespace python
{
struct SDecRef
{
    void operator()(PyObject* po) const { Py_XDECREF(po); }
};
// Owns one new reference.
using PyObjectPtr = std::unique_ptr<PyObject, SDecRef>;
} // namespace python
