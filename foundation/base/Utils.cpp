/*
 * Lowers ASCII letters, splits text and formats short messages. The two splitters differ:
 * SplitText takes its delimiters as a set of single characters and starts with a cleared vector,
 * while SplitString matches its separator as a whole and adds to what the vector holds.
 */
#include "foundation/base/Utils.h"

#include <cstdarg>
#include <cstdio>

void StringToLower(std::string& rstr)
{
    for (char& c : rstr)
        c = CharToLower(c);
}

void StringToLower(char* szText)
{
    for (; szText && *szText; ++szText)
        *szText = CharToLower(*szText);
}

bool SplitText(std::string_view text, std::string_view delimiters, std::vector<std::string>* pkVec_strToken)
{
    pkVec_strToken->clear();
    pkVec_strToken->reserve(10);

    size_t pos = 0;
    for (;;)
    {
        pos = text.find_first_not_of(delimiters, pos);
        if (pos == std::string_view::npos)
            return false;

        // A quote counts only where a token starts: with a space as delimiter, a"b c" splits into
        // a"b and c". The quotes are dropped, and an empty pair gives an empty token.
        if (text[pos] == '"')
        {
            const size_t close = text.find('"', pos + 1);
            if (close == std::string_view::npos)
                return false;
            pkVec_strToken->emplace_back(text.substr(pos + 1, close - pos - 1));
            pos = close + 1;
        }
        else
        {
            size_t end = text.find_first_of(delimiters, pos);
            if (end == std::string_view::npos)
                end = text.size();
            pkVec_strToken->emplace_back(text.substr(pos, end - pos));
            pos = end;
        }

        // Tested before the next search for a token, which would find nothing left and report
        // false.
        if (pos >= text.size())
            return true;
    }
}

int SplitString(std::string_view text, std::string_view separator, std::vector<std::string>* pkVec_strPiece,
                bool bKeepEmpty)
{
    if (text.empty() || separator.empty())
        return 0;

    std::vector<size_t> matches;
    // Steps by one character, so overlapping matches count as well: "aa" in "aaa" matches at 0 and
    // 1, and 2 is returned.
    for (size_t pos = text.find(separator); pos != std::string_view::npos; pos = text.find(separator, pos + 1))
        matches.push_back(pos);
    if (matches.empty())
        return 0;

    size_t start = 0;
    auto addPiece = [&](size_t end)
    {
        if (end > start || bKeepEmpty)
            pkVec_strPiece->emplace_back(text.substr(start, end - start));
    };
    for (size_t match : matches)
    {
        // An overlapping match (separator "aa" in "aaa") gives an empty piece rather than a negative one.
        addPiece(match > start ? match : start);
        start = match + separator.size() > start ? match + separator.size() : start;
    }
    addPiece(text.size());
    return int(matches.size());
}

const char* StaticSprintf(const char* c_szFormat, ...)
{
    static char s_szBuffer[256];
    va_list args;
    va_start(args, c_szFormat);
    // Writes at most 255 characters and a NUL. An argument must not point into this buffer, as it
    // would be read while being overwritten.
    vsnprintf(s_szBuffer, sizeof(s_szBuffer), c_szFormat, args);
    va_end(args);
    return s_szBuffer;
}
