#pragma once
// Private-profile (INI) files: "[section]" lines, then "key=value" lines. Sections and keys match without regard to
// ASCII case; blanks around keys and values are dropped, and so is one pair of quotes around a value.
#include "platform/Types.h"

#include <string>
#include <string_view>

// Copies the value (or the default when the file, section or key is missing) into the buffer, cut to size - 1
// characters and NUL-terminated; the number of characters copied.
DWORD GetPrivateProfileStringA(const char* c_szSection, const char* c_szKey, const char* c_szDefault, char* szOut,
                               DWORD dwSize, const char* c_szFileName);

namespace platform
{
// The value of the key in the section of the profile text; false when either is missing.
bool FindProfileValue(std::string_view text, std::string_view section, std::string_view key, std::string* pstrValue);
} // namespace platform
