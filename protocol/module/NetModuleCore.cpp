// Module net: connection, phases, login and select, account slots, items and guild marks.
#include "protocol/module/NetModuleRows.h"

std::span<const PyMethodDef> netmodule::GetCoreMethods()
{
    return {};
}
