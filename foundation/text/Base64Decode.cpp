/*
 * Decodes Base64 into text and then undoes a position-dependent exclusive-or. DecodeBytes does the
 * first step alone; Base64Decode adds the second and writes a terminated string into the caller's
 * buffer.
 */
#include "foundation/text/Base64Decode.h"

#include "foundation/settings/TextValues.h"
#include "platform/Types.h"

#include <string>
#include <vector>

namespace
{
// One above the largest six-bit value, so padding can't be taken for data.
constexpr int c_iPadding = 64;

int ValueOf(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    if (c == '=')
        return c_iPadding;
    return -1;
}

void Put(std::string& out, int byte)
{
    // The decoded form is a text: a zero byte would end it early, so it is left out.
    if (BYTE(byte) != 0)
        out.push_back(char(BYTE(byte)));
}
} // namespace

namespace base64
{
std::string DecodeBytes(std::string_view encoded)
{
    std::vector<int> values;
    values.reserve(encoded.size());
    // Characters outside the alphabet, such as line breaks, are skipped before grouping.
    for (char c : encoded)
        if (const int v = ValueOf(c); v >= 0)
            values.push_back(v);

    std::string out;
    out.reserve(values.size() / 4 * 3);
    // One to three values left after the last full group are ignored.
    for (size_t i = 0; i + 4 <= values.size(); i += 4)
    {
        const int* v = &values[i];
        // True when no full group follows; only there does padding end the text.
        const bool last = values.size() - (i + 4) <= 3;
        if (last && v[1] == c_iPadding)
        {
            Put(out, v[0] << 2);
            break;
        }
        if (last && v[2] == c_iPadding)
        {
            Put(out, v[0] << 2 | v[1] >> 4);
            Put(out, v[1] << 4);
            break;
        }
        if (last && v[3] == c_iPadding)
        {
            // For "QUI=" the values 16, 20 and 8 give 65 and 66, "AB"; the leftover bits give
            // zero, which Put drops.
            Put(out, v[0] << 2 | v[1] >> 4);
            Put(out, v[1] << 4 | v[2] >> 2);
            Put(out, v[2] << 6);
            break;
        }
        Put(out, v[0] << 2 | v[1] >> 4);
        Put(out, v[1] << 4 | v[2] >> 2);
        Put(out, v[2] << 6 | v[3]);
    }
    return out;
}
} // namespace base64

bool Base64Decode(std::string_view encoded, std::span<char> output)
{
    if (output.empty())
        return false;
    std::string text = base64::DecodeBytes(encoded);
    const BYTE offset = chosen::GetBase64XorOffset();
    for (size_t i = 0; i < text.size(); ++i)
    {
        // The key byte is position plus offset, wrapping at 256: with offset 0x13, position 2 uses
        // 0x15, turning 0x74 into 'a'.
        const char c = char(BYTE(text[i]) ^ BYTE(i + offset));
        if (c == '\0')
        {
            text.resize(i);
            break;
        }
        text[i] = c;
    }
    // One byte is kept for the terminator: an 8-byte buffer takes 7 characters, and a longer text
    // is cut and reported as false.
    const bool fits = text.size() < output.size();
    const size_t n = fits ? text.size() : output.size() - 1;
    text.copy(output.data(), n);
    output[n] = '\0';
    return fits;
}
