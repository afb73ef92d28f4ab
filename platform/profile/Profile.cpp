/*
 * Looks up single values in INI text. Both public functions rely on FindValue, which scans the
 * text line by line; one first reads a whole file, the other takes text the caller already has.
 * Nothing is cached, so each file lookup reads the file again.
 */
#include "platform/profile/Profile.h"

#include "platform/File.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace
{
// The result is a view into the caller's text; a text of blanks alone gives an empty one.
std::string_view Trim(std::string_view text)
{
    constexpr std::string_view c_blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(c_blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(c_blanks) - first + 1);
}

// Folds only A to Z, whatever the locale; other bytes must match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// The first match wins. The scan goes on past other sections, so a section that appears twice is
// searched in both places.
std::optional<std::string> FindValue(std::string_view text, std::string_view section, std::string_view key)
{
    bool inSection = false;
    size_t pos = 0;
    while (pos < text.size())
    {
        // A "\r\n" pair yields an extra empty line, which is skipped below.
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = Trim(text.substr(pos, end - pos));
        pos = end + 1;

        if (!line.empty() && line.front() == '[')
        {
            const size_t close = line.find(']');
            // For "[Video]" close is 6, so five characters from index 1 are compared. A header
            // without ']' matches no section and ends the current one.
            inSection = close != std::string_view::npos && EqualsNoCase(Trim(line.substr(1, close - 1)), section);
            continue;
        }
        if (!inSection || line.empty() || line.front() == ';')
            continue;
        // Only the first '=' splits: "a=b=c" has the key "a" and the value "b=c".
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos || !EqualsNoCase(Trim(line.substr(0, equals)), key))
            continue;
        std::string_view value = Trim(line.substr(equals + 1));
        // The length check keeps a lone quote from counting as both ends of a pair.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return std::nullopt;
}
} // namespace

DWORD GetPrivateProfileStringA(const char* c_szSection, const char* c_szKey, const char* c_szDefault, char* szOut,
                               DWORD dwSize, const char* c_szFileName)
{
    if (!szOut || dwSize == 0)
        return 0;

    std::optional<std::string> value;
    if (c_szSection && c_szKey && c_szFileName)
    {
        std::ifstream in(platform::ResolvePath(c_szFileName), std::ios::binary);
        if (in)
        {
            const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            value = FindValue(text, c_szSection, c_szKey);
        }
    }
    const std::string_view result = value ? std::string_view(*value) : std::string_view(c_szDefault ? c_szDefault : "");
    // dwSize is at least 1 here, so the subtraction cannot wrap. "hello" into 4 bytes becomes
    // "hel" and answers 3.
    const size_t n = std::min<size_t>(result.size(), dwSize - 1);
    std::memcpy(szOut, result.data(), n);
    szOut[n] = '\0';
    return DWORD(n);
}

namespace platform
{
bool FindProfileValue(std::string_view text, std::string_view section, std::string_view key, std::string* pstrValue)
{
    // *pstrValue keeps its old content when nothing is found.
    std::optional<std::string> value = FindValue(text, section, key);
    if (!value)
        return false;
    *pstrValue = std::move(*value);
    return true;
}
} // namespace platform
