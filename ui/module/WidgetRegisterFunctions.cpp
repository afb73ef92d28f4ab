// Module wndMgr: the factories of the widget kinds and the colour of the shapes.
#include "foundation/python/PythonUtils.h"
#include "ui/module/WidgetArgument.h"
#include "ui/module/WidgetModuleFunctions.h"
#include "ui/widget/Button.h"
#include "ui/widget/ImageBox.h"
#include "ui/widget/NumberLine.h"
#include "ui/widget/SimpleWidgets.h"
#include "ui/widget/TextLine.h"
#include "ui/window/WindowManager.h"

#include <string>

namespace
{
// The one body behind all the factories below; they differ only in T, so a new widget kind needs
// just another wrapper with its own type.
template <typename T>
PyObject* RegisterWidget(PyObject* poArgs)
{
    PyObject* poHandler = nullptr;
    std::string strLayer;
    // Both arguments are read before the manager is called, so a bad call creates no window.
    if (!PyTuple_GetObject(poArgs, 0, &poHandler) || !PyTuple_GetString(poArgs, 1, &strLayer))
        return Py_BuildException();
    UI::CWindow* pWindow = UI::CWindowManager::Instance().RegisterWidget<T>(poHandler, strLayer.c_str());
    // The script gets a number, never a pointer. 0 stands for failure and can do no harm when
    // passed on, since GetWindowArgument refuses it just as it refuses a missing handle.
    return PyLong_FromUnsignedLong(pWindow ? pWindow->GetHandle() : 0);
}
} // namespace

PyObject* wndMgrRegisterTextLine(PyObject* poSelf, PyObject* poArgs)
{
    return RegisterWidget<UI::CTextLine>(poArgs);
}

PyObject* wndMgrRegisterMarkBox(PyObject* poSelf, PyObject* poArgs)
{
    return RegisterWidget<UI::CMarkBox>(poArgs);
}

PyObject* wndMgrRegisterImageBox(PyObject* poSelf, PyObject* poArgs)
{
    return RegisterWidget<UI::CImageBox>(poArgs);
}

PyObject* wndMgrRegisterExpandedImageBox(PyObject* poSelf, PyObject* poArgs)
{
    return RegisterWidget<UI::CExpandedImageBox>(poArgs);
}

PyObject* wndMgrRegisterAniImageBox(PyObject* poSelf, PyObject* poArgs)
{
    return RegisterWidget<UI::CAniImageBox>(poArgs);
}

PyObject* wndMgrRegisterButton(PyObject* poSelf, PyObject* poArgs)
{
    return RegisterWidget<UI::CButton>(poArgs);
}

PyObject* wndMgrRegisterRadioButton(PyObject* poSelf, PyObject* poArgs)
{
    return RegisterWidget<UI::CRadioButton>(poArgs);
}

PyObject* wndMgrRegisterToggleButton(PyObject* poSelf, PyObject* poArgs)
{
    return RegisterWidget<UI::CToggleButton>(poArgs);
}

PyObject* wndMgrRegisterDragButton(PyObject* poSelf, PyObject* poArgs)
{
    return RegisterWidget<UI::CDragButton>(poArgs);
}

PyObject* wndMgrRegisterBox(PyObject* poSelf, PyObject* poArgs)
{
    return RegisterWidget<UI::CBox>(poArgs);
}

PyObject* wndMgrRegisterBar(PyObject* poSelf, PyObject* poArgs)
{
    return RegisterWidget<UI::CBar>(poArgs);
}

PyObject* wndMgrRegisterLine(PyObject* poSelf, PyObject* poArgs)
{
    return RegisterWidget<UI::CLine>(poArgs);
}

PyObject* wndMgrRegisterBar3D(PyObject* poSelf, PyObject* poArgs)
{
    return RegisterWidget<UI::CBar3D>(poArgs);
}

PyObject* wndMgrRegisterNumberLine(PyObject* poSelf, PyObject* poArgs)
{
    return RegisterWidget<UI::CNumberLine>(poArgs);
}

PyObject* wndMgrSetColor(PyObject* poSelf, PyObject* poArgs)
{
    UI::CWindow* pWindow = nullptr;
    DWORD dwColor = 0;
    // The first colour is needed for every kind, so it is read before the kind is known; for a 3D
    // bar it becomes the first of three.
    if (!GetWindowArgument(poArgs, 0, &pWindow) || !PyTuple_GetInteger(poArgs, 1, &dwColor))
        return Py_BuildException();
    // The object itself decides how many colours are needed, not the number of arguments: a 3D bar
    // given a single colour is a failed read.
    if (UI::CBar3D* pBar = dynamic_cast<UI::CBar3D*>(pWindow))
    {
        DWORD dwRightColor = 0;
        DWORD dwCenterColor = 0;
        // Both remaining colours are read before SetColor, so a missing one leaves the bar with
        // its old three.
        if (!PyTuple_GetInteger(poArgs, 2, &dwRightColor) || !PyTuple_GetInteger(poArgs, 3, &dwCenterColor))
            return Py_BuildException();
        pBar->SetColor(dwColor, dwRightColor, dwCenterColor);
        return Py_BuildNone();
    }
    // Any other window ends here, through the call on CWindow, with no check that it is a box, bar
    // or line. Further arguments are ignored.
    pWindow->SetColor(dwColor);
    return Py_BuildNone();
}
