// The first line of "locale.cfg" as a user might have edited it.
#include "foundation/locale/LocaleService.h"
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
    locale_service::Reset();
    LocaleService_ParseConfigLine(std::string_view(reinterpret_cast<const char*>(data), size));
    // Whatever was taken must stay a usable folder below the client's.
    const char* c_szPath = LocaleService_GetLocalePath();
    const std::string_view name = c_szPath + 7;
    if (std::strncmp(c_szPath, "locale/", 7) != 0 || name.find_first_of("/\\:") != std::string_view::npos ||
        name == ".." || name == "." || name.empty())
        __builtin_trap();
    return 0;
}
