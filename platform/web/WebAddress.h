#pragma once
// The addresses a page may load: http, https and file only. Script, data and other schemes could run code or reach
// what a game page has no business with, so they never load, typed in or followed from a page.
#include <string_view>

namespace platform
{
// The text before the address's first ':' (empty without one), to name what was refused.
inline std::string_view WebAddressScheme(std::string_view url)
{
    const size_t colon = url.find(':');
    return colon == std::string_view::npos ? std::string_view() : url.substr(0, colon);
}

inline bool IsAllowedWebAddress(std::string_view url)
{
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    std::string_view scheme = url.substr(0, colon);
    char lower[6] = {};
    if (scheme.size() > 5)
        return false;
    for (size_t i = 0; i < scheme.size(); ++i)
    {
        const char c = scheme[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
        lower[i] = char(c | 0x20);
    }
    scheme = std::string_view(lower, scheme.size());
    return scheme == "http" || scheme == "https" || scheme == "file";
}
} // namespace platform
