#pragma once
// The rows of module net, one list per topic; each list ends without the empty row, and lives as long as the
// program. NetModule.cpp joins them into the module's table.
#include "foundation/python/PythonApi.h"

#include <span>

namespace netmodule
{
// Connection, phases, handlers, login and select, account slots, items, guild marks and the plain readers.
std::span<const PyMethodDef> GetCoreMethods();
// Chat, whispers, messenger, emoticons and the insult filter.
std::span<const PyMethodDef> GetChatMethods();
// Shops and the exchange.
std::span<const PyMethodDef> GetShopMethods();
std::span<const PyMethodDef> GetPartyMethods();
std::span<const PyMethodDef> GetGuildMethods();
// Quests and dialogue scripts.
std::span<const PyMethodDef> GetQuestMethods();
// Fishing, refine, warp and the other world requests.
std::span<const PyMethodDef> GetWorldMethods();
} // namespace netmodule
