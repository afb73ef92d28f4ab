// Module net: the chat rows.
#include "protocol/module/NetModuleRows.h"

std::span<const PyMethodDef> netmodule::GetChatMethods()
{
    return {};
}
