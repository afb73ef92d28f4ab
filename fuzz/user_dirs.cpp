// The user's "user-dirs.dirs" as any program or person may have written it.
#include "platform/shell/ShellFolder.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string folder =
        platform::ParseUserDirsDocuments(std::string_view(reinterpret_cast<const char*>(data), size), "/home/u");
    // Only an absolute folder is ever taken.
    if (!folder.empty() && folder.front() != '/')
        __builtin_trap();
    return 0;
}
