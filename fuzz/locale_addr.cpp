// An address file as the scripts hand it to app.LoadLocaleAddr.
#include "app/locale/LocaleAddr.h"
#include "fuzz/support/QuietStderr.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text;
    if (DecodeLocaleAddr(std::span<const BYTE>(data, size), &text) && text.size() + 4 > ((size + 7) & ~size_t(7)))
        __builtin_trap();
    return 0;
}
