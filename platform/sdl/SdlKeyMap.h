#pragma once
// The one table between the desktop's keys and the stand-in's: each SDL scan code with its DirectInput key code and
// its virtual key. A key the table does not list is not reported; keys the stand-in names that a US or Korean
// keyboard cannot make (the keypad comma of Japanese and Brazilian keyboards) are left out rather than guessed.
#include "platform/Types.h"

#include <SDL_scancode.h>

#include <span>

namespace platform::sdl
{
struct SKeyMapping
{
    SDL_Scancode scancode;
    BYTE dik; // 0: DirectInput has no code for the key (it reports nothing)
    BYTE vk;
};

std::span<const SKeyMapping> KeyMappings();
// The row of a scan code; null when the key is not mapped.
const SKeyMapping* FindKey(SDL_Scancode scancode);
// The scan code of a DirectInput key code; SDL_SCANCODE_UNKNOWN when none.
SDL_Scancode ScancodeOfDik(BYTE dik);
} // namespace platform::sdl
