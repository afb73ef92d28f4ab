#pragma once
// Splitting a multibyte text into lines of a width counted in bytes: a byte of 0x80 or above starts a two-byte
// character, which is never cut; '|' breaks the line and belongs to none.
#include <string>
#include <string_view>

int GetSplitingTextLineCount(std::string_view text, int iLineWidth);
// The bytes of that line; empty past the last line.
std::string GetSplitingTextLine(std::string_view text, int iLineWidth, int iLineIndex);
