#pragma once
// Targets whose code writes files relative to the working folder run each input in a scratch folder of the process
// (in memory where the host allows). The fuzzer's own paths are relative to the folder it started in, so the
// working folder goes back after every input.
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzzsupport
{
inline std::filesystem::path MakeScratchFolder(const char* c_szName)
{
    const std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    const std::filesystem::path root = base + "/vesk-fuzz-" + c_szName + "-" + std::to_string(getpid());
    std::filesystem::create_directories(root);
    return root;
}

class CWorkingFolderScope
{
public:
    explicit CWorkingFolderScope(const std::filesystem::path& c_rFolder) : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(c_rFolder);
    }
    ~CWorkingFolderScope() { std::filesystem::current_path(m_previous); }
    CWorkingFolderScope(const CWorkingFolderScope&) = delete;
    CWorkingFolderScope& operator=(const CWorkingFolderScope&) = delete;

private:
    std::filesystem::path m_previous;
};
} // namespace fuzzsupport
