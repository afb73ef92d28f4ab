#pragma once
// Reading a module function's argument tuple in one go: ReadArgs(poArgs, &i, &f, &s) reads items 0, 1, 2 with the
// typed readers and stops at the first that fails.
#include "foundation/python/PythonUtils.h"
#include "foundation/python/ScriptHandles.h"

#include <string>

namespace ui::script
{
inline bool ReadArg(PyObject* poArgs, int iPos, int* p)
{
    return PyTuple_GetInteger(poArgs, iPos, p);
}
inline bool ReadArg(PyObject* poArgs, int iPos, DWORD* p)
{
    return PyTuple_GetInteger(poArgs, iPos, p);
}
inline bool ReadArg(PyObject* poArgs, int iPos, float* p)
{
    return PyTuple_GetFloat(poArgs, iPos, p);
}
inline bool ReadArg(PyObject* poArgs, int iPos, std::string* p)
{
    return PyTuple_GetString(poArgs, iPos, p);
}
inline bool ReadArg(PyObject* poArgs, int iPos, PyObject** p)
{
    return PyTuple_GetObject(poArgs, iPos, p);
}

template <typename... T>
bool ReadArgs(PyObject* poArgs, T*... pValues)
{
    int iPos = 0;
    return (ReadArg(poArgs, iPos++, pValues) && ...);
}

// The same from a given item on.
template <typename... T>
bool ReadArgsFrom(PyObject* poArgs, int iFirst, T*... pValues)
{
    if constexpr (sizeof...(T) == 0)
        return true;
    else
    {
        int iPos = iFirst;
        return (ReadArg(poArgs, iPos++, pValues) && ...);
    }
}

// An object of kind T by its script handle: false for a missing item, 0, or a handle that names nothing of T.
template <typename T>
bool ReadHandle(PyObject* poArgs, int iPos, T** ppObject)
{
    DWORD dwHandle = 0;
    if (!PyTuple_GetInteger(poArgs, iPos, &dwHandle) || dwHandle == 0)
        return false;
    T* pObject = python::ResolveScriptHandle<T>(dwHandle);
    if (!pObject)
        return false;
    *ppObject = pObject;
    return true;
}

inline PyObject* BuildFloat3(float x, float y, float z)
{
    return Py_BuildValue("(fff)", x, y, z);
}
} // namespace ui::script
