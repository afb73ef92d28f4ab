// Script text split into lines by byte width, with lead bytes anywhere, the last byte included.
#include "ui/module/SplitingText.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int iWidth = int(data[0] % 40);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const int iCount = GetSplitingTextLineCount(text, iWidth);
    size_t uTotal = 0;
    for (int i = 0; i <= iCount; ++i)
    {
        const std::string line = GetSplitingTextLine(text, iWidth, i);
        // Every line but none past the last holds bytes; a line is at most one byte wider than asked.
        if ((i < iCount) == line.empty() || line.size() > size_t(iWidth < 1 ? 2 : iWidth + 1))
            __builtin_trap();
        uTotal += line.size();
    }
    if (uTotal > text.size())
        __builtin_trap();
    return 0;
}
