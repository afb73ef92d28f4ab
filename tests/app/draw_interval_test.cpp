// The least time between drawn frames a test asks for (VESK_DRAW_INTERVAL_MS): frames between drawn ones are
// updated all the same, at the same step of the game clock, and without it every frame on time is drawn.
#include "app/startup/Startup.h"
#include "tests/app/ClientRun.h"
#include "tests/app/ClientRunFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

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

constexpr const char* c_szTold = "VESK_DRAW_INTERVAL_MS is set";

// The client program on a terminal of its own, drawing nowhere, with the setting given (null: unset): what the terminal
// showed once it ended, and its status.
std::pair<std::string, int> RunOnTerminal(const char* c_szInterval)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return {"no terminal", -1};
    const std::string c_strSlave = ptsname(master);
    const pid_t pid = fork();
    if (pid == 0)
    {
        setsid();
        const int slave = open(c_strSlave.c_str(), O_RDWR);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        close(master);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        if (c_szInterval)
            setenv("VESK_DRAW_INTERVAL_MS", c_szInterval, 1);
        else
            unsetenv("VESK_DRAW_INTERVAL_MS");
        setenv("LSAN_OPTIONS", "suppressions=" VESK_SOURCE_ROOT "/tests/lsan.supp:print_suppressions=0", 0);
        char* argv[] = {const_cast<char*>("vesk"), const_cast<char*>("--headless"), nullptr};
        execv(VESK_CLIENT_PROGRAM, argv);
        _exit(127);
    }
    // The terminal is read until the client's end closes it, however long a busy machine takes.
    std::string terminal;
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    for (;;)
    {
        pollfd fd{master, POLLIN, 0};
        if (std::chrono::steady_clock::now() > end)
            break;
        if (poll(&fd, 1, 100) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(master, buffer, sizeof(buffer));
        if (n <= 0 && errno != EINTR)
            break;
        if (n > 0)
            terminal.append(buffer, size_t(n));
    }
    kill(pid, SIGKILL); // only if it outlived the limit
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    return {terminal, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
}

size_t CountTold(const std::string& c_rText)
{
    size_t count = 0;
    for (size_t at = c_rText.find(c_szTold); at != std::string::npos; at = c_rText.find(c_szTold, at + 1))
        ++count;
    return count;
}

// A person who exported the setting for the tests and then plays is told once on the terminal why the picture moves
// in steps; unset or 0 there is nothing to tell, and a program reading the client's output (the tests) is told
// nothing.
TEST(DrawIntervalTerminalTest, APersonsTerminalIsToldOnceWhenFramesAreLeftUndrawn)
{
    testsupport::TempDir dir;
    std::filesystem::create_directory("lib");
    testsupport::WriteFile("system.py", c_szCountFrames);
    struct SCase
    {
        const char* c_szInterval;
        size_t told;
    };
    for (const SCase c : {SCase{"1000", 1}, SCase{nullptr, 0}, SCase{"0", 0}})
    {
        SCOPED_TRACE(c.c_szInterval ? c.c_szInterval : "unset");
        const auto [c_strTerminal, c_iStatus] = RunOnTerminal(c.c_szInterval);
        EXPECT_EQ(c_iStatus, 0) << c_strTerminal;
        EXPECT_EQ(CountTold(c_strTerminal), c.told) << c_strTerminal;
        if (c.told)
            EXPECT_NE(c_strTerminal.find("every 1000 ms"), std::string::npos) << c_strTerminal;
    }
    testsupport::CClientRun run({"--headless"}, {{"VESK_DRAW_INTERVAL_MS", "1000"}});
    EXPECT_EQ(run.WaitForExit(std::chrono::seconds(240)), 0) << run.Output() << run.Errors();
    EXPECT_EQ(CountTold(run.Output() + run.Errors() + testsupport::ReadFile("syserr.txt")), 0u) << run.Errors();
}
} // namespace
