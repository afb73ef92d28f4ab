// Module pack: the scripts' view of the packs, for script and text files.
#include "foundation/python/FoundationModules.h"
#include "foundation/python/PythonFiles.h"
#include "foundation/python/PythonModules.h"
#include "foundation/python/PythonUtils.h"

#include <string_view>

namespace
{
// A NUL would cut the name the pack manager sees short of what was checked here.
bool HasNoNul(const std::string& c_rstrName)
{
    return c_rstrName.find('\0') == std::string::npos;
}

// Judges by the last dot, with ASCII capitals lowered: "UI.PY" passes, "a.txt.dat" and a name
// without a dot do not.
bool IsScriptOrText(std::string_view name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    std::string ext(name.substr(dot));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return ext == ".py" || ext == ".pyc" || ext == ".txt";
}

PyObject* packExist(PyObject* poSelf, PyObject* poArgs)
{
    std::string strName;
    if (!PyTuple_GetString(poArgs, 0, &strName))
        return Py_BuildException();
    // Unlike Get, this answers for names of other types too; a name with a NUL gives 0, not an
    // error.
    const bool isExist = HasNoNul(strName) && IsScriptFileExist(strName.c_str());
    return Py_BuildValue("i", isExist ? 1 : 0);
}

PyObject* packGet(PyObject* poSelf, PyObject* poArgs)
{
    std::string strName;
    // The NUL test backs up the extension test: "a.dat", NUL, ".txt" ends in .txt, yet c_str()
    // would stop at a.dat.
    if (!PyTuple_GetString(poArgs, 0, &strName) || !HasNoNul(strName) || !IsScriptOrText(strName))
        return Py_BuildException();
    CMappedFile file;
    const void* c_pvData = nullptr;
    if (!GetScriptFile(file, strName.c_str(), &c_pvData))
        return Py_BuildException();
    // The bytes object takes its own copy, needed because file goes away on return; the explicit
    // size keeps NULs inside the data.
    return PyBytes_FromStringAndSize(static_cast<const char*>(c_pvData), Py_ssize_t(file.Size()));
}

PyMethodDef s_packModuleMethods[] = {
    {"Exist", packExist, METH_VARARGS, nullptr},
    {"Get", packGet, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};
} // namespace

bool initpack()
{
    return python::RegisterModule({"pack", s_packModuleMethods});
}
