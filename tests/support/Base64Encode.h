#pragma once
// The launcher's side of the encoded command-line form: scramble each byte with its position plus the offset, then
// Base64.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace testsupport
{
inline std::string Base64Encode(std::string_view bytes)
{
    static constexpr char c_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3)
    {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t v = 0;
        for (size_t k = 0; k < 3; ++k)
            v = v << 8 | (k < n ? uint8_t(bytes[i + k]) : 0);
        for (size_t k = 0; k < 4; ++k)
            out += k <= n ? c_alphabet[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

inline std::string EncodeCommandLineToken(std::string_view text, uint8_t offset)
{
    std::string scrambled(text);
    for (size_t i = 0; i < scrambled.size(); ++i)
        scrambled[i] = char(uint8_t(scrambled[i]) ^ uint8_t(i + offset));
    return Base64Encode(scrambled);
}
} // namespace testsupport
