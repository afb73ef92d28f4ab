/*
 * Formats error messages and passes them to an installed writer, or to stderr, flushed at once,
 * when there is none.
 */
#include "platform/ErrorText.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace platform
{
namespace
{
// Device lines come from the threads that drive the device.
std::atomic<void (*)(std::string_view)> s_pfnWriter = nullptr;
} // namespace

void WriteErrorText(std::string_view text)
{
    // The pointer is loaded once, so the test and the call use the same writer even if another
    // thread swaps it in between.
    if (auto* pfnWriter = s_pfnWriter.load())
        pfnWriter(text);
    else
    {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }
}

void PrintError(const char* c_szFormat, ...)
{
    char szText[1024];
    va_list args;
    va_start(args, c_szFormat);
    const int n = std::vsnprintf(szText, sizeof(szText), c_szFormat, args);
    va_end(args);
    // vsnprintf returns the full length, not the stored one: a 2000-character message is passed on
    // as its first 1023.
    if (n >= 0)
        WriteErrorText(std::string_view(szText, n < int(sizeof(szText)) ? size_t(n) : sizeof(szText) - 1));
}

void SetErrorTextWriter(void (*pfnWriter)(std::string_view text))
{
    s_pfnWriter = pfnWriter;
}
} // namespace platform
