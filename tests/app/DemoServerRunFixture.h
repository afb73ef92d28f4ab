#pragma once
// A client run on the demo's client folder against the demo's server on 127.0.0.1: the server checks the sequence
// bytes the demo's scripts switch on, and is pumped at every frame's sleep before the test's own look at the frame.
#include "tests/app/ClientRunFixture.h"
#include "tests/app/DemoLayout.h"
#include "tools/testserver/DemoScenario.h"
#include "world/background/PythonBackground.h"

#include <utility>

namespace testsupport
{
class DemoServerRunTest : public ClientRunTest
{
protected:
    explicit DemoServerRunTest(testserver::SDemoScenario kScenario = {}) : m_server(std::move(kScenario)) {}

    void SetUp() override
    {
        ClientRunTest::SetUp();
        // The map's properties register once per client; an earlier client of this process may have done it.
        CPythonBackground::ResetPropertyRegistration();
        LayOutDemo();
        m_server.SetChecks({.isSequence = true});
        ASSERT_TRUE(m_server.Listen());
        platform::SetSleepFunction(
            [this](DWORD ms)
            {
                m_dwNow += ms;
                m_server.Pump();
                OnFrameEnd();
            });
    }

    // After each frame, with the server pumped.
    virtual void OnFrameEnd() {}

    testserver::CDemoServer m_server;
};
} // namespace testsupport
