#pragma once
// Affect descriptions come from locale files, so they never reach printf as formats: only floating conversions
// (f F e E g G with flags, a width and a precision of at most two digits each) take the values, at most two of them
// (minimum, then maximum), and "%%" writes '%'. Anything else is written as text.
#include <string>
#include <string_view>

std::string FormatAffectText(std::string_view format, double dMin, double dMax);
