/*
 * Supplies the shell's key and updater name by asking the chosen values first and passing a
 * compiled-in default.
 */
#include "foundation/settings/AppValues.h"

#include "foundation/settings/ChosenValues.h"

#include <string_view>

namespace chosen
{
std::array<DWORD, 4> GetLocaleAddrKey()
{
    static constexpr std::array<uint8_t, 16> c_default{0x3A, 0x91, 0x5C, 0xE2, 0x07, 0xB4, 0x68, 0x1F,
                                                       0xD3, 0x2E, 0x85, 0x49, 0xF6, 0x10, 0xAB, 0x7C};
    return GetKeyWords("locale_addr_key", c_default);
}

std::string GetUpdaterProgram()
{
    static constexpr std::string_view c_default = "patchupdater.exe";
    const std::span<const uint8_t> defaultBytes(reinterpret_cast<const uint8_t*>(c_default.data()), c_default.size());
    // The values file holds the name as hex too: "61 2E 65" gives "a.e". The bytes are copied, so
    // the result survives a reload.
    const auto bytes = GetBytes("updater_program", defaultBytes);
    return std::string(bytes.begin(), bytes.end());
}
} // namespace chosen
