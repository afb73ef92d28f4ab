/*
 * Cuts, rewrites and tests path strings. Cutting and rewriting work on the text alone, while the
 * existence test and the folder maker go to the disk. FindLastSeparator decides where the folder
 * part ends for the folder, name and extension-removing functions, and lowercasing with forward
 * slashes runs through NormalizePathInPlace from each entry.
 */
#include "foundation/base/Path.h"

#include "foundation/base/Utils.h"
#include "platform/File.h"
#include "platform/Process.h"

#include <filesystem>
#include <unistd.h>

namespace
{
bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

size_t FindLastSeparator(std::string_view path)
{
    return path.find_last_of("/\\");
}
} // namespace

void GetExecutableFileName(std::string& rstrFileName)
{
    rstrFileName = platform::GetExecutablePath();
}

// Scans back from len, so the text needs no NUL. For "b.tar.gz" with len 8 the dot at index 5 is
// met first, and 8 - 5 - 1 = 2 characters, "gz", are added.
void GetFileExtension(const char* c_szFileName, int len, std::string* pstExt)
{
    if (!c_szFileName || !pstExt)
        return;
    for (int i = len - 1; i >= 0; --i)
    {
        const char c = c_szFileName[i];
        if (IsSeparator(c))
            return;
        if (c == '.')
        {
            pstExt->append(c_szFileName + i + 1, size_t(len - i - 1));
            return;
        }
    }
}

void GetFileFolder(const char* c_szFileName, std::string* pstFolder)
{
    if (!pstFolder)
        return;
    // A null name counts as an empty path, so old text in the output is still cleared.
    const std::string_view path = c_szFileName ? c_szFileName : "";
    const size_t pos = FindLastSeparator(path);
    pstFolder->assign(pos == std::string_view::npos ? std::string_view() : path.substr(0, pos + 1));
}

const char* GetFileFolderStatic(const char* c_szFileName)
{
    static std::string s_strFolder;
    GetFileFolder(c_szFileName, &s_strFolder);
    return s_strFolder.c_str();
}

std::string GetFileNameFromPath(std::string_view path)
{
    const size_t pos = FindLastSeparator(path);
    if (pos == std::string_view::npos || pos == 0)
        return std::string(path);
    return std::string(path.substr(pos + 1));
}

std::string RemoveFileExtension(std::string_view path)
{
    const size_t dot = path.find_last_of('.');
    const size_t sep = FindLastSeparator(path);
    // A dot in a folder name is not an extension.
    if (dot == std::string_view::npos || (sep != std::string_view::npos && sep > dot))
        return std::string(path);
    return std::string(path.substr(0, dot));
}

bool IsAbsolutePath(const char* c_szPath)
{
    // Only a colon counts: "d:/x" is absolute, "/x" is not.
    return c_szPath && std::string_view(c_szPath).find(':') != std::string_view::npos;
}

bool FileExists(const char* c_szFileName)
{
    // Names use either separator and the data's letter case, which the host may not share.
    return c_szFileName && access(platform::ResolvePath(c_szFileName).c_str(), F_OK) == 0;
}

void CreateDirectoriesForPath(std::string_view path)
{
    // A drive prefix ("x:\") is dropped and the rest made relative to the current folder.
    if (path.size() >= 3 && path[1] == ':')
        path.remove_prefix(3);

    std::string folder;
    for (size_t i = 0; i < path.size(); ++i)
    {
        // Here folder holds the prefix without this separator, so "a/b/c.txt" makes "a", then
        // "a/b", parents first. A leading separator finds folder empty and makes nothing.
        if (IsSeparator(path[i]) && !folder.empty())
        {
            std::error_code ec;
            // A failure is put in ec instead of thrown, and the loop goes on to the next part.
            std::filesystem::create_directory(folder, ec);
        }
        folder.push_back(path[i] == '\\' ? '/' : path[i]);
    }
}

void NormalizePath(std::string_view path, std::string* pstOut)
{
    if (!pstOut)
        return;
    pstOut->assign(path);
    NormalizePathInPlace(*pstOut);
}

void NormalizePathInPlace(std::string& rstrPath)
{
    for (char& c : rstrPath)
        c = (c == '\\') ? '/' : CharToLower(c);
}

void MakeLowerForwardSlashPath(std::string& rstrPath)
{
    // The C runtime's tolower in the C locale touches only 'A'..'Z'.
    NormalizePathInPlace(rstrPath);
}

void ConvertSlashToBackslash(std::string& rstrPath)
{
    for (char& c : rstrPath)
        if (c == '/')
            c = '\\';
}

std::string WithForwardSlashes(std::string_view path)
{
    std::string out(path);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

bool IsInsideClientFolder(std::string_view path)
{
    if (path.empty() || path.front() == '/' || path.front() == '\\' || path.find(':') != std::string_view::npos)
        return false;
    while (!path.empty())
    {
        const size_t cut = path.find_first_of("/\\");
        // The whole part must equal "..": "a/..b" passes, "a/../b" is refused. Without a further
        // separator cut is npos and substr takes the rest, so the last part is tested too.
        if (path.substr(0, cut) == "..")
            return false;
        if (cut == std::string_view::npos)
            break;
        path.remove_prefix(cut + 1);
    }
    return true;
}
