// The server's key and supplementary blocks: the first byte picks the kind, the rest is the block. Every pack hash
// reaches one pack, so every record is taken apart.
#include "foundation/pack/PackKeyBlocks.h"
#include "fuzz/support/QuietStderr.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    CPackHybridCrypt crypt;
    const auto find = [&crypt](DWORD) { return SHybridCryptTarget{&crypt, "fuzz"}; };
    const std::span<const BYTE> block(data + 1, size - 1);
    if (data[0] & 1)
    {
        if (ReadHybridCryptKeyBlock(block, find) > block.size())
            __builtin_trap();
        // Whatever keys were taken decipher without trouble.
        BYTE out[64];
        const BYTE in[64] = {};
        crypt.Crypt("d/file.gr2", in, out);
    }
    else
    {
        ReadHybridCryptSDBBlock(block, find);
        const BYTE* pb = nullptr;
        DWORD dw = 0;
        crypt.GetSDBData("d/file.gr2", &pb, &dw);
    }
    return 0;
}
