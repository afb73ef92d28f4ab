/*
 * Checks the interpreter's life and the ways of running script text: a line, a file on disk and
 * text in memory. The life tests take their own launcher through Create and its end, while the
 * others use the one the fixture has ready. A failing script shows its traceback in a message box,
 * which the fixture collects in boxes, and leaves no Python error pending, so the next script can
 * run. The output tests compare what print and sys.stderr write to the terminal and to the error
 * file.
 */
#include "tests/foundation/PythonFixture.h"

#include "foundation/python/PythonObjectRef.h"

#include <cstdio>
#include <fcntl.h>
#include <regex>
#include <sstream>
#include <unistd.h>

using testsupport::PythonTest;
using testsupport::WriteFile;

TEST(PythonLauncherLife, StartsAndStopsTwiceInOneProcess)
{
    // The second round shows that Clear leaves nothing behind that would stop a new launcher from
    // starting in the same process.
    for (int round = 0; round < 2; ++round)
    {
        CPythonLauncher launcher;
        ASSERT_TRUE(launcher.Create("vesk.python"));
        // TRUE and FALSE are not Python's own names; the start-up has to define them for the
        // scripts.
        EXPECT_TRUE(launcher.RunLine("assert TRUE == 1 and FALSE == 0\nimport os, traceback"));
        EXPECT_EQ(CPythonLauncher::InstancePtr(), &launcher);
        // A second start while one runs is refused.
        EXPECT_FALSE(launcher.Create("vesk.python"));
        launcher.Clear();
        EXPECT_FALSE(Py_IsInitialized());
    }
}

TEST(PythonLauncherLife, HeldScriptObjectsAreDroppedBeforeTheInterpreterStops)
{
    // Declared outside the launcher's block so that it outlives the interpreter. Releasing a
    // Python object after the interpreter has stopped is too late, so the stop itself has to empty
    // the holder.
    CPythonObjectRef handler;
    {
        CPythonLauncher launcher;
        ASSERT_TRUE(launcher.Create("vesk.python"));
        ASSERT_TRUE(launcher.RunLine("class Handler:\n    pass\nhandler = Handler()"));
        handler.Set(PyDict_GetItemString(launcher.GetMainDictionary(), "handler"));
        // One reference is the main dictionary's and the other the holder's, since Set takes its
        // own on top of the borrowed one.
        EXPECT_EQ(Py_REFCNT(handler.Get()), 2);
    }
    EXPECT_EQ(handler.Get(), nullptr);
}

TEST(PythonLauncherLife, LibraryFolderComesFirstOnThePath)
{
    testsupport::TempDir dir;
    std::filesystem::create_directory("lib");
    WriteFile("lib/vesk_lib_probe.py", "VALUE = 7\n");
    CPythonLauncher::SetLibraryFolder("lib");
    CPythonLauncher launcher;
    ASSERT_TRUE(launcher.Create("vesk.python"));
    // The setting is static and would carry over to later tests. The running interpreter keeps the
    // path it was started with, as the import below shows.
    CPythonLauncher::SetLibraryFolder(nullptr);
    EXPECT_TRUE(launcher.RunLine("import vesk_lib_probe\nassert vesk_lib_probe.VALUE == 7"));
    // The standard library still comes from the installation.
    EXPECT_TRUE(launcher.RunLine("import json, traceback"));
}

TEST_F(PythonTest, FailingLineShowsTheErrorButNeverReachesTheSender)
{
    testsupport::CountingSender sender;
    SetExceptionSender(&sender);
    EXPECT_FALSE(launcher.RunLine("x = undefined_name"));
    EXPECT_FALSE(PyErr_Occurred());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "LOG");
    // With position 0, rfind can match only at the very start, so this checks how the box begins.
    EXPECT_EQ(boxes[0].text.rfind("Traceback:\n\n", 0), 0u);
    EXPECT_NE(boxes[0].text.find("File \"<string>\", line 1"), std::string::npos);
    EXPECT_NE(boxes[0].text.find("Error: name 'undefined_name' is not defined\n"), std::string::npos);
    EXPECT_TRUE(sender.sent.empty());
    EXPECT_TRUE(launcher.RunLine("y = 1"));
}

// The scripts' print never raises on a character, whatever the locale: the page's characters reach the terminal as
// UTF-8 and the error file as the page's bytes, one the page lacks as "?", an escaped byte as it came.
TEST_F(PythonTest, TheScriptsOutputTakesAnyTextInTheCodePage)
{
    // Text still waiting in stdio's buffer would otherwise land in out.txt once the descriptor is
    // switched.
    std::fflush(stdout);
    // The switch is made on the descriptor, so writes that go around stdio are caught too. The
    // duplicate is what restores the old output afterwards.
    const int saved = dup(STDOUT_FILENO);
    const int file = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(dup2(file, STDOUT_FILENO), 0);
    close(file);
    const bool isRun = launcher.RunLine("import sys\n"
                                        "print('Gr\\u00fc\\u00dfe \\ud55c\\uae00')\n"
                                        "sys.stdout.write(b'\\xc7\\xd1'.decode('cp949') + '\\n')\n"
                                        "sys.stderr.write('Gr\\u00fc\\u00dfe \\ud55c x\\udcc7\\udcd1\\n')\n"
                                        "sys.stdout.flush()\n"
                                        "assert sys.stdout.encoding == 'cp949'\n");
    // Flushed while the descriptor still points at the file, or the last text would go to the old
    // output.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_TRUE(isRun) << ErrorLog();
    // The u with umlaut is not in code page 949 and becomes a question mark. Sharp s is in it, and
    // shows as C3 9F in UTF-8 here and as A9 AC in the error file. The decoded pair C7 D1 comes
    // out as ED 95 9C.
    EXPECT_EQ(testsupport::ReadFile("out.txt"), "Gr?\xC3\x9F"
                                                "e \xED\x95\x9C\xEA\xB8\x80\n\xED\x95\x9C\n");
    // The escaped characters DCC7 and DCD1 carry the bytes C7 and D1 and are written back as those
    // bytes. The line feed becomes a carriage return and a line feed.
    EXPECT_NE(ErrorLog().find("Gr?\xA9\xAC"
                              "e \xC7\xD1 x\xC7\xD1\r\n"),
              std::string::npos)
        << ErrorLog();
}

// A traceback and a line printed in pieces: each line of the error file starts with its stamp.
TEST_F(PythonTest, EveryLineTheScriptsWriteToTheErrorFileIsStamped)
{
    ASSERT_TRUE(launcher.RunLine("import sys, traceback\n"
                                 "print('one', 'line', file=sys.stderr)\n"
                                 "try:\n"
                                 "    raise ValueError('boom')\n"
                                 "except ValueError:\n"
                                 "    traceback.print_exc()\n"));
    const std::string log = ErrorLog();
    // print writes the words, the space and the line end separately, yet they have to form one
    // line under one stamp.
    EXPECT_NE(log.find(":: one line\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(":: ValueError: boom\r\n"), std::string::npos) << log;
    // getline cuts at the line feed, so the carriage return stays on each line and the pattern
    // asks for it.
    const std::regex stamp(R"(\d{4} \d{2}:\d{2}:\d{5} :: .*\r)");
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(std::regex_match(line, stamp)) << line;
}

TEST_F(PythonTest, RunFileRunsACrLfScriptFromTheDisk)
{
    WriteFile("a.py", "import sys\r\nx = 1\r\nif x:\r\n    y = 'two'\r\n");
    EXPECT_TRUE(launcher.RunFile("a.py"));
    EXPECT_EQ(EvalText("y"), "two");
    EXPECT_TRUE(boxes.empty());

    WriteFile("empty.py", "");
    // An empty file is a failure like a missing one, and neither shows a box.
    EXPECT_FALSE(launcher.RunFile("empty.py"));
    EXPECT_FALSE(launcher.RunFile("missing.py"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PythonTest, ScriptTextIsReadOnceAsATripleQuotedLiteral)
{
    // The literal turns the two backslashes into one, so the script sees a tab escape.
    const std::string text = R"(n = len("\\t"))";
    EXPECT_TRUE(launcher.RunMemoryTextFile("esc.py", text.size(), text.data()));
    // A tab is one character. Taken as it stands, the text would measure a backslash and a t and
    // give 2.
    EXPECT_EQ(EvalLong("n"), 1);
}

TEST_F(PythonTest, ScriptWithThreeQuotesFailsCleanly)
{
    // The text is placed in a triple-quoted literal, so three quotes inside it end the literal
    // early and the rest does not compile.
    const std::string text = "s = '''inner'''\n";
    EXPECT_FALSE(launcher.RunMemoryTextFile("quotes.py", text.size(), text.data()));
    EXPECT_FALSE(PyErr_Occurred());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("Error: "), std::string::npos);
    EXPECT_TRUE(launcher.RunLine("ok = 1"));
}

TEST_F(PythonTest, FileNameIsAValueNotCode)
{
    const std::string text = "def f():\n    raise ValueError('boom')\nf()\n";
    // Pasted into source text, this name would close its quotes and import os. It has to reach the
    // traceback unchanged, with no os among the globals.
    const char* c_szName = "it's', 'exec')); import os; ('.py";
    EXPECT_FALSE(launcher.RunMemoryTextFile(c_szName, text.size(), text.data()));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(std::string("File \"") + c_szName + "\", line 2, in f"), std::string::npos);
    EXPECT_NE(boxes[0].text.find("Error: boom"), std::string::npos);
    EXPECT_EQ(EvalLong("'os' in globals()"), 0);
}

TEST_F(PythonTest, NulInsideScriptTextFailsCleanly)
{
    // The length keeps the NUL and what follows: five characters, the NUL and six more make 12.
    // Without it the string would end at the NUL.
    const std::string text("x = 1\0y = 2\n", 12);
    EXPECT_FALSE(launcher.RunMemoryTextFile("nul.py", text.size(), text.data()));
    EXPECT_FALSE(PyErr_Occurred());
    EXPECT_EQ(boxes.size(), 1u);
}

// A main script that ends itself has told its reason: no traceback box, and its status decides the result.
TEST_F(PythonTest, AScriptEndingItselfShowsNoTracebackAndItsStatusDecides)
{
    // No status and 0 are success; 1, 2 and a text are failure. Raising SystemExit directly counts
    // as an ending too.
    const std::pair<const char*, bool> c_aCases[] = {
        {"import sys\nsys.exit()\n", true},   {"import sys\nsys.exit(0)\n", true},
        {"import sys\nsys.exit(1)\n", false}, {"import sys\nsys.exit('the reason')\n", false},
        {"raise SystemExit(2)\n", false},
    };
    for (const auto& [c_szText, isSuccess] : c_aCases)
    {
        const std::string text = c_szText;
        EXPECT_EQ(launcher.RunMemoryTextFile("end.py", text.size(), text.data()), isSuccess) << c_szText;
        EXPECT_FALSE(PyErr_Occurred()) << c_szText;
        // The streamed boxes[0] is evaluated only when the check fails, and then boxes has an
        // entry.
        EXPECT_TRUE(boxes.empty()) << c_szText << boxes[0].text;
        EXPECT_TRUE(launcher.HasScriptEndedItself()) << c_szText;
    }
    EXPECT_TRUE(launcher.RunLine("ok = 1"));
    // A script that fails has told nothing: the start-up's end is for the terminal as well.
    const std::string failing = "raise ValueError('boom')\n";
    EXPECT_FALSE(launcher.RunMemoryTextFile("fail.py", failing.size(), failing.data()));
    // The answer was true after the loop and must not stick to a later script that fails.
    EXPECT_FALSE(launcher.HasScriptEndedItself());
}
