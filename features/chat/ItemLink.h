#pragma once
// Turns the link part of an item hyperlink ("item:vnum:flags:socket0:socket1:socket2[:type:value]...") back into
// the coloured link text the text lay-out shows.
#include "platform/Types.h"

#include <string>
#include <string_view>

namespace chatlink
{
// Hexadecimal read from the last character to the first, modulo 2^32; any other character gives 0xFFFFFFFF.
DWORD ReadHex(std::string_view piece);
// Optional blanks, an optional sign and the leading digits, read saturated in 64 bits and cut to 32.
int ReadDecimal(std::string_view piece);
} // namespace chatlink

// The empty string for anything that is not a link to an item of the item table.
std::string GetLinkFromHyperlink(std::string_view hyperlink);
