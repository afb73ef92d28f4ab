#pragma once
// Text the engine writes to the terminal (standard output and standard error) is in its code page; a person reads
// UTF-8. Everything written there goes through here, converted on the way out; files keep their bytes.
#include "platform/Types.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace platform
{
// The code page of the engine's text; 949 until set.
void SetTerminalCodePage(UINT uCodePage);
// The text as UTF-8; bytes the page cannot read become U+FFFD.
std::string ToTerminalText(std::string_view text);
// Converts and writes the text to the stream, then flushes it.
void WriteTerminal(FILE* fp, std::string_view text);
} // namespace platform
