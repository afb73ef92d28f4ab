// Module ime: the scripts' control over the text line. A wrong argument returns None with the error cleared.
#include "foundation/ime/PythonIME.h"
#include "foundation/python/PythonModules.h"
#include "foundation/python/PythonString.h"
#include "foundation/python/PythonUtils.h"

namespace
{
// Every function works on the one input-method object; without it they do nothing.
CPythonIME* IME()
{
    // The pointer is fetched anew on each call and can be null, which is why the callers below
    // test it before use.
    return CPythonIME::InstancePtr();
}

// Runs the action at once if the object exists and returns None either way, so a script cannot
// tell a missing object from a completed call.
template <typename Action>
PyObject* WithIME(Action action)
{
    if (CPythonIME* pIME = IME())
        action(*pIME);
    return Py_BuildNone();
}

// Reads the first argument before looking for the object, so a wrong argument takes the error path
// even when there is no object. The inner lambda captures the local value by reference, which
// works because WithIME calls it before returning.
template <typename Action>
PyObject* WithInteger(PyObject* poArgs, Action action)
{
    int iValue = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iValue))
        return Py_BuildException();
    return WithIME([&](CPythonIME& rIME) { action(rIME, iValue); });
}

// Same order as WithInteger. The string is a local that ends with this call, so an action must not
// keep a pointer into it.
template <typename Action>
PyObject* WithString(PyObject* poArgs, Action action)
{
    std::string strText;
    if (!PyTuple_GetString(poArgs, 0, &strText))
        return Py_BuildException();
    return WithIME([&](CPythonIME& rIME) { action(rIME, strText); });
}

PyObject* BuildInteger(long lValue)
{
    return PyLong_FromLong(lValue);
}

PyObject* imeEnable(PyObject*, PyObject*)
{
    // The qualified name picks the base class version, because CPythonIME::Initialize hides it and
    // would store the window again. The handle is the one stored earlier, so
    // CPythonIME::Initialize has to run before a script calls Enable; until then it is null.
    return WithIME([](CPythonIME& rIME) { rIME.CIME::Initialize(rIME.GetWindow()); });
}

PyObject* imeDisable(PyObject*, PyObject*)
{
    // Uninitialize belongs to CIME and cannot reach the private window handle of CPythonIME, so a
    // later Enable works on the same window.
    return WithIME([](CPythonIME& rIME) { rIME.Uninitialize(); });
}

PyObject* imeEnableCaptureInput(PyObject*, PyObject*)
{
    return WithIME([](CPythonIME& rIME) { rIME.EnableCaptureInput(); });
}

PyObject* imeDisableCaptureInput(PyObject*, PyObject*)
{
    return WithIME([](CPythonIME& rIME) { rIME.DisableCaptureInput(); });
}

PyObject* imeSetMax(PyObject*, PyObject* poArgs)
{
    return WithInteger(poArgs, [](CPythonIME& rIME, int iValue) { rIME.SetMax(iValue); });
}

PyObject* imeSetUserMax(PyObject*, PyObject* poArgs)
{
    return WithInteger(poArgs, [](CPythonIME& rIME, int iValue) { rIME.SetUserMax(iValue); });
}

PyObject* imeSetText(PyObject*, PyObject* poArgs)
{
    // The size travels with the pointer, so the length does not depend on a terminating zero,
    // unlike in PasteString below.
    return WithString(poArgs, [](CPythonIME& rIME, const std::string& strText)
                      { rIME.SetText(strText.data(), int(strText.size())); });
}

PyObject* imeGetText(PyObject*, PyObject* poArgs)
{
    // One integer argument is accepted for the callers that pass it, but its value has no effect:
    // GetText() and GetText(5) give the same text. It is still checked, so an argument that cannot
    // be read as an integer ends in the error path.
    int iUnused = 0;
    if (PyTuple_Size(poArgs) > 0 && !PyTuple_GetInteger(poArgs, 0, &iUnused))
        return Py_BuildException();
    std::string strText;
    if (CPythonIME* pIME = IME())
        pIME->GetText(strText);
    // With no input-method object the string is still empty here, so the script gets an empty
    // string and not None.
    return Py_BuildCodePageString(strText);
}

PyObject* imeGetCodePage(PyObject*, PyObject*)
{
    // Zero is the answer when there is no object; the call still returns an integer, so scripts
    // need no test for None.
    return BuildInteger(IME() ? long(IME()->GetCodePage()) : 0);
}

PyObject* imeGetCandidateCount(PyObject*, PyObject*)
{
    // Without an object the count is 0, so a script's loop over the candidates does not run.
    return BuildInteger(IME() ? IME()->GetCandidateCount() : 0);
}

PyObject* imeGetCandidate(PyObject*, PyObject* poArgs)
{
    int iIndex = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iIndex))
        return Py_BuildException();
    std::string strText;
    const int iLength = IME() ? IME()->GetCandidate(iIndex, strText) : 0;
    // The "N" format hands the new string's reference over to the tuple; "O" would add a second
    // one and leak the string. The length beside it leaves out the code-page tag: an entry of two
    // UTF-16 characters gives 2, although the text also carries "@9999".
    return Py_BuildValue("(Ni)", Py_BuildCodePageString(strText), iLength);
}

PyObject* imeGetCandidateSelection(PyObject*, PyObject*)
{
    // Uses -1 rather than 0 for a missing object, since 0 is also a possible index.
    return BuildInteger(IME() ? IME()->GetCandidateSelection() : -1);
}

PyObject* imeGetReading(PyObject*, PyObject*)
{
    std::string strText;
    if (CPythonIME* pIME = IME())
        pIME->GetReading(strText);
    return Py_BuildCodePageString(strText);
}

PyObject* imeGetReadingError(PyObject*, PyObject*)
{
    return BuildInteger(IME() ? IME()->GetReadingError() : 0);
}

PyObject* imeEnableIME(PyObject*, PyObject*)
{
    return WithIME([](CPythonIME& rIME) { rIME.EnableIME(); });
}

PyObject* imeDisableIME(PyObject*, PyObject*)
{
    return WithIME([](CPythonIME& rIME) { rIME.DisableIME(); });
}

PyObject* imeGetInputMode(PyObject*, PyObject*)
{
    return BuildInteger(IME() ? long(IME()->GetInputMode()) : 0);
}

PyObject* imeSetInputMode(PyObject*, PyObject* poArgs)
{
    // The cast keeps the bit pattern, so a script passing -1 sets 0xFFFFFFFF.
    return WithInteger(poArgs, [](CPythonIME& rIME, int iValue) { rIME.SetInputMode(DWORD(iValue)); });
}

PyObject* imeSetNumberMode(PyObject*, PyObject*)
{
    return WithIME([](CPythonIME& rIME) { rIME.SetNumberMode(); });
}

PyObject* imeSetStringMode(PyObject*, PyObject*)
{
    return WithIME([](CPythonIME& rIME) { rIME.SetStringMode(); });
}

PyObject* imeAddExceptKey(PyObject*, PyObject* poArgs)
{
    // Only the low 16 bits survive the cast: 65 adds 'A', and 65601 (0x10041) adds 'A' as well.
    return WithInteger(poArgs, [](CPythonIME& rIME, int iValue) { rIME.AddExceptKey(char16_t(iValue)); });
}

PyObject* imeClearExceptKey(PyObject*, PyObject*)
{
    return WithIME([](CPythonIME& rIME) { rIME.ClearExceptKey(); });
}

PyObject* imeMoveLeft(PyObject*, PyObject*)
{
    return WithIME([](CPythonIME& rIME) { rIME.MoveLeft(); });
}

PyObject* imeMoveRight(PyObject*, PyObject*)
{
    return WithIME([](CPythonIME& rIME) { rIME.MoveRight(); });
}

PyObject* imeMoveHome(PyObject*, PyObject*)
{
    return WithIME([](CPythonIME& rIME) { rIME.MoveHome(); });
}

PyObject* imeMoveEnd(PyObject*, PyObject*)
{
    return WithIME([](CPythonIME& rIME) { rIME.MoveEnd(); });
}

PyObject* imeSetCursorPosition(PyObject*, PyObject* poArgs)
{
    return WithInteger(poArgs, [](CPythonIME& rIME, int iValue) { rIME.SetCursorPosition(iValue); });
}

PyObject* imeDelete(PyObject*, PyObject*)
{
    return WithIME([](CPythonIME& rIME) { rIME.Delete(); });
}

PyObject* imePasteString(PyObject*, PyObject* poArgs)
{
    // Only a pointer is passed, so the text ends at its first zero byte and anything after that is
    // not pasted.
    return WithString(poArgs, [](CPythonIME& rIME, const std::string& strText) { rIME.PasteString(strText.c_str()); });
}

PyObject* imePasteBackspace(PyObject*, PyObject*)
{
    // Feeds a backspace into the handler for typed characters, so a script's backspace takes the
    // same path as the keyboard's. VK_BACK equals the character code 8 that WM_CHAR carries. The
    // zero stands in for the key data.
    return WithIME([](CPythonIME& rIME) { rIME.WMChar(rIME.GetWindow(), WM_CHAR, VK_BACK, 0); });
}

PyObject* imePasteReturn(PyObject*, PyObject*)
{
    // VK_RETURN is also the carriage return character, 13, so it can be passed as a typed
    // character in the same way.
    return WithIME([](CPythonIME& rIME) { rIME.WMChar(rIME.GetWindow(), WM_CHAR, VK_RETURN, 0); });
}

PyObject* imePasteTextFromClipBoard(PyObject*, PyObject*)
{
    return WithIME([](CPythonIME& rIME) { rIME.PasteTextFromClipBoard(); });
}

PyObject* imeEnablePaste(PyObject*, PyObject* poArgs)
{
    // Every value other than 0 switches pasting on, negative ones included.
    return WithInteger(poArgs, [](CPythonIME& rIME, int iValue) { rIME.EnablePaste(iValue != 0); });
}

// The names on the left are what scripts call, so renaming one breaks them. METH_VARARGS gives
// each function an argument tuple; those that ignore it accept surplus arguments silently, as in
// MoveLeft(5). Python keeps pointers to these entries, so the table needs static storage, and the
// null entry marks its end.
PyMethodDef s_imeModuleMethods[] = {
    {"Enable", imeEnable, METH_VARARGS, nullptr},
    {"Disable", imeDisable, METH_VARARGS, nullptr},
    {"EnableCaptureInput", imeEnableCaptureInput, METH_VARARGS, nullptr},
    {"DisableCaptureInput", imeDisableCaptureInput, METH_VARARGS, nullptr},
    {"SetMax", imeSetMax, METH_VARARGS, nullptr},
    {"SetUserMax", imeSetUserMax, METH_VARARGS, nullptr},
    {"SetText", imeSetText, METH_VARARGS, nullptr},
    {"GetText", imeGetText, METH_VARARGS, nullptr},
    {"GetCodePage", imeGetCodePage, METH_VARARGS, nullptr},
    {"GetCandidateCount", imeGetCandidateCount, METH_VARARGS, nullptr},
    {"GetCandidate", imeGetCandidate, METH_VARARGS, nullptr},
    {"GetCandidateSelection", imeGetCandidateSelection, METH_VARARGS, nullptr},
    {"GetReading", imeGetReading, METH_VARARGS, nullptr},
    {"GetReadingError", imeGetReadingError, METH_VARARGS, nullptr},
    {"EnableIME", imeEnableIME, METH_VARARGS, nullptr},
    {"DisableIME", imeDisableIME, METH_VARARGS, nullptr},
    {"GetInputMode", imeGetInputMode, METH_VARARGS, nullptr},
    {"SetInputMode", imeSetInputMode, METH_VARARGS, nullptr},
    {"SetNumberMode", imeSetNumberMode, METH_VARARGS, nullptr},
    {"SetStringMode", imeSetStringMode, METH_VARARGS, nullptr},
    {"AddExceptKey", imeAddExceptKey, METH_VARARGS, nullptr},
    {"ClearExceptKey", imeClearExceptKey, METH_VARARGS, nullptr},
    {"MoveLeft", imeMoveLeft, METH_VARARGS, nullptr},
    {"MoveRight", imeMoveRight, METH_VARARGS, nullptr},
    {"MoveHome", imeMoveHome, METH_VARARGS, nullptr},
    {"MoveEnd", imeMoveEnd, METH_VARARGS, nullptr},
    {"SetCursorPosition", imeSetCursorPosition, METH_VARARGS, nullptr},
    {"Delete", imeDelete, METH_VARARGS, nullptr},
    {"PasteString", imePasteString, METH_VARARGS, nullptr},
    {"PasteBackspace", imePasteBackspace, METH_VARARGS, nullptr},
    {"PasteReturn", imePasteReturn, METH_VARARGS, nullptr},
    {"PasteTextFromClipBoard", imePasteTextFromClipBoard, METH_VARARGS, nullptr},
    {"EnablePaste", imeEnablePaste, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};
} // namespace

// Passes on the result of the registration, so the caller can see whether the module is available.
bool initime()
{
    return python::RegisterModule({"ime", s_imeModuleMethods});
}
