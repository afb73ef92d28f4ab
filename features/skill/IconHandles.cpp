#include "features/skill/IconHandles.h"

#include "foundation/python/PythonUtils.h"
#include "foundation/python/ScriptHandles.h"
#include "graphics/image/GraphicExpandedImageInstance.h"
#include "graphics/image/GraphicImageInstance.h"

#include <map>

DWORD GetIconImageHandle(CGraphicImage* pImage)
{
    if (!pImage)
        return 0;
    // Tooltips ask every frame: a handle per call would use up the registry.
    static std::map<CGraphicImage*, DWORD> s_handles;
    DWORD& rdwHandle = s_handles[pImage];
    if (!rdwHandle || python::ResolveScriptHandle<CGraphicImage>(rdwHandle) != pImage)
        rdwHandle = python::RegisterScriptHandle<CGraphicImage>(pImage);
    return rdwHandle;
}

DWORD NewIconInstanceHandle(CGraphicImage* pImage)
{
    if (!pImage)
        return 0;
    CGraphicImageInstance* pInstance = CGraphicImageInstance::New();
    pInstance->SetImagePointer(pImage);
    const DWORD dwHandle = python::RegisterScriptHandle<CGraphicImageInstance>(pInstance);
    if (!dwHandle)
        CGraphicImageInstance::Delete(pInstance);
    return dwHandle;
}

PyObject* DeleteIconInstance(PyObject* poSelf, PyObject* poArgs)
{
    DWORD dwHandle = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &dwHandle))
        return Py_BadArgument();
    CGraphicImageInstance* pInstance = python::ResolveScriptHandle<CGraphicImageInstance>(dwHandle);
    if (!pInstance)
        return Py_BadArgument();
    python::ReleaseScriptHandle(dwHandle);
    // Instances made by grpImage may be expanded ones: each kind goes back to its own pool.
    if (pInstance->IsType(CGraphicExpandedImageInstance::Type()))
        CGraphicExpandedImageInstance::Delete(static_cast<CGraphicExpandedImageInstance*>(pInstance));
    else
        CGraphicImageInstance::Delete(pInstance);
    return Py_BuildNone();
}
