// Module net: the shop rows.
#include "protocol/module/NetModuleRows.h"

std::span<const PyMethodDef> netmodule::GetShopMethods()
{
    return {};
}
