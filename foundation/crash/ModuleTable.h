#pragma once
// The loaded modules' names and address ranges, read ahead of a crash so the crash handler can name the module of
// an address without the loader's lock (a crash while another thread loads a library would hang on it).
#include <cstdint>

namespace crash
{
// Reads the table afresh from the loader. Not for the handler; call again after modules were loaded. A table a
// report holds is not read over: the reading waits for the next call.
void ReadLoadedModules();
// Reads it afresh only when modules were loaded or unloaded since the last reading (the loader counts both), so it
// can be asked once a frame while a library that loads others as it goes (the web page's toolkit) runs. Not for the
// handler; from the thread that reads the table.
void ReadLoadedModulesIfChanged();

// The table as last read, held as it is while this lives: a report names every frame from one reading, however often
// another thread reads the table meanwhile. Async-signal-safe.
class CHeldModuleTable
{
public:
    CHeldModuleTable();
    ~CHeldModuleTable();
    CHeldModuleTable(const CHeldModuleTable&) = delete;
    CHeldModuleTable& operator=(const CHeldModuleTable&) = delete;

    // The name of the module whose loaded segments hold the address: empty for the program itself, null when no
    // module read holds it.
    const char* FindModuleName(uintptr_t address) const;

private:
    int m_iTable = -1;
};
} // namespace crash
