#pragma once
// The script object that receives a window's events. It is held by weak reference: a script that drops its object
// without destroying the window leaves a window whose events go nowhere, never a dangling object.
#include "foundation/python/PythonApi.h"
#include "foundation/python/PythonWeakRef.h"

namespace UI
{
enum EWindowEvent
{
    EVENT_ON_RENDER,
    EVENT_ON_UPDATE,
    EVENT_ON_SET_FOCUS,
    EVENT_ON_KILL_FOCUS,
    EVENT_ON_MOUSE_DRAG,
    EVENT_ON_MOUSE_OVER_IN,
    EVENT_ON_MOUSE_OVER_OUT,
    EVENT_ON_DROP,
    EVENT_ON_TOP,
    EVENT_ON_IME_UPDATE,
    EVENT_ON_MOVE_WINDOW,
    EVENT_ON_IME_TAB,
    EVENT_ON_IME_RETURN,
    EVENT_ON_IME_KEY_DOWN,
    EVENT_ON_IME_CHANGE_CODE_PAGE,
    EVENT_ON_IME_OPEN_CANDIDATE_LIST,
    EVENT_ON_IME_CLOSE_CANDIDATE_LIST,
    EVENT_ON_IME_OPEN_READING_WND,
    EVENT_ON_IME_CLOSE_READING_WND,
    EVENT_ON_MOUSE_LEFT_BUTTON_DOWN,
    EVENT_ON_MOUSE_LEFT_BUTTON_UP,
    EVENT_ON_MOUSE_LEFT_BUTTON_DOUBLE_CLICK,
    EVENT_ON_MOUSE_RIGHT_BUTTON_DOWN,
    EVENT_ON_MOUSE_RIGHT_BUTTON_UP,
    EVENT_ON_MOUSE_RIGHT_BUTTON_DOUBLE_CLICK,
    EVENT_ON_MOUSE_MIDDLE_BUTTON_DOWN,
    EVENT_ON_MOUSE_MIDDLE_BUTTON_UP,
    EVENT_ON_KEY_DOWN,
    EVENT_ON_KEY_UP,
    EVENT_ON_PRESS_ESCAPE_KEY,
    EVENT_ON_PRESS_EXIT_KEY,
    EVENT_COUNT,
};

// The script method name of the event ("OnRender", ...).
const char* GetWindowEventName(EWindowEvent eEvent);

class CWindowHandler
{
public:
    CWindowHandler() = default;
    CWindowHandler(const CWindowHandler&) = delete;
    CWindowHandler& operator=(const CWindowHandler&) = delete;

    // Null or None clears. An object that cannot be weakly referenced is refused with a log line.
    void Set(PyObject* poHandler);
    void Clear() { m_kWeakRef.Clear(); }
    bool IsSet() const { return m_kWeakRef.IsSet(); }
    // A new reference to the object while it lives, else null.
    PyObject* GetObject() const;

    // Calls the method and ignores what it returns. The arguments are built only when the method exists.
    void Call(EWindowEvent eEvent) const;
    void Call(EWindowEvent eEvent, int iArg0, int iArg1) const;
    // True only when the method exists, runs without error and returns a nonzero number.
    bool Ask(EWindowEvent eEvent) const;
    bool Ask(EWindowEvent eEvent, int iArg) const;

private:
    // A new reference to the object when it has the method, with the method's interned name.
    PyObject* AcquireFor(EWindowEvent eEvent, PyObject** ppoName) const;

    CPythonWeakRef m_kWeakRef;
};

// A new reference to the shared empty argument tuple; null before the interpreter runs.
PyObject* GetEmptyArgumentTuple();
} // namespace UI
