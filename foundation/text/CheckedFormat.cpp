/*
 * Expands a format string by copying plain characters and passing one accepted conversion at a
 * time to snprintf. The two public functions put their values in an array and choose a rule;
 * FormatChecked scans the text and asks AcceptedConversion how long each conversion is. Each
 * rule's letters match the value type it is used with, so a conversion cannot read an argument of
 * another type.
 */
#include "foundation/text/CheckedFormat.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <span>

namespace
{
struct SConversionRule
{
    const char* c_szLetters;
    bool bPrecision;
};

constexpr SConversionRule c_kFloatRule{"fFeEgG", true};
constexpr SConversionRule c_kIntegerRule{"di", false};

// The length of a conversion accepted at the start of text (which begins with '%'), 0 when refused.
size_t AcceptedConversion(std::string_view text, const SConversionRule& c_rkRule)
{
    size_t pos = 1;
    // strchr also finds the NUL that ends its list, so a NUL inside the text is ruled out first.
    while (pos < text.size() && text[pos] != '\0' && std::strchr("-+ #0", text[pos]))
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
    // A point without digits is accepted, as in printf: "%.f" means precision 0.
    if (c_rkRule.bPrecision && pos < text.size() && text[pos] == '.')
    {
        ++pos;
        if (Digits() > 2)
            return 0;
    }
    if (pos < text.size() && text[pos] != '\0' && std::strchr(c_rkRule.c_szLetters, text[pos]))
        return pos + 1;
    return 0;
}

// Formats through snprintf with each accepted conversion; fnPrint writes one value with its conversion.
template <typename TValue>
std::string FormatChecked(std::string_view format, const SConversionRule& c_rkRule, std::span<const TValue> values)
{
    std::string result;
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
        // Once the values are used up the length is 0, so a further conversion stays text.
        const size_t uLength = uUsed < values.size() ? AcceptedConversion(format.substr(pos), c_rkRule) : 0;
        if (uLength == 0)
        {
            // Copying the '%' alone is enough: the rest follows as plain text, so "%123d" comes
            // out unchanged.
            result += format[pos++];
            continue;
        }
        // Flags, two digits of width and of precision: far below the buffer.
        const std::string conversion(format.substr(pos, uLength));
        // The longest result is the largest double under "%.99f": sign, 309 digits, point and 99
        // decimals, 410 characters.
        char szValue[512];
        std::snprintf(szValue, sizeof(szValue), conversion.c_str(), values[uUsed++]);
        result += szValue;
        pos += uLength;
    }
    return result;
}
} // namespace

std::string FormatCheckedFloats(std::string_view format, double dFirst, double dSecond)
{
    const double c_adValues[] = {dFirst, dSecond};
    return FormatChecked<double>(format, c_kFloatRule, c_adValues);
}

std::string FormatCheckedInteger(std::string_view format, int iValue)
{
    const int c_aiValues[] = {iValue};
    return FormatChecked<int>(format, c_kIntegerRule, c_aiValues);
}
