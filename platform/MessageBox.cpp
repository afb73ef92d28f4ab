/*
 * Delivers a message box to the first taker: the test sink, then the presenter, then the console
 * as one line. Only the presenter can choose the answer; the other routes return the default
 * button. The console is a duplicate of standard error made the first time ConsoleFd runs, so
 * PreserveConsole has to run before standard error is redirected, or the copy would follow the new
 * target.
 */
#include "platform/MessageBox.h"

#include "platform/Terminal.h"

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::function<void(std::string_view, std::string_view, UINT)>& Sink()
{
    static std::function<void(std::string_view, std::string_view, UINT)> sink;
    return sink;
}

std::function<void(std::string_view)>& ConsoleSink()
{
    static std::function<void(std::string_view)> sink;
    return sink;
}

platform::MessageBoxPresenter& Presenter()
{
    static platform::MessageBoxPresenter presenter;
    return presenter;
}

int ConsoleFd()
{
    // The static is set once; if dup fails, -1 stays for the whole run and WriteConsole drops its
    // text unless a sink is set.
    static const int fd = dup(STDERR_FILENO);
    return fd;
}

void WriteAll(int fd, std::string_view text)
{
    while (!text.empty())
    {
        const ssize_t n = write(fd, text.data(), text.size());
        if (n <= 0)
            return;
        text.remove_prefix(size_t(n));
    }
}
} // namespace

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type)
{
    const std::string_view captionText = caption ? caption : "Error";
    const std::string_view bodyText = text ? text : "";
    if (auto& sink = Sink())
        sink(captionText, bodyText, type);
    else if (const std::optional<int> answer =
                 Presenter() ? Presenter()(owner, captionText, bodyText, type) : std::nullopt)
        return *answer;
    else
    {
        std::string line;
        line.reserve(captionText.size() + bodyText.size() + 3);
        line.append(captionText).append(": ").append(bodyText).append("\n");
        platform::WriteConsole(line);
    }
    // The low four bits hold the button set: MB_YESNO | MB_ICONSTOP is 0x14, and 0x14 & 0xF is 4,
    // so IDYES.
    return (type & 0xF) == MB_YESNO ? IDYES : IDOK;
}

namespace platform
{
void PreserveConsole()
{
    (void)ConsoleFd();
}

void WriteConsole(std::string_view text)
{
    if (auto& sink = ConsoleSink())
        sink(text);
    else if (ConsoleFd() >= 0)
        WriteAll(ConsoleFd(), ToTerminalText(text));
}

bool IsStandardErrorElsewhere()
{
    // Filled by fstat, and read only when it succeeded.
    struct stat console;
    struct stat error;
    if (ConsoleFd() < 0 || fstat(ConsoleFd(), &console) != 0 || fstat(STDERR_FILENO, &error) != 0)
        return false;
    // An inode number is unique only within its device, so both must match for the two to be the
    // same file.
    return console.st_dev != error.st_dev || console.st_ino != error.st_ino;
}

bool IsConsoleTerminal()
{
    return ConsoleFd() >= 0 && isatty(ConsoleFd()) == 1;
}

void SetMessageBoxSink(std::function<void(std::string_view, std::string_view, UINT)> sink)
{
    Sink() = std::move(sink);
}

void SetConsoleSink(std::function<void(std::string_view)> sink)
{
    ConsoleSink() = std::move(sink);
}

void SetMessageBoxPresenter(MessageBoxPresenter presenter)
{
    Presenter() = std::move(presenter);
}
} // namespace platform
