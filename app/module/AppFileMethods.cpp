// Module app: files on disk and in the packs, the scripts' text files, and image sizes.
#include "app/module/AppModule.h"
#include "foundation/file/MappedFile.h"
#include "foundation/file/MemoryTextFileLoader.h"
#include "foundation/pack/VeskPackManager.h"
#include "foundation/python/PythonLauncher.h"
#include "foundation/python/PythonString.h"
#include "foundation/python/PythonUtils.h"
#include "foundation/python/ScriptHandles.h"
#include "platform/File.h"

#include <IL/il.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace
{
// The scripts' text files by handle; each lives until the script closes it.
std::map<DWORD, std::unique_ptr<CMemoryTextFileLoader>>& TextFiles()
{
    // Built on first use and shared by the text file functions below. It owns the loaders, while
    // scripts hold just the number used as key.
    static std::map<DWORD, std::unique_ptr<CMemoryTextFileLoader>> s_files;
    return s_files;
}

// Looks the number up in the script handle registry, not in the map. Callers test the result for
// null, since a script can pass any integer.
CMemoryTextFileLoader* FindTextFile(DWORD dwHandle)
{
    return python::ResolveScriptHandle<CMemoryTextFileLoader>(dwHandle);
}

// Folds A to Z only, whatever the locale; other bytes, such as code page letters, are compared
// exactly.
char FoldCase(char ch)
{
    return ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch;
}

// "*" takes any run of characters, "?" any one; every other character ("[", "\\" too) stands for itself, case aside.
bool IsGlobMatch(std::string_view pattern, std::string_view name)
{
    // Walks both strings once and goes back only to the latest star, so no recursion is needed.
    // With "a*c" and "abcc", the star first takes nothing, then "b"; the first "c" matches but
    // leaves a character over, so the star takes "bc" and the last "c" ends the match.
    size_t p = 0, n = 0;
    size_t star = std::string_view::npos, resume = 0;
    while (n < name.size())
    {
        if (p < pattern.size() && pattern[p] == '*')
        {
            // Remembers where the star stands and where its run starts. The run is empty at first
            // and grows only when a later character fails.
            star = p++;
            resume = n;
        }
        else if (p < pattern.size() && (pattern[p] == '?' || FoldCase(pattern[p]) == FoldCase(name[n])))
        {
            ++p;
            ++n;
        }
        else if (star != std::string_view::npos)
        {
            // The mismatch is answered by giving the latest star one more character and trying the
            // rest of the pattern again from there.
            p = star + 1;
            n = ++resume;
        }
        else
            return false;
    }
    // The name is used up, so what remains of the pattern may only be stars, which can match
    // nothing. "ab**" takes "ab", but "ab?" does not.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// A name matches a wildcard pattern as the folder searches the scripts were written for matched it: case aside, and
// a pattern ending in ".*" also takes a name with no dot at all, so "*.*" lists every name.
bool IsWildcardMatch(std::string_view pattern, std::string_view name)
{
    if (IsGlobMatch(pattern, name))
        return true;
    // Drops the ".*" and matches again: "*.*" becomes "*" and takes "readme", while "read.*"
    // becomes "read" and takes "read" but not "readme".
    return pattern.ends_with(".*") && name.find('.') == std::string_view::npos &&
           IsGlobMatch(pattern.substr(0, pattern.size() - 2), name);
}
} // namespace

namespace app_module
{
// Turns a name from a script into a resolved path on disk. False means that the name holds a zero
// byte, that there is no pack manager or that the manager refuses the name; use the path only
// after true.
bool GetClientDiskPath(const std::string& c_rstName, std::string* pstPath)
{
    CVeskPackManager* pManager = CVeskPackManager::InstancePtr();
    // The manager takes a C string, which ends at the first zero byte. Without this test a name
    // with such a byte inside would be looked up under its shortened form.
    if (c_rstName.find('\0') != std::string::npos || !pManager || !pManager->MakeDiskPath(c_rstName.c_str(), pstPath))
        return false;
    *pstPath = platform::ResolvePath(*pstPath);
    return true;
}
} // namespace app_module

namespace
{
using app_module::GetClientDiskPath;

PyObject* appIsExistFile(PyObject*, PyObject* poArgs)
{
    std::string strName;
    if (!PyTuple_GetString(poArgs, 0, &strName))
        return Py_BuildException();
    CVeskPackManager* pManager = CVeskPackManager::InstancePtr();
    // Asks the pack manager, whereas appIsFileExist checks the path on disk. A missing manager or
    // a zero byte in the name counts as not existing and raises nothing.
    const bool isExist = pManager && strName.find('\0') == std::string::npos && pManager->IsExist(strName.c_str());
    return Py_BuildValue("i", isExist ? 1 : 0);
}

PyObject* appIsFileExist(PyObject*, PyObject* poArgs)
{
    std::string strName;
    if (!PyTuple_GetString(poArgs, 0, &strName))
        return Py_BuildException();
    std::string strPath;
    std::error_code ec;
    // The error_code overload reports a failed check as false instead of throwing a C++ exception
    // through the interpreter.
    const bool isExist = GetClientDiskPath(strName, &strPath) && std::filesystem::exists(strPath, ec);
    return Py_BuildValue("i", isExist ? 1 : 0);
}

// Lists the names in one folder that match the pattern's last part. The names come without their
// folder, in the order the walk gives them.
PyObject* appGetFileList(PyObject*, PyObject* poArgs)
{
    std::string strPattern;
    if (!PyTuple_GetString(poArgs, 0, &strPattern))
        return Py_BuildException();

    python::PyObjectPtr list(PyList_New(0));
    if (!list)
        return nullptr;
    const size_t slash = strPattern.find_last_of("/\\");
    const std::string strFolder = slash == std::string::npos ? "." : strPattern.substr(0, slash);
    const std::string strNamePattern = slash == std::string::npos ? strPattern : strPattern.substr(slash + 1);
    std::string strFolderPath;
    platform::CFolderWalk walk;
    // A folder that cannot be resolved or opened gives an empty list, not an exception.
    if (!GetClientDiskPath(strFolder, &strFolderPath) || !walk.Open(strFolderPath.c_str()))
        return list.release();

    platform::SFolderEntry entry;
    while (walk.Next(&entry))
    {
        if (!IsWildcardMatch(strNamePattern, entry.name))
            continue;
        python::PyObjectPtr name(Py_BuildCodePageString(entry.name));
        // PyList_Append takes its own reference, so the local one is still dropped after each
        // turn. On failure the unfinished list is dropped too and the Python error goes up to the
        // script.
        if (!name || PyList_Append(list.get(), name.get()) != 0)
            return nullptr;
    }
    return list.release();
}

PyObject* appRunPythonFile(PyObject*, PyObject* poArgs)
{
    std::string strFileName;
    if (!PyTuple_GetString(poArgs, 0, &strFileName))
        return Py_BuildException();
    CPythonLauncher* pLauncher = CPythonLauncher::InstancePtr();
    const bool isOk =
        pLauncher && strFileName.find('\0') == std::string::npos && pLauncher->RunFile(strFileName.c_str());
    return Py_BuildValue("i", isOk ? 1 : 0);
}

// Loads a text file through the pack manager and returns a handle for the calls below. A file that
// cannot be read still gets a handle, to a loader with nothing bound, so scripts cannot tell a
// missing file by the handle.
PyObject* appOpenTextFile(PyObject*, PyObject* poArgs)
{
    std::string strFileName;
    if (!PyTuple_GetString(poArgs, 0, &strFileName))
        return Py_BuildException();
    auto pLoader = std::make_unique<CMemoryTextFileLoader>();
    CMappedFile file;
    const void* c_pvData = nullptr;
    CVeskPackManager* pManager = CVeskPackManager::InstancePtr();
    if (pManager && strFileName.find('\0') == std::string::npos && pManager->Get(file, strFileName.c_str(), &c_pvData))
        pLoader->Bind(file.Size(), c_pvData);

    // Zero means that no handle was given. The loader is then not stored, pLoader frees it on
    // return and the script receives 0.
    const DWORD dwHandle = python::RegisterScriptHandle(pLoader.get());
    if (dwHandle)
        TextFiles()[dwHandle] = std::move(pLoader);
    return Py_BuildValue("i", int(dwHandle));
}

PyObject* appCloseTextFile(PyObject*, PyObject* poArgs)
{
    int iHandle = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iHandle))
        return Py_BuildException();
    const DWORD dwHandle = DWORD(iHandle);
    if (FindTextFile(dwHandle))
    {
        // The handle goes first, so that it never leads to a loader already destroyed. Closing an
        // unknown or already closed handle does nothing.
        python::ReleaseScriptHandle(dwHandle);
        TextFiles().erase(dwHandle);
    }
    return Py_BuildNone();
}

PyObject* appGetTextFileLineCount(PyObject*, PyObject* poArgs)
{
    int iHandle = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iHandle))
        return Py_BuildException();
    const CMemoryTextFileLoader* pLoader = FindTextFile(DWORD(iHandle));
    return Py_BuildValue("i", pLoader ? int(pLoader->GetLineCount()) : 0);
}

PyObject* appGetTextFileLine(PyObject*, PyObject* poArgs)
{
    int iHandle = 0;
    int iLine = 0;
    if (!PyTuple_GetInteger(poArgs, 0, &iHandle) || !PyTuple_GetInteger(poArgs, 1, &iLine))
        return Py_BuildException();
    const CMemoryTextFileLoader* pLoader = FindTextFile(DWORD(iHandle));
    // Lines count from 0, so a file of 3 lines has 0 to 2. A bad handle or line does not raise.
    if (!pLoader || iLine < 0 || DWORD(iLine) >= pLoader->GetLineCount())
        return Py_BuildCodePageString("");
    return Py_BuildCodePageString(pLoader->GetLineString(DWORD(iLine)));
}

PyObject* appGetImageInfo(PyObject*, PyObject* poArgs)
{
    std::string strFileName;
    if (!PyTuple_GetString(poArgs, 0, &strFileName))
        return Py_BuildException();
    std::string strPath;
    if (!GetClientDiskPath(strFileName, &strPath))
        return Py_BuildValue("iii", 0, 0, 0);

    // DevIL must be initialised before its other calls, and once is enough for the whole program.
    static std::once_flag s_once;
    std::call_once(s_once, [] { ilInit(); });
    const ILuint uImage = ilGenImage();
    ilBindImage(uImage);
    // DevIL loads into the image bound at the moment and reads sizes from it, so the width and
    // height must be fetched before the image is deleted. A failed load gives 0, 0, 0, the same as
    // a name without a path.
    const bool isLoaded = ilLoadImage(strPath.c_str()) == IL_TRUE;
    const int iWidth = isLoaded ? ilGetInteger(IL_IMAGE_WIDTH) : 0;
    const int iHeight = isLoaded ? ilGetInteger(IL_IMAGE_HEIGHT) : 0;
    ilDeleteImage(uImage);
    return Py_BuildValue("iii", isLoaded ? 1 : 0, iWidth, iHeight);
}

// The rows need no closing null row, as initapp adds one after joining the groups. Their order
// here does not set the order in the module.
const PyMethodDef c_aAppFileMethods[] = {
    {"GetImageInfo", appGetImageInfo, METH_VARARGS, nullptr},
    {"IsExistFile", appIsExistFile, METH_VARARGS, nullptr},
    {"GetFileList", appGetFileList, METH_VARARGS, nullptr},
    {"RunPythonFile", appRunPythonFile, METH_VARARGS, nullptr},
    {"IsFileExist", appIsFileExist, METH_VARARGS, nullptr},
    {"OpenTextFile", appOpenTextFile, METH_VARARGS, nullptr},
    {"CloseTextFile", appCloseTextFile, METH_VARARGS, nullptr},
    {"GetTextFileLineCount", appGetTextFileLineCount, METH_VARARGS, nullptr},
    {"GetTextFileLine", appGetTextFileLine, METH_VARARGS, nullptr},
};
} // namespace

namespace app_module
{
std::span<const PyMethodDef> FileMethods()
{
    return c_aAppFileMethods;
}
} // namespace app_module
