/*
 * Holds named byte strings in one process-wide map, filled from text by LoadValuesText and read by
 * GetBytes and GetKeyWords. Callers bring their own default, which is used when the name is
 * absent. Loading adds to what is there, and ClearValues empties the map. There is no locking, and
 * GetBytes returns a view into the map, so loading or clearing must not overlap with use of such a
 * view.
 */
#include "foundation/settings/ChosenValues.h"

#include "foundation/log/Debug.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

namespace
{
// The transparent comparison lets find take a string_view without building a string.
std::map<std::string, std::vector<uint8_t>, std::less<>>& Values()
{
    static std::map<std::string, std::vector<uint8_t>, std::less<>> values;
    return values;
}

std::string_view Trim(std::string_view s)
{
    // The cast matters: isspace is undefined for a negative char, which bytes above 0x7F can be.
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::vector<uint8_t>> ParseHex(std::string_view text)
{
    std::vector<uint8_t> bytes;
    // The first digit of a pair waits here, -1 meaning none. Spaces are skipped even inside a
    // pair, so "3 A" reads as 0x3A.
    int high = -1;
    for (char c : text)
    {
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        const int d = HexDigit(c);
        if (d < 0)
            return std::nullopt;
        if (high < 0)
            high = d;
        else
        {
            bytes.push_back(uint8_t(high << 4 | d));
            high = -1;
        }
    }
    // An odd number of digits refuses the whole value. No digits at all is accepted and gives an
    // empty value.
    if (high >= 0)
        return std::nullopt;
    return bytes;
}
} // namespace

namespace chosen
{
bool LoadValuesFile(const char* c_szFileName)
{
    std::ifstream in(c_szFileName, std::ios::binary);
    if (!in)
    {
        TraceError("chosen::LoadValuesFile - cannot open %s", c_szFileName);
        return false;
    }
    // Read in binary mode, so a carriage return stays in the text until Trim removes it from the
    // line's end.
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    LoadValuesText(text);
    return true;
}

size_t LoadValuesText(std::string_view text)
{
    size_t taken = 0;
    int lineNo = 0;
    while (!text.empty())
    {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack a newline; the rest then becomes empty and ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNo;

        if (const size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        line = Trim(line);
        if (line.empty())
            continue;
        const size_t eq = line.find('=');
        const std::string_view name = eq == std::string_view::npos ? std::string_view() : Trim(line.substr(0, eq));
        auto bytes = eq == std::string_view::npos ? std::nullopt : ParseHex(line.substr(eq + 1));
        if (name.empty() || !bytes)
        {
            TraceError("chosen::LoadValuesText - line %d is not \"name = hex bytes\"", lineNo);
            continue;
        }
        // A later line of the same name replaces the earlier one, yet both count in the result.
        // Replacing a value invalidates views of its old bytes.
        Values()[std::string(name)] = std::move(*bytes);
        ++taken;
    }
    return taken;
}

void ClearValues()
{
    Values().clear();
}

std::span<const uint8_t> GetBytes(std::string_view name, std::span<const uint8_t> defaultValue)
{
    const auto& values = Values();
    // The view lasts until this value is replaced or cleared; a returned default lasts as long as
    // the caller's storage.
    if (auto it = values.find(name); it != values.end())
        return it->second;
    return defaultValue;
}

std::array<uint32_t, 4> GetKeyWords(std::string_view name, std::span<const uint8_t, 16> defaultValue)
{
    std::span<const uint8_t> bytes = GetBytes(name, defaultValue);
    if (bytes.size() != defaultValue.size())
    {
        TraceError("chosen: %.*s must be 16 bytes; using the default", int(name.size()), name.data());
        bytes = defaultValue;
    }
    std::array<uint32_t, 4> key{};
    // The lowest byte comes first: 01 02 03 04 becomes 0x04030201. Widening before the shift keeps
    // a top byte of 0x80 or more out of the sign bit of an int.
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = uint32_t(bytes[i * 4]) | uint32_t(bytes[i * 4 + 1]) << 8 | uint32_t(bytes[i * 4 + 2]) << 16 |
                 uint32_t(bytes[i * 4 + 3]) << 24;
    return key;
}
} // namespace chosen
