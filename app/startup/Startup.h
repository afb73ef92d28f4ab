#pragma once
// The program's entry and its fixed start-up: locale, options, script library, packs, application object,
// interpreter and the main script; then the shutdown in reverse.
#include "platform/Types.h"

// 0 for a normal end (or an informational option, or the updater taking over), 1 when start-up failed.
int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, const char* c_szCmdLine, int nCmdShow);
// The start-up proper; false when the program ends before or in the main script.
bool Main(HINSTANCE hInstance, const char* c_szCmdLine);

// The scripts' own library folder "lib" exists; it goes first on the interpreter's search path.
bool CheckPythonLibraryFiles();
// Raises the timer resolution to 1 ms within the system's range; false when the range cannot be read.
bool SetupTimerAndGrannyLog();
// The model runtime's log hook.
void GrannyLogCallback(const char* c_szMessage);
