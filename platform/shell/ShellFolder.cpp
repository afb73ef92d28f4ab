/*
 * Finds the user's documents folder and makes folders on request. A look-up asks the replacement
 * source when one is set, otherwise the environment, then the user-dirs.dirs entry, then a default
 * under the home folder. The result loses its trailing slashes and, when the caller wants it made,
 * goes through the folder-making helpers, where an existing folder counts as success. The path is
 * worked out afresh on each call; the replacement source is the only state kept.
 */
#include "platform/shell/ShellFolder.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace
{
std::function<std::string()>& DocumentsSource()
{
    static std::function<std::string()> source;
    return source;
}

std::string Environment(const char* c_szName)
{
    const char* c_szValue = std::getenv(c_szName);
    return c_szValue ? std::string(c_szValue) : std::string();
}

std::string ReadUserDirsEntry(const std::string& c_rstrHome)
{
    std::string config = Environment("XDG_CONFIG_HOME");
    if (config.empty())
        config = c_rstrHome + "/.config";
    std::ifstream file(config + "/user-dirs.dirs");
    const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return platform::ParseUserDirsDocuments(content, c_rstrHome);
}

std::string LookUpDocuments()
{
    std::string folder = Environment("XDG_DOCUMENTS_DIR");
    if (!folder.empty())
        return folder;
    const std::string home = Environment("HOME");
    if (home.empty())
        return {};
    folder = ReadUserDirsEntry(home);
    return folder.empty() ? home + "/Documents" : folder;
}

bool CreateFolders(const std::string& c_rstrPath)
{
    // Starts past the leading slash and makes /home, then /home/u, before /home/u/Docs itself;
    // failures on the way are ignored because only the last folder's result matters.
    for (size_t pos = c_rstrPath.find('/', 1); pos != std::string::npos; pos = c_rstrPath.find('/', pos + 1))
        platform::CreateFolder(c_rstrPath.substr(0, pos));
    return platform::CreateFolder(c_rstrPath);
}
} // namespace

namespace platform
{
std::string ParseUserDirsDocuments(std::string_view content, const std::string& c_rstrHome)
{
    constexpr std::string_view c_key = "XDG_DOCUMENTS_DIR=";
    constexpr std::string_view c_home = "$HOME";
    while (!content.empty())
    {
        const size_t uEnd = content.find('\n');
        std::string_view line = content.substr(0, uEnd);
        // At the last line uEnd is npos, and npos + 1 would wrap to 0 and read the same text
        // forever.
        content = uEnd == std::string_view::npos ? std::string_view() : content.substr(uEnd + 1);
        if (!line.starts_with(c_key))
            continue;
        std::string_view value = line.substr(c_key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        std::string folder =
            value.starts_with(c_home) ? c_rstrHome + std::string(value.substr(c_home.size())) : std::string(value);
        // A relative or empty value is passed over and the search goes on with the next line.
        if (!folder.empty() && folder.front() == '/')
            return folder;
    }
    return {};
}

bool GetDocumentsFolder(bool bCreate, std::string* pstrPath)
{
    std::string folder = DocumentsSource() ? DocumentsSource()() : LookUpDocuments();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty())
        return false;
    if (bCreate && !CreateFolders(folder))
        return false;
    *pstrPath = folder;
    return true;
}

bool CreateFolder(const std::string& c_rstrPath)
{
    if (::mkdir(c_rstrPath.c_str(), 0755) == 0)
        return true;
    // EEXIST also comes back for a plain file of that name, so the kind is checked.
    return errno == EEXIST && IsFolder(c_rstrPath);
}

bool IsFolder(const std::string& c_rstrPath)
{
    struct stat st
    {
    };
    return ::stat(c_rstrPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void SetDocumentsFolderSource(std::function<std::string()> source)
{
    DocumentsSource() = std::move(source);
}
} // namespace platform
