#pragma once
// Targets whose code writes files relative to the working folder run in a scratch folder of the process (in memory
// where the host allows).
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzzsupport
{
inline void EnterScratchWorkingFolder(const char* c_szName)
{
    const std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    const std::filesystem::path root = base + "/vesk-fuzz-" + c_szName + "-" + std::to_string(getpid());
    std::filesystem::create_directories(root);
    std::filesystem::current_path(root);
}
} // namespace fuzzsupport
