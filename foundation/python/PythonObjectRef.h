#pragma once
// A strong reference the engine keeps to a script object, such as a handler a script registered. The launcher
// drops every such reference before the interpreter stops, so none outlives it.
#include "foundation/python/PythonApi.h"

class CPythonObjectRef
{
public:
    CPythonObjectRef();
    ~CPythonObjectRef();
    CPythonObjectRef(const CPythonObjectRef&) = delete;
    CPythonObjectRef& operator=(const CPythonObjectRef&) = delete;

    // Holds a reference of its own to the object (null clears).
    void Set(PyObject* poObject);
    PyObject* Get() const { return m_poObject; }
    void Clear();

    // Drops the references of every live holder.
    static void ClearAll();

private:
    PyObject* m_poObject = nullptr;
    CPythonObjectRef* m_pPrev = nullptr;
    CPythonObjectRef* m_pNext = nullptr;
};
