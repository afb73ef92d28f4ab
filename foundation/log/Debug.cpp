#include "foundation/log/Debug.h"

#include "foundation/log/LogFile.h"
#include "platform/ErrorText.h"
#include "platform/MessageBox.h"
#include "platform/Terminal.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <string_view>
#include <unistd.h>

namespace
{
// Lives from program load to exit, like the stream it guards.
CLogFile g_logFile;
bool g_isLogFile = false;
// Standard error is "syserr.txt"; until then it is the terminal's.
bool g_isErrorFile = false;
UINT g_uLogLevel = 0;
// The error file's last line is still open: its text came without the newline yet.
bool g_isErrorLineOpen = false;
// The platform's lines may come from the threads that drive a device.
std::mutex g_errorFileMutex;

constexpr size_t kTextLimit = 1024;

// vsnprintf with a null format as an empty text.
int FormatInto(char* pBuf, size_t size, const char* c_szFormat, va_list args)
{
    if (!c_szFormat)
    {
        pBuf[0] = '\0';
        return 0;
    }
    return std::vsnprintf(pBuf, size, c_szFormat, args);
}

// Formats at most kTextLimit bytes; a longer text is cut.
std::string Format(const char* c_szFormat, va_list args)
{
    char buf[kTextLimit + 1];
    const int n = FormatInto(buf, sizeof(buf), c_szFormat, args);
    return n < 0 ? std::string() : std::string(buf);
}

// Text from outside (names, chat, packet fields) reaches the log through these lines: a control byte inside it is
// shown escaped, so each call stays one stamped line and no terminal control reaches a terminal. Tabs stay, and so
// do the newlines a text ends with (the fixed texts that end in one).
std::string EscapeControlBytes(std::string_view text)
{
    size_t end = text.size();
    while (end > 0 && text[end - 1] == '\n')
        --end;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < end; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\t' || (c >= 0x20 && c != 0x7F))
            out += char(c);
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
        {
            static constexpr char c_szDigits[] = "0123456789abcdef";
            out += "\\x";
            out += c_szDigits[c >> 4];
            out += c_szDigits[c & 0xF];
        }
    }
    out.append(text.substr(end));
    return out;
}

// Into the error file, one stamp for the call at the start of every line, the newlines as CR LF.
void WriteStampedLines(std::string_view text)
{
    std::string stamp;
    while (!text.empty())
    {
        if (!g_isErrorLineOpen)
        {
            if (stamp.empty())
                stamp = logging::MakeStamp();
            logging::WriteTextMode(stderr, stamp);
            g_isErrorLineOpen = true;
        }
        const size_t end = text.find('\n');
        const size_t length = end == std::string_view::npos ? text.size() : end + 1;
        logging::WriteTextMode(stderr, text.substr(0, length));
        g_isErrorLineOpen = end == std::string_view::npos;
        text.remove_prefix(length);
    }
    std::fflush(stderr);
}

void WriteLine(std::string text)
{
    if (!text.empty())
        text += '\n';
    WriteLog(text.c_str());
}
} // namespace

bool OpenLogFile(bool bUseLogFile)
{
    platform::PreserveConsole();
    // Reopening the stream closes it before the file is tried: a file that cannot be created would leave standard
    // error closed, and every later error line lost. The file is opened first and only then put in its place.
    const int fd = open("syserr.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        TraceError("cannot create syserr.txt in this folder: %s; errors go to the terminal", std::strerror(errno));
    else
    {
        std::fflush(stderr);
        g_isErrorFile = dup2(fd, STDERR_FILENO) >= 0;
        g_isErrorLineOpen = false;
        close(fd);
    }
    // The platform's own lines are stamped in the file; the terminal takes them as they stand.
    if (g_isErrorFile)
        platform::SetErrorTextWriter(logging::WriteErrorText);
    if (bUseLogFile)
    {
        g_isLogFile = true;
        g_logFile.Open("log.txt");
    }
    return fd >= 0;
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
    const int n = FormatInto(buf + prefixLen, kTextLimit + 1 - prefixLen, c_szFormat, args);
    va_end(args);
    const size_t len = prefixLen + (n < 0 ? 0 : std::min<size_t>(size_t(n), kTextLimit - prefixLen));
    const std::string line = EscapeControlBytes(std::string_view(buf, len)) + '\n';

    const std::string_view text = std::string_view(line).substr(prefixLen);
    if (g_isErrorFile)
    {
        std::lock_guard lock(g_errorFileMutex);
        // An error line of its own, even after a piece of text that has not ended its line.
        if (g_isErrorLineOpen)
            logging::WriteTextMode(stderr, "\n");
        g_isErrorLineOpen = false;
        WriteStampedLines(text);
    }
    else
        platform::WriteTerminal(stderr, text);

    if (g_isLogFile)
        WriteLog(line.c_str());
}

void TraceTerminalError(const char* c_szFormat, ...)
{
    va_list args;
    va_start(args, c_szFormat);
    const std::string text = Format(c_szFormat, args);
    va_end(args);
    TraceError("%s", text.c_str());
    if (g_isErrorFile)
        TellTerminal("%s", text.c_str());
}

void TellTerminal(const char* c_szFormat, ...)
{
    va_list args;
    va_start(args, c_szFormat);
    const std::string text = Format(c_szFormat, args);
    va_end(args);
    platform::WriteConsole(EscapeControlBytes(text).append("\n"));
}

void TraceLogOnly(const char* c_szFormat, ...)
{
    if (!g_isErrorFile)
        return;
    va_list args;
    va_start(args, c_szFormat);
    const std::string text = Format(c_szFormat, args);
    va_end(args);
    TraceError("%s", text.c_str());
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
    FormatInto(buf, sizeof(buf), c_szFormat, args);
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
void WriteErrorText(std::string_view text)
{
    if (!g_isErrorFile)
    {
        platform::WriteTerminal(stderr, text);
        return;
    }
    std::lock_guard lock(g_errorFileMutex);
    WriteStampedLines(text);
}

bool IsErrorStreamFile()
{
    return g_isErrorFile;
}

void Reset()
{
    g_logFile.Close();
    g_isLogFile = false;
    g_isErrorFile = false;
    g_isErrorLineOpen = false;
    g_uLogLevel = 0;
    platform::SetErrorTextWriter(nullptr);
}
} // namespace logging
