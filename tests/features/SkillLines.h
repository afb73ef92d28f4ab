#pragma once
// Lines of the skill tables as the tests write them.
#include "platform/Types.h"

#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace skilltest
{
// One tab-separated line of the given columns (the last ones empty up to uWidth).
inline std::string Line(std::initializer_list<std::string> columns, size_t uWidth = 0)
{
    std::vector<std::string> fields(columns);
    if (fields.size() < uWidth)
        fields.resize(uWidth);
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i)
        line += (i ? "\t" : "") + fields[i];
    return line + "\r\n";
}

inline std::span<const BYTE> Bytes(const std::string& c_rText)
{
    return {reinterpret_cast<const BYTE*>(c_rText.data()), c_rText.size()};
}
} // namespace skilltest
