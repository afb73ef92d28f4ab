// Module app: the locale, its tables and the address files.
#include "app/locale/LocaleAddr.h"
#include "app/module/AppModule.h"
#include "app/module/AppModuleApplication.h"
#include "foundation/file/MappedFile.h"
#include "foundation/locale/LocaleService.h"
#include "foundation/log/Debug.h"
#include "foundation/python/PythonString.h"
#include "foundation/python/PythonUtils.h"

#include <string>

namespace
{
using app_module::Application;

// Address files are small; anything larger is not one.
constexpr DWORD c_dwMaxAddrFileSize = 1024 * 1024;

// The locale's name and path strings go out through the code page builder, like other text given
// to scripts in this module, and not as plain "s" values.
PyObject* appGetLocaleServiceName(PyObject*, PyObject*)
{
    return Py_BuildCodePageString(LocaleService_GetServiceName());
}

PyObject* appGetLocaleName(PyObject*, PyObject*)
{
    return Py_BuildCodePageString(LocaleService_GetLocaleName());
}

PyObject* appGetLocalePath(PyObject*, PyObject*)
{
    return Py_BuildCodePageString(LocaleService_GetLocalePath());
}

PyObject* appGetDefaultCodePage(PyObject*, PyObject*)
{
    return Py_BuildValue("i", LocaleService_GetCodePage());
}

PyObject* appForceSetLocale(PyObject*, PyObject* poArgs)
{
    std::string strName;
    std::string strPath;
    // Both strings are read before the locale is touched, so a missing path cannot leave a new
    // name with the old path.
    if (!PyTuple_GetString(poArgs, 0, &strName) || !PyTuple_GetString(poArgs, 1, &strPath))
        return Py_BuildException();
    LocaleService_ForceSetLocale(strName.c_str(), strPath.c_str());
    return Py_BuildNone();
}

PyObject* appLoadLocaleData(PyObject*, PyObject* poArgs)
{
    std::string strLocalePath;
    if (!PyTuple_GetString(poArgs, 0, &strLocalePath))
        return Py_BuildException();
    CPythonApplication* pApp = Application();
    if (!pApp)
        return nullptr;
    // A failed load is reported as 0 and raises nothing here; scripts must check the result. An
    // exception comes from bad arguments or a missing application.
    return Py_BuildValue("i", pApp->LoadLocaleData(strLocalePath.c_str()) ? 1 : 0);
}

// Reads an address file from disk and returns its decoded text, or None on failure. A file that
// cannot be opened gives None silently; one that is too large or does not decode also leaves a
// line in the log.
PyObject* appLoadLocaleAddr(PyObject*, PyObject* poArgs)
{
    std::string strFileName;
    if (!PyTuple_GetString(poArgs, 0, &strFileName))
        return Py_BuildException();
    std::string strPath;
    CMappedFile file;
    const void* c_pvData = nullptr;
    if (!app_module::GetClientDiskPath(strFileName, &strPath) || !file.Create(strPath.c_str(), &c_pvData, 0, 0))
        return Py_BuildNone();
    const DWORD dwSize = file.Size();
    // Checked before decoding, so the decoder never gets more than 1048576 bytes. A file of
    // exactly that size is still accepted.
    if (dwSize > c_dwMaxAddrFileSize)
    {
        TraceError("app.LoadLocaleAddr - %s is too large", strFileName.c_str());
        return Py_BuildNone();
    }

    std::string strText;
    // The span owns nothing and points into the mapped file, so the file object has to stay alive
    // until decoding is done. The result is held in strText and no longer needs the mapping.
    if (!DecodeLocaleAddr(std::span<const BYTE>(static_cast<const BYTE*>(c_pvData), dwSize), &strText))
    {
        TraceError("app.LoadLocaleAddr - %s holds a length beyond its data", strFileName.c_str());
        return Py_BuildNone();
    }
    return Py_BuildCodePageString(strText);
}

PyObject* appSetQUILLAR(PyObject*, PyObject* poArgs)
{
    int iFlag = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iFlag))
        return Py_BuildException();
    return Py_BuildNone();
}

PyObject* appIsQUILLAR(PyObject*, PyObject*)
{
    // The answer is asked of the locale service on each call; no copy is kept here.
    return Py_BuildValue("i", LocaleService_IsQUILLAR() ? 1 : 0);
}

// A new function needs a row here and its name in initapp's order list, which decides its place in
// the module.
const PyMethodDef c_aAppLocaleMethods[] = {
    {"GetLocaleServiceName", appGetLocaleServiceName, METH_VARARGS, nullptr},
    {"GetLocaleName", appGetLocaleName, METH_VARARGS, nullptr},
    {"GetLocalePath", appGetLocalePath, METH_VARARGS, nullptr},
    {"ForceSetLocale", appForceSetLocale, METH_VARARGS, nullptr},
    {"LoadLocaleAddr", appLoadLocaleAddr, METH_VARARGS, nullptr},
    {"LoadLocaleData", appLoadLocaleData, METH_VARARGS, nullptr},
    {"SetQUILLAR", appSetQUILLAR, METH_VARARGS, nullptr},
    {"IsQUILLAR", appIsQUILLAR, METH_VARARGS, nullptr},
    {"GetDefaultCodePage", appGetDefaultCodePage, METH_VARARGS, nullptr},
};
} // namespace

namespace app_module
{
std::span<const PyMethodDef> LocaleMethods()
{
    return c_aAppLocaleMethods;
}
} // namespace app_module
