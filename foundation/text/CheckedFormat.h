#pragma once
// Formats that come from data files or scripts never reach printf as they stand: only the conversions a caller
// allows take its values, in order, "%%" writes '%', and anything else (another conversion, a third value's
// conversion, a width or precision of more than two digits) is written as text.
#include <string>
#include <string_view>

// Floating conversions (f F e E g G, flags, width and precision of at most two digits) take up to two values.
std::string FormatCheckedFloats(std::string_view format, double dFirst, double dSecond);
// One integer conversion (d or i, flags, width of at most two digits, no precision) takes the value.
std::string FormatCheckedInteger(std::string_view format, int iValue);
