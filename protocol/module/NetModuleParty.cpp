// Module net: the party rows.
#include "protocol/module/NetModuleRows.h"

std::span<const PyMethodDef> netmodule::GetPartyMethods()
{
    return {};
}
