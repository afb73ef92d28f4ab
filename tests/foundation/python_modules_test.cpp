/*
 * Checks the dbg, profiler and pack modules offered to scripts, and the registry that creates
 * modules at start-up. The module tests run script lines in the fixture's interpreter and compare
 * values, message boxes, the error file and the sender's text. The registry serves the whole
 * process and is filled before the interpreter starts, so its creation test does without the
 * fixture and clears the registry before and after.
 */
#include "tests/foundation/PythonFixture.h"

using python::PyObjectPtr;
using testsupport::PythonTest;
using testsupport::WriteFile;

TEST_F(PythonTest, DbgWritesTextVerbatim)
{
    // The percent signs must come through untouched; used as a format, the text would call for
    // arguments that are not there.
    ASSERT_TRUE(launcher.RunLine("import dbg\ndbg.TraceError('%d %s')"));
    EXPECT_NE(ErrorLog().find(":: %d %s\r\n"), std::string::npos);
}

TEST_F(PythonTest, DbgLogBoxCaption)
{
    ASSERT_TRUE(launcher.RunLine("import dbg\ndbg.LogBox('one')\ndbg.LogBox('two', 'Title')\ndbg.LogBox('three', 5)"));
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].caption, "LOG");
    EXPECT_EQ(boxes[0].text, "one");
    EXPECT_EQ(boxes[1].caption, "Title");
    // A caption that is not text falls back to the default instead of raising.
    EXPECT_EQ(boxes[2].caption, "LOG");
}

TEST_F(PythonTest, DbgAndProfilerIgnoreBadArguments)
{
    testsupport::CountingSender sender;
    SetExceptionSender(&sender);
    ASSERT_TRUE(launcher.RunLine("import dbg, profiler"));
    // Bad calls have to give None rather than raise. The last two are valid calls, which give None
    // as well.
    ExpectNone({"dbg.LogBox()", "dbg.LogBox(1)", "dbg.Trace()", "dbg.Tracen(None)", "dbg.TraceError()",
                "dbg.TraceError(3.5)", "dbg.RegisterExceptionString([])", "profiler.Push()", "profiler.Pop(7)",
                "profiler.Push('section')", "profiler.Pop('section')"});
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(ErrorLog(), "");
    EXPECT_EQ(sender.GetExceptionString(), "");
}

TEST_F(PythonTest, DbgRegisterExceptionStringAppendsToTheSender)
{
    // Text registered without a sender is dropped, not kept for later: the sender below ends up
    // with ab alone.
    ASSERT_TRUE(launcher.RunLine("import dbg\ndbg.RegisterExceptionString('no sender yet')"));
    testsupport::CountingSender sender;
    SetExceptionSender(&sender);
    ASSERT_TRUE(launcher.RunLine("dbg.RegisterExceptionString('a')\ndbg.RegisterExceptionString('b')"));
    EXPECT_EQ(sender.GetExceptionString(), "ab");
    EXPECT_TRUE(sender.sent.empty());
}

TEST_F(PythonTest, PackExistAndGet)
{
    WriteFile("a.py", "x = 1\r\n");
    // The bytes 80 and FF are not valid UTF-8, so they show that Get returns the file's bytes
    // undecoded.
    WriteFile("notes.TXT", "\x80\xFFnotes");
    WriteFile("a.dds", "DDS ");
    ASSERT_TRUE(launcher.RunLine("import pack"));
    EXPECT_EQ(EvalLong("pack.Exist('a.py')"), 1);
    EXPECT_EQ(EvalLong("pack.Exist('a.dds')"), 1);
    EXPECT_EQ(EvalLong("pack.Exist('missing.py')"), 0);
    EXPECT_EQ(EvalLong("pack.Get('a.PY') == b'x = 1\\r\\n'"), 1);
    EXPECT_EQ(EvalLong("pack.Get('notes.TXT') == b'\\x80\\xffnotes'"), 1);

    // Exist finds a.dds, but Get still gives None for it, so being there is not enough to be read.
    ExpectNone({"pack.Get('a.dds')", "pack.Get('missing.py')", "pack.Get(5)", "pack.Exist()", "pack.Get('a')"});
}

TEST_F(PythonTest, PackNamesStayInsideTheClientFolder)
{
    std::filesystem::create_directory("sub");
    WriteFile("sub/b.py", "b");
    WriteFile("top.py", "top");
    ASSERT_TRUE(launcher.RunLine("import pack, os"));
    EXPECT_EQ(EvalLong("pack.Get('sub/b.py') == b'b'"), 1);
    EXPECT_EQ(EvalLong("pack.Exist('sub\\\\b.py')"), 1);
    // The path leads back to top.py inside the folder, but a name with a parent step is refused
    // all the same.
    EXPECT_EQ(EvalLong("pack.Exist('sub/../top.py')"), 0);
    EXPECT_EQ(EvalLong("pack.Get('sub/../top.py') is None"), 1);
    EXPECT_EQ(EvalLong("pack.Get(os.path.abspath('top.py')) is None"), 1);
    // A C string would end at the NUL and open top.py, although the whole name ends in .txt.
    EXPECT_EQ(EvalLong("pack.Get('top.py\\0.txt') is None"), 1);
}

TEST(PythonModuleRegistry, CreatesRegisteredModulesInStartUpOrder)
{
    ASSERT_FALSE(Py_IsInitialized());
    python::ClearModuleRegistry();

    static std::vector<std::string> s_created;
    // A Python module keeps pointing at its method table, so the table has to outlive the
    // interpreter, as static storage does.
    static PyMethodDef s_noMethods[] = {{nullptr, nullptr, 0, nullptr}};
    static const SPythonIntConstant s_constants[] = {{"GUILD_MEMBER_MAX", 32}, {"NEGATIVE", -4}};
    const auto record = [](PyObject* poModule)
    {
        s_created.push_back(PyModule_GetName(poModule));
        return true;
    };
    EXPECT_TRUE(python::RegisterModule({"guild", s_noMethods, s_constants, record}));
    EXPECT_TRUE(python::RegisterModule({"wndMgr", s_noMethods, {}, record}));
    EXPECT_TRUE(python::RegisterModule({"pack", s_noMethods, {}, record}));
    EXPECT_FALSE(python::RegisterModule({"pack", s_noMethods}));
    EXPECT_FALSE(python::RegisterModule({"wndmgr", s_noMethods}));
    EXPECT_FALSE(python::IsModuleRegistered("net"));

    {
        CPythonLauncher launcher;
        ASSERT_TRUE(launcher.Create("vesk.python"));
        EXPECT_EQ(python::InitializeModules(), 3u);
        // Registered as guild, wndMgr, pack but created as pack, wndMgr, guild: the fixed start-up
        // order decides, not the order of registration.
        EXPECT_EQ(s_created, (std::vector<std::string>{"pack", "wndMgr", "guild"}));
        EXPECT_TRUE(launcher.RunLine("import guild\nassert guild.GUILD_MEMBER_MAX == 32 and guild.NEGATIVE == -4"));
        EXPECT_TRUE(launcher.RunLine("import sys\nassert 'net' not in sys.modules"));
        // The registry cannot change under a running interpreter.
        python::ClearModuleRegistry();
        EXPECT_TRUE(python::IsModuleRegistered("guild"));
    }
    // The launcher's block has ended and the interpreter with it, so clearing works again.
    python::ClearModuleRegistry();
    EXPECT_FALSE(python::IsModuleRegistered("guild"));
}

TEST(PythonModuleRegistry, OrderHoldsTheThirtyThreeModules)
{
    // An entry added or lost near the front would move dbg or profiler away from its index.
    EXPECT_EQ(python::c_astrModuleOrder.front(), "pack");
    EXPECT_EQ(python::c_astrModuleOrder[1], "dbg");
    EXPECT_EQ(python::c_astrModuleOrder[19], "profiler");
    EXPECT_EQ(python::c_astrModuleOrder.back(), "ServerStateChecker");
}
