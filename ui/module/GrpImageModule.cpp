// Module grpImage: image instances the scripts create, draw and delete themselves, behind script handles.
#include "foundation/python/PythonModules.h"
#include "foundation/python/ScriptHandles.h"
#include "graphics/image/GraphicExpandedImageInstance.h"
#include "graphics/state/StateManager.h"
#include "ui/module/ScriptArgs.h"
#include "ui/module/UIModules.h"
#include "ui/widget/WidgetImage.h"

#include <string>

using ui::script::ReadArgsFrom;

namespace
{
// Both kinds of instance are registered as image instances; an expanded one also answers its own type.
bool GetImageInstanceArgument(PyObject* poArgs, int pos, CGraphicImageInstance** ppInstance)
{
    // The pointer type has to agree with the type given to RegisterScriptHandle, which is
    // CGraphicImageInstance for plain and expanded instances alike.
    return ui::script::ReadHandle(poArgs, pos, ppInstance);
}

// Reads the handle as the base type it was registered under, then narrows it. The static_cast is
// valid only because IsType was asked first; on false *ppInstance is left untouched.
bool GetExpandedImageInstanceArgument(PyObject* poArgs, int pos, CGraphicExpandedImageInstance** ppInstance)
{
    CGraphicImageInstance* pInstance = nullptr;
    if (!GetImageInstanceArgument(poArgs, pos, &pInstance) || !pInstance->IsType(CGraphicExpandedImageInstance::Type()))
        return false;
    *ppInstance = static_cast<CGraphicExpandedImageInstance*>(pInstance);
    return true;
}

// Takes the handle in argument 0 out of the registry without touching the instance behind it. The
// result of the read is not tested, so call it only after WithImage or WithExpanded has accepted
// the same argument.
DWORD ReleaseHandleOf(PyObject* poArgs)
{
    DWORD dwHandle = 0;
    PyTuple_GetInteger(poArgs, 0, &dwHandle);
    python::ReleaseScriptHandle(dwHandle);
    return dwHandle;
}

// Each kind goes back to its own pool.
void DeleteInstance(CGraphicImageInstance* pInstance)
{
    // The pointer's static type is the base for both kinds, so the kind has to be asked at run
    // time.
    if (pInstance->IsType(CGraphicExpandedImageInstance::Type()))
        CGraphicExpandedImageInstance::Delete(static_cast<CGraphicExpandedImageInstance*>(pInstance));
    else
        CGraphicImageInstance::Delete(pInstance);
}

// An image instance handle and the further arguments; fn(instance) runs when all were read.
template <typename F, typename... A>
PyObject* WithImage(PyObject* poArgs, F fnBody, A*... pArgs)
{
    // The further arguments are written through pArgs before fnBody runs. Callers rely on this:
    // they capture the same variables by reference and pass their addresses here, so the body sees
    // the values read from the script.
    CGraphicImageInstance* pInstance = nullptr;
    if (!GetImageInstanceArgument(poArgs, 0, &pInstance) || !ReadArgsFrom(poArgs, 1, pArgs...))
        return Py_BadArgument();
    return fnBody(pInstance);
}

// The counterpart of WithImage for functions that need an expanded instance. A handle to a plain
// instance is a bad argument here, and since the body returns nothing the script gets None.
template <typename F, typename... A>
PyObject* WithExpanded(PyObject* poArgs, F fnBody, A*... pArgs)
{
    CGraphicExpandedImageInstance* pInstance = nullptr;
    if (!GetExpandedImageInstanceArgument(poArgs, 0, &pInstance) || !ReadArgsFrom(poArgs, 1, pArgs...))
        return Py_BadArgument();
    fnBody(pInstance);
    return Py_BuildNone();
}

// A new instance of kind T with the image of the file, as a handle; 0 for an empty name.
template <typename T>
PyObject* GenerateInstance(PyObject* poArgs)
{
    std::string strFileName;
    if (!PyTuple_GetString(poArgs, 0, &strFileName))
        return Py_BadArgument();
    if (strFileName.empty())
        return Py_BuildValue("i", 0);
    // The resource is looked up before an instance is taken, so this error path has nothing to
    // give back.
    CGraphicImage* pImage = UI::FindImageResource(strFileName.c_str());
    if (!pImage)
        return Py_BuildException("Resource is not an image (filename: %s)", strFileName.c_str());
    T* pInstance = T::New();
    pInstance->SetImagePointer(pImage);
    // An instance that is still empty after it was given its image counts as a failed load. It is
    // returned to its pool before the exception is built, as no handle refers to it yet.
    if (pInstance->IsEmpty())
    {
        T::Delete(pInstance);
        return Py_BuildException("Cannot load image (filename: %s)", strFileName.c_str());
    }
    // The base type is spelled out because T may be the expanded type; registering under T would
    // hide the instance from GetImageInstanceArgument. From here the script holds the instance
    // until it calls Delete or DeleteExpanded.
    const DWORD dwHandle = python::RegisterScriptHandle<CGraphicImageInstance>(pInstance);
    // Without a handle no script could reach the instance or delete it, so it goes back at once
    // and the script gets 0.
    if (!dwHandle)
        T::Delete(pInstance);
    return PyLong_FromUnsignedLong(dwHandle);
}

PyObject* grpImageRender(PyObject* poSelf, PyObject* poArgs)
{
    return WithImage(poArgs,
                     [](CGraphicImageInstance* pInstance)
                     {
                         // Drawing goes through the state manager, so without one the call is
                         // skipped and still returns None.
                         if (CStateManager::InstancePtr())
                             pInstance->Render();
                         return Py_BuildNone();
                     });
}

PyObject* grpImageSetPosition(PyObject* poSelf, PyObject* poArgs)
{
    // Left without a value on purpose of order: WithImage fills both through the trailing pointers
    // before the lambda reads them, and on a bad argument the lambda does not run.
    float fx, fy;
    return WithImage(
        poArgs,
        [&](CGraphicImageInstance* pInstance)
        {
            pInstance->SetPosition(fx, fy);
            return Py_BuildNone();
        },
        &fx, &fy);
}

PyObject* grpImageGenerate(PyObject* poSelf, PyObject* poArgs)
{
    return GenerateInstance<CGraphicImageInstance>(poArgs);
}

// The handle works with the functions for plain instances as well as with SetOrigin, SetRotation,
// SetScale, SetRenderingRect and DeleteExpanded, which refuse plain ones.
PyObject* grpImageGenerateExpanded(PyObject* poSelf, PyObject* poArgs)
{
    return GenerateInstance<CGraphicExpandedImageInstance>(poArgs);
}

// Argument 0 is the handle of a CGraphicImage, not of an instance. The result is a new plain
// instance showing that image, with a handle of its own that the script has to delete separately.
PyObject* grpImageGenerateFromHandle(PyObject* poSelf, PyObject* poArgs)
{
    DWORD dwImageHandle = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &dwImageHandle))
        return Py_BadArgument();
    CGraphicImage* pImage = python::ResolveScriptHandle<CGraphicImage>(dwImageHandle);
    if (!pImage)
        return Py_BadArgument();
    CGraphicImageInstance* pInstance = CGraphicImageInstance::New();
    // Emptiness is not tested here as it is in GenerateInstance: an empty instance still gets a
    // handle, and GetWidth and GetHeight then raise an exception.
    pInstance->SetImagePointer(pImage);
    const DWORD dwHandle = python::RegisterScriptHandle<CGraphicImageInstance>(pInstance);
    if (!dwHandle)
        CGraphicImageInstance::Delete(pInstance);
    return PyLong_FromUnsignedLong(dwHandle);
}

// Accepts both kinds, as DeleteInstance picks the right pool.
PyObject* grpImageDelete(PyObject* poSelf, PyObject* poArgs)
{
    return WithImage(poArgs,
                     [&](CGraphicImageInstance* pInstance)
                     {
                         // The handle is released before the instance, so there is no moment at
                         // which it names an instance already given back.
                         ReleaseHandleOf(poArgs);
                         DeleteInstance(pInstance);
                         return Py_BuildNone();
                     });
}

// Only an expanded instance passes; a plain one is refused as a bad argument and stays alive with
// its handle. The order of release and delete is that of grpImageDelete.
PyObject* grpImageDeleteExpanded(PyObject* poSelf, PyObject* poArgs)
{
    return WithExpanded(poArgs,
                        [&](CGraphicExpandedImageInstance* pInstance)
                        {
                            ReleaseHandleOf(poArgs);
                            CGraphicExpandedImageInstance::Delete(pInstance);
                        });
}

PyObject* grpImageSetFileName(PyObject* poSelf, PyObject* poArgs)
{
    std::string strFileName;
    return WithImage(
        poArgs,
        [&](CGraphicImageInstance* pInstance)
        {
            CGraphicImage* pImage = UI::FindImageResource(strFileName.c_str());
            // The lookup comes before the change, so an unknown name raises an exception and the
            // instance keeps the image it had.
            if (!pImage)
                return Py_BuildException("Resource is not an image (filename: %s)", strFileName.c_str());
            pInstance->SetImagePointer(pImage);
            return Py_BuildNone();
        },
        &strFileName);
}

PyObject* grpImageSetOrigin(PyObject* poSelf, PyObject* poArgs)
{
    float fx, fy;
    return WithExpanded(
        poArgs, [&](CGraphicExpandedImageInstance* pInstance) { pInstance->SetOrigin(fx, fy); }, &fx, &fy);
}

PyObject* grpImageSetRotation(PyObject* poSelf, PyObject* poArgs)
{
    float fRotation;
    return WithExpanded(
        poArgs, [&](CGraphicExpandedImageInstance* pInstance) { pInstance->SetRotation(fRotation); }, &fRotation);
}

PyObject* grpImageSetScale(PyObject* poSelf, PyObject* poArgs)
{
    float fx, fy;
    return WithExpanded(
        poArgs, [&](CGraphicExpandedImageInstance* pInstance) { pInstance->SetScale(fx, fy); }, &fx, &fy);
}

// The script passes left, top, right and bottom in this order, and all four must be read before
// the rectangle is changed.
PyObject* grpImageSetRenderingRect(PyObject* poSelf, PyObject* poArgs)
{
    float fLeft, fTop, fRight, fBottom;
    return WithExpanded(
        poArgs,
        [&](CGraphicExpandedImageInstance* pInstance) { pInstance->SetRenderingRect(fLeft, fTop, fRight, fBottom); },
        &fLeft, &fTop, &fRight, &fBottom);
}

// Reads four floats in the order red, green, blue, alpha, and takes plain and expanded instances
// alike.
PyObject* grpImageSetDiffuseColor(PyObject* poSelf, PyObject* poArgs)
{
    float r, g, b, a;
    return WithImage(
        poArgs,
        [&](CGraphicImageInstance* pInstance)
        {
            pInstance->SetDiffuseColor(r, g, b, a);
            return Py_BuildNone();
        },
        &r, &g, &b, &a);
}

PyObject* grpImageGetWidth(PyObject* poSelf, PyObject* poArgs)
{
    return WithImage(poArgs,
                     [](CGraphicImageInstance* pInstance)
                     {
                         // An empty instance has no size to report, so the script gets an
                         // exception rather than a number it could mistake for a width.
                         if (pInstance->IsEmpty())
                             return Py_BuildException("Image is empty");
                         return Py_BuildValue("i", pInstance->GetWidth());
                     });
}

PyObject* grpImageGetHeight(PyObject* poSelf, PyObject* poArgs)
{
    return WithImage(poArgs,
                     [](CGraphicImageInstance* pInstance)
                     {
                         if (pInstance->IsEmpty())
                             return Py_BuildException("Image is empty");
                         return Py_BuildValue("i", pInstance->GetHeight());
                     });
}

// Maps script names to the functions above. METH_VARARGS hands over a tuple, which is why
// arguments are read by position. Python walks the table up to the null entry, so new rows go
// before it, and the table must outlive the module.
PyMethodDef s_grpImageModuleMethods[] = {
    {"Render", grpImageRender, METH_VARARGS, nullptr},
    {"SetPosition", grpImageSetPosition, METH_VARARGS, nullptr},
    {"Generate", grpImageGenerate, METH_VARARGS, nullptr},
    {"GenerateExpanded", grpImageGenerateExpanded, METH_VARARGS, nullptr},
    {"GenerateFromHandle", grpImageGenerateFromHandle, METH_VARARGS, nullptr},
    {"Delete", grpImageDelete, METH_VARARGS, nullptr},
    {"DeleteExpanded", grpImageDeleteExpanded, METH_VARARGS, nullptr},
    {"SetFileName", grpImageSetFileName, METH_VARARGS, nullptr},
    {"SetOrigin", grpImageSetOrigin, METH_VARARGS, nullptr},
    {"SetRotation", grpImageSetRotation, METH_VARARGS, nullptr},
    {"SetScale", grpImageSetScale, METH_VARARGS, nullptr},
    {"SetRenderingRect", grpImageSetRenderingRect, METH_VARARGS, nullptr},
    {"SetDiffuseColor", grpImageSetDiffuseColor, METH_VARARGS, nullptr},
    {"GetWidth", grpImageGetWidth, METH_VARARGS, nullptr},
    {"GetHeight", grpImageGetHeight, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};
} // namespace

// Call this before a script imports grpImage; the result is that of the registration.
bool initgrpImage()
{
    return python::RegisterModule({"grpImage", s_grpImageModuleMethods});
}
