#pragma once
// The decoder of the encoded command-line form: Base64, then a position-dependent exclusive-or.
#include <span>
#include <string_view>

// Writes the decoded text and its NUL into output, never past its end; false (the text cut to fit) when it does not
// fit or output is empty. Characters outside the Base64 alphabet, spaces and line breaks among them, are skipped.
bool Base64Decode(std::string_view encoded, std::span<char> output);

namespace base64
{
// The Base64 step alone: the decoded bytes without those of value 0.
std::string DecodeBytes(std::string_view encoded);
} // namespace base64
