// A screenshot for the picture checks' decoder (tools/jpegblocks): any bytes decode or are refused with a reason, and
// what decodes has every block its component's MCUs hold, each value within 0..255, and encodes to its full size.
#include "tools/jpegblocks/JpegBlocks.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each block takes two bits of the scan at least and comes out as 64 doubles: bound what one input may make.
    if (size > 1 << 16)
        return 0;
    jpegblocks::SPicture picture;
    std::string error;
    if (!jpegblocks::DecodeBlocks(std::span(data, size), &picture, &error))
    {
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    int hMax = 0, vMax = 0;
    for (const jpegblocks::SComponent& component : picture.components)
    {
        hMax = std::max(hMax, component.horizontal);
        vMax = std::max(vMax, component.vertical);
    }
    const size_t mcus =
        size_t((picture.width + 8 * hMax - 1) / (8 * hMax)) * ((picture.height + 8 * vMax - 1) / (8 * vMax));
    size_t bytes = 4 + 12 + 8 * picture.components.size() + 512 + 4;
    for (size_t index = 0; index < picture.planes.size(); ++index)
    {
        const jpegblocks::SPlane& plane = picture.planes[index];
        const jpegblocks::SComponent& component = picture.components[index];
        if (plane.means.size() != mcus * component.horizontal * component.vertical ||
            plane.values.size() != plane.means.size() * 64)
            __builtin_trap();
        for (const double value : plane.values)
            if (!(value >= 0.0 && value <= 255.0))
                __builtin_trap();
        bytes += 4 + plane.means.size() * 8 + plane.values.size() * 8;
    }
    if (jpegblocks::EncodeBlocks(picture).size() != bytes)
        __builtin_trap();
    return 0;
}
