/*
 * Checks how CInputKeyboard turns polled key states into down and up events, and how it copes when
 * DirectInput fails. Each test creates a keyboard on the fixture's window, sets keys or failures
 * through the platform functions, calls UpdateKeyboard once per simulated frame and compares the
 * result. Key states, pending failures and object counts live in the platform layer, outside the
 * keyboard, so the fixture resets them around each test.
 */
#include "foundation/input/InputKeyboard.h"
#include "foundation/window/MSApplication.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Both handlers append to one list, so a test can check the order of downs against ups as well as
// their number.
class CRecordingKeyboard : public CInputKeyboard
{
public:
    std::vector<std::string> m_events;

protected:
    void OnKeyDown(int iIndex) override { m_events.push_back("down " + std::to_string(iIndex)); }
    void OnKeyUp(int iIndex) override { m_events.push_back("up " + std::to_string(iIndex)); }
};

class KeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::ResetWindows();
        platform::ResetDirectInput();
        m_app.Initialize(GetModuleHandleA(nullptr));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use the
        // window handle without checking it.
        ASSERT_TRUE(m_app.Create("app"));
    }
    void TearDown() override
    {
        // The keyboards are locals of the test bodies and are already destroyed here, while m_app
        // lives on until the fixture itself is destroyed.
        platform::ResetDirectInput();
        platform::ResetWindows();
    }

    CMSApplication m_app;
};

TEST_F(KeyboardTest, AHeldKeyGivesOneDownAndOneUp)
{
    CRecordingKeyboard keyboard;
    ASSERT_TRUE(keyboard.InitializeKeyboard(m_app.GetWindowHandle()));
    platform::SetKeyState(DIK_A, true);
    for (int frame = 0; frame < 3; ++frame)
        keyboard.UpdateKeyboard();
    EXPECT_TRUE(keyboard.IsPressed(DIK_A));
    platform::SetKeyState(DIK_A, false);
    keyboard.UpdateKeyboard();
    // The second update after the release finds no change and must add no second up event.
    keyboard.UpdateKeyboard();
    EXPECT_FALSE(keyboard.IsPressed(DIK_A));
    EXPECT_EQ(keyboard.m_events, (std::vector<std::string>{"down 30", "up 30"}));
}

TEST_F(KeyboardTest, EventsOfOneFrameComeInKeyCodeOrder)
{
    CRecordingKeyboard keyboard;
    ASSERT_TRUE(keyboard.InitializeKeyboard(m_app.GetWindowHandle()));
    platform::SetKeyState(DIK_RETURN, true);
    keyboard.UpdateKeyboard();
    // The keys change in the order 211, 1, 28, yet the events must come as 1, 28, 211, with the up
    // between the two downs.
    platform::SetKeyState(DIK_DELETE, true);
    platform::SetKeyState(DIK_ESCAPE, true);
    platform::SetKeyState(DIK_RETURN, false);
    keyboard.m_events.clear();
    keyboard.UpdateKeyboard();
    EXPECT_EQ(keyboard.m_events, (std::vector<std::string>{"down 1", "up 28", "down 211"}));
}

TEST_F(KeyboardTest, AFailedReadReportsNothingAndAcquiresAgain)
{
    CRecordingKeyboard keyboard;
    ASSERT_TRUE(keyboard.InitializeKeyboard(m_app.GetWindowHandle()));
    platform::SetKeyState(DIK_W, true);
    keyboard.UpdateKeyboard();
    keyboard.m_events.clear();

    platform::LoseKeyboard();
    platform::SetKeyState(DIK_W, false);
    // Read just before the update, so the expected difference of one is that update's own retry.
    const int acquired = platform::GetAcquireCount();
    keyboard.UpdateKeyboard();
    EXPECT_TRUE(keyboard.m_events.empty());
    // A failed read leaves the last known state: W still counts as pressed although it was
    // released above. The next good read then finds the change and reports the release.
    EXPECT_TRUE(keyboard.IsPressed(DIK_W));
    EXPECT_EQ(platform::GetAcquireCount(), acquired + 1);

    keyboard.UpdateKeyboard();
    EXPECT_EQ(keyboard.m_events, (std::vector<std::string>{"up 17"}));
}

TEST_F(KeyboardTest, InitialisingFailsWhenDirectInputOrTheDeviceCannotBeCreated)
{
    {
        CRecordingKeyboard keyboard;
        platform::FailNextDirectInputCreate();
        EXPECT_FALSE(keyboard.InitializeKeyboard(m_app.GetWindowHandle()));
        keyboard.UpdateKeyboard(); // no device: nothing happens
    }
    {
        CRecordingKeyboard keyboard;
        // DirectInput itself is created here and only the device fails, so the zero count below
        // also covers a start that got halfway.
        platform::FailNextCreateDevice();
        EXPECT_FALSE(keyboard.InitializeKeyboard(m_app.GetWindowHandle()));
    }
    EXPECT_EQ(platform::GetLiveDirectInputObjects(), 0);
}

TEST_F(KeyboardTest, AFailedSetUpKeepsTheDeviceAndTheNextInitialisationAnswersAtOnce)
{
    for (auto fail : {&platform::FailNextSetDataFormat, &platform::FailNextSetCooperativeLevel})
    {
        {
            CRecordingKeyboard keyboard;
            fail(1);
            EXPECT_FALSE(keyboard.InitializeKeyboard(m_app.GetWindowHandle()));
            EXPECT_EQ(platform::GetLiveDirectInputObjects(), 2); // DirectInput and the device stay
            const int iAcquired = platform::GetAcquireCount();
            EXPECT_TRUE(keyboard.InitializeKeyboard(m_app.GetWindowHandle()));
            EXPECT_EQ(platform::GetAcquireCount(), iAcquired); // nothing was set up again
            // The device never took its format: reading fails and reports nothing.
            platform::SetKeyState(DIK_SPACE, true);
            keyboard.UpdateKeyboard();
            EXPECT_TRUE(keyboard.m_events.empty());
            // The key state outlives this keyboard, so it is put back before the pass for the
            // other failure.
            platform::SetKeyState(DIK_SPACE, false);
        }
        EXPECT_EQ(platform::GetLiveDirectInputObjects(), 0);
    }
}

TEST_F(KeyboardTest, AFailedAcquisitionStillInitialisesAndTheNextFrameRetries)
{
    CRecordingKeyboard keyboard;
    platform::FailNextAcquire();
    ASSERT_TRUE(keyboard.InitializeKeyboard(m_app.GetWindowHandle()));
    platform::SetKeyState(DIK_SPACE, true);
    keyboard.UpdateKeyboard(); // not acquired: read fails, acquires
    EXPECT_TRUE(keyboard.m_events.empty());
    keyboard.UpdateKeyboard();
    EXPECT_EQ(keyboard.m_events, (std::vector<std::string>{"down 57"}));
}

TEST_F(KeyboardTest, TheDeviceAndDirectInputAreReleasedWithTheKeyboard)
{
    {
        CRecordingKeyboard keyboard;
        ASSERT_TRUE(keyboard.InitializeKeyboard(m_app.GetWindowHandle()));
        EXPECT_EQ(platform::GetLiveDirectInputObjects(), 2);
    }
    EXPECT_EQ(platform::GetLiveDirectInputObjects(), 0);
}
} // namespace
