#pragma once
// The folder of the guild symbol images and their file names.
#include "platform/Types.h"

// The folder becomes "mark/<name>/". A name that would lead out of "mark/" is refused with an error line.
bool SetGuildSymbolPath(const char* c_szPathName);
const char* GetGuildSymbolPath();
// "<folder><id, at least three digits>.jpg", valid until the next call.
const char* GetGuildSymbolFileName(DWORD dwGuildID);

namespace guild_symbol
{
// Back to "mark/10/". For tests.
void Reset();
} // namespace guild_symbol
