// Module net: the quest rows.
#include "protocol/module/NetModuleRows.h"

std::span<const PyMethodDef> netmodule::GetQuestMethods()
{
    return {};
}
