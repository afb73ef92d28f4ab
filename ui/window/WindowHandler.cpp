/*
 * Delivers window events to a weakly held script object by calling the method that bears the
 * event's name. Call and Ask both start in AcquireFor, which hands out a strong reference and an
 * interned name only when the object is alive and answers that name. Call then drops the script's
 * result, while Ask reduces it to a bool through CallAndTest. Interned names and the empty
 * argument tuple are made on first use and shared by all windows, and the interpreter lock must be
 * held throughout.
 */
#include "ui/window/WindowHandler.h"

#include "foundation/log/Debug.h"
#include "foundation/python/PythonUtils.h"

#include <array>

namespace
{
// Indexed by EWindowEvent, so the order must match the enum: EVENT_ON_DROP is 7 and finds
// "OnDrop". A missing entry would shift later events to wrong names and leave a null at the end.
constexpr std::array<const char*, UI::EVENT_COUNT> c_aszEventName = {
    "OnRender",
    "OnUpdate",
    "OnSetFocus",
    "OnKillFocus",
    "OnMouseDrag",
    "OnMouseOverIn",
    "OnMouseOverOut",
    "OnDrop",
    "OnTop",
    "OnIMEUpdate",
    "OnMoveWindow",
    "OnIMETab",
    "OnIMEReturn",
    "OnIMEKeyDown",
    "OnIMEChangeCodePage",
    "OnIMEOpenCandidateList",
    "OnIMECloseCandidateList",
    "OnIMEOpenReadingWnd",
    "OnIMECloseReadingWnd",
    "OnMouseLeftButtonDown",
    "OnMouseLeftButtonUp",
    "OnMouseLeftButtonDoubleClick",
    "OnMouseRightButtonDown",
    "OnMouseRightButtonUp",
    "OnMouseRightButtonDoubleClick",
    "OnMouseMiddleButtonDown",
    "OnMouseMiddleButtonUp",
    "OnKeyDown",
    "OnKeyUp",
    "OnPressEscapeKey",
    "OnPressExitKey",
};

// Interned once per interpreter; the launcher drops them before it stops.
PyObject* EventName(UI::EWindowEvent eEvent)
{
    static std::array<CPythonObjectRef, UI::EVENT_COUNT> s_akName;
    CPythonObjectRef& rkName = s_akName[eEvent];
    if (!rkName.Get())
    {
        PyObject* poName = PyUnicode_InternFromString(c_aszEventName[eEvent]);
        if (!poName)
        {
            PyErr_Clear();
            return nullptr;
        }
        // The holder keeps its own reference, so the creating one is dropped. Callers get a
        // borrowed name and must not release it.
        rkName.Set(poName);
        Py_DECREF(poName);
    }
    return rkName.Get();
}

// Whether the object answers the name, without raising: most windows lack most handlers, and a raised and
// cleared AttributeError per frame and window would cost more than the calls that do happen.
bool HasAttribute(PyObject* poObject, PyObject* poName)
{
    // Finds methods defined on the class or its bases; the result is borrowed, so nothing is
    // released. Instance attributes and __getattr__ need the slower lookup below.
    if (_PyType_Lookup(Py_TYPE(poObject), poName))
        return true;
    PyObject* poValue = nullptr;
#if PY_VERSION_HEX < 0x030D0000
    const int iFound = _PyObject_LookupAttr(poObject, poName, &poValue);
#else
    const int iFound = PyObject_GetOptionalAttr(poObject, poName, &poValue);
#endif
    Py_XDECREF(poValue);
    // An error raised by a property or __getattr__ counts as a missing handler.
    if (iFound < 0)
        PyErr_Clear();
    return iFound > 0;
}

// Python's True passes because bool is a subclass of int; None, strings and lists count as false
// whatever they contain.
bool IsNonzeroNumber(PyObject* poValue)
{
    if (PyLong_Check(poValue))
        return PyObject_IsTrue(poValue) == 1;
    if (PyFloat_Check(poValue))
        return PyFloat_AS_DOUBLE(poValue) != 0.0;
    return false;
}

// Takes over the caller's reference to poObject, so Ask does not release it.
bool CallAndTest(PyObject* poObject, PyObject* poName, PyObject* poArgs)
{
    python::PyObjectPtr object(poObject);
    PyObject* poRet = nullptr;
    if (!PyCallAttributeObject(poObject, poName, poArgs, &poRet))
        return false;
    python::PyObjectPtr ret(poRet);
    return IsNonzeroNumber(poRet);
}
} // namespace

namespace UI
{
const char* GetWindowEventName(EWindowEvent eEvent)
{
    return eEvent >= 0 && eEvent < EVENT_COUNT ? c_aszEventName[eEvent] : "";
}

void CWindowHandler::Set(PyObject* poHandler)
{
    if (!m_kWeakRef.Set(poHandler))
        TraceError("CWindow: the handler of type %s cannot be weakly referenced; the window gets no events",
                   Py_TYPE(poHandler)->tp_name);
}

PyObject* CWindowHandler::GetObject() const
{
    return m_kWeakRef.GetObject();
}

// The strong reference keeps the object alive through the call even if the script drops its last
// one there. The name is written only on success.
PyObject* CWindowHandler::AcquireFor(EWindowEvent eEvent, PyObject** ppoName) const
{
    if (!m_kWeakRef.IsSet())
        return nullptr;
    PyObject* poName = EventName(eEvent);
    if (!poName)
        return nullptr;
    PyObject* poObject = GetObject();
    if (!poObject)
        return nullptr;
    if (!HasAttribute(poObject, poName))
    {
        Py_DECREF(poObject);
        return nullptr;
    }
    *ppoName = poName;
    return poObject;
}

void CWindowHandler::Call(EWindowEvent eEvent) const
{
    PyObject* poName = nullptr;
    if (PyObject* poObject = AcquireFor(eEvent, &poName))
    {
        PyCallMethodObject(poObject, poName, GetEmptyArgumentTuple());
        Py_DECREF(poObject);
    }
}

void CWindowHandler::Call(EWindowEvent eEvent, int iArg0, int iArg1) const
{
    PyObject* poName = nullptr;
    if (PyObject* poObject = AcquireFor(eEvent, &poName))
    {
        PyCallMethodObject(poObject, poName, Py_BuildValue("(ii)", iArg0, iArg1));
        Py_DECREF(poObject);
    }
}

bool CWindowHandler::Ask(EWindowEvent eEvent) const
{
    PyObject* poName = nullptr;
    PyObject* poObject = AcquireFor(eEvent, &poName);
    return poObject && CallAndTest(poObject, poName, GetEmptyArgumentTuple());
}

bool CWindowHandler::Ask(EWindowEvent eEvent, int iArg) const
{
    PyObject* poName = nullptr;
    PyObject* poObject = AcquireFor(eEvent, &poName);
    // The arguments are built only after the null test. The parentheses in the format force a
    // one-element tuple; "i" alone would give a bare int.
    return poObject && CallAndTest(poObject, poName, Py_BuildValue("(i)", iArg));
}

PyObject* GetEmptyArgumentTuple()
{
    static CPythonObjectRef s_kEmptyTuple;
    if (!s_kEmptyTuple.Get())
    {
        if (!Py_IsInitialized())
            return nullptr;
        PyObject* poTuple = PyTuple_New(0);
        if (!poTuple)
        {
            PyErr_Clear();
            return nullptr;
        }
        s_kEmptyTuple.Set(poTuple);
        Py_DECREF(poTuple);
    }
    return Py_NewRef(s_kEmptyTuple.Get());
}
} // namespace UI
