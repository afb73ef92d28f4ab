#pragma once
// Tables and keys whose values this implementation chose (cipher tables, sequence tables, fixed keys, encoding
// offsets). The client and every tool that writes data for it (pack builder, test server) read them here, so both
// sides agree. Each value has a compiled-in default; a values file can replace any of them.
//
// Values file: one value per line, "name = hex bytes" (spaces between bytes allowed); '#' starts a comment.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace chosen
{
// Reads a values file. A line that cannot be read is logged and skipped; false when the file cannot be opened.
bool LoadValuesFile(const char* c_szFileName);
// Parses the text of a values file; returns the number of values taken.
size_t LoadValuesText(std::string_view text);
// Forgets every loaded value, so the defaults apply again.
void ClearValues();

// The loaded value of that name, or the default when none was loaded.
std::span<const uint8_t> GetBytes(std::string_view name, std::span<const uint8_t> defaultValue);
// A 128-bit key as four little-endian words; a loaded value of another length is logged and the default used.
std::array<uint32_t, 4> GetKeyWords(std::string_view name, std::span<const uint8_t, 16> defaultValue);
} // namespace chosen
