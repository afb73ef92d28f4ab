/*
 * Checks how the application's mouse cursors are loaded, chosen, shown and released. CursorTest
 * loads them in SetUp and installs the script handler h, whose cursors list records the numbers
 * the application reports. The tests then change the number, mode or visibility and compare the
 * application's own state, the platform's cursor and display counter, and that list.
 */
#include "tests/app/ApplicationFixture.h"

#include <gtest/gtest.h>

namespace
{
using testsupport::ApplicationTest;
using App = CPythonApplication;

class CursorTest : public ApplicationTest
{
protected:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        ASSERT_TRUE(m_app->CreateCursors());
        InstallHandler();
    }
    std::string Cursors() { return EvalText("repr(h.cursors)"); }
};

TEST_F(CursorTest, FifteenCursorsFromTheProgramsResources)
{
    EXPECT_EQ(platform::GetLiveCursorCount(), 15);
    int cx = 0, cy = 0;
    platform::GetLastCursorLoadSize(&cx, &cy);
    EXPECT_EQ(cx, 32);
    EXPECT_EQ(cy, 32);

    ASSERT_TRUE(m_app->SetCursorNum(App::CURSOR_SHAPE_CHAIR));
    EXPECT_EQ(platform::GetCursorResourceId(GetCursor()), 105);
    ASSERT_TRUE(m_app->SetCursorNum(App::CURSOR_SHAPE_TALK));
    EXPECT_EQ(platform::GetCursorResourceId(GetCursor()), 109);

    m_app->DestroyCursors();
    EXPECT_EQ(platform::GetLiveCursorCount(), 0);
}

TEST_F(CursorTest, ATemporaryCursorFallsBackToTheLastBaseCursor)
{
    for (int n : {App::CURSOR_SHAPE_ATTACK, App::CURSOR_SHAPE_TALK, App::CURSOR_SHAPE_NORMAL})
        ASSERT_TRUE(m_app->SetCursorNum(n));
    EXPECT_EQ(m_app->GetCursorNum(), App::CURSOR_SHAPE_ATTACK);

    for (int n : {App::CURSOR_SHAPE_NORMAL, App::CURSOR_SHAPE_PICK, App::CURSOR_SHAPE_NORMAL})
        ASSERT_TRUE(m_app->SetCursorNum(n));
    EXPECT_EQ(m_app->GetCursorNum(), App::CURSOR_SHAPE_NORMAL);
    // The handler hears the number that took effect, not the one asked for: the request for 0
    // after 3 arrives as 1, while the next one, made with 1 already current, arrives as 0.
    EXPECT_EQ(Cursors(), "[1, 3, 1, 0, 5, 0]");
}

TEST_F(CursorTest, AnUnknownNumberFailsOnlyWithTheHardwareCursor)
{
    ASSERT_TRUE(m_app->SetCursorNum(App::CURSOR_SHAPE_DOOR));
    HCURSOR hDoor = GetCursor();
    EXPECT_FALSE(m_app->SetCursorNum(15));
    EXPECT_EQ(m_app->GetCursorNum(), App::CURSOR_SHAPE_DOOR);
    EXPECT_EQ(GetCursor(), hDoor);
    EXPECT_EQ(Cursors(), "[6]");

    m_app->SetCursorMode(App::CURSOR_MODE_SOFTWARE);
    EXPECT_EQ(m_app->GetCursorMode(), 1);
    EXPECT_EQ(GetCursor(), nullptr);
    // With no system cursor to set, the number just goes to the handler, so even one without a
    // loaded cursor is accepted.
    EXPECT_TRUE(m_app->SetCursorNum(15));
    EXPECT_EQ(m_app->GetCursorNum(), 15);
    EXPECT_EQ(Cursors(), "[6, 15]");
}

TEST_F(CursorTest, VisibilityDrivesTheDisplayCounterInHardwareModeOnly)
{
    m_app->SetCursorVisible(FALSE);
    EXPECT_EQ(platform::GetShowCursorCount(), -1);
    // This extra call takes the counter to -2, so reaching 0 below needs repeated raising, not a
    // single step.
    ShowCursor(FALSE);
    m_app->SetCursorVisible(TRUE);
    EXPECT_EQ(platform::GetShowCursorCount(), 0);

    m_app->SetCursorVisible(FALSE, true);
    EXPECT_FALSE(m_app->GetCursorVisible());
    EXPECT_TRUE(m_app->IsLiarCursorOn());

    // Software mode hides the system cursor once and leaves the counter to the scripts' own drawing.
    m_app->SetCursorVisible(TRUE);
    m_app->SetCursorMode(App::CURSOR_MODE_SOFTWARE);
    EXPECT_EQ(platform::GetShowCursorCount(), -1);
    m_app->SetCursorVisible(TRUE);
    EXPECT_EQ(platform::GetShowCursorCount(), -1);
    m_app->SetCursorMode(App::CURSOR_MODE_HARDWARE);
    EXPECT_EQ(platform::GetShowCursorCount(), 0);
}

TEST_F(CursorTest, AFailedLoadFailsTheCreation)
{
    // SetUp has already loaded the full set; it has to go first, or its cursors would still be
    // counted below.
    m_app->DestroyCursors();
    platform::FailNextLoadCursor();
    EXPECT_FALSE(m_app->CreateCursors());
    EXPECT_EQ(platform::GetLiveCursorCount(), 0);
}
} // namespace
