#pragma once
// Where the script host reads files: the disk, until the pack manager takes over this role.
#include "foundation/file/MappedFile.h"

// The whole file in rkFile; *ppData is its first byte. False when the file is missing.
bool GetScriptFile(CMappedFile& rkFile, const char* c_szFileName, const void** ppData);
bool IsScriptFileExist(const char* c_szFileName);
