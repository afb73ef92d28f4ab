#pragma once
// Puts the headless machine and the platform's process-wide stand-ins back to a fresh start.
#include "platform/cursor/Cursor.h"
#include "platform/d3d/headless/HeadlessMachine.h"
#include "platform/display/Display.h"
#include "platform/input/DirectInput.h"
#include "platform/input/KeyState.h"
#include "platform/window/Window.h"

namespace testsupport
{
inline void ResetHeadlessPlatform()
{
    platform::d3d::HeadlessMachine().Reset();
    platform::ResetWindows();
    platform::ResetCursors();
    platform::ResetDisplay();
    platform::ResetKeyState();
    platform::ResetDirectInput();
}
} // namespace testsupport
