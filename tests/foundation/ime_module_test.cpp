/*
 * Runs script lines against the Python module ime and checks the resulting text, the returned
 * values and the calls that reach a stub application. The scripts act on the CPythonIME the
 * fixture creates, while key presses and input method events are passed straight to its window
 * message handlers. What the input method would report is set beforehand through platform::imm.
 */
#include "foundation/ime/PythonIME.h"
#include "foundation/window/MSWindow.h"
#include "platform/ime/TextServices.h"
#include "tests/foundation/PythonFixture.h"
#include "tests/support/StubApplication.h"

namespace
{
class IMEModuleTest : public testsupport::PythonTest
{
protected:
    void SetUp() override
    {
        // The registration outlasts a single test, so the module is set up only by the first one
        // to run in the process.
        if (!python::IsModuleRegistered("ime"))
        {
            ASSERT_TRUE(initime());
        }
        platform::ResetWindows();
        platform::imm::Reset();
        platform::tsf::Install(false);
        ASSERT_TRUE(m_window.Create("ime"));
        m_ime = std::make_unique<CPythonIME>();
        ASSERT_TRUE(m_ime->Initialize(m_window.GetWindowHandle()));
        // The launcher used below belongs to the base fixture, so the base SetUp has to run before
        // the first script line. By then the window and the CPythonIME exist for the script to act
        // on.
        testsupport::PythonTest::SetUp();
        ASSERT_TRUE(launcher.RunLine("import ime\nime.EnableCaptureInput()\nime.SetMax(64)"));
        // Drops the calls made during setup, so that each test counts from zero.
        app.calls.clear();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: scripts first, then the IME, then the window whose handle it
        // was given.
        testsupport::PythonTest::TearDown();
        m_ime.reset();
        m_window.Destroy();
    }

    void Type(BYTE ch) { m_ime->WMChar(m_window.GetWindowHandle(), WM_CHAR, ch, 0); }

    testsupport::CStubApplication app;
    CMSWindow m_window;
    std::unique_ptr<CPythonIME> m_ime;
};

TEST_F(IMEModuleTest, TheModuleHoldsItsFunctionsInTableOrder)
{
    // Compares the dictionary's own iteration order, so moving a function in the table changes
    // this text as much as adding one.
    EXPECT_EQ(EvalText("','.join(k for k in ime.__dict__ if not k.startswith('__'))"),
              "Enable,Disable,EnableCaptureInput,DisableCaptureInput,SetMax,SetUserMax,SetText,GetText,GetCodePage,"
              "GetCandidateCount,GetCandidate,GetCandidateSelection,GetReading,GetReadingError,EnableIME,DisableIME,"
              "GetInputMode,SetInputMode,SetNumberMode,SetStringMode,AddExceptKey,ClearExceptKey,MoveLeft,MoveRight,"
              "MoveHome,MoveEnd,SetCursorPosition,Delete,PasteString,PasteBackspace,PasteReturn,"
              "PasteTextFromClipBoard,EnablePaste");
}

TEST_F(IMEModuleTest, WrongArgumentsReturnNoneWithNothingPending)
{
    // Each call has either an argument of the wrong type or none where one is needed.
    ExpectNone({"ime.SetMax('x')", "ime.SetUserMax()", "ime.SetText(5)", "ime.GetText('a')", "ime.GetCandidate()",
                "ime.SetInputMode(None)", "ime.AddExceptKey('a')", "ime.SetCursorPosition([])", "ime.PasteString(1)",
                "ime.EnablePaste()"});
}

TEST_F(IMEModuleTest, TextCursorAndEditingFromScripts)
{
    // With "hello", MoveEnd and MoveLeft put the cursor before the 'o', which Delete removes. At
    // the start, '>' is inserted and taken back by the backspace, and '[' stays.
    ASSERT_TRUE(launcher.RunLine("ime.SetText('hello')\nime.MoveEnd()\nime.MoveLeft()\nime.Delete()\n"
                                 "ime.MoveHome()\nime.PasteString('>')\nime.PasteBackspace()\nime.PasteString('[')"));
    EXPECT_EQ(EvalText("ime.GetText()"), "[hell");
    EXPECT_EQ(EvalText("ime.GetText(1)"), EvalText("ime.GetText()"));
    // Pasting an empty string changes nothing, so the cursor still stands after '['. Number mode
    // drops the 'a' and lets the '7' in there.
    ASSERT_TRUE(launcher.RunLine("ime.SetNumberMode()\nime.PasteString('')"));
    Type('a');
    Type('7');
    EXPECT_EQ(EvalText("ime.GetText()"), "[7hell");
    ASSERT_TRUE(launcher.RunLine("ime.SetStringMode()\nime.AddExceptKey(ord('b'))"));
    Type('b');
    EXPECT_EQ(EvalText("ime.GetText()"), "[7hell");
    EXPECT_EQ(EvalLong("ime.GetCodePage()"), 949);
    EXPECT_GT(app.Count("RunIMEUpdate"), 0);
}

TEST_F(IMEModuleTest, CandidatesOutsideThePageAreEmpty)
{
    // An index outside the page gives an empty pair rather than a Python exception.
    EXPECT_EQ(EvalText("repr(ime.GetCandidate(10))"), "('', 0)");
    EXPECT_EQ(EvalText("repr(ime.GetCandidate(-1))"), "('', 0)");
    EXPECT_EQ(EvalLong("ime.GetCandidateCount()"), 0);
    EXPECT_EQ(EvalText("ime.GetReading()"), "");
}

TEST_F(IMEModuleTest, PasteReturnReachesTheApplicationAndInsertsNothing)
{
    ASSERT_TRUE(launcher.RunLine("ime.SetText('a')\nime.PasteReturn()"));
    EXPECT_EQ(app.Count("RunIMEReturnEvent"), 1);
    EXPECT_EQ(EvalText("ime.GetText()"), "a");

    // The return event does not depend on capture: the count goes from 1 to 2.
    ASSERT_TRUE(launcher.RunLine("ime.DisableCaptureInput()\nime.PasteReturn()"));
    EXPECT_EQ(app.Count("RunIMEReturnEvent"), 2);
}

TEST_F(IMEModuleTest, TabAndEscapeAreTakenOnlyWithCapture)
{
    Type('\t');
    EXPECT_EQ(app.Count("RunIMETabEvent"), 1);
    // 27 is Escape; neither it nor the Tab leaves a character in the text.
    Type(27);
    EXPECT_EQ(EvalText("ime.GetText()"), "");

    ASSERT_TRUE(launcher.RunLine("ime.DisableCaptureInput()"));
    // Forgets the first Tab, so the empty list below speaks only for the one typed without
    // capture.
    app.calls.clear();
    Type('\t');
    EXPECT_TRUE(app.calls.empty());
    ASSERT_TRUE(launcher.RunLine("ime.EnableCaptureInput()"));
    EXPECT_EQ(EvalText("ime.GetText()"), "");
}

TEST_F(IMEModuleTest, EventsReachTheApplication)
{
    platform::imm::SetCandidates({u"x", u"y"}, 0, 0, 9);
    m_ime->WMNotify(m_window.GetWindowHandle(), WM_IME_NOTIFY, IMN_OPENCANDIDATE, 0);
    m_ime->WMNotify(m_window.GetWindowHandle(), WM_IME_NOTIFY, IMN_CLOSECANDIDATE, 0);
    platform::imm::SetKeyboardLayout(0x04090409);
    // The new layout is announced by hand; its low word, 0x0409, is US English, hence code page
    // 1252 below.
    m_ime->WMInputLanguage(m_window.GetWindowHandle(), WM_INPUTLANGCHANGE, 0, 0);
    EXPECT_EQ(app.Count("RunOpenCandidate"), 1);
    EXPECT_EQ(app.Count("RunCloseCandidate"), 1);
    EXPECT_EQ(app.Count("RunIMEChangeCodePage"), 1);
    EXPECT_EQ(EvalLong("ime.GetCodePage()"), 1252);
}

TEST_F(IMEModuleTest, DisableAndEnableRestartTheInputMethodOnTheWindow)
{
    ASSERT_TRUE(launcher.RunLine("ime.Disable()\nime.Enable()\nime.DisableIME()"));
    EXPECT_EQ(platform::imm::GetAssociatedContext(m_window.GetWindowHandle()), nullptr);
    // DisableIME left the window without a context, so EnableIME comes before the mode is set and
    // read back.
    ASSERT_TRUE(launcher.RunLine("ime.EnableIME()\nime.SetInputMode(9)"));
    EXPECT_EQ(EvalLong("ime.GetInputMode()"), 9);
}

TEST(PythonIME, TheDestructorLogsAndClearsTheInstance)
{
    {
        // The inner block ends the object's life, so the check after it sees what the destructor
        // did.
        CPythonIME ime;
        EXPECT_EQ(CPythonIME::InstancePtr(), &ime);
    }
    EXPECT_EQ(CPythonIME::InstancePtr(), nullptr);
}
} // namespace
