#pragma once
// Simple key-and-values text files: one key per line followed by its values, or a "start <key>" ... "end" block
// whose lines all become the values of that key.
#include "foundation/file/MemoryTextFileLoader.h"

#include <map>
#include <string>

using CTokenVectorMap = std::map<std::string, CTokenVector>;

// Keys are lower-cased; a key seen before keeps its first values. False when the file cannot be read.
bool LoadMultipleTextData(const char* c_szFileName, CTokenVectorMap& rstTokenVectorMap);
