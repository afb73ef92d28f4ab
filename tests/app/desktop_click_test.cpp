// A click that comes with the pointer's move, in a full screen the frame is scaled onto (800 x 600 on a display of
// 1280 x 1024, no window manager): the move and the press reach the client in one burst, and the figure walks where
// the click is made, not where the pointer rested before; a second quick click to another place walks there.
// Skipped without Xvfb, xdotool, xwininfo or xwd.
#include "tests/app/DemoLayout.h"
#include "tests/app/DesktopClientFixture.h"

#include <sstream>

namespace
{
using namespace std::chrono_literals;

constexpr int c_iScreenWidth = 1280, c_iScreenHeight = 1024;

struct SPlace
{
    int x = 0, y = 0;
};

class DesktopClickTest : public testsupport::DesktopClientTest
{
protected:
    void SetUp() override
    {
        DesktopClientTest::SetUp();
        if (IsSkipped())
            return;
        m_display = std::make_unique<testsupport::CVirtualDisplay>("1280x1024x24");
        if (m_display->Name().empty())
            GTEST_SKIP() << "no Xvfb";
    }

    // A point of the 800 x 600 frame on the display it is scaled onto.
    static std::string OnScreen(int x, int y)
    {
        return std::to_string(x * c_iScreenWidth / 800) + " " + std::to_string(y * c_iScreenHeight / 600);
    }

    // The pointer rests at a point of the frame, and the client has read its move.
    void Rest(int x, int y)
    {
        const size_t moves = CountOutput(testsupport::c_szInputMouseMove);
        Xdotool("mousemove " + OnScreen(x, y));
        ASSERT_TRUE(WaitForInputRead(testsupport::c_szInputMouseMove, moves)) << Output();
    }

    // The move to a point of the frame and the click there in one burst; the walk it starts as the server heard it:
    // where it set out and where it stopped.
    std::pair<SPlace, SPlace> ClickInOneBurst(int x, int y)
    {
        const size_t first = m_server->GetRecord().size();
        const size_t walks = CountRecord("move: function 1"), stops = CountRecord("move: function 0");
        Xdotool("mousemove " + OnScreen(x, y) + " click 1");
        EXPECT_TRUE(WaitForMoreRecord("move: function 1", walks)) << "no walk";
        EXPECT_TRUE(WaitForMoreRecord("move: function 0", stops, 240s)) << "no stop";
        const std::vector<std::string> c_kRecord = m_server->GetRecord();
        std::optional<SPlace> from, to;
        for (size_t i = first; i < c_kRecord.size() && !to; ++i)
        {
            const std::string& c_rLine = c_kRecord[i];
            const size_t at = c_rLine.find(" at ");
            if (c_rLine.rfind("move: function ", 0) != 0 || at == std::string::npos)
                continue;
            SPlace place;
            std::istringstream(c_rLine.substr(at + 4)) >> place.x >> place.y;
            if (!from && c_rLine.rfind("move: function 1", 0) == 0)
                from = place;
            else if (from && c_rLine.rfind("move: function 0", 0) == 0)
                to = place;
        }
        EXPECT_TRUE(from && to) << "no walk and stop recorded";
        return {from.value_or(SPlace{}), to.value_or(SPlace{})};
    }
};

TEST_F(DesktopClickTest, AClickWithThePointersMoveInAScaledFullScreenWalksWhereItIsMade)
{
    testsupport::LayOutDemo();
    std::ofstream("tesra2.cfg") << "WIDTH\t800\nHEIGHT\t600\nWINDOWED\t0\n";
    StartPlaying();
    ASSERT_NO_FATAL_FAILURE(LogInAndEnterGame());
    ASSERT_TRUE(WaitForWindowSize({c_iScreenWidth, c_iScreenHeight})) << OnDisplay("xwininfo -id " + m_window);

    // From a rest above the figure to the lower right, then at once to the lower left: each walk goes towards the
    // camera (down the map, the camera looking north) and to the side clicked.
    ASSERT_NO_FATAL_FAILURE(Rest(400, 280));
    for (const int c_iSide : {1, -1})
    {
        SCOPED_TRACE(c_iSide > 0 ? "the lower right" : "the lower left");
        const auto [from, to] = ClickInOneBurst(400 + c_iSide * 180, 460);
        std::printf("walk %d %d -> %d %d\n", from.x, from.y, to.x, to.y);
        EXPECT_GT((to.x - from.x) * c_iSide, 100)
            << "from " << from.x << " " << from.y << " to " << to.x << " " << to.y;
        EXPECT_GT(to.y - from.y, 100) << "from " << from.x << " " << from.y << " to " << to.x << " " << to.y;
    }
}
} // namespace
