#pragma once
// Chosen values of the application shell.
#include "platform/Types.h"

#include <array>
#include <string>

namespace chosen
{
// "locale_addr_key": the 128-bit key (four little-endian words) that the address files read by the scripts are
// enciphered with.
std::array<DWORD, 4> GetLocaleAddrKey();
// "updater_program": the program started, instead of the client, while a new patcher is waiting ("newpatch.exe");
// a path under the client's folder. Empty: no updater is configured.
std::string GetUpdaterProgram();
} // namespace chosen
