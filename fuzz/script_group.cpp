// Event scripts arrive from the server: any bytes must tokenize or fail cleanly, in every double-byte page.
#include "foundation/codepage/CodePage.h"
#include "foundation/text/ScriptGroup.h"
#include "platform/FontFamilies.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_init = []
    {
        platform::SetFontFamilyList(std::vector<std::string>{});
        return true;
    }();
    (void)s_init;
    if (size == 0)
        return 0;
    static constexpr UINT c_pages[] = {949, 932, 936, 950, 1252};
    SetDefaultCodePage(c_pages[data[0] % std::size(c_pages)]);

    CScriptGroup group;
    group.Create(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    CScriptGroup::SCmd cmd;
    while (group.GetCmd(cmd))
    {
    }
    return 0;
}
