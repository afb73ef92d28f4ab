// A pack index file from outside, plain or compressed with the index key.
#include "foundation/pack/PackIndex.h"
#include "fuzz/support/QuietStderr.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const SPackIndexRead read = ReadPackIndex({data, size});
    // Every name read is terminated inside its field.
    for (const SPackIndexEntry& entry : read.entries)
        if (std::strlen(entry.filename) >= PACK_FILENAME_SIZE)
            __builtin_trap();
    return 0;
}
