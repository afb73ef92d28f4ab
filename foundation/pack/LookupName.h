#pragma once
// A file name as the packs file it ('\' as '/', 'A'..'Z' lowered), made on the stack for each read.
#include "platform/Types.h"

#include <cstddef>

struct SLookupName
{
    static constexpr size_t MAX_LENGTH = 260; // no pack holds a longer name
    // Whole eight-byte words, NUL after the name and zeros to the end of its last word.
    alignas(8) char sz[(MAX_LENGTH + 1 + 7) / 8 * 8];
    size_t length = 0;
    bool bSeparator = false; // a '/' in the name
    DWORD crc = 0;           // GetCRC32 of the name, taken from the same words
};

// False, for a name longer than MAX_LENGTH.
bool MakeLookupName(const char* c_szFileName, SLookupName* pName);
