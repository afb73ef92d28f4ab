#pragma once
// CRC-32 and size of whole files on disk. Names resolve as the platform's files do (either separator, case folded).
#include "platform/Types.h"

// 0 when the file cannot be opened (a folder cannot) or is empty.
DWORD GetFileCRC32(const char* c_szFileName);
// Over the whole file behind an open descriptor, whatever its position; 0 when it cannot be read or is empty.
DWORD GetFileCRC32ByHandle(int hFile);
// 0 when the file cannot be opened; sizes beyond 32 bits read as 0xFFFFFFFF.
DWORD GetFileSizeByName(const char* c_szFileName);
