// The camera turned with the right button in a full screen the frame is scaled onto (800 x 600 on a display of
// 1280 x 1024, no window manager), as in a window: the drag puts the pointer back where it started each update, and
// the view turns by the drag alone. A drag sideways or up and down is undone by the same drag back, a mouse's moves of
// one screen pixel turn as far each way, and while the pointer rests with the button held the view stands still.
// Skipped without Xvfb, xdotool or xwininfo.
#include "tests/app/DemoLayout.h"
#include "tests/app/ScaledFullScreenFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>

namespace
{
using namespace std::chrono_literals;

constexpr const char* c_szInputRightDown = "input: 0204 ";
constexpr const char* c_szInputRightUp = "input: 0205 ";
// The demo's line each update of a drag.
constexpr const char* c_szDragged = "demo: camera dragged: ";
// Updates a drag is held after its move was read: the turn it starts is done within a few.
constexpr size_t c_uHeldUpdates = 12;

struct SCamera
{
    double pitch = 0.0, rotation = 0.0;
};

class DesktopCameraTest : public testsupport::ScaledFullScreenTest
{
protected:
    // The camera of each drag line from the given one on.
    std::vector<SCamera> DragLines(size_t first) const
    {
        std::vector<SCamera> cameras;
        std::istringstream out(Output());
        size_t n = 0;
        for (std::string line; std::getline(out, line);)
        {
            if (line.rfind(c_szDragged, 0) != 0 || n++ < first)
                continue;
            SCamera camera;
            if (std::sscanf(line.c_str() + std::strlen(c_szDragged), "pitch %lf rotation %lf", &camera.pitch,
                            &camera.rotation) == 2)
                cameras.push_back(camera);
        }
        return cameras;
    }

    // One drag from a point of the frame: pressed, the hand's moves made, held for a run of updates and released.
    // The camera before it and as it left it; a change while the pointer rested fails the test.
    std::pair<SCamera, SCamera> Drag(int x, int y, const std::function<void()>& c_rfnMoves)
    {
        // From elsewhere, so the pointer's arrival is a move whatever the last drag left.
        Rest(x + 100, y + 100);
        Rest(x, y);
        const size_t presses = CountOutput(c_szInputRightDown);
        const size_t first = CountOutput(c_szDragged);
        Xdotool("mousedown 3");
        EXPECT_TRUE(WaitForInputRead(c_szInputRightDown, presses)) << Output();
        EXPECT_TRUE(WaitForMore(c_szDragged, first)) << Output();
        const std::vector<SCamera> pressed = DragLines(first);
        const SCamera before = pressed.empty() ? SCamera{} : pressed.front();

        c_rfnMoves();
        const size_t moved = CountOutput(c_szDragged);
        EXPECT_TRUE(WaitForMore(c_szDragged, moved + c_uHeldUpdates - 1)) << Output();
        const size_t releases = CountOutput(c_szInputRightUp);
        Xdotool("mouseup 3");
        EXPECT_TRUE(WaitForInputRead(c_szInputRightUp, releases)) << Output();

        // The turn is done within a few updates of the last step; the rest the view stands.
        const std::vector<SCamera> held = DragLines(moved);
        if (held.size() < c_uHeldUpdates)
        {
            ADD_FAILURE() << "the drag was not held long";
            return {before, before};
        }
        const SCamera after = held.back();
        const auto moving = std::find_if(held.begin() + c_uHeldUpdates / 2, held.end(),
                                         [&](const SCamera& c_rCamera) {
                                             return std::abs(c_rCamera.pitch - after.pitch) > 0.01 ||
                                                    std::abs(c_rCamera.rotation - after.rotation) > 0.01;
                                         });
        EXPECT_EQ(moving, held.end()) << "the view moved while the pointer rested: pitch " << moving->pitch
                                      << " rotation " << moving->rotation << " before pitch " << after.pitch
                                      << " rotation " << after.rotation;
        return {before, after};
    }

    // A drag by (dx, dy) from a point of the frame in steps: each step's move read and the pointer put back at the
    // start before the next.
    std::pair<SCamera, SCamera> Drag(int x, int y, int dx, int dy, int steps)
    {
        return Drag(x, y,
                    [&]
                    {
                        for (int i = 0; i < steps; ++i)
                        {
                            // The step's move, then the one that puts the pointer back.
                            const size_t moves = CountOutput(testsupport::c_szInputMouseMove);
                            Xdotool("mousemove " + OnScreen(x + dx / steps, y + dy / steps));
                            EXPECT_TRUE(WaitForInputRead(testsupport::c_szInputMouseMove, moves + 1)) << Output();
                        }
                    });
    }

    // A mouse's move by screen pixels, from wherever the client last put the pointer, read and followed by an update:
    // the move the drag turns by is taken before the next.
    bool Nudge(int dx, int dy)
    {
        const size_t moves = CountOutput(testsupport::c_szInputMouseMove);
        Xdotool("mousemove_relative -- " + std::to_string(dx) + " " + std::to_string(dy));
        if (!WaitForInputRead(testsupport::c_szInputMouseMove, moves))
            return false;
        return WaitForMore(c_szDragged, CountOutput(c_szDragged));
    }

    // The camera once a few more updates of the drag went by.
    SCamera AfterUpdates()
    {
        const size_t count = CountOutput(c_szDragged);
        EXPECT_TRUE(WaitForMore(c_szDragged, count + 2)) << Output();
        const std::vector<SCamera> cameras = DragLines(count);
        return cameras.empty() ? SCamera{} : cameras.back();
    }
};

// Angles apart, the way round a circle.
double Turned(double from, double to)
{
    return std::remainder(to - from, 360.0);
}

TEST_F(DesktopCameraTest, ADragInAScaledFullScreenTurnsAsFarEachWayAndTheViewStandsWhileThePointerDoes)
{
    testsupport::LayOutDemo();
    ConfigureFullScreen();
    StartPlaying();
    ASSERT_NO_FATAL_FAILURE(LogInAndEnterGame());
    ASSERT_TRUE(WaitForWindowSize({c_iScreenWidth, c_iScreenHeight})) << OnDisplay("xwininfo -id " + m_window);

    // A start whose window pixel reads back as another client pixel under the plain scale (401 * 1.6 and
    // 301 * 1024 / 600 are no whole pixels). Each drag is there and back: a step at once, and a slow hand's steps.
    struct SCase
    {
        int dx, dy, steps;
    };
    for (const SCase& c_rCase : {SCase{40, 0, 1}, SCase{40, 0, 10}, SCase{0, 60, 1}, SCase{0, 60, 10}})
    {
        SCOPED_TRACE(std::to_string(c_rCase.dx) + " x " + std::to_string(c_rCase.dy) + " in " +
                     std::to_string(c_rCase.steps) + " steps");
        const auto [from, there] = Drag(401, 301, -c_rCase.dx, c_rCase.dy, c_rCase.steps);
        const auto [turned, back] = Drag(401, 301, c_rCase.dx, -c_rCase.dy, c_rCase.steps);
        const double c_fTurn = Turned(from.rotation, there.rotation), c_fTilt = there.pitch - from.pitch;
        EXPECT_GT(std::max(std::abs(c_fTurn), std::abs(c_fTilt)), 5.0) << "the drag did not move the view";
        EXPECT_NEAR(Turned(from.rotation, back.rotation), 0.0, 0.05)
            << "turned from " << from.rotation << " to " << there.rotation << " and back to " << back.rotation;
        EXPECT_NEAR(back.pitch, from.pitch, 0.05)
            << "tilted from " << from.pitch << " to " << there.pitch << " and back to " << back.pitch;
    }
}

// A mouse moves the pointer by whole screen pixels, not the frame's: a slow hand's moves of one pixel, each read before
// the next, turn the view as far one way as the other, and the same moves back leave it where it started. The drags
// start on the first screen pixel of a frame pixel two screen pixels wide and high, so a move right or down crosses no
// border of the frame's pixels at first, where one left or up does.
TEST_F(DesktopCameraTest, AMouseDragByScreenPixelsInAScaledFullScreenTurnsAsFarEachWayAndBack)
{
    testsupport::LayOutDemo();
    ConfigureFullScreen();
    StartPlaying();
    ASSERT_NO_FATAL_FAILURE(LogInAndEnterGame());
    ASSERT_TRUE(WaitForWindowSize({c_iScreenWidth, c_iScreenHeight})) << OnDisplay("xwininfo -id " + m_window);

    // 40 screen pixels are 25 of the frame across and 23.4 down.
    constexpr int c_iMoves = 40;
    for (const bool c_bSideways : {true, false})
    {
        SCOPED_TRACE(c_bSideways ? "sideways" : "up and down");
        // How far the view turned out, for a drag that went out each way.
        double turns[2] = {};
        for (const int c_iWay : {1, -1})
        {
            SCOPED_TRACE(c_iWay > 0 ? "right or down first" : "left or up first");
            const int dx = c_bSideways ? c_iWay : 0, dy = c_bSideways ? 0 : c_iWay;
            SCamera there;
            const auto [from, back] = Drag(401, 301,
                                           [&]
                                           {
                                               for (int i = 0; i < 2 * c_iMoves; ++i)
                                               {
                                                   if (i == c_iMoves)
                                                       there = AfterUpdates();
                                                   const int c_iBack = i < c_iMoves ? 1 : -1;
                                                   if (!Nudge(c_iBack * dx, c_iBack * dy))
                                                   {
                                                       ADD_FAILURE() << "move " << i << " was not read\n" << Output();
                                                       return;
                                                   }
                                               }
                                           });
            turns[c_iWay > 0 ? 0 : 1] =
                std::abs(c_bSideways ? Turned(from.rotation, there.rotation) : there.pitch - from.pitch);
            EXPECT_NEAR(Turned(from.rotation, back.rotation), 0.0, 0.05)
                << "turned from " << from.rotation << " to " << there.rotation << " and back to " << back.rotation;
            EXPECT_NEAR(back.pitch, from.pitch, 0.05)
                << "tilted from " << from.pitch << " to " << there.pitch << " and back to " << back.pitch;
        }
        // Up and down the distance is no whole number of the frame's pixels: a pixel's difference either way.
        EXPECT_GT(turns[0], 3.0) << "the drag did not move the view";
        EXPECT_NEAR(turns[0], turns[1], 0.06 * std::max(turns[0], turns[1]))
            << "turned " << turns[0] << " degrees one way and " << turns[1] << " the other";
    }
}
} // namespace
