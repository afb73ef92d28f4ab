#pragma once
// Facts about the running process.
#include <string>

namespace platform
{
// The full path of the program's own executable; empty when the system cannot tell.
std::string GetExecutablePath();
} // namespace platform
