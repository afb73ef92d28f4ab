// A compressed object block from outside: the first byte chooses whether the key is given, the rest is the block.
#include "foundation/lzo/LZObject.h"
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
    static const DWORD c_key[4] = {0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210};
    if (size < 1)
        return 0;
    const bool keyed = data[0] & 1;
    CLZObject obj;
    if (obj.BeginDecompress(data + 1, size - 1) && obj.Decompress(keyed ? c_key : nullptr))
    {
        // The whole output is there to read.
        volatile BYTE sum = 0;
        for (DWORD i = 0; i < obj.GetSize(); ++i)
            sum = sum + obj.GetBuffer()[i];
    }
    return 0;
}
