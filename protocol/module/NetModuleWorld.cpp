// Module net: the world rows.
#include "protocol/module/NetModuleRows.h"

std::span<const PyMethodDef> netmodule::GetWorldMethods()
{
    return {};
}
