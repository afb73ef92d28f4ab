#pragma once
// The system's view of the keys the window messages report: down and toggled state per virtual key, headless (tests
// set it).
#include "platform/Types.h"

#include <functional>

constexpr int VK_CAPITAL = 0x14;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;

// Bit 15 set while the key is down; bit 0 set while a toggle key (Caps Lock, Num Lock, Scroll Lock) is on.
SHORT GetKeyState(int nVirtKey);

namespace platform
{
void SetKeyDown(int nVirtKey, bool isDown);
void SetKeyToggled(int nVirtKey, bool isOn);
// Every key up and untoggled.
void ResetKeyState();
// A desktop's keys: answers GetKeyState instead of the state tests set; none: that state.
void SetKeyStateSource(std::function<SHORT(int nVirtKey)> source);
} // namespace platform
