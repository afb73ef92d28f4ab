#pragma once
// The loaded modules' names and address ranges, read ahead of a crash so the crash handler can name the module of
// an address without the loader's lock (a crash while another thread loads a library would hang on it).
#include <cstdint>

namespace crash
{
// Reads the table afresh from the loader. Not for the handler; call again after modules were loaded.
void ReadLoadedModules();
// The name of the module whose loaded segments hold the address: empty for the program itself, null when no module
// read holds it. Async-signal-safe.
const char* FindModuleName(uintptr_t address);
} // namespace crash
