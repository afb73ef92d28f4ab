// A DDS file from the packs: header parse, then every level copied into a buffer of exactly the level's size.
#include "graphics/image/DXTCImage.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CDXTCImage image;
    if (!image.LoadHeaderFromMemory(data, size) || !image.IsComplete())
        return 0;
    for (int level = 0; level < image.GetMipLevelCount(); ++level)
    {
        const size_t pitch = image.GetLevelBlockColumns(level) * image.GetBlockBytes();
        std::vector<uint8_t> dest(pitch * image.GetLevelBlockRows(level));
        if (!image.Copy(level, dest.data(), pitch))
            __builtin_trap(); // a complete file copies every level
    }
    return 0;
}
