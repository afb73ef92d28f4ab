/*
 * Answers GetKeyState from a 256-entry table that the platform setters fill, or from an installed
 * source, which then takes the table's place entirely.
 */
#include "platform/input/KeyState.h"

#include <array>
#include <cstddef>

namespace
{
std::array<BYTE, 256>& Keys()
{
    static std::array<BYTE, 256> keys{};
    return keys;
}

std::function<SHORT(int)>& KeySource()
{
    static std::function<SHORT(int)> source;
    return source;
}

constexpr BYTE kDown = 0x80;
constexpr BYTE kToggled = 0x01;

void SetBit(int nVirtKey, BYTE bit, bool isSet)
{
    if (nVirtKey < 0 || nVirtKey > 255)
        return;
    BYTE& key = Keys()[std::size_t(nVirtKey)];
    // Changes one bit only, so down and toggled stay independent.
    key = isSet ? BYTE(key | bit) : BYTE(key & ~bit);
}
} // namespace

SHORT GetKeyState(int nVirtKey)
{
    if (nVirtKey < 0 || nVirtKey > 255)
        return 0;
    if (KeySource())
        return KeySource()(nVirtKey);
    const BYTE key = Keys()[std::size_t(nVirtKey)];
    // A key that is both down and toggled gives 0x8001, which is negative as a SHORT.
    return SHORT(((key & kDown) ? 0x8000 : 0) | (key & kToggled));
}

namespace platform
{
void SetKeyDown(int nVirtKey, bool isDown)
{
    SetBit(nVirtKey, kDown, isDown);
}

void SetKeyToggled(int nVirtKey, bool isOn)
{
    SetBit(nVirtKey, kToggled, isOn);
}

void ResetKeyState()
{
    Keys().fill(0);
}

void SetKeyStateSource(std::function<SHORT(int nVirtKey)> source)
{
    KeySource() = std::move(source);
}
} // namespace platform
