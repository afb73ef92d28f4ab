#pragma once
// Readers that take a file name get each input through one scratch file, in memory where the host allows. Remove
// it again after each run: the fuzzer may end the process without running destructors.
#include <string>
#include <unistd.h>

namespace fuzzsupport
{
inline std::string ScratchFileName(const char* c_szExtension)
{
    const std::string folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return folder + "/vesk-fuzz-" + std::to_string(getpid()) + c_szExtension;
}
} // namespace fuzzsupport
