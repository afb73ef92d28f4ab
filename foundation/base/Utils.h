#pragma once
// Small string and number helpers. Case folding here touches only the ASCII letters.
#include <string>
#include <string_view>
#include <vector>

inline char CharToLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}
void StringToLower(std::string& rstr);
void StringToLower(char* szText);

// Tokens between delimiter characters; "..." is one token. Clears the vector first. False when the text is empty or
// ends in delimiters, or a quote is left open; the tokens found so far stay in the vector.
bool SplitText(std::string_view text, std::string_view delimiters, std::vector<std::string>* pkVec_strToken);
// Appends the pieces between occurrences of the separator (empty ones only when asked); returns the number of
// separators found. A text without the separator adds nothing and returns 0.
int SplitString(std::string_view text, std::string_view separator, std::vector<std::string>* pkVec_strPiece,
                bool bKeepEmpty);

// Formats into one static 256-byte buffer (truncating) that the next call overwrites.
const char* StaticSprintf(const char* c_szFormat, ...) __attribute__((format(printf, 1, 2)));

inline int MinInt(int a, int b)
{
    return a < b ? a : b;
}
inline int MaxInt(int a, int b)
{
    return a > b ? a : b;
}
// The value clamped into [min, max]; when max < min, the larger of min and value.
inline int MinMaxInt(int iMin, int iValue, int iMax)
{
    if (iMax < iMin)
        return MaxInt(iMin, iValue);
    return iValue < iMin ? iMin : (iValue > iMax ? iMax : iValue);
}
inline float MinFloat(float a, float b)
{
    return a < b ? a : b;
}
inline float MaxFloat(float a, float b)
{
    return a > b ? a : b;
}
// The smaller of c and the larger of a and b.
inline float MinMaxFloat(float a, float b, float c)
{
    return MinFloat(c, MaxFloat(a, b));
}
