#pragma once
// Affect descriptions come from locale files, so they go through the checked formatter: floating conversions take
// the minimum, then the maximum; anything else is written as text.
#include <string>
#include <string_view>

std::string FormatAffectText(std::string_view format, double dMin, double dMax);
