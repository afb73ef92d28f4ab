#pragma once
// The script modules a benchmark's scripts import, registered by the benchmark itself: each is registered once in the
// program however many benchmarks use it (a second registration is refused with a log line), and a benchmark built
// or run alone still finds every module it needs. Call from a static initialiser, before the interpreter starts.
#include "foundation/python/PythonModules.h"

#include <initializer_list>
#include <string_view>

struct SBenchModule
{
    std::string_view name;
    bool (*fnRegister)();
};

// True when every module is registered.
inline bool RegisterBenchModules(std::initializer_list<SBenchModule> modules)
{
    bool isOk = true;
    for (const SBenchModule& c_rModule : modules)
        if (!python::IsModuleRegistered(c_rModule.name) && !c_rModule.fnRegister())
            isOk = false;
    return isOk;
}
