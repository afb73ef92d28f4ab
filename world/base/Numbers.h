#pragma once
// Decimal numbers of the map's text files, read the way the C library reads them in the C locale, whatever the
// process locale is; an integer that does not fit its type is clamped, never wrapped by accident.
#include <cstdint>
#include <string>

// strtod in the C locale: text that is not a number reads as 0.
double ParseDouble(const std::string& c_rstrText);
float ParseFloat(const std::string& c_rstrText);
// strtoll: leading blanks and a sign allowed, reading stops at the first non-digit, saturating at 64 bits.
int64_t ParseInt64(const std::string& c_rstrText);
// The same, clamped to int.
int ParseInt(const std::string& c_rstrText);
// The low 32 bits of the 64-bit reading: "-1" and "4294967295" both give 0xFFFFFFFF.
uint32_t ParseLow32(const std::string& c_rstrText);
