#pragma once
// The platform's own error lines (a device, a window or a module failing). They go to standard error as they stand
// until the logging installs its writer, which stamps every line once standard error is the error file.
#include <string_view>

namespace platform
{
void WriteErrorText(std::string_view text);
void PrintError(const char* c_szFormat, ...) __attribute__((format(printf, 1, 2)));
// Null puts standard error back.
void SetErrorTextWriter(void (*pfnWriter)(std::string_view text));
} // namespace platform
