#include "foundation/log/Debug.h"

#include "foundation/log/LogFile.h"
#include "platform/MessageBox.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// Lives from program load to exit, like the stream it guards.
CLogFile g_logFile;
bool g_isLogFile = false;
UINT g_uLogLevel = 0;

constexpr size_t kTextLimit = 1024;

// Formats at most kTextLimit bytes; a longer text is cut.
std::string Format(const char* c_szFormat, va_list args)
{
    char buf[kTextLimit + 1];
    const int n = std::vsnprintf(buf, sizeof(buf), c_szFormat ? c_szFormat : "", args);
    return n < 0 ? std::string() : std::string(buf);
}

void WriteLine(std::string text)
{
    if (!text.empty())
        text += '\n';
    WriteLog(text.c_str());
}
} // namespace

void OpenLogFile(bool bUseLogFile)
{
    platform::PreserveConsole();
    std::freopen("syserr.txt", "wb", stderr);
    if (bUseLogFile)
    {
        g_isLogFile = true;
        g_logFile.Open("log.txt");
    }
}

void SetLogLevel(UINT uLevel)
{
    g_uLogLevel = uLevel;
}

void TraceError(const char* c_szFormat, ...)
{
    static constexpr char c_szPrefix[] = "SYSERR: ";
    constexpr size_t prefixLen = sizeof(c_szPrefix) - 1;

    char buf[kTextLimit + 2];
    std::memcpy(buf, c_szPrefix, prefixLen);
    va_list args;
    va_start(args, c_szFormat);
    const int n = std::vsnprintf(buf + prefixLen, kTextLimit + 1 - prefixLen, c_szFormat ? c_szFormat : "", args);
    va_end(args);
    size_t len = prefixLen + (n < 0 ? 0 : std::min<size_t>(size_t(n), kTextLimit - prefixLen));
    buf[len++] = '\n';
    buf[len] = '\0';

    logging::WriteTextMode(stderr, logging::MakeStamp());
    logging::WriteTextMode(stderr, std::string_view(buf + prefixLen, len - prefixLen));
    std::fflush(stderr);

    if (g_isLogFile)
        WriteLog(buf);
}

void Tracef(const char* c_szFormat, ...)
{
    if (!g_isLogFile)
        return;
    va_list args;
    va_start(args, c_szFormat);
    const std::string text = Format(c_szFormat, args);
    va_end(args);
    WriteLog(text.c_str());
}

void Tracenf(const char* c_szFormat, ...)
{
    if (!g_isLogFile)
        return;
    va_list args;
    va_start(args, c_szFormat);
    std::string text = Format(c_szFormat, args);
    va_end(args);
    WriteLine(std::move(text));
}

void Trace(const char* c_szText)
{
    if (g_isLogFile)
        WriteLog(c_szText);
}

void Tracen(const char* c_szText)
{
    if (!g_isLogFile)
        return;
    // Two writes, so the newline gets a stamp of its own.
    WriteLog(c_szText);
    WriteLog("\n");
}

void TracenWithLevel(UINT uLevel, const char* c_szText)
{
    if (uLevel >= g_uLogLevel)
        Tracen(c_szText);
}

void TracenfWithLevel(UINT uLevel, const char* c_szFormat, ...)
{
    if (uLevel < g_uLogLevel || !g_isLogFile)
        return;
    va_list args;
    va_start(args, c_szFormat);
    std::string text = Format(c_szFormat, args);
    va_end(args);
    WriteLine(std::move(text));
}

void LogBox(const char* c_szText, const char* c_szCaption, HWND hWnd)
{
    MessageBoxA(hWnd, c_szText, c_szCaption ? c_szCaption : "LOG", MB_OK);
    Tracen(c_szText);
}

void LogBoxf(const char* c_szFormat, ...)
{
    char buf[2048];
    va_list args;
    va_start(args, c_szFormat);
    std::vsnprintf(buf, sizeof(buf), c_szFormat ? c_szFormat : "", args);
    va_end(args);
    LogBox(buf);
}

void WriteLog(const char* c_szText)
{
    if (CLogFile* logFile = CLogFile::InstancePtr())
        logFile->Write(c_szText);
}

namespace logging
{
void Reset()
{
    g_logFile.Close();
    g_isLogFile = false;
    g_uLogLevel = 0;
}
} // namespace logging
