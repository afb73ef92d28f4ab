// A start-up strings file ("tesra2client.dat") as a translator might have edited it.
#include "fuzz/support/QuietStderr.h"
#include "platform/profile/Profile.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string value;
    // A found value must fit in the text it came from, so one longer than the whole input traps:
    // 11 bytes out of a 10-byte input would. The size is compared only after a successful lookup.
    for (const char* c_szKey : {"APP_NAME", "WARN_NO_TNL"})
        if (platform::FindProfileValue(text, "quor", c_szKey, &value) && value.size() > size)
            __builtin_trap();
    return 0;
}
