// Module wndMgr: text lines.
#include "foundation/python/PythonString.h"
#include "foundation/python/PythonUtils.h"
#include "ui/module/ScriptArgs.h"
#include "ui/module/WidgetArgument.h"
#include "ui/module/WidgetModuleFunctions.h"
#include "ui/widget/TextLine.h"

#include <string>

using UI::CTextLine;

namespace
{
// (text line, one argument of type A): fn(line, value).
template <typename A, typename F>
PyObject* WithLineValue(PyObject* poArgs, F fnBody)
{
    // Both locals have a defined value before the reads, and fnBody runs only when both reads
    // succeed, so it never sees a null line or a half-read value.
    CTextLine* pLine = nullptr;
    A value{};
    // The window is read first, and a failure there skips the second read. Either failure leaves
    // the text line untouched.
    if (!GetWidgetArgument(poArgs, 0, &pLine) || !ui::script::ReadArg(poArgs, 1, &value))
        return Py_BuildException();
    // The value lives in this frame, so a pointer into it, such as the c_str() the string setters
    // pass on, is good only until fnBody returns.
    fnBody(pLine, value);
    return Py_BuildNone();
}

// A flag: any nonzero integer is on.
template <void (CTextLine::*Set)(bool)>
PyObject* SetLineFlag(PyObject* poArgs)
{
    // Set is a template argument, fixed at compile time, so the lambda can use it without
    // capturing anything.
    return WithLineValue<int>(poArgs, [](CTextLine* pLine, int iFlag) { (pLine->*Set)(iFlag != 0); });
}

// The integer goes on as read, without a range check, so negative or unknown values reach the
// setter.
template <void (CTextLine::*Set)(int)>
PyObject* SetLineInteger(PyObject* poArgs)
{
    return WithLineValue<int>(poArgs, [](CTextLine* pLine, int iValue) { (pLine->*Set)(iValue); });
}

// For operations that take nothing but the window; the script gets None back, as from the setters.
template <void (CTextLine::*Do)()>
PyObject* LineCall(PyObject* poArgs)
{
    return WithWidget<CTextLine>(poArgs,
                                 [](CTextLine* pLine)
                                 {
                                     (pLine->*Do)();
                                     return Py_BuildNone();
                                 });
}

// Times 255, truncated to a byte; a value no integer holds gives 0.
BYTE ColorByte(float f)
{
    // 1.0 gives 255 and 0.5 gives 127.5, which the conversion to int cuts to 127.
    const float fValue = f * 255.0f;
    // The range is tested before the conversion because turning a float that does not fit into an
    // int is undefined in C++. NaN fails both comparisons and so gives 0 too. The mask wraps
    // rather than clamps: 2.0 becomes 510, or 0x1fe, and leaves 0xfe.
    return fValue > -2147483648.0f && fValue < 2147483648.0f ? BYTE(int(fValue) & 0xff) : 0;
}
} // namespace

PyObject* wndMgrSetMax(PyObject* poSelf, PyObject* poArgs)
{
    return SetLineInteger<&CTextLine::SetMax>(poArgs);
}

PyObject* wndMgrSetHorizontalAlign(PyObject* poSelf, PyObject* poArgs)
{
    return SetLineInteger<&CTextLine::SetHorizontalAlign>(poArgs);
}

PyObject* wndMgrSetVerticalAlign(PyObject* poSelf, PyObject* poArgs)
{
    return SetLineInteger<&CTextLine::SetVerticalAlign>(poArgs);
}

PyObject* wndMgrSetSecret(PyObject* poSelf, PyObject* poArgs)
{
    return SetLineFlag<&CTextLine::SetSecret>(poArgs);
}

PyObject* wndMgrSetOutline(PyObject* poSelf, PyObject* poArgs)
{
    return SetLineFlag<&CTextLine::SetOutline>(poArgs);
}

PyObject* wndMgrSetFeather(PyObject* poSelf, PyObject* poArgs)
{
    return SetLineFlag<&CTextLine::SetFeather>(poArgs);
}

PyObject* wndMgrSetMultiLine(PyObject* poSelf, PyObject* poArgs)
{
    return SetLineFlag<&CTextLine::SetMultiLine>(poArgs);
}

PyObject* wndMgrSetText(PyObject* poSelf, PyObject* poArgs)
{
    return WithLineValue<std::string>(poArgs, [](CTextLine* pLine, const std::string& c_rstrText)
                                      { pLine->SetText(c_rstrText.c_str()); });
}

PyObject* wndMgrSetFontName(PyObject* poSelf, PyObject* poArgs)
{
    return WithLineValue<std::string>(poArgs, [](CTextLine* pLine, const std::string& c_rstrName)
                                      { pLine->SetFontName(c_rstrName.c_str()); });
}

PyObject* wndMgrSetFontColor(PyObject* poSelf, PyObject* poArgs)
{
    CTextLine* pLine = nullptr;
    if (!GetWidgetArgument(poArgs, 0, &pLine))
        return Py_BuildException();
    // The size counts the window as well, so 2 means one packed colour and 4 means three
    // components. WithLineValue does not fit here because the number of arguments decides how they
    // are read.
    const Py_ssize_t iCount = PyTuple_Size(poArgs);
    if (iCount == 2)
    {
        DWORD dwColor = 0;
        if (!PyTuple_GetInteger(poArgs, 1, &dwColor))
            return Py_BuildException();
        // The packed value is passed on whole, top byte included, which the three-component form
        // cannot choose.
        pLine->SetFontColor(dwColor);
    }
    else if (iCount == 4)
    {
        float r, g, b;
        // All three components must be read before the colour is set, so a bad one leaves the old
        // colour in place.
        if (!ui::script::ReadArgsFrom(poArgs, 1, &r, &g, &b))
            return Py_BuildException();
        // The top byte is fixed at 0xff, followed by r, g and b: (1.0, 0.5, 0.0) gives 0xffff7f00.
        pLine->SetFontColor(0xff000000 | (DWORD(ColorByte(r)) << 16) | (DWORD(ColorByte(g)) << 8) | ColorByte(b));
    }
    return Py_BuildNone();
}

PyObject* wndMgrSetLimitWidth(PyObject* poSelf, PyObject* poArgs)
{
    return WithLineValue<float>(poArgs, [](CTextLine* pLine, float fWidth) { pLine->SetLimitWidth(fWidth); });
}

PyObject* wndMgrGetText(PyObject* poSelf, PyObject* poArgs)
{
    // The text goes back through the code page helper, as in wndMgrGetName; the "s" format of
    // Py_BuildValue would take the bytes as UTF-8 in Python 3.
    return WithWidget<CTextLine>(poArgs, [](CTextLine* pLine) { return Py_BuildCodePageString(pLine->GetText()); });
}

PyObject* wndMgrGetTextSize(PyObject* poSelf, PyObject* poArgs)
{
    return WithWidget<CTextLine>(poArgs,
                                 [](CTextLine* pLine)
                                 {
                                     // Starting at 0 keeps the returned pair defined whatever
                                     // GetTextSize writes.
                                     int iWidth = 0, iHeight = 0;
                                     pLine->GetTextSize(&iWidth, &iHeight);
                                     return Py_BuildValue("(ii)", iWidth, iHeight);
                                 });
}

PyObject* wndMgrShowCursor(PyObject* poSelf, PyObject* poArgs)
{
    return LineCall<&CTextLine::ShowCursor>(poArgs);
}

PyObject* wndMgrHideCursor(PyObject* poSelf, PyObject* poArgs)
{
    return LineCall<&CTextLine::HideCursor>(poArgs);
}

PyObject* wndMgrGetCursorPosition(PyObject* poSelf, PyObject* poArgs)
{
    return WithWidget<CTextLine>(poArgs,
                                 [](CTextLine* pLine) { return Py_BuildValue("i", pLine->GetCursorPosition()); });
}
