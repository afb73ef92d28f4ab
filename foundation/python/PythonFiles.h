#pragma once
// Where the script host reads files: through the pack manager, which chooses between the packs and the disk. Without
// a pack manager nothing is found.
#include "foundation/file/MappedFile.h"

// The whole file in rkFile; *ppData is its first byte. False when the file is missing.
bool GetScriptFile(CMappedFile& rkFile, const char* c_szFileName, const void** ppData);
bool IsScriptFileExist(const char* c_szFileName);
