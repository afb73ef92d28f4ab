// Model files come from packs a modder can build: any bytes are refused or give a file whose every accessor stays
// in bounds while the model layer's calls walk it.
#include "fuzz/support/QuietStderr.h"
#include "platform/granny/Granny.h"
#include "tests/support/GrannyWalk.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    if (granny_file* pFile = GrannyReadEntireFileFromMemory(granny_int32(size), data))
    {
        testsupport::WalkModelFile(pFile);
        GrannyFreeFile(pFile);
    }
    if (platform::GrannyGetLiveControlCount() != 0)
        __builtin_trap();
    return 0;
}
