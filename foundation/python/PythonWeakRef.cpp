/*
 * Wraps a Python weak reference: Set stores one, GetObject turns it into a strong reference or
 * null, and Is compares through GetObject. The interpreter's lock must be held for these calls.
 */
#include "foundation/python/PythonWeakRef.h"

bool CPythonWeakRef::Set(PyObject* poObject)
{
    m_kWeakRef.Clear();
    if (!poObject || poObject == Py_None)
        return true;
    PyObject* poWeakRef = PyWeakref_NewRef(poObject, nullptr);
    if (!poWeakRef)
    {
        PyErr_Clear();
        return false;
    }
    m_kWeakRef.Set(poWeakRef);
    Py_DECREF(poWeakRef);
    return true;
}

PyObject* CPythonWeakRef::GetObject() const
{
    PyObject* poWeakRef = m_kWeakRef.Get();
    if (!poWeakRef)
        return nullptr;
#if PY_VERSION_HEX < 0x030D0000
    // Before 3.13 this yields a borrowed reference, so one is added for the caller below.
    PyObject* poObject = PyWeakref_GET_OBJECT(poWeakRef);
    if (poObject == Py_None)
        return nullptr;
    return Py_NewRef(poObject);
#else
    PyObject* poObject = nullptr;
    if (PyWeakref_GetRef(poWeakRef, &poObject) < 0)
        PyErr_Clear();
    return poObject;
#endif
}

bool CPythonWeakRef::Is(PyObject* poObject) const
{
    if (!poObject || !m_kWeakRef.Get())
        return false;
    PyObject* poHeld = GetObject();
    Py_XDECREF(poHeld);
    // Only the address is compared; the reference has already been given back.
    return poHeld == poObject;
}
