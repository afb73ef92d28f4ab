// Module wndMgr: buttons.
#include "foundation/python/PythonString.h"
#include "foundation/python/PythonUtils.h"
#include "ui/module/WidgetArgument.h"
#include "ui/module/WidgetModuleFunctions.h"
#include "ui/widget/Button.h"

#include <string>

using UI::CButton;

namespace
{
// The setter is a template argument, so the four visual setters below read their arguments in one
// way: the button at position 0, the file name at 1.
template <bool (CButton::*Set)(const char*)>
PyObject* SetVisual(PyObject* poArgs)
{
    CButton* pButton = nullptr;
    std::string strFileName;
    // The tests stop at the first failure, so the setter runs only when both the button and the
    // name were read.
    if (!GetWidgetArgument(poArgs, 0, &pButton) || !PyTuple_GetString(poArgs, 1, &strFileName))
        return Py_BuildException();
    (pButton->*Set)(strFileName.c_str());
    // The setter's bool is not handed on; the script gets None for either result.
    return Py_BuildNone();
}

// Get is a compile-time constant, so the lambda can use it without capturing anything. The name
// goes back as a code page string, not as UTF-8 text built by "s".
template <std::string (CButton::*Get)() const>
PyObject* GetVisualFileName(PyObject* poArgs)
{
    return WithWidget<CButton>(poArgs, [](CButton* pButton) { return Py_BuildCodePageString((pButton->*Get)()); });
}

// For members that take nothing and return nothing; the script gets None once the member has run.
template <void (CButton::*Do)()>
PyObject* ButtonCall(PyObject* poArgs)
{
    return WithWidget<CButton>(poArgs,
                               [](CButton* pButton)
                               {
                                   (pButton->*Do)();
                                   return Py_BuildNone();
                               });
}
} // namespace

// From here on the functions mostly bind one CButton member to a template above. poSelf belongs to
// the signature Python calls and is not read.
PyObject* wndMgrSetUpVisual(PyObject* poSelf, PyObject* poArgs)
{
    return SetVisual<&CButton::SetUpVisual>(poArgs);
}

PyObject* wndMgrSetOverVisual(PyObject* poSelf, PyObject* poArgs)
{
    return SetVisual<&CButton::SetOverVisual>(poArgs);
}

PyObject* wndMgrSetDownVisual(PyObject* poSelf, PyObject* poArgs)
{
    return SetVisual<&CButton::SetDownVisual>(poArgs);
}

PyObject* wndMgrSetDisableVisual(PyObject* poSelf, PyObject* poArgs)
{
    return SetVisual<&CButton::SetDisableVisual>(poArgs);
}

PyObject* wndMgrGetUpVisualFileName(PyObject* poSelf, PyObject* poArgs)
{
    return GetVisualFileName<&CButton::GetUpVisualFileName>(poArgs);
}

PyObject* wndMgrGetOverVisualFileName(PyObject* poSelf, PyObject* poArgs)
{
    return GetVisualFileName<&CButton::GetOverVisualFileName>(poArgs);
}

PyObject* wndMgrGetDownVisualFileName(PyObject* poSelf, PyObject* poArgs)
{
    return GetVisualFileName<&CButton::GetDownVisualFileName>(poArgs);
}

PyObject* wndMgrFlash(PyObject* poSelf, PyObject* poArgs)
{
    return ButtonCall<&CButton::Flash>(poArgs);
}

PyObject* wndMgrEnable(PyObject* poSelf, PyObject* poArgs)
{
    return ButtonCall<&CButton::Enable>(poArgs);
}

PyObject* wndMgrDisable(PyObject* poSelf, PyObject* poArgs)
{
    return ButtonCall<&CButton::Disable>(poArgs);
}

PyObject* wndMgrDown(PyObject* poSelf, PyObject* poArgs)
{
    return ButtonCall<&CButton::Down>(poArgs);
}

PyObject* wndMgrSetUp(PyObject* poSelf, PyObject* poArgs)
{
    return ButtonCall<&CButton::SetUp>(poArgs);
}

// The state goes out as the integer 1 or 0, not as a Python bool.
PyObject* wndMgrIsDown(PyObject* poSelf, PyObject* poArgs)
{
    return WithWidget<CButton>(poArgs, [](CButton* pButton) { return Py_BuildValue("i", pButton->IsDown() ? 1 : 0); });
}

PyObject* wndMgrSetRestrictMovementArea(PyObject* poSelf, PyObject* poArgs)
{
    // The widget is asked for as a CDragButton, because the movement area belongs to that type and
    // not to CButton.
    UI::CDragButton* pButton = nullptr;
    int x, y, width, height;
    // All five arguments are read before anything changes, so a bad one leaves the button's area
    // as it was. The integers have no starting value and may be used only after this test.
    if (!GetWidgetArgument(poArgs, 0, &pButton) || !PyTuple_GetInteger(poArgs, 1, &x) ||
        !PyTuple_GetInteger(poArgs, 2, &y) || !PyTuple_GetInteger(poArgs, 3, &width) ||
        !PyTuple_GetInteger(poArgs, 4, &height))
        return Py_BuildException();
    pButton->SetRestrictMovementArea(x, y, width, height);
    return Py_BuildNone();
}
