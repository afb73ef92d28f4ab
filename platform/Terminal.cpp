/*
 * Converts text from the engine's code page to UTF-8 before it reaches a terminal. The page is
 * atomic, so one thread may change it while another converts.
 */
#include "platform/Terminal.h"

#include "platform/CodePage.h"

#include <atomic>

namespace platform
{
namespace
{
std::atomic<UINT> s_uCodePage = 949;
} // namespace

void SetTerminalCodePage(UINT uCodePage)
{
    s_uCodePage = uCodePage;
}

std::string ToTerminalText(std::string_view text)
{
    // Plain ASCII reads the same in every page.
    bool isAscii = true;
    for (const char c : text)
        isAscii = isAscii && static_cast<unsigned char>(c) < 0x80;
    std::string out;
    // A failed conversion falls back to the original bytes, so the text still comes out.
    if (isAscii || !MultiByteToUTF8(s_uCodePage, text, out))
        return std::string(text);
    return out;
}

void WriteTerminal(FILE* fp, std::string_view text)
{
    const std::string converted = ToTerminalText(text);
    std::fwrite(converted.data(), 1, converted.size(), fp);
    std::fflush(fp);
}
} // namespace platform
