// Module wndMgr: number lines, mark boxes and image boxes.
#include "foundation/python/PythonString.h"
#include "foundation/python/PythonUtils.h"
#include "ui/module/ScriptArgs.h"
#include "ui/module/WidgetArgument.h"
#include "ui/module/WidgetModuleFunctions.h"
#include "ui/widget/ImageBox.h"
#include "ui/widget/NumberLine.h"

#include <string>

using UI::CAniImageBox;
using UI::CExpandedImageBox;
using UI::CImageBox;
using UI::CMarkBox;
using UI::CNumberLine;
using ui::script::ReadArgsFrom;

namespace
{
// A widget of kind T and the further arguments; fnBody(widget) runs only when all were read.
template <typename T, typename F, typename... A>
PyObject* WithWidgetArgs(PyObject* poArgs, F fnBody, A*... pArgs)
{
    // Item 0 must name a widget of kind T and the items from 1 on fill the caller's locals in
    // order, so the lambdas may capture locals that were never initialised. The body's result is
    // dropped and the script gets None; a function that has to return a value or report a failure
    // uses WithWidget or reads its arguments itself.
    T* pWidget = nullptr;
    if (!GetWidgetArgument(poArgs, 0, &pWidget) || !ReadArgsFrom(poArgs, 1, pArgs...))
        return Py_BuildException();
    fnBody(pWidget);
    return Py_BuildNone();
}

// Shared by the alignment functions below, which differ only in the constant. The script passes
// just the widget, so WithWidget is enough and iAlign travels in the capture.
PyObject* SetNumberAlign(PyObject* poArgs, int iAlign)
{
    return WithWidget<CNumberLine>(poArgs,
                                   [iAlign](CNumberLine* pLine)
                                   {
                                       pLine->SetHorizontalAlign(iAlign);
                                       return Py_BuildNone();
                                   });
}

// The animation delay arrives as a float; it is cut to 8 bits as an integer.
int DelayOf(float fDelay)
{
    // Converting a float outside the range of int is undefined, so such values become 0. The test
    // is written as a negated range because NaN fails both comparisons and so ends up here too.
    // The upper bound is 2 to the power 31 itself, as a float cannot hold 2,147,483,647 exactly.
    if (!(fDelay > -2147483648.0f && fDelay < 2147483648.0f))
        return 0;
    // The fraction is cut off towards zero: 2.9 gives 2 and -0.5 gives 0.
    return int(fDelay);
}
} // namespace

PyObject* wndMgrSetNumber(PyObject* poSelf, PyObject* poArgs)
{
    std::string strNumber;
    return WithWidgetArgs<CNumberLine>(
        poArgs, [&](CNumberLine* pLine) { pLine->SetNumber(strNumber.c_str()); }, &strNumber);
}

PyObject* wndMgrSetNumberHorizontalAlignCenter(PyObject* poSelf, PyObject* poArgs)
{
    return SetNumberAlign(poArgs, CNumberLine::HORIZONTAL_ALIGN_CENTER);
}

PyObject* wndMgrSetNumberHorizontalAlignRight(PyObject* poSelf, PyObject* poArgs)
{
    return SetNumberAlign(poArgs, CNumberLine::HORIZONTAL_ALIGN_RIGHT);
}

// Applies to number lines only; another kind of widget fails in GetWidgetArgument before SetPath
// is reached.
PyObject* wndMgrSetPath(PyObject* poSelf, PyObject* poArgs)
{
    std::string strPath;
    return WithWidgetArgs<CNumberLine>(
        poArgs, [&](CNumberLine* pLine) { pLine->SetPath(strPath.c_str()); }, &strPath);
}

// Accepts any arguments and does nothing.
PyObject* wndMgrMarkBox_SetImage(PyObject* poSelf, PyObject* poArgs)
{
    return Py_BuildNone();
}

// No load result reaches the script: it gets None once the arguments were read, unlike
// wndMgrLoadImage, which reports a failed load.
PyObject* wndMgrMarkBox_SetImageFilename(PyObject* poSelf, PyObject* poArgs)
{
    std::string strFileName;
    return WithWidgetArgs<CMarkBox>(
        poArgs, [&](CMarkBox* pBox) { pBox->LoadImage(strFileName.c_str()); }, &strFileName);
}

// Accepts any arguments and does nothing.
PyObject* wndMgrMarkBox_Load(PyObject* poSelf, PyObject* poArgs)
{
    return Py_BuildNone();
}

// The index is read as signed and passed on as unsigned, so -1 arrives in SetIndex as
// 4,294,967,295.
PyObject* wndMgrMarkBox_SetIndex(PyObject* poSelf, PyObject* poArgs)
{
    int iIndex = 0;
    return WithWidgetArgs<CMarkBox>(
        poArgs, [&](CMarkBox* pBox) { pBox->SetIndex(UINT(iIndex)); }, &iIndex);
}

PyObject* wndMgrMarkBox_SetScale(PyObject* poSelf, PyObject* poArgs)
{
    float fScale = 0.0f;
    return WithWidgetArgs<CMarkBox>(
        poArgs, [&](CMarkBox* pBox) { pBox->SetScale(fScale); }, &fScale);
}

// Reads its arguments itself instead of using WithWidgetArgs, since that helper returns None after
// the body and could not pass on a failed load.
PyObject* wndMgrLoadImage(PyObject* poSelf, PyObject* poArgs)
{
    CImageBox* pBox = nullptr;
    std::string strFileName;
    if (!GetWidgetArgument(poArgs, 0, &pBox) || !PyTuple_GetString(poArgs, 1, &strFileName))
        return Py_BuildException();
    // Only this failure carries a message with the file name; a wrong widget or a missing name
    // ends above without one.
    if (!pBox->LoadImage(strFileName.c_str()))
        return Py_BuildException("Failed to load image (filename: %s)", strFileName.c_str());
    return Py_BuildNone();
}

// Works for two kinds of widget, so it first takes any window and then finds out which kind it is.
// A window that is neither fails, where wndMgrSetRenderingRect would give None.
PyObject* wndMgrSetDiffuseColor(PyObject* poSelf, PyObject* poArgs)
{
    UI::CWindow* pWindow = nullptr;
    float r, g, b, a;
    if (!GetWindowArgument(poArgs, 0, &pWindow) || !ReadArgsFrom(poArgs, 1, &r, &g, &b, &a))
        return Py_BuildException();
    // The cast also succeeds for classes derived from CImageBox, so they need no branch of their
    // own.
    if (CImageBox* pImageBox = dynamic_cast<CImageBox*>(pWindow))
        pImageBox->SetDiffuseColor(r, g, b, a);
    else if (CMarkBox* pMarkBox = dynamic_cast<CMarkBox*>(pWindow))
        pMarkBox->SetDiffuseColor(r, g, b, a);
    else
        return Py_BuildException();
    return Py_BuildNone();
}

// Returns a number, so it uses WithWidget, whose body supplies the result.
PyObject* wndMgrGetWidth(PyObject* poSelf, PyObject* poArgs)
{
    return WithWidget<CImageBox>(poArgs, [](CImageBox* pBox) { return Py_BuildValue("i", pBox->GetWidth()); });
}

PyObject* wndMgrGetHeight(PyObject* poSelf, PyObject* poArgs)
{
    return WithWidget<CImageBox>(poArgs, [](CImageBox* pBox) { return Py_BuildValue("i", pBox->GetHeight()); });
}

// Both factors are required; with only one given, the read fails and the scale stays as it was.
PyObject* wndMgrSetScale(PyObject* poSelf, PyObject* poArgs)
{
    float fx, fy;
    return WithWidgetArgs<CExpandedImageBox>(
        poArgs, [&](CExpandedImageBox* pBox) { pBox->SetScale(fx, fy); }, &fx, &fy);
}

PyObject* wndMgrSetOrigin(PyObject* poSelf, PyObject* poArgs)
{
    float fx, fy;
    return WithWidgetArgs<CExpandedImageBox>(
        poArgs, [&](CExpandedImageBox* pBox) { pBox->SetOrigin(fx, fy); }, &fx, &fy);
}

PyObject* wndMgrSetRotation(PyObject* poSelf, PyObject* poArgs)
{
    float fRotation;
    return WithWidgetArgs<CExpandedImageBox>(
        poArgs, [&](CExpandedImageBox* pBox) { pBox->SetRotation(fRotation); }, &fRotation);
}

// Serves expanded and animated image boxes, telling them apart at run time. All four sides must be
// given in the order left, top, right, bottom. For any other kind of window the values are read,
// nothing is changed and the script gets None.
PyObject* wndMgrSetRenderingRect(PyObject* poSelf, PyObject* poArgs)
{
    UI::CWindow* pWindow = nullptr;
    float fLeft, fTop, fRight, fBottom;
    if (!GetWindowArgument(poArgs, 0, &pWindow) || !ReadArgsFrom(poArgs, 1, &fLeft, &fTop, &fRight, &fBottom))
        return Py_BuildException();
    if (CExpandedImageBox* pBox = dynamic_cast<CExpandedImageBox*>(pWindow))
        pBox->SetRenderingRect(fLeft, fTop, fRight, fBottom);
    else if (CAniImageBox* pAni = dynamic_cast<CAniImageBox*>(pWindow))
        pAni->SetRenderingRect(fLeft, fTop, fRight, fBottom);
    return Py_BuildNone();
}

PyObject* wndMgrSetRenderingMode(PyObject* poSelf, PyObject* poArgs)
{
    int iMode;
    return WithWidgetArgs<CExpandedImageBox>(
        poArgs, [&](CExpandedImageBox* pBox) { pBox->SetRenderingMode(iMode); }, &iMode);
}

// The delay passes through DelayOf, so 3.7 reaches SetDelay as 3, and a value that does not fit an
// int as 0.
PyObject* wndMgrSetDelay(PyObject* poSelf, PyObject* poArgs)
{
    float fDelay;
    return WithWidgetArgs<CAniImageBox>(
        poArgs, [&](CAniImageBox* pBox) { pBox->SetDelay(DelayOf(fDelay)); }, &fDelay);
}

// The name lives in this function's local string, so the pointer given to AppendImage is valid for
// the length of that call only.
PyObject* wndMgrAppendImage(PyObject* poSelf, PyObject* poArgs)
{
    std::string strFileName;
    return WithWidgetArgs<CAniImageBox>(
        poArgs, [&](CAniImageBox* pBox) { pBox->AppendImage(strFileName.c_str()); }, &strFileName);
}
