#pragma once
// Where the text formats read whole files from. One place, so the source can change without touching the readers.
#include "foundation/file/MappedFile.h"

// Shows the whole file in rFile and its bytes through ppvData; false when it cannot be read.
bool GetTextFileSource(CMappedFile& rFile, const char* c_szFileName, const void** ppvData);
