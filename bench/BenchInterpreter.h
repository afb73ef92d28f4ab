#pragma once
// The one interpreter every benchmark of the program shares (an interpreter starts once per process). Modules
// registered before its first use, e.g. by a static initialiser, are created with it.
#include "foundation/python/PythonLauncher.h"
#include "foundation/python/PythonModules.h"

inline CPythonLauncher& BenchLauncher()
{
    static CPythonLauncher* s_pLauncher = []
    {
        auto* pLauncher = new CPythonLauncher;
        pLauncher->Create("vesk.python");
        python::InitializeModules();
        return pLauncher;
    }();
    return *s_pLauncher;
}
