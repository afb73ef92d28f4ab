// Module event from the scripts: its rows and constants, the y it hands the engine, the quiet refusals and the
// requests it sends.
#include "tests/features/EventFixture.h"

namespace
{
using eventtest::EventTest;
using EventModuleTest = EventTest;

TEST_F(EventModuleTest, RowsAndConstants)
{
    // The dictionary keeps the order in which names were added, so this pins the order of the
    // functions as well as their names. A new function has to be entered here at its place.
    EXPECT_EQ(EvalText("repr([n for n, v in event.__dict__.items() if callable(v)])"),
              "['RegisterEventSet', 'RegisterEventSetFromString', 'ClearEventSet', 'SetRestrictedCount', "
              "'GetEventSetLocalYPosition', 'AddEventSetLocalYPosition', 'InsertText', 'InsertTextInline', "
              "'UpdateEventSet', 'RenderEventSet', 'SetEventSetWidth', 'Skip', 'IsWait', 'EndEventProcess', "
              "'SelectAnswer', 'GetLineCount', 'SetVisibleStartLine', 'GetVisibleStartLine', 'SetEventHandler', "
              "'SetInterfaceWindow', 'SetLeftTimeString', 'QuestButtonClick', 'Destroy']");
    // The int filter leaves the constants; the button types are the numbers that MakeNextButton
    // receives.
    EXPECT_EQ(EvalText("repr([(n, v) for n, v in event.__dict__.items() if isinstance(v, int)])"),
              "[('BOX_VISIBLE_LINE_COUNT', 5), ('BUTTON_TYPE_NEXT', 0), ('BUTTON_TYPE_DONE', 1), "
              "('BUTTON_TYPE_CANCEL', 2)]");
}

TEST_F(EventModuleTest, ScriptDrivesASet)
{
    // Moving the local y by 4 before the first frame shifts the whole layout, hence ab@4 and the 4
    // in the sum below.
    ASSERT_TRUE(launcher.RunLine("i = event.RegisterEventSetFromString('ab[ENTER]c[NEXT]')\n"
                                 "event.SetEventHandler(i, h)\n"
                                 "event.SetEventSetWidth(i, 200)\n"
                                 "event.SetRestrictedCount(i, 10)\n"
                                 "event.AddEventSetLocalYPosition(i, 4)\n"));
    const int i = int(EvalLong("i"));
    ASSERT_EQ(i, 0);
    // Time stands still unless it is moved here and the timer then takes it in. Both must come
    // before the update, or it would see no time pass.
    m_dwNow += 100;
    m_timer.Advance();
    ExpectNone({"event.UpdateEventSet(i, 10, 20)", "event.RenderEventSet(i)"});
    EXPECT_EQ(Set(i).ix, 10);
    // The module turns the sign of y round before handing it on: 20 from the script is -20 in the
    // set, while x goes through unchanged.
    EXPECT_EQ(Set(i).iy, -20);
    EXPECT_EQ(EvalLong("event.IsWait(i)"), 0);
    for (int n = 0; n < 5; ++n)
    {
        m_dwNow += 100;
        m_timer.Advance();
        ExpectNone({"event.UpdateEventSet(i, 10, 20)"});
    }
    EXPECT_EQ(EvalLong("event.IsWait(i)"), 1);
    EXPECT_EQ(Lines(i), "ab@4|c");
    // 4 for the start, 16 for the closed line and 21 for the button.
    EXPECT_EQ(EvalLong("event.GetEventSetLocalYPosition(i)"), 4 + 16 + 21);
    EXPECT_EQ(EvalLong("event.GetLineCount(i)"), 1 + 2);
    EXPECT_EQ(Calls(), "[('MakeNextButton', 0)]");
    ExpectNone({"event.InsertText(i, 'mid')", "event.InsertTextInline(i, 'at', 100)", "event.SetVisibleStartLine(i, 2)",
                "event.Skip(i)", "event.EndEventProcess(i)", "event.SetLeftTimeString('%d s')"});
    EXPECT_EQ(EvalLong("event.GetVisibleStartLine(i)"), 2);
    EXPECT_EQ(events.GetLeftTimeString(), "%d s");
    ExpectNone({"event.ClearEventSet(i)"});
    EXPECT_EQ(events.GetEventSetPtr(i), nullptr);
}

// A dialogue window lays its button out below the lines it counts in its handlers: the button's own two lines join
// once the handlers made it. A fade that the window ends at once, inside its handler, lets the dialogue go on.
TEST_F(EventModuleTest, WindowHandlersCountTheLinesBeforeTheirButtonAndMayEndAFadeAtOnce)
{
    // At NEXT the handler counts 1 line, the a. That button then adds two and b one more, so both
    // calls at DONE see 4. The two lines of the second button join after DoneEvent, which makes 6
    // at the end.
    ASSERT_TRUE(
        launcher.RunLine("class Window:\n"
                         "    def __init__(self): self.seen = []\n"
                         "    def MakeNextButton(self, t):\n"
                         "        self.seen.append(('MakeNextButton', t, event.GetLineCount(self.i)))\n"
                         "    def DoneEvent(self): self.seen.append(('DoneEvent', event.GetLineCount(self.i)))\n"
                         "    def FadeOut(self, speed):\n"
                         "        self.seen.append(('FadeOut', speed))\n"
                         "        event.EndEventProcess(self.i)\n"
                         "w = Window()\n"
                         "w.i = event.RegisterEventSetFromString('a[ENTER][NEXT][FADE_OUT speed;0.5]b[ENTER][DONE]c')\n"
                         "event.SetEventHandler(w.i, w)\n"));
    // FadeOut ends the fade inside its own call, so the lock has to be in place before the handler
    // runs. Set afterwards, it would never be released and c never typed; the limit of 100 rounds
    // would then end the loop.
    for (int n = 0; n < 100 && EvalLong("event.IsWait(w.i)") == 0; ++n)
    {
        m_dwNow += 100;
        m_timer.Advance();
        ExpectNone({"event.UpdateEventSet(w.i, 0, 0)"});
    }
    EXPECT_EQ(EvalText("repr(w.seen)"),
              "[('MakeNextButton', 0, 1), ('FadeOut', 0.5), ('MakeNextButton', 1, 4), ('DoneEvent', 4)]");
    EXPECT_EQ(EvalLong("event.GetLineCount(w.i)"), 2 + 4);
    // The b stands at 37: 16 for the first line and 21 for the first button.
    EXPECT_EQ(Lines(int(EvalLong("w.i"))), "a@0|b@37|c");
}

// A setter given an index past the slots says so; an empty slot inside them keeps its own line.
TEST_F(EventModuleTest, SettersNameAnIndexOutOfRangeAndAnEmptySlotApart)
{
    // Two sets make two slots, and clearing the first leaves its slot in place. So 7 and -1 lie
    // outside, while 0 is in range but empty.
    ASSERT_TRUE(launcher.RunLine("i = event.RegisterEventSetFromString('a')\n"
                                 "event.RegisterEventSetFromString('b')\n"
                                 "event.ClearEventSet(i)\n"));
    ExpectNone({"event.SetRestrictedCount(7, 3)", "event.SetEventHandler(-1, h)", "event.SetRestrictedCount(0, 3)",
                "event.SetEventHandler(0, h)"});
    EXPECT_TRUE(syserr.Has("CPythonEventManager::SetRestrictedCount iIndex=7 is out of range (2 slots)"));
    EXPECT_TRUE(syserr.Has("CPythonEventManager::SetEventHandler iIndex=-1 is out of range (2 slots)"));
    EXPECT_FALSE(syserr.Has("[iIndex=7]==NULL"));
    EXPECT_FALSE(syserr.Has("[iIndex=-1]==NULL"));
    EXPECT_TRUE(syserr.Has("CPythonEventManager::SetRestrictedCount m_EventSetVector[iIndex=0]==NULL"));
    EXPECT_TRUE(syserr.Has("CPythonEventManager::SetEventHandler m_EventSetVector[iIndex=0]==NULL"));
}

TEST_F(EventModuleTest, RefusalsAnswerQuietly)
{
    EXPECT_EQ(EvalLong("event.IsWait(3)"), 0);
    EXPECT_EQ(EvalLong("event.RegisterEventSetFromString('')"), -1);
    EXPECT_EQ(EvalLong("event.RegisterEventSet('missing.txt')"), -1);
    EXPECT_EQ(EvalLong("event.GetLineCount(-1)"), 0);
    // Missing arguments, wrong types and numbers too large for an int, such as 2**40, answer None
    // and raise nothing. The y of -2**31 is an edge of its own: the module negates y, and the
    // lowest int has no positive counterpart.
    ExpectNone({"event.RegisterEventSet()", "event.RegisterEventSetFromString(5)", "event.ClearEventSet('x')",
                "event.SetRestrictedCount(0)", "event.GetEventSetLocalYPosition()", "event.InsertText(0)",
                "event.InsertTextInline(0, 'a')", "event.UpdateEventSet(0, 1)", "event.IsWait()",
                "event.SelectAnswer(0)", "event.SetEventHandler(0)", "event.SetLeftTimeString(1)",
                "event.QuestButtonClick('a')", "event.UpdateEventSet(0, 1, -2**31)", "event.Skip(2**40)"});
    python::PyObjectPtr result(Eval("event.SetInterfaceWindow(ui)"));
    EXPECT_EQ(result.get(), Py_None);
    // SetInterfaceWindow is different: without its argument it raises TypeError. The call goes
    // straight to Python so that the null result and the pending exception can be checked.
    EXPECT_EQ(PyRun_String("event.SetInterfaceWindow()", Py_eval_input, launcher.GetMainDictionary(),
                           launcher.GetMainDictionary()),
              nullptr);
    EXPECT_TRUE(PyErr_ExceptionMatches(PyExc_TypeError));
    // Left pending, the exception would surface in a later Python call.
    PyErr_Clear();
}

TEST_F(EventModuleTest, AnswersAndButtonsGoToTheServer)
{
    // With set 0 cleared and 1 kept, the calls below meet a live slot, an empty one and an index
    // on either side of the two.
    ASSERT_EQ(events.RegisterEventSetFromString("a"), 0);
    ASSERT_EQ(events.RegisterEventSetFromString("b"), 1);
    events.ClearEventSet(0);
    ExpectNone({"event.SelectAnswer(1, 3)", "event.SelectAnswer(0, 4)", "event.SelectAnswer(2, 5)",
                "event.SelectAnswer(-1, 6)", "event.QuestButtonClick(5)"});
    // An empty slot in range still answers; outside the range nothing goes.
    EXPECT_EQ(m_sender.answers, (std::vector<int>{3, 4}));
    // A quest button names no set, so its number goes out whatever the slots hold.
    EXPECT_EQ(m_sender.buttons, (std::vector<unsigned int>{5}));
    ExpectNone({"event.Destroy()"});
    EXPECT_EQ(events.GetEventSetPtr(1), nullptr);
}
} // namespace
