// A click that comes with the pointer's move, in a full screen the frame is scaled onto (800 x 600 on a display of
// 1280 x 1024, no window manager): the move and the press reach the client in one burst, and the figure walks where
// the click is made, not where the pointer rested before; a second quick click to another place walks there.
// Skipped without Xvfb, xdotool or xwininfo.
#include "tests/app/DemoLayout.h"
#include "tests/app/ScaledFullScreenFixture.h"

#include <cmath>
#include <optional>
#include <sstream>

namespace
{
using namespace std::chrono_literals;

struct SPlace
{
    int x = 0, y = 0;
};

class DesktopClickTest : public testsupport::ScaledFullScreenTest
{
protected:
    static std::optional<SPlace> MovePlace(const std::string& c_rLine)
    {
        const size_t at = c_rLine.find(" at ");
        if (c_rLine.rfind("move: function ", 0) != 0 || at == std::string::npos)
            return std::nullopt;
        SPlace place;
        std::istringstream(c_rLine.substr(at + 4)) >> place.x >> place.y;
        return place;
    }

    // The move to a point of the frame and the click there in one burst. The walk it makes as the server heard it:
    // from where the figure stood to the first stop a walk's length away (a report of the walk may stop and go on
    // where it set out).
    std::pair<SPlace, SPlace> ClickInOneBurst(int x, int y)
    {
        SPlace from{10000, 10000};
        for (const std::string& c_rLine : m_server->GetRecord())
            from = MovePlace(c_rLine).value_or(from);
        const size_t first = m_server->GetRecord().size();
        Xdotool("mousemove " + OnScreen(x, y) + " click 1");
        const auto end = std::chrono::steady_clock::now() + 240s;
        while (std::chrono::steady_clock::now() < end)
        {
            const std::vector<std::string> c_kRecord = m_server->GetRecord();
            for (size_t i = first; i < c_kRecord.size(); ++i)
            {
                const std::optional<SPlace> c_kPlace = MovePlace(c_kRecord[i]);
                if (c_kPlace && c_kRecord[i].rfind("move: function 0", 0) == 0 &&
                    std::hypot(c_kPlace->x - from.x, c_kPlace->y - from.y) >= 150.0)
                    return {from, *c_kPlace};
            }
            Pause(50ms);
        }
        ADD_FAILURE() << "no walk that stopped away from " << from.x << " " << from.y;
        return {from, from};
    }
};

TEST_F(DesktopClickTest, AClickWithThePointersMoveInAScaledFullScreenWalksWhereItIsMade)
{
    testsupport::LayOutDemo();
    ConfigureFullScreen();
    StartPlaying();
    ASSERT_NO_FATAL_FAILURE(LogInAndEnterGame());
    ASSERT_TRUE(WaitForWindowSize({c_iScreenWidth, c_iScreenHeight})) << OnDisplay("xwininfo -id " + m_window);

    // From a rest above the figure to the lower right; once there, straight on to the lower left (the last frames saw
    // the pointer at the lower right). Each walk goes towards the camera (the demo's camera looks up the map: the
    // server's y grows towards it) and to the side clicked.
    ASSERT_NO_FATAL_FAILURE(Rest(400, 280));
    for (const int c_iSide : {1, -1})
    {
        SCOPED_TRACE(c_iSide > 0 ? "the lower right" : "the lower left");
        const auto [from, to] = ClickInOneBurst(400 + c_iSide * 180, 460);
        EXPECT_GT((to.x - from.x) * c_iSide, 100)
            << "from " << from.x << " " << from.y << " to " << to.x << " " << to.y;
        EXPECT_GT(to.y - from.y, 100) << "from " << from.x << " " << from.y << " to " << to.x << " " << to.y;
    }
}
} // namespace
