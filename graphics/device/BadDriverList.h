#pragma once
// The bad-driver file "grpblk.txt": lines of "driver-file-name high-version low-version", the versions in
// hexadecimal. A listed driver makes device creation warn the user.
#include "platform/Types.h"

#include <string_view>

// Whether a line of the text names the driver with exactly that version (the name compared case-sensitively).
// Lines are read as pieces of at most 254 characters, and each piece is parsed on its own.
bool IsBadDriverListedInText(std::string_view text, std::string_view driverName, DWORD dwVersionHigh,
                             DWORD dwVersionLow);
// The same for a file; a file that cannot be read lists nothing.
bool IsBadDriverListedInFile(const char* c_szFileName, std::string_view driverName, DWORD dwVersionHigh,
                             DWORD dwVersionLow);
