#pragma once
// Numbers from scripts and files may be anything a double holds. Converting one to an integer type outside that
// type's range, or an infinity or NaN, is undefined in C++; these conversions truncate toward zero like a cast,
// saturate at the type's limits instead, and give 0 for NaN. Integer sums that may leave the 32-bit range saturate
// too.
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <utility>

template <std::integral T>
constexpr T SaturateCast(double value)
{
    if (std::isnan(value))
        return 0;
    // The limits as doubles: the lowest is exact; one past the highest is a power of two, so exact as well.
    constexpr double c_dLowest = double(std::numeric_limits<T>::lowest());
    constexpr double c_dPastHighest = (double(std::numeric_limits<T>::max() / 2 + 1)) * 2.0;
    if (value <= c_dLowest)
        return std::numeric_limits<T>::lowest();
    if (value >= c_dPastHighest)
        return std::numeric_limits<T>::max();
    return T(value);
}

// Integers of another width, saturated.
template <std::integral T, std::integral U>
constexpr T SaturateInt(U value)
{
    if (std::cmp_less(value, std::numeric_limits<T>::lowest()))
        return std::numeric_limits<T>::lowest();
    if (std::cmp_greater(value, std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return T(value);
}

constexpr int32_t SaturateAdd(int32_t a, int32_t b)
{
    return SaturateInt<int32_t>(int64_t(a) + int64_t(b));
}

constexpr int32_t SaturateSub(int32_t a, int32_t b)
{
    return SaturateInt<int32_t>(int64_t(a) - int64_t(b));
}

constexpr int32_t SaturateMul(int32_t a, int32_t b)
{
    return SaturateInt<int32_t>(int64_t(a) * int64_t(b));
}
