#pragma once
// The built-in script modules. Each subsystem registers its module (a function table and integer constants) under
// its name; once the interpreter runs, InitializeModules creates the registered ones in the fixed start-up order and
// places them in sys.modules, so "import <name>" finds them. A module nobody registered is simply absent.
#include "foundation/python/PythonApi.h"

#include <array>
#include <span>
#include <string_view>

struct SPythonIntConstant
{
    const char* c_szName;
    long lValue;
};

struct SPythonModule
{
    const char* c_szName;
    // Rows of name, function, METH_VARARGS, no documentation; the table ends with an empty row and lives as long as
    // the program.
    PyMethodDef* pMethods;
    std::span<const SPythonIntConstant> constants = {};
    // Adds what is only known at start-up; false fails the module.
    bool (*fnAddObjects)(PyObject* poModule) = nullptr;
};

namespace python
{
// The start-up order of the 33 modules.
extern const std::array<std::string_view, 33> c_astrModuleOrder;

// False, with a log line, for a name outside the start-up order or a name registered twice.
bool RegisterModule(const SPythonModule& c_rkModule);
bool IsModuleRegistered(std::string_view name);
// Forgets every registration; refused while the interpreter runs (its modules point into the registry).
void ClearModuleRegistry();

// Creates the registered modules in start-up order; the number created. A module that fails is logged and skipped.
size_t InitializeModules();
} // namespace python
