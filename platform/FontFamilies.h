#pragma once
// The installed font families, as the font enumeration of the original platform lists them per character set.
// Backed by fontconfig; tests put a fixed list in its place.
#include "platform/Types.h"

#include <optional>
#include <string>
#include <vector>

namespace platform
{
// Family names (UTF-8) of the installed fonts that cover the character set; DEFAULT_CHARSET lists every family.
std::vector<std::string> EnumFontFamilyNames(BYTE charset);
// The language fontconfig checks a font's coverage against for a character set; null for ANSI and DEFAULT.
const char* LanguageOfCharset(BYTE charset);
// A fixed list answers every character set while set; std::nullopt goes back to fontconfig.
void SetFontFamilyList(std::optional<std::vector<std::string>> names);
} // namespace platform
