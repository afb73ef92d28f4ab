#pragma once
// The client full screen at 800 x 600 on a display of 1280 x 1024 with no window manager: the frame is scaled onto
// the display. Points of the frame are given as the screen pixels that show them.
#include "tests/app/DesktopClientFixture.h"

#include <string>

namespace testsupport
{
class ScaledFullScreenTest : public DesktopClientTest
{
protected:
    static constexpr int c_iScreenWidth = 1280, c_iScreenHeight = 1024;

    ScaledFullScreenTest() { m_szScreen = "1280x1024x24"; }

    // The settings of an 800 x 600 full screen.
    static void ConfigureFullScreen() { std::ofstream("tesra2.cfg") << "WIDTH\t800\nHEIGHT\t600\nWINDOWED\t0\n"; }

    // A point of the 800 x 600 frame on the display: the first screen pixel that shows it.
    static std::string OnScreen(int x, int y)
    {
        return std::to_string((x * c_iScreenWidth + 799) / 800) + " " +
               std::to_string((y * c_iScreenHeight + 599) / 600);
    }

    // The pointer rests at a point of the frame, and the client has read its move.
    void Rest(int x, int y)
    {
        const size_t moves = CountOutput(c_szInputMouseMove);
        Xdotool("mousemove " + OnScreen(x, y));
        ASSERT_TRUE(WaitForInputRead(c_szInputMouseMove, moves)) << Output();
    }
};
} // namespace testsupport
