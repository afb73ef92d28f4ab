// Module event. A missing or wrong argument returns None and does nothing, except in SetInterfaceWindow, which
// raises the bad-argument error.
#include "features/event/EventModule.h"

#include "features/event/PythonEventManager.h"
#include "features/shop/PrivateShopSender.h"
#include "foundation/base/Saturate.h"
#include "foundation/python/PythonModules.h"
#include "foundation/python/PythonUtils.h"

#include <array>
#include <string>

namespace
{
// May be null when no manager exists, so the callers test it before use and fall back to doing
// nothing or to a fixed result.
CPythonEventManager* Manager()
{
    return CPythonEventManager::InstancePtr();
}

// Reads the integers in order; false when one is missing.
template <size_t N>
bool ReadIntegers(PyObject* poArgs, std::array<int, N>& raiValues)
{
    // Stops at the first argument that can't be read. Values before it have already been stored,
    // so callers must not use the array after false. Arguments beyond N are not looked at.
    for (size_t i = 0; i < N; ++i)
        if (!PyTuple_GetInteger(poArgs, int(i), &raiValues[i]))
            return false;
    return true;
}

// Rows of an index and an optional integer that only act on the manager.
template <void (CPythonEventManager::*Fn)(int)>
PyObject* IndexRow(PyObject*, PyObject* poArgs)
{
    // The method is a template argument, so each one gets its own plain function with the
    // signature the method table needs, and no per-method wrapper has to be written.
    std::array<int, 1> aiValues{};
    if (ReadIntegers(poArgs, aiValues) && Manager())
        (Manager()->*Fn)(aiValues[0]);
    return Py_BuildNone();
}

// The same for methods that take a value after the index. Both integers must be readable, or the
// method is not called at all.
template <void (CPythonEventManager::*Fn)(int, int)>
PyObject* IndexValueRow(PyObject*, PyObject* poArgs)
{
    std::array<int, 2> aiValues{};
    if (ReadIntegers(poArgs, aiValues) && Manager())
        (Manager()->*Fn)(aiValues[0], aiValues[1]);
    return Py_BuildNone();
}

// For const methods whose result goes back to the script. A bad argument gives None, while a
// missing manager gives 0, so a script can tell the two apart but can't tell a missing manager
// from a real 0.
template <int (CPythonEventManager::*Fn)(int) const>
PyObject* IndexGetterRow(PyObject*, PyObject* poArgs)
{
    std::array<int, 1> aiValues{};
    if (!ReadIntegers(poArgs, aiValues))
        return Py_BuildNone();
    return PyLong_FromLong(Manager() ? (Manager()->*Fn)(aiValues[0]) : 0);
}

PyObject* eventRegisterEventSet(PyObject*, PyObject* poArgs)
{
    std::string strFileName;
    if (!PyTuple_GetString(poArgs, 0, &strFileName))
        return Py_BuildNone();
    // Without a manager the script gets -1, not None, so the result is an integer whenever the
    // argument could be read.
    return PyLong_FromLong(Manager() ? Manager()->RegisterEventSet(strFileName.c_str()) : -1);
}

PyObject* eventRegisterEventSetFromString(PyObject*, PyObject* poArgs)
{
    std::string strScript;
    if (!PyTuple_GetString(poArgs, 0, &strScript))
        return Py_BuildNone();
    return PyLong_FromLong(Manager() ? Manager()->RegisterEventSetFromString(strScript) : -1);
}

// Shared by both insert functions. The plain form leaves ix at 0, which makes InsertText centre
// the line; the inline form requires a third argument and passes it on as the offset. An inline
// offset of 0 therefore centres as well.
PyObject* InsertTextRow(PyObject* poArgs, bool isInline)
{
    int iIndex = 0;
    std::string strText;
    int ix = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iIndex) || !PyTuple_GetString(poArgs, 1, &strText))
        return Py_BuildNone();
    if (isInline && !PyTuple_GetInteger(poArgs, 2, &ix))
        return Py_BuildNone();
    if (Manager())
        Manager()->InsertText(iIndex, strText, ix);
    return Py_BuildNone();
}

PyObject* eventInsertText(PyObject*, PyObject* poArgs)
{
    return InsertTextRow(poArgs, false);
}

PyObject* eventInsertTextInline(PyObject*, PyObject* poArgs)
{
    return InsertTextRow(poArgs, true);
}

// Passes the box position on with y negated, so a script's 40 arrives as -40. The negation is done
// in 64 bits because the lowest int has no positive counterpart: -2147483648 is clamped to
// 2147483647. This call also drives the script forward, so it belongs in the frame update.
PyObject* eventUpdateEventSet(PyObject*, PyObject* poArgs)
{
    std::array<int, 3> aiValues{};
    if (ReadIntegers(poArgs, aiValues) && Manager())
        // The scripts' y grows downwards from the box's origin the other way round.
        Manager()->UpdateEventSet(aiValues[0], aiValues[1], SaturateInt<int>(-int64_t(aiValues[2])));
    return Py_BuildNone();
}

// Gives 1 or 0 rather than a Python bool. Without a manager the answer is 0, the same as for a set
// that is not waiting.
PyObject* eventIsWait(PyObject*, PyObject* poArgs)
{
    std::array<int, 1> aiValues{};
    if (!ReadIntegers(poArgs, aiValues))
        return Py_BuildNone();
    return PyLong_FromLong(Manager() && Manager()->IsWait(aiValues[0]) ? 1 : 0);
}

PyObject* eventSetEventHandler(PyObject*, PyObject* poArgs)
{
    int iIndex = 0;
    PyObject* poHandler = nullptr;
    // Both arguments are read before the manager is touched, so a call without a handler leaves
    // the present one in place.
    if (!PyTuple_GetInteger(poArgs, 0, &iIndex) || !PyTuple_GetObject(poArgs, 1, &poHandler))
        return Py_BuildNone();
    if (Manager())
        Manager()->SetEventHandler(iIndex, poHandler);
    return Py_BuildNone();
}

PyObject* eventSetInterfaceWindow(PyObject*, PyObject* poArgs)
{
    PyObject* poInterface = nullptr;
    // Raises instead of returning None, so a script that forgets the window learns of it at once
    // rather than losing the interface calls quietly.
    if (!PyTuple_GetObject(poArgs, 0, &poInterface))
        return Py_BadArgument();
    if (Manager())
        Manager()->SetInterfaceWindow(poInterface);
    return Py_BuildNone();
}

// The string is the format into which UpdateEventSet puts the seconds left of a confirm wait, so
// it should have room for one integer.
PyObject* eventSetLeftTimeString(PyObject*, PyObject* poArgs)
{
    std::string strFormat;
    if (PyTuple_GetString(poArgs, 0, &strFormat) && Manager())
        Manager()->SetLeftTimeString(strFormat);
    return Py_BuildNone();
}

// Goes to the shop sender, not to the event manager, and does nothing when there is no sender. The
// cast keeps the bits of a negative number: -1 is sent as 4294967295.
PyObject* eventQuestButtonClick(PyObject*, PyObject* poArgs)
{
    int iButton = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iButton))
        return Py_BuildNone();
    if (IPrivateShopSender* pSender = IPrivateShopSender::InstancePtr())
        pSender->SendScriptButtonPacket(unsigned(iButton));
    return Py_BuildNone();
}

// Looks at no arguments, so extra ones are ignored. It acts on the manager as a whole, not on a
// single set.
PyObject* eventDestroy(PyObject*, PyObject*)
{
    if (Manager())
        Manager()->Destroy();
    return Py_BuildNone();
}

// The names are what scripts call, so renaming one breaks them. Python keeps pointers into this
// table, which is why it has static storage, and it finds the end by the entry of nulls, which
// must stay last. METH_VARARGS hands each function its arguments as a tuple, as the readers above
// expect.
PyMethodDef s_eventModuleMethods[] = {
    {"RegisterEventSet", eventRegisterEventSet, METH_VARARGS, nullptr},
    {"RegisterEventSetFromString", eventRegisterEventSetFromString, METH_VARARGS, nullptr},
    {"ClearEventSet", IndexRow<&CPythonEventManager::ClearEventSet>, METH_VARARGS, nullptr},
    {"SetRestrictedCount", IndexValueRow<&CPythonEventManager::SetRestrictedCount>, METH_VARARGS, nullptr},
    {"GetEventSetLocalYPosition", IndexGetterRow<&CPythonEventManager::GetEventSetLocalYPosition>, METH_VARARGS,
     nullptr},
    {"AddEventSetLocalYPosition", IndexValueRow<&CPythonEventManager::AddEventSetLocalYPosition>, METH_VARARGS,
     nullptr},
    {"InsertText", eventInsertText, METH_VARARGS, nullptr},
    {"InsertTextInline", eventInsertTextInline, METH_VARARGS, nullptr},
    {"UpdateEventSet", eventUpdateEventSet, METH_VARARGS, nullptr},
    {"RenderEventSet", IndexRow<&CPythonEventManager::RenderEventSet>, METH_VARARGS, nullptr},
    {"SetEventSetWidth", IndexValueRow<&CPythonEventManager::SetEventSetWidth>, METH_VARARGS, nullptr},
    {"Skip", IndexRow<&CPythonEventManager::Skip>, METH_VARARGS, nullptr},
    {"IsWait", eventIsWait, METH_VARARGS, nullptr},
    {"EndEventProcess", IndexRow<&CPythonEventManager::EndEventProcess>, METH_VARARGS, nullptr},
    {"SelectAnswer", IndexValueRow<&CPythonEventManager::SelectAnswer>, METH_VARARGS, nullptr},
    {"GetLineCount", IndexGetterRow<&CPythonEventManager::GetLineCount>, METH_VARARGS, nullptr},
    {"SetVisibleStartLine", IndexValueRow<&CPythonEventManager::SetVisibleStartLine>, METH_VARARGS, nullptr},
    {"GetVisibleStartLine", IndexGetterRow<&CPythonEventManager::GetVisibleStartLine>, METH_VARARGS, nullptr},
    {"SetEventHandler", eventSetEventHandler, METH_VARARGS, nullptr},
    {"SetInterfaceWindow", eventSetInterfaceWindow, METH_VARARGS, nullptr},
    {"SetLeftTimeString", eventSetLeftTimeString, METH_VARARGS, nullptr},
    {"QuestButtonClick", eventQuestButtonClick, METH_VARARGS, nullptr},
    {"Destroy", eventDestroy, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Gives scripts the same button numbers that __ProcessCommand passes to MakeNextButton, so a
// handler can compare by name. A new button type needs an entry here and a larger array size.
constexpr std::array<SPythonIntConstant, 4> c_aEventModuleConstants = {{
    {"BOX_VISIBLE_LINE_COUNT", CPythonEventManager::BOX_VISIBLE_LINE_COUNT},
    {"BUTTON_TYPE_NEXT", CPythonEventManager::BUTTON_TYPE_NEXT},
    {"BUTTON_TYPE_DONE", CPythonEventManager::BUTTON_TYPE_DONE},
    {"BUTTON_TYPE_CANCEL", CPythonEventManager::BUTTON_TYPE_CANCEL},
}};
} // namespace

// Ties the method table and the constants to the module name that scripts import. The result of
// the registration is passed on, so the caller can see a failure.
bool initevent()
{
    return python::RegisterModule({"event", s_eventModuleMethods, c_aEventModuleConstants});
}
