/*
 * Runs a whole session from one script file, start to finish, and then checks that its device,
 * window, cursors and singletons are gone. A second, smaller test covers calls of the app module
 * with arguments missing.
 */
#include "tests/app/ApplicationFixture.h"

#include <gtest/gtest.h>

namespace
{
using testsupport::ApplicationTest;

using SmokeTest = ApplicationTest;

// What a main script does: a handler, the window and device, the main loop until the handler exits.
constexpr const char* c_szScript = R"(import app

class Game:
    def __init__(self):
        self.updates = 0
        self.renders = 0
    def Update(self, x, y):
        self.updates += 1
        if self.updates == 300:
            app.Exit()
    def Render(self):
        self.renders += 1

game = Game()
app.SetMouseHandler(game)
app.Create("vesk", 800, 600, 1)
app.Loop()
)";

TEST_F(SmokeTest, AScriptRunsThreeHundredFramesAndTheApplicationShutsDown)
{
    testsupport::WriteFile(dir.Path() / "system.py", c_szScript);
    ASSERT_TRUE(launcher.RunFile("system.py"));
    EXPECT_EQ(EvalLong("game.updates"), 300);
    // The 300th update calls Exit, yet that frame is still drawn and presented, so all three
    // counts agree.
    EXPECT_EQ(EvalLong("game.renders"), 300);
    // Steps alternate between 17 and 16 ms, so 300 frames are 150 pairs of 33 ms, 4950 ms in all.
    EXPECT_EQ(CTimer::Instance().GetCurrentMillisecond(), 150u * 33u);
    EXPECT_EQ(platform::d3d::HeadlessMachine().recorder.Count("Present"), 300u);

    // The shutdown of the program: scripts forgotten, interpreter stopped, systems destroyed, object deleted.
    HWND hWnd = m_app->GetWindowHandle();
    m_app->Clear();
    // Called by hand because the interpreter has to stop between Clear and Destroy, earlier than
    // the fixture's own tear-down would do it.
    PythonTest::TearDown();
    m_app->Destroy();
    EXPECT_EQ(CGraphicBase::GetD3DDevice(), nullptr);
    EXPECT_EQ(platform::GetLiveCursorCount(), 0);
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_EQ(platform::GetStickyKeysFlags(), 0x1FEu);
    m_app.reset();
    EXPECT_EQ(GetApplication(), nullptr);
    EXPECT_EQ(IAbstractApplication::InstancePtr(), nullptr);
    EXPECT_EQ(CTimer::InstancePtr(), nullptr);
    EXPECT_EQ(CPythonSystem::InstancePtr(), nullptr);
}

TEST_F(SmokeTest, ModuleCallsWithoutTheirArgumentsReturnNone)
{
    ExpectNone(
        {"__import__('app').Create()", "__import__('app').Create('vesk', 800)", "__import__('app').SetMouseHandler()"});
    EXPECT_EQ(EvalLong("__import__('app').Process()"), 1);
}
} // namespace
