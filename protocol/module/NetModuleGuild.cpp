// Module net: the guild rows.
#include "protocol/module/NetModuleRows.h"

std::span<const PyMethodDef> netmodule::GetGuildMethods()
{
    return {};
}
