#pragma once
// A message box. On a desktop that shows boxes (the SDL desktop with a display) it is modal there; headless, or when
// the desktop cannot show it, it never blocks and writes "caption: text" to a console of its own: a copy of the
// standard error taken before start-up reopens standard error onto the error file.
#include "platform/Types.h"

#include <functional>
#include <optional>
#include <string_view>

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_ICONSTOP = 0x00000010;
constexpr UINT MB_ICONERROR = MB_ICONSTOP;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr UINT MB_TOPMOST = 0x00040000;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Returns IDOK (IDYES for a yes/no box) as if the user took the default answer.
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

namespace platform
{
// Takes the copy of the original standard error; call before standard error is reopened. Idempotent.
void PreserveConsole();
// Writes the text to that console, converted from the code page as the terminal's text is.
void WriteConsole(std::string_view text);
// Tests capture what reaches the console, in the code page as written; an empty function restores it.
void SetConsoleSink(std::function<void(std::string_view text)> sink);
// Whether standard error was reopened elsewhere (the log file) since that copy was taken.
bool IsStandardErrorElsewhere();
// Whether that console is a terminal, where a person reads it (not a file or a pipe a program reads).
bool IsConsoleTerminal();
// Tests capture the boxes; an empty function restores the console.
void SetMessageBoxSink(std::function<void(std::string_view caption, std::string_view text, UINT type)> sink);
// The desktop that shows boxes: it answers the button pressed, or nothing when it could not show the box. An empty
// function leaves the console.
using MessageBoxPresenter =
    std::function<std::optional<int>(HWND owner, std::string_view caption, std::string_view text, UINT type)>;
void SetMessageBoxPresenter(MessageBoxPresenter presenter);
} // namespace platform
