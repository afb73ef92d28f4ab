#pragma once
// Facts about the running process.
#include <string>
#include <vector>

namespace platform
{
// The full path of the program's own executable; empty when the system cannot tell.
std::string GetExecutablePath();
// Starts the program at that path with the arguments (no shell, no search of PATH) and waits for it to end: its exit
// code, or -1 when it could not be started or did not exit normally.
int RunProgramAndWait(const std::string& path, const std::vector<std::string>& args);
} // namespace platform
