// The scripted visit's watchdog, against a server that takes the connection and never answers: a step is stuck
// once the client has drawn its frames waiting, however many seconds those took. A busy machine draws few frames a
// second, and the clock leaps past the frames it is too late to draw: there the visit waits on, where a count of
// seconds would have called it stuck.
#include "app/startup/Startup.h"
#include "tests/app/ClientRunFixture.h"
#include "tests/app/DemoLayout.h"
#include "tools/testserver/DemoScenario.h"
#include "world/background/PythonBackground.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct SMachine
{
    const char* c_szName;
    DWORD dwLag;          // ms the clock moves on past each frame's sleep: the frames after it come late
    int iFrames;          // the demo's frame limit
    const char* c_szLine; // the error line the visit ends with
    friend void PrintTo(const SMachine& c_rMachine, std::ostream* pOut) { *pOut << c_rMachine.c_szName; }
};

class DemoWatchdogTest : public testsupport::ClientRunTest, public testing::WithParamInterface<SMachine>
{
protected:
    void SetUp() override
    {
        ClientRunTest::SetUp();
        // The map's properties register once per client; an earlier client of this process may have done it.
        CPythonBackground::ResetPropertyRegistration();
        testsupport::LayOutDemo();
        ASSERT_TRUE(m_server.Listen());
        platform::SetSleepFunction([this](DWORD ms) { m_dwNow += ms + GetParam().dwLag; });
    }

    // Listening, never pumped: the system takes the client's connection and nothing answers its login.
    testserver::CDemoServer m_server;
};

TEST_P(DemoWatchdogTest, AStepIsStuckAfterItsFramesNotItsSeconds)
{
    const SMachine& c_rMachine = GetParam();
    const std::string c_strCommandLine = "--headless --frames " + std::to_string(c_rMachine.iFrames) +
                                         " --account-port " + std::to_string(m_server.GetAccountPort()) +
                                         " --game-port " + std::to_string(m_server.GetGamePort());
    EXPECT_EQ(WinMain(nullptr, nullptr, c_strCommandLine.c_str(), 1), 1) << Syserr();
    EXPECT_NE(Syserr().find(c_rMachine.c_szLine), std::string::npos) << Syserr();
}

INSTANTIATE_TEST_SUITE_P(
    Machines, DemoWatchdogTest,
    testing::Values(
        // Every frame drawn in its time: half a minute of them and the step is given up.
        SMachine{"Quick", 0, 4000, "demo: no progress in step PickSlot in 1800 frames"},
        // A second and a half lost after each frame drawn: minutes pass, and the frame limit ends the visit first.
        SMachine{"Busy", 1500, 400, "demo: ended after 400 frames in step PickSlot"}),
    [](const testing::TestParamInfo<SMachine>& c_rInfo) { return std::string(c_rInfo.param.c_szName); });
} // namespace
