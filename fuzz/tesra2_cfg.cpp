// "tesra2.cfg" as a user might have edited it.
#include "foundation/config/PythonSystem.h"
#include "fuzz/support/QuietStderr.h"

#include <cstdint>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CPythonSystem::SConfig config{};
    config.dwWidth = CPythonSystem::DEFAULT_WIDTH;
    config.dwHeight = CPythonSystem::DEFAULT_HEIGHT;
    CPythonSystem::ReadConfigText(std::string_view(reinterpret_cast<const char*>(data), size), &config);
    // The id is always a terminated text.
    if (std::memchr(config.szSaveID, 0, sizeof(config.szSaveID)) == nullptr)
        __builtin_trap();
    // Whatever the file says, the size and the volumes are ones the client can use.
    if (config.dwWidth < 640 || config.dwWidth > 16384 || config.dwHeight < 480 || config.dwHeight > 16384 ||
        config.bySoundVolume > 5 || !(config.fMusicVolume >= 0.0f && config.fMusicVolume <= 1.0f))
        __builtin_trap();
    return 0;
}
