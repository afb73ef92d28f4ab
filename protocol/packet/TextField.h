#pragma once
// Fixed-size text fields of the wire records: a text read from a field ends at its first zero byte or at the
// field's end; a text written into a field is cut to leave room for the terminating zero and padded with zeros.
#include "platform/Types.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

inline std::string ReadTextField(std::span<const BYTE> field)
{
    const auto end = std::find(field.begin(), field.end(), BYTE(0));
    return std::string(field.begin(), end);
}

inline void WriteTextField(std::span<BYTE> field, std::string_view text)
{
    if (field.empty())
        return;
    const size_t length = std::min(text.size(), field.size() - 1);
    std::copy_n(text.begin(), length, field.begin());
    std::fill(field.begin() + long(length), field.end(), BYTE(0));
}
