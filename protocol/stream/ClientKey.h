#pragma once
// The four client key words: drawn from the system's random source when the account connection starts (they mask
// the pack keys), sent in the account login and in the game stream's login by key. Process-wide, all 0 at start.
#include "platform/Types.h"

#include <array>

using TClientKey = std::array<DWORD, 4>;

const TClientKey& GetClientKey();
// Draws new words, except in the maker's home locale, where they keep their values.
void DrawClientKey();

namespace client_key
{
// Back to zeros. For tests.
void Reset();
} // namespace client_key
