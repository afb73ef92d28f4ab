#pragma once
// A weak reference the engine keeps to a script object (a window's handler, a phase window): a script that drops
// the object leaves a reference that yields nothing, never a dangling object.
#include "foundation/python/PythonApi.h"
#include "foundation/python/PythonObjectRef.h"

class CPythonWeakRef
{
public:
    CPythonWeakRef() = default;
    CPythonWeakRef(const CPythonWeakRef&) = delete;
    CPythonWeakRef& operator=(const CPythonWeakRef&) = delete;

    // Null or None clears. False, leaving it clear, when the object cannot be weakly referenced.
    bool Set(PyObject* poObject);
    void Clear() { m_kWeakRef.Clear(); }
    bool IsSet() const { return m_kWeakRef.Get() != nullptr; }
    // A new reference to the object while it lives, else null.
    PyObject* GetObject() const;
    // Whether it refers to this very object (which is alive, since the caller holds it).
    bool Is(PyObject* poObject) const;

private:
    CPythonObjectRef m_kWeakRef;
};
