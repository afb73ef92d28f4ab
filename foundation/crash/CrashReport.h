#pragma once
// The crash report: "ErrorLog.txt" in the current folder, then the reporting program "errorlog.exe" from the
// program's own folder when it is there.
#include "platform/exception/UnhandledException.h"

#include <string>

void SetExceptionHandler();
LONG CrashLogExceptionFilter(EXCEPTION_POINTERS* pExceptionInfo);

namespace crash
{
// The folder searched for "errorlog.exe"; the program's own folder unless a test moves it. Call after
// SetExceptionHandler.
void SetReporterFolder(const std::string& folder);
} // namespace crash
