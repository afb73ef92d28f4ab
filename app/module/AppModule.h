#pragma once
// Module "app": the scripts' access to the application object. Its rows come in groups, each in its own file.
#include "foundation/python/PythonApi.h"

#include <span>

// Registers the module with the script host.
bool initapp();

namespace app_module
{
// Create, Loop, Process, Exit and the script handler.
std::span<const PyMethodDef> LoopMethods();
} // namespace app_module
