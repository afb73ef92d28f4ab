/*
 * Splits text without copying: a word is a view into the caller's text, and rest loses that word
 * together with the white space before it.
 */
#include "foundation/text/ScanWord.h"

bool IsScanSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

std::string_view ScanWord(std::string_view& rest)
{
    size_t begin = 0;
    while (begin < rest.size() && IsScanSpace(rest[begin]))
        ++begin;
    size_t end = begin;
    while (end < rest.size() && !IsScanSpace(rest[end]))
        ++end;
    const std::string_view word = rest.substr(begin, end - begin);
    rest.remove_prefix(end);
    return word;
}
