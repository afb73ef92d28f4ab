/*
 * Keeps a registry of script modules and turns it into live interpreter modules. Registration only
 * checks the name and stores a definition, so it can happen before the interpreter starts.
 * Creation then walks the fixed name order, looks each name up in the registry and builds the
 * module from the stored entry. Clearing the registry has to wait until the interpreter has
 * stopped.
 */
#include "foundation/python/PythonModules.h"

#include "foundation/log/Debug.h"

#include <algorithm>
#include <deque>

namespace
{
struct SRegisteredModule
{
    SPythonModule kModule;
    PyModuleDef kDef;
};

// A deque, since the interpreter keeps pointers to the definitions.
std::deque<SRegisteredModule>& Registry()
{
    // Built on first use, so a registration made during static initialisation finds it ready.
    static std::deque<SRegisteredModule> s_kRegistry;
    return s_kRegistry;
}

SRegisteredModule* Find(std::string_view name)
{
    for (SRegisteredModule& rkEntry : Registry())
        if (name == rkEntry.kModule.c_szName)
            return &rkEntry;
    return nullptr;
}

bool CreateModule(SRegisteredModule& rkEntry)
{
    const SPythonModule& c_rkModule = rkEntry.kModule;
    PyObject* poModule = PyModule_Create2(&rkEntry.kDef, PYTHON_API_VERSION);
    if (!poModule)
        return false;

    bool isOk = true;
    // After one failure the rest are skipped, so no further call runs with an error pending.
    for (const SPythonIntConstant& c_rkConstant : c_rkModule.constants)
        isOk = isOk && PyModule_AddIntConstant(poModule, c_rkConstant.c_szName, c_rkConstant.lValue) == 0;
    if (isOk && c_rkModule.fnAddObjects)
        isOk = c_rkModule.fnAddObjects(poModule);
    if (isOk)
        isOk = PyDict_SetItemString(PyImport_GetModuleDict(), c_rkModule.c_szName, poModule) == 0;
    // The dictionary holds its own reference; this drops the one from creation, which frees a
    // module that failed.
    Py_DECREF(poModule);
    return isOk;
}
} // namespace

namespace python
{
// Also the list of permitted names: a new module needs a row here and a larger size in both
// declarations.
const std::array<std::string_view, 33> c_astrModuleOrder = {
    "pack",     "dbg",        "ime",
    "grp",      "grpImage",   "grpText",
    "wndMgr",   "app",        "systemSetting",
    "chr",      "chrmgr",     "player",
    "item",     "nonplayer",  "exchange",
    "chat",     "textTail",   "net",
    "miniMap",  "profiler",   "event",
    "effect",   "fly",        "snd",
    "eventMgr", "shop",       "skill",
    "quest",    "background", "messenger",
    "safebox",  "guild",      "ServerStateChecker",
};

bool RegisterModule(const SPythonModule& c_rkModule)
{
    // A string_view must not be built from null.
    const std::string_view name = c_rkModule.c_szName ? c_rkModule.c_szName : "";
    if (std::find(c_astrModuleOrder.begin(), c_astrModuleOrder.end(), name) == c_astrModuleOrder.end())
    {
        TraceError("RegisterModule: %s is not a built-in module", c_rkModule.c_szName ? c_rkModule.c_szName : "");
        return false;
    }
    if (Find(name))
    {
        TraceError("RegisterModule: %s is already registered", c_rkModule.c_szName);
        return false;
    }
    SRegisteredModule& rkEntry = Registry().emplace_back();
    // Copies pointers only, so the name and constants must outlive the entry.
    rkEntry.kModule = c_rkModule;
    // The -1 says the module keeps its state in globals.
    rkEntry.kDef = {PyModuleDef_HEAD_INIT,
                    c_rkModule.c_szName,
                    nullptr,
                    -1,
                    c_rkModule.pMethods,
                    nullptr,
                    nullptr,
                    nullptr,
                    nullptr};
    return true;
}

bool IsModuleRegistered(std::string_view name)
{
    return Find(name) != nullptr;
}

void ClearModuleRegistry()
{
    if (Py_IsInitialized())
    {
        TraceError("ClearModuleRegistry: the interpreter still runs");
        return;
    }
    Registry().clear();
}

size_t InitializeModules()
{
    size_t count = 0;
    // With app registered before pack, pack is still created first, and the result is 2.
    for (const std::string_view name : c_astrModuleOrder)
    {
        SRegisteredModule* pkEntry = Find(name);
        if (!pkEntry)
            continue;
        if (CreateModule(*pkEntry))
        {
            ++count;
            continue;
        }
        // An error left pending would disturb the next module's creation.
        PyErr_Clear();
        TraceError("InitializeModules: module %s could not be created", pkEntry->kModule.c_szName);
    }
    return count;
}
} // namespace python
