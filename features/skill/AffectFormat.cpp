#include "features/skill/AffectFormat.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace
{
// The length of a conversion accepted at the start of text (which begins with '%'), 0 when refused.
size_t AcceptedConversion(std::string_view text)
{
    size_t pos = 1;
    while (pos < text.size() && std::strchr("-+ #0", text[pos]) && text[pos] != '\0')
        ++pos;
    const auto Digits = [&]
    {
        size_t uCount = 0;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])))
        {
            ++pos;
            ++uCount;
        }
        return uCount;
    };
    if (Digits() > 2)
        return 0;
    if (pos < text.size() && text[pos] == '.')
    {
        ++pos;
        if (Digits() > 2)
            return 0;
    }
    if (pos < text.size() && std::strchr("fFeEgG", text[pos]) && text[pos] != '\0')
        return pos + 1;
    return 0;
}
} // namespace

std::string FormatAffectText(std::string_view format, double dMin, double dMax)
{
    std::string result;
    const double c_adValues[] = {dMin, dMax};
    size_t uUsed = 0;
    size_t pos = 0;
    while (pos < format.size())
    {
        if (format[pos] != '%')
        {
            result += format[pos++];
            continue;
        }
        if (pos + 1 < format.size() && format[pos + 1] == '%')
        {
            result += '%';
            pos += 2;
            continue;
        }
        const size_t uLength = uUsed < 2 ? AcceptedConversion(format.substr(pos)) : 0;
        if (uLength == 0)
        {
            result += format[pos++];
            continue;
        }
        // Flags, two digits of width and of precision: far below the buffer.
        const std::string conversion(format.substr(pos, uLength));
        char szValue[512];
        std::snprintf(szValue, sizeof(szValue), conversion.c_str(), c_adValues[uUsed++]);
        result += szValue;
        pos += uLength;
    }
    return result;
}
