/*
 * Supplies the offset Base64Decode uses; an empty loaded value gives the default, and extra bytes
 * are ignored.
 */
#include "foundation/settings/TextValues.h"

#include "foundation/settings/ChosenValues.h"

#include <array>

namespace chosen
{
BYTE GetBase64XorOffset()
{
    static constexpr std::array<uint8_t, 1> c_default{0x13};
    const auto bytes = GetBytes("base64_xor_offset", c_default);
    return bytes.empty() ? c_default[0] : bytes[0];
}
} // namespace chosen
