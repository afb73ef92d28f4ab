// The bad-driver list: any text, looked up for a fixed driver and for a name taken from the input.
#include "graphics/device/BadDriverList.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    IsBadDriverListedInText(text, "nv4_disp.dll", 0x6000e, 0x1b3f);
    IsBadDriverListedInText(text, text.substr(0, text.find(' ')), 0, 0);
    return 0;
}
