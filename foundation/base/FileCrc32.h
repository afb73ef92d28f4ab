#pragma once
// CRC-32 and size of whole files on disk.
#include "platform/Types.h"

// 0 when the file cannot be opened or is empty.
DWORD GetFileCRC32(const char* c_szFileName);
// Over the whole file behind an open descriptor, whatever its position; 0 when it cannot be read or is empty.
DWORD GetFileCRC32ByHandle(int hFile);
// 0 when the file cannot be opened; sizes beyond 32 bits read as 0xFFFFFFFF.
DWORD GetFileSizeByName(const char* c_szFileName);
