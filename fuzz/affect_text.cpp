// Affect descriptions come from locale files: any text formats without reading an argument it was not given.
#include "features/skill/AffectFormat.h"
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
    if (size < 16)
        return 0;
    double adValues[2];
    std::memcpy(adValues, data, sizeof(adValues));
    const std::string_view format(reinterpret_cast<const char*>(data + 16), size - 16);
    volatile size_t uLength = FormatAffectText(format, adValues[0], adValues[1]).size();
    (void)uLength;
    return 0;
}
