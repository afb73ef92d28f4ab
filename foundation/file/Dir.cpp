/*
 * Create walks one folder, skips names starting with a dot, and passes the remaining folders and
 * the files that have an extension to the subclass callbacks.
 */
#include "foundation/file/Dir.h"

#include <strings.h>

namespace
{
// For "a.tar.gz" the extension is "tar.gz", so the filter "gz" does not match it.
bool MatchesFilter(const std::string& name, const char* c_szFilter)
{
    // The extension is what follows the first '.'.
    const std::string extension = name.substr(name.find('.') + 1);
    const std::string_view filter(c_szFilter);
    const size_t separator = filter.find(';');
    if (separator != std::string_view::npos && separator > 0)
        return extension == filter.substr(0, separator) || extension == filter.substr(separator + 1);
    return strcasecmp(extension.c_str(), c_szFilter) == 0;
}
} // namespace

void CDir::Initialize()
{
    m_findData = {};
}

void CDir::Destroy()
{
    m_walk.Close();
    Initialize();
}

bool CDir::Create(const char* c_szFilter, const char* c_szPath, bool bCheckedExtension)
{
    // This closes a walk still running on this object, so a nested walk needs an object of its
    // own.
    Destroy();
    std::string path(c_szPath);
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '\\';
    // An empty path opens the current folder, yet the callbacks still receive the empty path.
    if (!m_walk.Open(path.empty() ? "." : path.c_str()))
        return true;

    while (m_walk.Next(&m_findData))
    {
        const std::string& name = m_findData.name;
        if (name.empty() || name[0] == '.')
            continue;
        if (IsFolder())
        {
            if (!OnFolder(c_szFilter, path.c_str(), name.c_str()))
                return false;
            continue;
        }
        if (name.find('.') == std::string::npos)
            continue;
        if (bCheckedExtension && !MatchesFilter(name, c_szFilter))
            continue;
        if (!OnFile(path.c_str(), name.c_str()))
            return false;
    }
    return true;
}
