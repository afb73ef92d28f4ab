// The dialogue text engine: typing, wrapping and closing lines, the frame's delay arithmetic, every command with
// what it hands its callers, placing lines, and handlers that call back in.
#include "actors/item/ItemData.h"
#include "actors/item/ItemManager.h"
#include "features/nonplayer/PythonNonPlayer.h"
#include "foundation/text/CheckedFormat.h"
#include "tests/features/EventFixture.h"
#include "tools/mobproto/MobProto.h"

#include <cstring>
#include <fstream>

namespace
{
using eventtest::EventTest;

// Lines() gives each closed line as text, @ and y, then the current line without a y. GetLineCount
// counts closed lines alone, so ab and c make 1.
TEST_F(EventTest, EnterClosesTheLineAndTheNextStartsSixteenLower)
{
    const int i = Register("ab[ENTER]c");
    ASSERT_EQ(i, 0);
    RunToEnd(i);
    EXPECT_EQ(Lines(i), "ab@0|c");
    EXPECT_EQ(Set(i).iyLocal, 16);
    EXPECT_EQ(events.GetLineCount(i), 1);
}

TEST_F(EventTest, RestrictedCountWrapsAfterThatManyLetters)
{
    const int i = Register("abcde");
    events.SetRestrictedCount(i, 4);
    RunToEnd(i);
    EXPECT_EQ(Lines(i), "abcd@0|e");
    // Double-byte letters count their bytes.
    const int j = Register("\xB0\xA1\xB0\xA1x");
    // Two letters of two bytes already make 4, so x wraps. A limit counted in letters would have
    // kept all three on one line.
    events.SetRestrictedCount(j, 4);
    RunToEnd(j);
    EXPECT_EQ(Lines(j), "\xB0\xA1\xB0\xA1@0|x");
}

// A letter costs 10 ms, so two cost 20, which is 4 more than the frame brought; iDelay holds that
// 4. The second frame ends at 4 again, so the overshoot is not charged to it: with only 12 ms to
// spend, two letters would have left 8.
TEST_F(EventTest, SixteenMillisecondFramesTypeTwoLettersAndLeaveFour)
{
    const int i = Register("abcdefgh");
    Frame(i, 16);
    EXPECT_EQ(Lines(i), "ab");
    EXPECT_EQ(Set(i).iDelay, 4);
    Frame(i, 16);
    EXPECT_EQ(Lines(i), "abcd");
    EXPECT_EQ(Set(i).iDelay, 4);
    // A frame of no time runs nothing; a skipped running set starts over at once.
    Frame(i, 0);
    EXPECT_EQ(Lines(i), "abcd");
    events.Skip(i);
    EXPECT_EQ(Set(i).iDelay, -1000);
    // Skip leaves -1000 behind, yet this frame types just two letters. Spent as saved time, it
    // would have run the set to its end.
    Frame(i, 16);
    EXPECT_EQ(Lines(i), "abcdef");
}

TEST_F(EventTest, ClosingColorMakesLettersWhiteAgain)
{
    const int i = Register("[COLOR r;0.5|g;0.5|b;0.5]a[/COLOR]b");
    Frame(i, 10); // COLOR
    Frame(i, 10); // a
    EXPECT_EQ(Lines(i), "a");
    const DWORD dwGrey = Set(i).pCurrentTextLine->GetColor();
    EXPECT_NE(dwGrey, 0xFFFFFFFFu);
    // Half of 255 is 127.5, so the blue byte may come out as 127 or 128; the margin takes both.
    EXPECT_NEAR(int(dwGrey & 0xFF), 128, 1);
    Frame(i, 10); // /COLOR
    Frame(i, 10); // b
    EXPECT_EQ(Lines(i), "ab");
    EXPECT_EQ(Set(i).pCurrentTextLine->GetColor(), 0xFFFFFFFFu);
}

TEST_F(EventTest, VisibleLinesCountAndStart)
{
    const int i = Register("a[ENTER]b[ENTER]");
    RunToEnd(i);
    for (int iCount : {-5, 0, 5, 100})
    {
        events.SetVisibleLineCount(i, iCount);
        EXPECT_EQ(Set(i).iVisibleLineCount, 30) << iCount;
    }
    // The order of the pairs matters. Two lines are closed, so 2 is taken; 3 and -1 then leave
    // that 2 standing, and 0 is taken again.
    for (const auto& [iLine, iExpected] : {std::pair{2, 2}, {3, 2}, {-1, 2}, {0, 0}})
    {
        events.SetVisibleStartLine(i, iLine);
        EXPECT_EQ(events.GetVisibleStartLine(i), iExpected) << iLine;
    }
    // An empty or missing slot answers 0 and takes nothing.
    for (int iIndex : {-1, 1, 99})
    {
        events.SetVisibleStartLine(iIndex, 0);
        EXPECT_EQ(events.GetLineCount(iIndex), 0);
        EXPECT_FALSE(events.IsWait(iIndex));
    }
}

// One [END_CONFIRM_WAIT] in a third set ends the waits of both others and sends CloseSelf to their
// handlers. Each waiting set has a handler of its own so that the calls can be told apart.
TEST_F(EventTest, EndConfirmWaitClosesEverySetsWait)
{
    ASSERT_TRUE(launcher.RunLine("ha = Recorder()\nhb = Recorder()\n"));
    events.SetLeftTimeString("left %d s");
    const int a = Register("[CONFIRM_WAIT timeout;10]");
    const int b = Register("x[CONFIRM_WAIT timeout;20]");
    events.SetEventHandler(a, Object("ha").get());
    events.SetEventHandler(b, Object("hb").get());
    RunToEnd(a);
    RunToEnd(b);
    ASSERT_TRUE(Set(a).kConfirmWait.isOn);
    // The countdown takes the place of the line that was current; the new line is centred.
    Frame(b, 1000);
    EXPECT_EQ(Lines(b), "left 19 s@0|");
    EXPECT_EQ(Set(b).pCurrentTextLine->GetHorizontalAlign(), CGraphicTextInstance::HORIZONTAL_ALIGN_CENTER);
    // 16 for the closed countdown line and 21 for its button.
    EXPECT_EQ(Set(b).iyLocal, 16 + 21);
    // Calls() empties the record as it reads it: hb shows just CloseSelf further down, while ha,
    // first read there, shows both calls. The 2 is the module's BUTTON_TYPE_CANCEL.
    EXPECT_EQ(Calls("hb"), "[('MakeNextButton', 2)]");

    const int c = Register("[END_CONFIRM_WAIT]");
    RunToEnd(c);
    EXPECT_FALSE(Set(a).kConfirmWait.isOn);
    EXPECT_FALSE(Set(b).kConfirmWait.isOn);
    EXPECT_EQ(Set(b).kConfirmWait.pInstance, nullptr);
    EXPECT_EQ(Calls("ha"), "[('MakeNextButton', 2), ('CloseSelf',)]");
    EXPECT_EQ(Calls("hb"), "[('CloseSelf',)]");
    EXPECT_EQ(Calls("h"), "[]");
}

TEST_F(EventTest, QuestButtonsReachTheInterfaceWindow)
{
    SetDefaultCodePage(949);
    const std::string strSpecial = "\xC1\xB6\xB0\xA2\xB3\xAD \xBF\xEB\xC8\xA5\xBC\xAE?....";
    const int i = Register("[QUESTBUTTON icon_type;scroll|icon_name;a.tga|idx;3|name;" + strSpecial +
                           "][QUESTBUTTON idx;4|name;" + strSpecial +
                           "][QUESTBUTTON idx;5|name;Q]"
                           "[QUESTBUTTON icon_type;scroll|icon_name;a.tga|idx;6|name;Q][QUESTBUTTON_CLOSE idx;6]");
    RunToEnd(i);
    // The special name always makes a highlighted button, so button 3 loses the scroll icon it
    // asked for. With an ordinary name the icon decides: 5 has none and goes through RecvQuest, 6
    // passes its type and file to BINARY_RecvQuest.
    EXPECT_EQ(Calls("ui"), "[('BINARY_RecvQuest', 3, '" + strSpecial +
                               "', 'highlight', ''), ('BINARY_RecvQuest', 4, '" + strSpecial +
                               "', 'highlight', ''), ('RecvQuest', 5, 'Q'), ('BINARY_RecvQuest', 6, 'Q', 'scroll', "
                               "'a.tga'), ('BINARY_ClearQuest', 6)]");
}

TEST_F(EventTest, HandlerCommandsAndTheirTuples)
{
    const int i = Register(
        "[QUESTION a;yes|b;no][QUESTION][NEXT][DONE][LEFTIMAGE src;l.tga][TOPIMAGE src;t.tga][BGIMAGE src;b.tga]"
        "[TITLE_IMAGE src;ti.tga][IMAGE x;3|y;4|src;i.tga][WINDOW_SIZE width;300|height;200]"
        "[INSERT_IMAGE image_type;1|idx;7|title;T|desc;D|index;0|total;2]"
        "[INSERT_IMAGE image_name;p.tga|title;T|desc;D|index;1|total;2][INPUT][SETMSGPOS x;1][ADJMSGPOS]");
    RunToEnd(i);
    // A question first announces its number of answers, then hands over each with an index from 0;
    // the empty [QUESTION] calls nothing. DONE makes its button before it calls DoneEvent.
    // INSERT_IMAGE with an image_type becomes an item icon, the type staying text; with an
    // image_name it becomes an image whose title is passed twice.
    EXPECT_EQ(Calls(), "[('MakeQuestion', 2), ('AppendQuestion', 'yes', 0), ('AppendQuestion', 'no', 1), "
                       "('MakeNextButton', 0), ('MakeNextButton', 1), ('DoneEvent',), ('OnLeftImage', 'l.tga'), "
                       "('OnTopImage', 't.tga'), ('OnBackgroundImage', 'b.tga'), ('OnTitleImage', 'ti.tga'), "
                       "('OnImage', 3, 4, 'i.tga'), ('OnSize', 300, 200), ('OnInsertItemIcon', '1', 7, 'T', 'D', 0, "
                       "2), ('OnInsertImage', 'p.tga', 'T', 'T', 'D', 1, 2), ('OnInput',)]");
    // NEXT and DONE: 21 pixels and two button lines each; INPUT closed one line.
    EXPECT_EQ(Set(i).iyLocal, 42 + 16);
    EXPECT_EQ(events.GetLineCount(i), 1 + 4);
}

TEST_F(EventTest, InterfaceCameraAndAtlasCommands)
{
    const int i = Register(
        "[DUNGEON_RESULT killstone_count;1|killmob_count;2|find_hidden;3|hidden_total;4|use_potion;5|is_revived;6|"
        "killallmob;7|total_time;8|bonus_exp;9][SELECT_ITEM]"
        "[SET_CAMERA x;1|y;2|z;3|up;4|view;5|cross;6|rot;7|pitch;8|distance;9]"
        "[BLEND_CAMERA x;-1|y;2|z;3|up;4|view;5|cross;6|rot;7|pitch;8|distance;9|blendtime;500][RESTORE_CAMERA]"
        "[ADDMAPSIGNAL x;100.5|y;200][SETCMAPPOS x;5|y;6][CLEARMAPSIGNAL]");
    RunToEnd(i);
    EXPECT_EQ(Calls("ui"), "[('ShowDungeonResult', 1, 2, 3, 4, 5, 6, 7, 8, 9), ('BINARY_OpenSelectItemWindow',)]");
    // BLEND_CAMERA hands over the same nine numbers as SET_CAMERA, with the blend time as a tenth.
    EXPECT_EQ(m_application.cameras,
              (std::vector<std::string>{"set 1 2 3 4 5 6 7 8 9", "blend -1 2 3 4 5 6 7 8 9 500", "default"}));
    EXPECT_EQ(m_miniMap.calls, (std::vector<std::string>{"signal 100 200", "show", "center 5 6", "clear"}));
    EXPECT_EQ(Calls(), "[]");
}

TEST_F(EventTest, FadesLockUntilTheEventProcessEnds)
{
    const int i = Register("[FADE_OUT speed;0.5]a[WHITE_IN speed;2]b");
    // Half a second is ample for one letter at 10 ms, so the empty line shows that the lock holds
    // the set, not the delay.
    for (int n = 0; n < 5; ++n)
        Frame(i, 100);
    EXPECT_TRUE(Set(i).isLock);
    EXPECT_EQ(Lines(i), "");
    events.EndEventProcess(i);
    // This run types a and stops at the lock of WHITE_IN, so each fade needs its own
    // EndEventProcess.
    RunToEnd(i);
    events.EndEventProcess(i);
    RunToEnd(i);
    EXPECT_EQ(Lines(i), "ab");
    EXPECT_EQ(Calls(), "[('FadeOut', 0.5), ('WhiteIn', 2.0)]");
}

TEST_F(EventTest, TextCommandsDelayWaitClearAndCentre)
{
    const int i = Register("[DELAY value;50]a[/DELAY]b[ENTER]c[WAIT]d[CLEAR]e[TEXT_HORIZONTAL_ALIGN_CENTER]f[ENTER]g"
                           "[SLEEP value;300]h[COLOR256 r;255|g;0|b;51]i");
    Frame(i, 10); // DELAY
    Frame(i, 10); // a
    EXPECT_EQ(Set(i).iLetterSpeed, 50);
    RunToEnd(i);
    EXPECT_EQ(Set(i).iLetterSpeed, 10);
    EXPECT_EQ(Lines(i), "ab@0|c");
    // [ENTER] had moved the next line to 16 and WAIT takes it back to 0, which is why the line
    // closed after CLEAR stands at ef@0 and not ef@16.
    EXPECT_EQ(Set(i).iyLocal, 0); // WAIT
    events.Skip(i);
    RunToEnd(i);
    // CLEAR empties every line and keeps the next-line y; the centred mode centres every new line.
    EXPECT_EQ(Lines(i), "ef@0|ghi");
    EXPECT_EQ(Set(i).ScriptTextLineList.front().ixLocal, 100);
    EXPECT_EQ(Set(i).pCurrentTextLine->GetHorizontalAlign(), CGraphicTextInstance::HORIZONTAL_ALIGN_CENTER);
    // In hex 255, 0 and 51 are FF, 00 and 33; the alpha of FF in front is not named by the
    // command.
    EXPECT_EQ(Set(i).pCurrentTextLine->GetColor(), 0xFFFF0033u);
}

TEST_F(EventTest, ItemAndMonsterNamesAndStrangeCommands)
{
    // Neither object is handed to the engine: [ITEM] and [MOB] look names up in them by
    // themselves, so both must stay alive while the set runs.
    CItemManager items;
    SItemTable table;
    table.dwVnum = 19;
    std::strcpy(table.szLocaleName, "Sword");
    items.MakeItemData(19)->SetItemTableData(&table);
    CPythonNonPlayer nonPlayer;
    std::vector<TMobTable> records;
    std::vector<BYTE> file;
    std::string error;
    ASSERT_TRUE(mobproto::ParseRecords("vnum=101 locale_name=\"Wild Dog\" type=0\n", &records, &error)) << error;
    ASSERT_TRUE(mobproto::WriteMobProto(records, {}, &file, &error)) << error;
    ASSERT_TRUE(nonPlayer.ReadNonPlayerData("mob_proto", file));

    const int i = Register("[ITEM value;19][ITEM value;5][MOB value;101][MOB value;7][BOGUS a;1][/ALSO_BOGUS]");
    // One 10 ms frame brings the whole name, where plain text would have typed a single letter.
    Frame(i, 10);
    EXPECT_EQ(Lines(i), "Sword");
    EXPECT_EQ(Set(i).pCurrentTextLine->GetColor(), 0xFFFF3333u);
    RunToEnd(i);
    EXPECT_EQ(Lines(i), "SwordWild Dog");
    // Names count in full: 5 for Sword and 8 for Wild Dog, its space included. The unknown item 5
    // and monster 7 add nothing.
    EXPECT_EQ(Set(i).iCurrentLetter, 13);
    // An unknown command is logged and passed over; a closing tag is logged without its slash.
    EXPECT_NE(syserr.LogText().find(" !! PARSING ERROR - Strange Command : BOGUS\r\n"), std::string::npos);
    EXPECT_NE(syserr.LogText().find(" !! PARSING ERROR - Strange Command : ALSO_BOGUS\r\n"), std::string::npos);
    items.Destroy();
}

TEST_F(EventTest, InsertTextPlacesTheLine)
{
    const int i = Register("[WAIT]");
    ASSERT_GE(i, 0);
    events.InsertText(i, "abcd", 0);
    events.InsertText(i, "abcd", 100);
    events.UpdateEventSet(i, 10, 50);
    const auto& c_rkLines = Set(i).ScriptTextLineList;
    ASSERT_EQ(c_rkLines.size(), 2u);
    // Centred in the 200-pixel box; the other's middle (32 pixels wide) at 100 - 20.
    EXPECT_EQ(c_rkLines[0].ixLocal, 100);
    EXPECT_EQ(c_rkLines[1].ixLocal + 16, 80);
    EXPECT_EQ(c_rkLines[1].iyLocal, 16);
    // The second line's ixLocal is its left edge: a middle of 80 less half of 32 is 64, counted
    // from the set's x of 10.
    EXPECT_EQ(c_rkLines[1].pInstance->GetPositionX(), 10.0f + 64.0f);
    EXPECT_EQ(c_rkLines[1].pInstance->GetPositionY(), 50.0f + 16.0f);
    EXPECT_EQ(Set(i).pCurrentTextLine->GetPositionY(), 50.0f + 32.0f);
}

TEST_F(EventTest, ArabicCodePageAlignsLinesRight)
{
    SetDefaultCodePage(1256);
    const int i = Register("ab[ENTER]c");
    RunToEnd(i);
    events.InsertText(i, "abcd", 100);
    events.UpdateEventSet(i, 10, 0);
    const auto& c_rkLines = Set(i).ScriptTextLineList;
    ASSERT_EQ(c_rkLines.size(), 2u);
    // Here ixLocal is the right edge of a line, so a plain line sits at the full box width of 200.
    EXPECT_EQ(c_rkLines[0].ixLocal, 200);
    // That is 136, the right edge of a 32-pixel text with its middle at 120. It mirrors the
    // left-to-right case, where the middle was 80: 200 - 80 = 120.
    EXPECT_EQ(c_rkLines[1].ixLocal, 16 - 100 + 20 + 200);
    EXPECT_EQ(Set(i).pCurrentTextLine->GetPositionX(), 210.0f);
}

TEST_F(EventTest, RunCinemaRegistersTheSceneFileInside)
{
    // The temporary stream dies at the end of this statement, which closes the file before the
    // engine opens it.
    std::ofstream("scene.txt") << "scene";
    const int i = Register("[RUN_CINEMA value;scene.txt]ignored");
    ASSERT_GE(i, 0);
    RunToEnd(i);
    EXPECT_EQ(Lines(i), "scene");
    EXPECT_EQ(events.RegisterEventSetFromString("[/RUN_CINEMA value;missing.txt]"), -1);
    // The names leave by a parent step, an absolute path, a drive letter, and a folder entered
    // once and left twice. The empty name is refused with the same log line.
    for (const char* c_szScene : {"../x.txt", "/etc/passwd", "c:x.txt", "a/../../x.txt", ""})
    {
        SCOPED_TRACE(c_szScene);
        EXPECT_EQ(events.RegisterEventSetFromString(std::string("[RUN_CINEMA value;") + c_szScene + "]"), -1);
        EXPECT_TRUE(syserr.Has(std::string("RUN_CINEMA scene \"") + c_szScene + "\" leaves the client folder"));
    }
    EXPECT_EQ(events.RegisterEventSet("missing.txt"), -1);
    EXPECT_EQ(events.RegisterEventSetFromString(""), -1);
    EXPECT_EQ(events.RegisterEventSetFromString("[BROKEN"), -1);
}

TEST_F(EventTest, LeftTimeFormatIsChecked)
{
    const struct
    {
        const char* c_szFormat;
        const char* c_szText;
    } c_aCases[] = {
        {"%d", "5"},  {"%05d|%i", "00005|%i"}, {"%-3i|", "5  |"}, {"%100d", "%100d"}, {"%.2d", "%.2d"}, {"%s", "%s"},
        {"%n", "%n"}, {"%d %d", "5 %d"},       {"%d%%", "5%"},    {"%", "%"},         {"%ld", "%ld"},   {"%x", "%x"},
    };
    // The first %d or %i takes the number, with a flag or small width such as 05 or -3. A second
    // one stays as text, and so do a precision, a width of 100 and other types: with %s or %n,
    // printf would use the number as a pointer. A double percent sign becomes one.
    for (const auto& c_rkCase : c_aCases)
        EXPECT_EQ(FormatCheckedInteger(c_rkCase.c_szFormat, 5), c_rkCase.c_szText) << c_rkCase.c_szFormat;
    EXPECT_EQ(events.GetLeftTimeString(), "\xB3\xB2\xC0\xBA \xBD\xC3\xB0\xA3 : %d\xC3\xCA");

    for (const char* c_szFormat : {"%s", "%n", "%d %d"})
    {
        events.SetLeftTimeString(c_szFormat);
        const int i = Register("x[CONFIRM_WAIT timeout;5]");
        RunToEnd(i);
        Frame(i, 10);
        // The countdown replaced x, so it is the front closed line. The expected text is worked
        // out from the same end time and clock, in whole seconds.
        EXPECT_EQ(Set(i).ScriptTextLineList.front().pInstance->GetValueStringReference(),
                  FormatCheckedInteger(c_szFormat, int(Set(i).kConfirmWait.iEndTime - m_dwNow / 1000)));
        events.ClearEventSet(i);
    }
}

TEST_F(EventTest, ClearAfterConfirmWaitForgetsItsLine)
{
    for (const char* c_szClear : {"[CLEAR]", "[CLEAR_TEXT]"})
    {
        const int i = Register(std::string("x[CONFIRM_WAIT timeout;5]") + c_szClear + "y");
        RunToEnd(i);
        EXPECT_TRUE(Set(i).kConfirmWait.isOn);
        EXPECT_EQ(Set(i).kConfirmWait.pInstance, nullptr);
        // The wait goes on without a line during these frames. A pointer kept from before the
        // clear would write the seconds into a line that is back in the pool and may now hold y.
        for (int n = 0; n < 3; ++n)
            Frame(i, 100);
        EXPECT_EQ(Lines(i), "y");
        events.ClearEventSet(i);
    }
    // Registering again reuses the pooled lines without the old wait.
    const int j = Register("z");
    RunToEnd(j);
    EXPECT_FALSE(Set(j).kConfirmWait.isOn);
}

// Handlers that call back into the engine.
TEST_F(EventTest, HandlerClearsItsOwnSetDuringAQuestion)
{
    // MakeQuestion frees the very set whose command is running. After the call the engine must not
    // touch that set again: no AppendQuestion follows and abc is never typed.
    ASSERT_TRUE(launcher.RunLine("class Clearing(Recorder):\n"
                                 "    def MakeQuestion(self, n):\n"
                                 "        self.calls.append(('MakeQuestion', n))\n"
                                 "        event.ClearEventSet(self.i)\n"
                                 "c = Clearing()\n"));
    const int i = Register("[QUESTION a;1|b;2]abc");
    events.SetEventHandler(i, Object("c").get());
    // The index exists only after registration, and the handler needs it before the first frame
    // runs the command.
    ASSERT_TRUE(launcher.RunLine(("c.i = " + std::to_string(i)).c_str()));
    for (int n = 0; n < 3; ++n)
        Frame(i, 100);
    EXPECT_EQ(events.GetEventSetPtr(i), nullptr);
    EXPECT_EQ(Calls("c"), "[('MakeQuestion', 2)]");
    // The slot is free again.
    EXPECT_EQ(Register("x"), i);
}

TEST_F(EventTest, HandlerReplacingItsSetStopsTheCommand)
{
    // The new set takes the same index and the same handler. Finding the slot filled is therefore
    // not enough: the engine has to notice that it holds a different set, or r would record a
    // DoneEvent too.
    ASSERT_TRUE(launcher.RunLine("class Replacing(Recorder):\n"
                                 "    def MakeNextButton(self, t):\n"
                                 "        self.calls.append(('MakeNextButton', t))\n"
                                 "        event.ClearEventSet(self.i)\n"
                                 "        event.SetEventHandler(event.RegisterEventSetFromString('zz'), self)\n"
                                 "r = Replacing()\n"));
    const int i = Register("[DONE]abc");
    events.SetEventHandler(i, Object("r").get());
    ASSERT_TRUE(launcher.RunLine(("r.i = " + std::to_string(i)).c_str()));
    Frame(i, 100);
    // The new set took the slot; the old command's DoneEvent never reached it.
    EXPECT_EQ(Calls("r"), "[('MakeNextButton', 1)]");
    // The frame had 100 ms to spend, yet none of the rest goes to the new set, which starts typing
    // with a later frame.
    EXPECT_EQ(Lines(i), "");
    RunToEnd(i);
    EXPECT_EQ(Lines(i), "zz");
}

TEST_F(EventTest, HandlerDestroysTheEngineInCloseSelf)
{
    // The command in set c calls CloseSelf for the waiting sets in turn. The first call destroys
    // all sets, c included, and registers a new one at index 0. The walk has to end there, or a
    // second CloseSelf would be recorded.
    ASSERT_TRUE(launcher.RunLine("class Destroying(Recorder):\n"
                                 "    def CloseSelf(self):\n"
                                 "        self.calls.append(('CloseSelf',))\n"
                                 "        event.Destroy()\n"
                                 "        self.again = event.RegisterEventSetFromString('again')\n"
                                 "d = Destroying()\n"));
    const int a = Register("[CONFIRM_WAIT timeout;5]");
    const int b = Register("[CONFIRM_WAIT timeout;5]");
    events.SetEventHandler(a, Object("d").get());
    events.SetEventHandler(b, Object("d").get());
    RunToEnd(a);
    RunToEnd(b);
    const int c = Register("[END_CONFIRM_WAIT]tail");
    events.SetEventHandler(c, Object("d").get());
    // After the first of these frames index 2 no longer exists, so the second one updates a set
    // that is gone.
    Frame(c, 100);
    Frame(c, 100);
    // The first CloseSelf destroyed everything; the set registered during the call lives on.
    EXPECT_EQ(Calls("d"), "[('MakeNextButton', 2), ('MakeNextButton', 2), ('CloseSelf',)]");
    EXPECT_EQ(EvalLong("d.again"), 0);
    RunToEnd(0);
    EXPECT_EQ(Lines(0), "again");
    EXPECT_EQ(events.GetEventSetPtr(1), nullptr);
    events.Destroy();
    EXPECT_EQ(events.GetEventSetPtr(0), nullptr);
}

TEST_F(EventTest, HandlerRegistersTenSetsInOnSize)
{
    // OnSize adds ten sets while the command of set i is still running. The slots live in a vector
    // whose growth can move them, so a reference into it must not be used after a handler call.
    ASSERT_TRUE(
        launcher.RunLine("class Growing(Recorder):\n"
                         "    def OnSize(self, w, h):\n"
                         "        self.made = [event.RegisterEventSetFromString('n%d' % k) for k in range(10)]\n"
                         "g = Growing()\n"));
    const int i = Register("[WINDOW_SIZE width;1|height;2]abc");
    events.SetEventHandler(i, Object("g").get());
    RunToEnd(i);
    EXPECT_EQ(Lines(i), "abc");
    EXPECT_EQ(EvalText("repr(g.made)"), "[1, 2, 3, 4, 5, 6, 7, 8, 9, 10]");
    RunToEnd(10);
    EXPECT_EQ(Lines(10), "n9");
}

TEST_F(EventTest, DroppedHandlerIsNotCalled)
{
    ASSERT_TRUE(launcher.RunLine("gone = Recorder()"));
    const int i = Register("[WINDOW_SIZE width;1|height;2][NEXT]a");
    events.SetEventHandler(i, Object("gone").get());
    // The engine holds the handler by a weak reference and the Object() temporary is already gone,
    // so this drops the last strong one. The commands then call nobody and the text still runs to
    // its end.
    ASSERT_TRUE(launcher.RunLine("del gone"));
    RunToEnd(i);
    EXPECT_EQ(Lines(i), "a");
    // A handler that cannot be referenced weakly is refused with a log line.
    events.SetEventHandler(i, Object("5").get());
    EXPECT_TRUE(syserr.Has("the handler cannot be weakly referenced"));
    events.SetEventHandler(7, Object("h").get());
    EXPECT_TRUE(syserr.Has("CPythonEventManager::SetEventHandler iIndex=7 is out of range"));
}
} // namespace
