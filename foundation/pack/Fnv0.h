#pragma once
// FNV-1 with a start value of 0: the hash the server uses for pack, extension and file names.
#include "platform/Types.h"

#include <string_view>

constexpr DWORD GetFnv0Hash(std::string_view text)
{
    DWORD h = 0;
    for (char c : text)
        h = (h * 16777619u) ^ DWORD(BYTE(c));
    return h;
}
