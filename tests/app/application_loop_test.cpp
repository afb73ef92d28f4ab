#include "tests/app/ApplicationFixture.h"

#include <gtest/gtest.h>

namespace
{
using testsupport::ApplicationTest;

class LoopTest : public ApplicationTest
{
protected:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        ASSERT_TRUE(Create());
        InstallHandler();
    }

    long Updates() { return EvalLong("h.updates"); }
    long Renders() { return EvalLong("h.renders"); }
    // The work the next frames' script updates take, in milliseconds.
    void QueueWork(const char* c_szList) { Run((std::string("h.work = ") + c_szList).c_str()); }
    size_t Presents() { return platform::d3d::HeadlessMachine().recorder.Count("Present"); }

    // Frames with their stdout; the text printed.
    std::string ProcessFrames(int n)
    {
        testing::internal::CaptureStdout();
        for (int i = 0; i < n; ++i)
            m_app->Process();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(LoopTest, OnTimeFramesRenderAndSleepUntilTheNextStep)
{
    const size_t presents = Presents();
    EXPECT_EQ(ProcessFrames(3), "");
    EXPECT_EQ(Updates(), 3);
    EXPECT_EQ(Renders(), 3);
    EXPECT_EQ(Presents(), presents + 3);
    // Steps of 17 and 16 ms: the clock stands at the end of the third step.
    EXPECT_EQ(m_dwSlept, 17u + 16u + 17u);
    EXPECT_EQ(CTimer::Instance().GetCurrentMillisecond(), 50u);
}

TEST_F(LoopTest, ALateFrameIsNeitherRenderedNorSlept)
{
    QueueWork("[18]"); // 1 ms past the 17 ms step
    EXPECT_EQ(ProcessFrames(1), "");
    EXPECT_EQ(Updates(), 1);
    EXPECT_EQ(Renders(), 0);
    EXPECT_EQ(m_dwSlept, 0u);

    // The next frame is on time again: 33 ms target, 18 ms spent.
    ProcessFrames(1);
    EXPECT_EQ(Renders(), 1);
    EXPECT_EQ(m_dwSlept, 15u);
}

TEST_F(LoopTest, FiveHundredMillisecondsBehindResynchronises)
{
    QueueWork("[17 + 499]");
    EXPECT_EQ(ProcessFrames(1), "");
    EXPECT_EQ(Renders(), 0);
    EXPECT_EQ(CTimer::Instance().GetCurrentMillisecond(), 17u);

    // The next frame ends 483 ms late: still no jump. The one after ends 500 ms late: the lag is written off, and
    // the log says so; the terminal hears nothing of it.
    QueueWork("[0, 34]");
    EXPECT_EQ(ProcessFrames(1), "");
    EXPECT_EQ(syserr.Text().find("FrameSkip"), std::string::npos) << syserr.Text();
    EXPECT_EQ(ProcessFrames(1), "");
    EXPECT_EQ(Renders(), 0);
    int iJump = 0;
    // One stamped line of the log, its code page 949 word kept as the log keeps every text.
    const std::string c_strLog = syserr.Text();
    const size_t at = c_strLog.find(" :: FrameSkip ");
    ASSERT_NE(at, std::string::npos) << c_strLog;
    ASSERT_EQ(std::sscanf(c_strLog.c_str() + at, " :: FrameSkip \xBA\xB8\xC1\xA4 %d", &iJump), 1) << c_strLog;
    EXPECT_NEAR(iJump, 500, 1);
    EXPECT_EQ(CTimer::Instance().GetCurrentMillisecond(), 17u + 16u + 17u + DWORD(iJump));

    // Caught up: the following frame renders.
    ProcessFrames(1);
    EXPECT_EQ(Renders(), 1);
}

TEST_F(LoopTest, WithFrameSkippingOffEveryFrameRenders)
{
    m_app->SetFrameSkip(false);
    QueueWork("[100, 100, 100]");
    ProcessFrames(3);
    EXPECT_EQ(Renders(), 3);
    EXPECT_EQ(m_dwSlept, 0u);
}

TEST_F(LoopTest, AMinimisedWindowUpdatesWithoutRendering)
{
    platform::MinimizeWindowByUser(m_app->GetWindowHandle());
    ASSERT_TRUE(m_app->IsMinimized());
    const size_t presents = Presents();
    ProcessFrames(2);
    EXPECT_EQ(Updates(), 2);
    EXPECT_EQ(Renders(), 0);
    EXPECT_EQ(Presents(), presents);

    platform::RestoreWindowByUser(m_app->GetWindowHandle());
    ProcessFrames(1);
    EXPECT_EQ(Renders(), 1);
}

TEST_F(LoopTest, StatisticsArePublishedForEachSecond)
{
    QueueWork("[5] * 61");
    // 61 frames take 1007 ms of steps; the 62nd frame starts past the second and publishes.
    ProcessFrames(61);
    EXPECT_EQ(m_app->GetUpdateFPS(), 0);
    ProcessFrames(1);
    EXPECT_EQ(m_app->GetUpdateFPS(), 61);
    EXPECT_EQ(m_app->GetRenderFPS(), 61);
    EXPECT_EQ(m_app->GetLoad(), 61u * 5u);
    EXPECT_EQ(m_app->GetCurUpdateTime(), 0u);
}

TEST_F(LoopTest, TheViewDistanceFollowsTheFaceCountAndTheForcedRange)
{
    struct SCase
    {
        DWORD dwFaces;
        int iForcedRange;
        float fExpected;
    };
    const float fAdaptive = 2400.0f + (25600.0f - 2400.0f) * 62.5f / 60.0f;
    for (const SCase& c : {SCase{5000, -1, 25600.0f}, SCase{5001, -1, fAdaptive}, SCase{5001, 10000, 10000.0f},
                           SCase{5000, 10000, 25600.0f}})
    {
        SCOPED_TRACE(testing::Message() << c.dwFaces << " faces, range " << c.iForcedRange);
        m_app->SetForceSightRange(c.iForcedRange);
        Run(("h.faces = " + std::to_string(c.dwFaces)).c_str());
        ProcessFrames(1);
        EXPECT_NEAR(m_app->GetViewDistance(), c.fExpected, 0.01f);
        EXPECT_EQ(CGraphicBase::GetRenderedFaceCount(), 0u);
    }
}

TEST_F(LoopTest, LoopHandlesWaitingMessagesBeforeFramesAndEndsOnQuit)
{
    // The handler quits from its third update; the close box alone does not end the loop.
    Run("import app\n"
        "def update(x, y):\n"
        "    h.updates += 1\n"
        "    if h.updates == 3:\n"
        "        app.Exit()\n"
        "h.Update = update\n");
    PostMessageA(m_app->GetWindowHandle(), WM_CLOSE, 0, 0);
    m_app->Loop();
    EXPECT_EQ(Updates(), 3);
    EXPECT_EQ(Renders(), 3);
    EXPECT_TRUE(IsWindow(m_app->GetWindowHandle()));
}
} // namespace

namespace
{
TEST_F(LoopTest, ALostDeviceSkipsDrawingUntilItIsRestored)
{
    auto& faults = platform::d3d::HeadlessMachine().faults;
    faults.Inject("TestCooperativeLevel", D3DERR_DEVICELOST, 2);
    ProcessFrames(1);
    EXPECT_EQ(Renders(), 0);
    EXPECT_EQ(Updates(), 1);
    ProcessFrames(1);
    EXPECT_EQ(Renders(), 1);
}
} // namespace

namespace
{
// The world passes take the time the clock gives their first step.
class GamePassTest : public ApplicationTest
{
protected:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        ASSERT_TRUE(Create());
        m_app->EnablePerformanceTime(true);
    }
    void RunTaking(void (CPythonApplication::*pass)(), DWORD dwMilliseconds)
    {
        int iReads = 0;
        platform::SetTimeSource([this, &iReads, dwMilliseconds]
                                { return iReads++ == 0 ? m_dwNow : m_dwNow + dwMilliseconds; });
        (m_app.get()->*pass)();
        platform::SetTimeSource([this] { return m_dwNow; });
        m_dwNow += dwMilliseconds;
    }
    std::string File(const char* c_szName) { return testsupport::ReadFile(dir.Path() / c_szName); }
};

TEST_F(GamePassTest, SlowPassesAreWrittenToTheTimingFiles)
{
    RunTaking(&CPythonApplication::UpdateGame, 5);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "perf_game_update.txt"));
    RunTaking(&CPythonApplication::UpdateGame, 6);
    RunTaking(&CPythonApplication::UpdateGame, 7);
    const std::string update = File("perf_game_update.txt");
    EXPECT_EQ(std::count(update.begin(), update.end(), '\n'), 24);
    EXPECT_EQ(update.rfind("GU.Total 6 (Time 11)\r\nGU.GMP 6\r\nGU.SCR 0\r\nGU.MPS 0\r\n", 0), 0u) << update;
    EXPECT_NE(update.find("GU.POS 0\r\nGU.Total 7 "), std::string::npos) << update;

    RunTaking(&CPythonApplication::RenderGame, 2);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "perf_game_render.txt"));
    RunTaking(&CPythonApplication::RenderGame, 3);
    const std::string render = File("perf_game_render.txt");
    EXPECT_EQ(std::count(render.begin(), render.end(), '\n'), 18);
    // The deform step comes first and so takes the clock's whole step.
    EXPECT_NE(render.find("GR.DFM 3\r\nGR.EFT.UP 0\r\n"), std::string::npos) << render;
    EXPECT_EQ(render.substr(render.size() - 13), "GR.BG.LEN 0\r\n");

    // Without timing nothing is written, however slow.
    m_app->EnablePerformanceTime(false);
    RunTaking(&CPythonApplication::UpdateGame, 50);
    EXPECT_EQ(File("perf_game_update.txt"), update);
}
} // namespace
