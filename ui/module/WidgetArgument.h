#pragma once
// Reading the handle of a window of one kind. The kind is checked on the object itself, not through IsType (several
// kinds answer only "CWindow"), so a function never reaches an operation the window does not have.
#include "ui/module/WindowArgument.h"
#include "ui/window/Window.h"

template <typename T>
bool GetWidgetArgument(PyObject* poArgs, int pos, T** ppWidget)
{
    UI::CWindow* pWindow = nullptr;
    if (!GetWindowArgument(poArgs, pos, &pWindow))
        return false;
    T* pWidget = dynamic_cast<T*>(pWindow);
    if (!pWidget)
        return false;
    *ppWidget = pWidget;
    return true;
}

// A function whose only argument is a widget of kind T; fn(widget) gives the result.
template <typename T, typename F>
PyObject* WithWidget(PyObject* poArgs, F fnBody)
{
    T* pWidget = nullptr;
    if (!GetWidgetArgument(poArgs, 0, &pWidget))
        return Py_BuildException();
    return fnBody(pWidget);
}
