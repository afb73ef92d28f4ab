#pragma once
// Address files: the text enciphered with the chosen address key, after a 32-bit little-endian length.
#include "platform/Types.h"

#include <span>
#include <string>

// False when the length word claims more bytes than the deciphered data holds.
bool DecodeLocaleAddr(std::span<const BYTE> data, std::string* pstrText);
