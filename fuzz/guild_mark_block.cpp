// Compressed guild mark blocks as the mark server sends them: the first byte picks the block, the rest is the LZO
// data decompressed into a page.
#include "foundation/guildmark/GuildMarkImage.h"
#include "foundation/lzo/LZObject.h"
#include "fuzz/support/QuietStderr.h"
#include "fuzz/support/ScratchWorkingFolder.h"

#include <cstddef>
#include <cstdint>

namespace
{
CGuildMarkImage* s_pImage = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    static CLZO s_lzo;
    static CGuildMarkImage s_image;
    s_image.Load((fuzzsupport::MakeScratchFolder("guild-mark-block") / "page.tga").c_str());
    s_pImage = &s_image;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    s_pImage->CopyBlockFromCompressedData(data[0], data + 1, DWORD(size - 1));
    return 0;
}
