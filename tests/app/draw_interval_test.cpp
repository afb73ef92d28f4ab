// The least time between drawn frames a test asks for (VESK_DRAW_INTERVAL_MS): frames between drawn ones are
// updated all the same, at the same step of the game clock, and without it every frame on time is drawn.
#include "app/startup/Startup.h"
#include "tests/app/ClientRunFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace
{
// Sixty updates, the frames drawn among them and the game clock at the last update.
constexpr const char* c_szCountFrames = R"(import app

class Counter:
    updates = 0
    drawn = 0
    def Update(self, x, y):
        self.updates += 1
        if self.updates == 60:
            with open('frames.txt', 'w') as f:
                f.write('%d %d %d' % (self.updates, self.drawn, int(round(app.GetTime() * 1000))))
            app.Exit()
    def Render(self):
        self.drawn += 1

counter = Counter()
app.SetMouseHandler(counter)
app.Create("vesk", 800, 600, 1)
app.Loop()
)";

struct SIntervalCase
{
    const char* c_szName;
    const char* c_szValue; // null: unset
    int drawn;             // of the sixty updates
    friend void PrintTo(const SIntervalCase& c_rCase, std::ostream* pOut) { *pOut << c_rCase.c_szName; }
};

class DrawIntervalTest : public testsupport::ClientRunTest, public testing::WithParamInterface<SIntervalCase>
{
protected:
    void TearDown() override
    {
        unsetenv("VESK_DRAW_INTERVAL_MS");
        ClientRunTest::TearDown();
    }
};

TEST_P(DrawIntervalTest, FramesBetweenDrawnOnesAreUpdatedAtTheSameStep)
{
    const SIntervalCase& c_rCase = GetParam();
    if (c_rCase.c_szValue)
        setenv("VESK_DRAW_INTERVAL_MS", c_rCase.c_szValue, 1);
    else
        unsetenv("VESK_DRAW_INTERVAL_MS");
    MakeClientFolder(c_szCountFrames);
    EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 0);
    int updates = 0, drawn = 0, clock = 0;
    ASSERT_TRUE(std::istringstream(testsupport::ReadFile("frames.txt")) >> updates >> drawn >> clock)
        << testsupport::ReadFile("frames.txt");
    EXPECT_EQ(updates, 60);
    // The frame drawn is the one of the update before it, which the sixtieth ends before.
    EXPECT_EQ(drawn, c_rCase.drawn);
    // The game clock moves 16.5 ms a frame on average, drawn or not.
    EXPECT_NEAR(clock, 60 * 16.5, 17.0);
}

// 100 ms: each seventh frame (six steps make 99 ms). A value that is no number draws every frame.
INSTANTIATE_TEST_SUITE_P(Values, DrawIntervalTest,
                         testing::Values(SIntervalCase{"Unset", nullptr, 59}, SIntervalCase{"Zero", "0", 59},
                                         SIntervalCase{"Hundred", "100", 9}, SIntervalCase{"NoNumber", "100ms", 59}),
                         [](const testing::TestParamInfo<SIntervalCase>& c_rInfo)
                         { return std::string(c_rInfo.param.c_szName); });
} // namespace
