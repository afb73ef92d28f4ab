#pragma once
// CRC-32 (reflected 0xEDB88320, all-ones start and end): the key of resources, caches, pack entries and type ids.
#include "platform/Types.h"

#include <cstddef>
#include <string_view>

DWORD GetCRC32(const char* c_pbBuffer, size_t length);
// The same over the bytes with 'a'..'z' taken as 'A'..'Z': names that differ only in ASCII case share a key.
DWORD GetCaseCRC32(const char* c_pbBuffer, size_t length);

inline DWORD GetCRC32(std::string_view text)
{
    return GetCRC32(text.data(), text.size());
}
inline DWORD GetCaseCRC32(std::string_view text)
{
    return GetCaseCRC32(text.data(), text.size());
}
