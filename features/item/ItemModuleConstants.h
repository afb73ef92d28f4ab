#pragma once
// The integer constants of module item: sound kinds, equipment slots, item types and sub-types, limits, flags and
// apply types.
#include "foundation/python/PythonModules.h"

#include <span>

std::span<const SPythonIntConstant> ItemModuleConstants();
