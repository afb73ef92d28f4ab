#pragma once
// A whole client run through the program entry in the test's folder: a headless machine, cursors and display put
// back, and the clock moved by the sleeps instead of real time.
#include "platform/Clock.h"
#include "platform/Sleep.h"
#include "platform/cursor/Cursor.h"
#include "platform/d3d/headless/HeadlessMachine.h"
#include "platform/display/Display.h"
#include "tests/app/StartupFixture.h"

namespace testsupport
{
class ClientRunTest : public StartupTest
{
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        platform::d3d::HeadlessMachine().Reset();
        platform::ResetCursors();
        platform::ResetDisplay();
        platform::SetTimeSource([this] { return m_dwNow; });
        platform::SetSleepFunction([this](DWORD ms) { m_dwNow += ms; });
    }
    void TearDown() override
    {
        platform::SetTimeSource({});
        platform::SetSleepFunction({});
        StartupTest::TearDown();
    }

    DWORD m_dwNow = 100000;
};
} // namespace testsupport
