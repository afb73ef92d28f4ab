/*
 * Formats into a fixed buffer, then writes the indentation and the text.
 */
#include "foundation/text/PrintfTabs.h"

#include "foundation/log/LogFile.h"

#include <cstdarg>
#include <string>

void PrintfTabs(FILE* fp, int iTabCount, const char* c_szFormat, ...)
{
    if (!fp || !c_szFormat)
        return;
    char szBuf[1024];
    va_list args;
    va_start(args, c_szFormat);
    // A negative result means the formatting failed; the text is then empty, but the indentation
    // is still written.
    if (std::vsnprintf(szBuf, sizeof(szBuf), c_szFormat, args) < 0)
        szBuf[0] = '\0';
    va_end(args);

    if (iTabCount > 0)
        std::fwrite(std::string(size_t(iTabCount) * 4, ' ').data(), 1, size_t(iTabCount) * 4, fp);
    logging::WriteTextMode(fp, szBuf);
}
