/*
 * Two base readers, one for doubles with an explicit C locale and one for 64-bit integers, do the
 * parsing; the others narrow their results.
 */
#include "world/base/Numbers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace
{
locale_t CLocale()
{
    // Made on the first call and kept for the whole run.
    static const locale_t s_cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return s_cLocale;
}
} // namespace

double ParseDouble(const std::string& c_rstrText)
{
    return strtod_l(c_rstrText.c_str(), nullptr, CLocale());
}

float ParseFloat(const std::string& c_rstrText)
{
    return float(ParseDouble(c_rstrText));
}

int64_t ParseInt64(const std::string& c_rstrText)
{
    return std::strtoll(c_rstrText.c_str(), nullptr, 10);
}

int ParseInt(const std::string& c_rstrText)
{
    // "3000000000" gives 2147483647.
    return int(std::clamp<int64_t>(ParseInt64(c_rstrText), INT_MIN, INT_MAX));
}

uint32_t ParseLow32(const std::string& c_rstrText)
{
    return uint32_t(uint64_t(ParseInt64(c_rstrText)));
}
