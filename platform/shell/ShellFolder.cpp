#include "platform/shell/ShellFolder.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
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

// The value of XDG_DOCUMENTS_DIR="..." in user-dirs.dirs, with a leading $HOME expanded; empty when absent.
std::string ReadUserDirsEntry(const std::string& c_rstrHome)
{
    std::string config = Environment("XDG_CONFIG_HOME");
    if (config.empty())
        config = c_rstrHome + "/.config";
    std::ifstream file(config + "/user-dirs.dirs");
    std::string line;
    constexpr std::string_view c_key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(file, line))
    {
        if (line.compare(0, c_key.size(), c_key) != 0)
            continue;
        std::string value = line.substr(c_key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        constexpr std::string_view c_home = "$HOME";
        if (value.compare(0, c_home.size(), c_home) == 0)
            value = c_rstrHome + value.substr(c_home.size());
        if (!value.empty() && value.front() == '/')
            return value;
    }
    return {};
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
    for (size_t pos = c_rstrPath.find('/', 1); pos != std::string::npos; pos = c_rstrPath.find('/', pos + 1))
        platform::CreateFolder(c_rstrPath.substr(0, pos));
    return platform::CreateFolder(c_rstrPath);
}
} // namespace

namespace platform
{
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
