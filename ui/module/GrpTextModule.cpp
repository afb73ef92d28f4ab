// Module grpText: text instances the scripts create, lay out, draw and destroy themselves, behind script handles,
// and the splitting of a multibyte text into lines.
#include "foundation/python/PythonModules.h"
#include "foundation/python/PythonString.h"
#include "foundation/python/ScriptHandles.h"
#include "graphics/resource/ResourceManager.h"
#include "graphics/text/GraphicTextInstance.h"
#include "ui/module/ScriptArgs.h"
#include "ui/module/SplitingText.h"
#include "ui/module/UIModules.h"

#include <string>

using ui::script::ReadArgs;
using ui::script::ReadArgsFrom;

namespace
{
// Lets scripts own text instances through integer handles and split texts into lines. A call that
// works on an instance goes through WithText, which resolves item 0 of the argument tuple to the
// instance, fills the caller's local variables from the items after it and only then runs the
// body; TextCall does the same for bodies that have nothing to return. A handle comes from
// grpTextGenerate and stays good until grpTextDestroy, which the script has to call itself. The
// two splitting functions work on plain text and need no handle.
bool GetTextInstanceArgument(PyObject* poArgs, int pos, CGraphicTextInstance** ppInstance)
{
    return ui::script::ReadHandle(poArgs, pos, ppInstance);
}

// A text handle and the further arguments; fn(instance) runs when all were read. Failures are silent.
template <typename F, typename... A>
PyObject* WithText(PyObject* poArgs, F fnBody, A*... pArgs)
{
    // The items are read from left to right into the caller's locals, which the bodies capture by
    // reference. For SetPosition(h, 10, 20), item 0 gives the instance, item 1 sets ix to 10 and
    // item 2 sets iy to 20 before the body runs. The || stops at the first failure, so a body
    // never sees a null instance or a half-read set of values.
    CGraphicTextInstance* pInstance = nullptr;
    if (!GetTextInstanceArgument(poArgs, 0, &pInstance) || !ReadArgsFrom(poArgs, 1, pArgs...))
        return Py_BuildException();
    return fnBody(pInstance);
}

// Instance operations without a result.
template <typename F, typename... A>
PyObject* TextCall(PyObject* poArgs, F fnBody, A*... pArgs)
{
    // The inner lambda turns a body without a result into one that returns None, which is what
    // WithText expects to hand back.
    return WithText(
        poArgs,
        [&](CGraphicTextInstance* pInstance)
        {
            fnBody(pInstance);
            return Py_BuildNone();
        },
        pArgs...);
}

PyObject* grpTextUpdate(PyObject* poSelf, PyObject* poArgs)
{
    return TextCall(poArgs, [](CGraphicTextInstance* pInstance) { pInstance->Update(); });
}

PyObject* grpTextRender(PyObject* poSelf, PyObject* poArgs)
{
    return TextCall(poArgs, [](CGraphicTextInstance* pInstance) { pInstance->Render(); });
}

PyObject* grpTextGenerate(PyObject* poSelf, PyObject* poArgs)
{
    // The instance has to exist before it can be registered, so a failed registration must delete
    // it again here.
    CGraphicTextInstance* pInstance = CGraphicTextInstance::New();
    const DWORD dwHandle = python::RegisterScriptHandle<CGraphicTextInstance>(pInstance);
    // A handle of 0 means that registration failed. The script then receives 0, which ReadHandle
    // refuses, so later calls with it do nothing.
    if (!dwHandle)
        CGraphicTextInstance::Delete(pInstance);
    return PyLong_FromUnsignedLong(dwHandle);
}

PyObject* grpTextDestroy(PyObject* poSelf, PyObject* poArgs)
{
    return TextCall(poArgs,
                    [&](CGraphicTextInstance* pInstance)
                    {
                        // WithText passes on only the resolved pointer, so the handle number is
                        // read from the tuple once more. This read succeeds, because the same item
                        // was read to find the instance.
                        DWORD dwHandle = 0;
                        PyTuple_GetInteger(poArgs, 0, &dwHandle);
                        // The handle goes first, so that at no time does a registered handle name
                        // a deleted instance.
                        python::ReleaseScriptHandle(dwHandle);
                        CGraphicTextInstance::Delete(pInstance);
                    });
}

// Looks the font up by its name without extension and sets it on the instance. When no such font
// is found the instance keeps the one it has, and the script still gets None.
PyObject* grpTextSetFontName(PyObject* poSelf, PyObject* poArgs)
{
    std::string strName;
    return TextCall(
        poArgs,
        [&](CGraphicTextInstance* pInstance)
        {
            // Scripts leave the extension out: the name "title" asks for "title.fnt".
            const std::string strFileName = strName + ".fnt";
            // The manager may not exist, in which case the resource stays null and the font is not
            // changed.
            CResourceManager* pManager = CResourceManager::InstancePtr();
            CResource* pResource = pManager ? pManager->GetResourcePointer(strFileName.c_str()) : nullptr;
            // Another kind of resource under that name is no font.
            if (pResource && pResource->IsType(CGraphicText::Type()))
                pInstance->SetTextPointer(static_cast<CGraphicText*>(pResource));
        },
        &strName);
}

// The number of items selects the form: two are a handle and one packed colour, four are a handle
// and separate red, green and blue. Any other number changes nothing and gives None.
PyObject* grpTextSetFontColor(PyObject* poSelf, PyObject* poArgs)
{
    const Py_ssize_t iCount = PyTuple_Size(poArgs);
    if (iCount == 2)
    {
        DWORD dwColor = 0;
        return TextCall(
            poArgs, [&](CGraphicTextInstance* pInstance) { pInstance->SetColor(dwColor); }, &dwColor);
    }
    if (iCount == 4)
    {
        // These hold no value until TextCall has read them; the lambda uses them only after that.
        // Alpha is not an argument in this form and is fixed at 1.
        float r, g, b;
        return TextCall(
            poArgs, [&](CGraphicTextInstance* pInstance) { pInstance->SetColorRGBA(r, g, b, 1.0f); }, &r, &g, &b);
    }
    return Py_BuildNone();
}

// Unlike grpTextSetFontColor this has a single form: all four components including alpha must be
// given, or the outline colour stays as it is.
PyObject* grpTextSetOutLineColor(PyObject* poSelf, PyObject* poArgs)
{
    float r, g, b, a;
    return TextCall(
        poArgs, [&](CGraphicTextInstance* pInstance) { pInstance->SetOutLineColor(r, g, b, a); }, &r, &g, &b, &a);
}

PyObject* grpTextSetSecret(PyObject* poSelf, PyObject* poArgs)
{
    // The flag is read as an integer and anything but 0 switches the setting on, so 2 or -1 count
    // as true.
    int iFlag;
    return TextCall(
        poArgs, [&](CGraphicTextInstance* pInstance) { pInstance->SetSecret(iFlag != 0); }, &iFlag);
}

PyObject* grpTextSetOutline(PyObject* poSelf, PyObject* poArgs)
{
    int iFlag;
    return TextCall(
        poArgs, [&](CGraphicTextInstance* pInstance) { pInstance->SetOutline(iFlag != 0); }, &iFlag);
}

PyObject* grpTextSetText(PyObject* poSelf, PyObject* poArgs)
{
    std::string strText;
    return TextCall(
        poArgs, [&](CGraphicTextInstance* pInstance) { pInstance->SetValue(strText.c_str()); }, &strText);
}

// Uses WithText directly because the body returns a value; the instance's text is converted from
// the code page to a Python string.
PyObject* grpTextGetText(PyObject* poSelf, PyObject* poArgs)
{
    return WithText(poArgs, [](CGraphicTextInstance* pInstance)
                    { return Py_BuildCodePageString(pInstance->GetValueStringReference()); });
}

PyObject* grpTextGetSize(PyObject* poSelf, PyObject* poArgs)
{
    return WithText(poArgs,
                    [](CGraphicTextInstance* pInstance)
                    {
                        // Both start at 0, so the script gets a pair of defined numbers, (width,
                        // height), whatever GetTextSize writes.
                        int iWidth = 0, iHeight = 0;
                        pInstance->GetTextSize(&iWidth, &iHeight);
                        return Py_BuildValue("(ii)", iWidth, iHeight);
                    });
}

PyObject* grpTextSetPosition(PyObject* poSelf, PyObject* poArgs)
{
    // Whole numbers from the script become floats, and the depth is fixed at 0.
    int ix, iy;
    return TextCall(
        poArgs, [&](CGraphicTextInstance* pInstance) { pInstance->SetPosition(float(ix), float(iy), 0.0f); }, &ix, &iy);
}

PyObject* grpTextShowCursor(PyObject* poSelf, PyObject* poArgs)
{
    return TextCall(poArgs, [](CGraphicTextInstance* pInstance) { pInstance->ShowCursor(); });
}

PyObject* grpTextHideCursor(PyObject* poSelf, PyObject* poArgs)
{
    return TextCall(poArgs, [](CGraphicTextInstance* pInstance) { pInstance->HideCursor(); });
}

PyObject* grpTextSetHorizontalAlign(PyObject* poSelf, PyObject* poArgs)
{
    int iAlign;
    return TextCall(
        poArgs, [&](CGraphicTextInstance* pInstance) { pInstance->SetHorizontalAlign(iAlign); }, &iAlign);
}

PyObject* grpTextSetVerticalAlign(PyObject* poSelf, PyObject* poArgs)
{
    int iAlign;
    return TextCall(
        poArgs, [&](CGraphicTextInstance* pInstance) { pInstance->SetVerticalAlign(iAlign); }, &iAlign);
}

// The limit is narrowed to 16 bits: 300 stays 300, but 65,536 becomes 0 and -1 becomes 65,535.
PyObject* grpTextSetMax(PyObject* poSelf, PyObject* poArgs)
{
    int iMax;
    return TextCall(
        poArgs, [&](CGraphicTextInstance* pInstance) { pInstance->SetMax(WORD(iMax)); }, &iMax);
}

// There is no handle here, so ReadArgs starts at item 0 with the text, followed by the line width.
PyObject* grpTextGetSplitingTextLineCount(PyObject* poSelf, PyObject* poArgs)
{
    std::string strText;
    int iLineWidth;
    if (!ReadArgs(poArgs, &strText, &iLineWidth))
        return Py_BuildException();
    return Py_BuildValue("i", GetSplitingTextLineCount(strText, iLineWidth));
}

// Returns one line of the split text. Nothing is kept here between calls, so a script passes the
// same text and width as to grpTextGetSplitingTextLineCount, plus the index of the line it wants.
PyObject* grpTextGetSplitingTextLine(PyObject* poSelf, PyObject* poArgs)
{
    std::string strText;
    int iLineWidth, iLineIndex;
    if (!ReadArgs(poArgs, &strText, &iLineWidth, &iLineIndex))
        return Py_BuildException();
    return Py_BuildCodePageString(GetSplitingTextLine(strText, iLineWidth, iLineIndex));
}

// Maps a horizontal pixel position to a character position of the instance's text, as an integer.
PyObject* grpTextPixelPositionToCharacterPosition(PyObject* poSelf, PyObject* poArgs)
{
    int ix;
    return WithText(
        poArgs,
        [&](CGraphicTextInstance* pInstance)
        { return Py_BuildValue("i", pInstance->PixelPositionToCharacterPosition(ix)); },
        &ix);
}

// Names as the scripts see them. METH_VARARGS makes Python pass the arguments as one tuple, which
// the readers above index by position. The table must outlive the module, since Python keeps
// pointers into it, and the null entry marks its end.
PyMethodDef s_grpTextModuleMethods[] = {
    {"Update", grpTextUpdate, METH_VARARGS, nullptr},
    {"Render", grpTextRender, METH_VARARGS, nullptr},
    {"Generate", grpTextGenerate, METH_VARARGS, nullptr},
    {"Destroy", grpTextDestroy, METH_VARARGS, nullptr},
    {"SetFontName", grpTextSetFontName, METH_VARARGS, nullptr},
    {"SetFontColor", grpTextSetFontColor, METH_VARARGS, nullptr},
    {"SetOutLineColor", grpTextSetOutLineColor, METH_VARARGS, nullptr},
    {"SetSecret", grpTextSetSecret, METH_VARARGS, nullptr},
    {"SetOutline", grpTextSetOutline, METH_VARARGS, nullptr},
    {"SetText", grpTextSetText, METH_VARARGS, nullptr},
    {"GetText", grpTextGetText, METH_VARARGS, nullptr},
    {"GetSize", grpTextGetSize, METH_VARARGS, nullptr},
    {"SetPosition", grpTextSetPosition, METH_VARARGS, nullptr},
    {"ShowCursor", grpTextShowCursor, METH_VARARGS, nullptr},
    {"HideCursor", grpTextHideCursor, METH_VARARGS, nullptr},
    {"SetHorizontalAlign", grpTextSetHorizontalAlign, METH_VARARGS, nullptr},
    {"SetVerticalAlign", grpTextSetVerticalAlign, METH_VARARGS, nullptr},
    {"SetMax", grpTextSetMax, METH_VARARGS, nullptr},
    {"GetSplitingTextLineCount", grpTextGetSplitingTextLineCount, METH_VARARGS, nullptr},
    {"GetSplitingTextLine", grpTextGetSplitingTextLine, METH_VARARGS, nullptr},
    {"PixelPositionToCharacterPosition", grpTextPixelPositionToCharacterPosition, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};
} // namespace

bool initgrpText()
{
    return python::RegisterModule({"grpText", s_grpTextModuleMethods});
}
