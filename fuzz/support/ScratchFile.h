#pragma once
// Readers that take a file name get each input through one scratch file, in memory where the host allows. Remove
// it again after each run: the fuzzer may end the process without running destructors.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace fuzzsupport
{
inline std::string ScratchFileName(const char* c_szExtension)
{
    const std::string folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return folder + "/vesk-fuzz-" + std::to_string(getpid()) + c_szExtension;
}

// The input as the whole content of the scratch file.
inline void WriteScratchFile(const std::string& c_rName, const uint8_t* data, size_t size)
{
    FILE* fp = std::fopen(c_rName.c_str(), "wb");
    if (!fp)
        std::abort();
    std::fwrite(data, 1, size, fp);
    std::fclose(fp);
}
} // namespace fuzzsupport
