// The client program started in client folders that cannot start: each ends with a failure status and a line
// naming what failed; a folder without a pack list still starts and ends normally.
#include "app/application/PythonApplication.h"
#include "app/startup/Startup.h"
#include "foundation/lzo/WordIO.h"
#include "foundation/pack/PackIndex.h"
#include "protocol/stream/PythonNetworkStream.h"
#include "tests/app/DemoLayout.h"
#include "tests/app/DemoServerRunFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualDisplay.h"
#include "tools/packmaker/PackBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <regex>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
using testsupport::ReadFile;
using testsupport::WriteFile;

struct SRun
{
    int iStatus = -1;
    std::string strTerminal; // standard output and error
    std::string strLog;      // "syserr.txt"
    std::string Output() const { return strTerminal + strLog; }
};

// The client may not write its folder. Root writes anywhere: the client then runs as nobody.
constexpr uid_t c_uNobody = 65534;
constexpr int c_iCannotDropRights = 125;

// Runs the client in the folder with its terminal output in a file; a display only when one is named. The environment
// settings come on top of the test's.
SRun RunClient(const std::filesystem::path& c_rFolder, const char* c_szDisplay, const std::vector<std::string>& args,
               bool isReadOnly = false, const std::vector<std::pair<std::string, std::string>>& c_rEnvironment = {})
{
    namespace fs = std::filesystem;
    // The terminal's file lies beside the folder, which the client may not be able to write.
    const fs::path terminal = c_rFolder / "terminal" / "output.txt";
    fs::create_directory(terminal.parent_path());
    WriteFile(terminal, "");
    fs::permissions(terminal.parent_path(), fs::perms::all);
    fs::permissions(terminal, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
    if (isReadOnly)
        fs::permissions(c_rFolder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const pid_t pid = fork();
    if (pid == 0)
    {
        const int fd = open(terminal.c_str(), O_WRONLY | O_TRUNC);
        if (chdir(c_rFolder.c_str()) != 0 || fd < 0)
            _exit(126);
        dup2(fd, 1);
        dup2(fd, 2);
        if (isReadOnly && geteuid() == 0 && (setgid(c_uNobody) != 0 || setuid(c_uNobody) != 0))
            _exit(c_iCannotDropRights);
        unsetenv("WAYLAND_DISPLAY");
        if (c_szDisplay)
        {
            // Only that display: the window system may not fall back to another video driver.
            setenv("DISPLAY", c_szDisplay, 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
        }
        else
            unsetenv("DISPLAY");
        setenv("ALSOFT_DRIVERS", "null", 1);
        for (const auto& [c_rName, c_rValue] : c_rEnvironment)
            setenv(c_rName.c_str(), c_rValue.c_str(), 1);
        setenv("LSAN_OPTIONS", "suppressions=" VESK_SOURCE_ROOT "/tests/lsan.supp:print_suppressions=0", 0);
        std::vector<char*> argv{const_cast<char*>("vesk")};
        for (const std::string& c_rArg : args)
            argv.push_back(const_cast<char*>(c_rArg.c_str()));
        argv.push_back(nullptr);
        execv(VESK_CLIENT_PROGRAM, argv.data());
        _exit(127);
    }
    SRun run;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid)
        run.iStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    fs::permissions(c_rFolder, fs::perms::owner_all);
    run.strTerminal = ReadFile(terminal);
    run.strLog = ReadFile(c_rFolder / "syserr.txt");
    return run;
}

size_t CountLines(const std::string& c_rText)
{
    return size_t(std::count(c_rText.begin(), c_rText.end(), '\n'));
}

// A root pack with a plain index whose count leaves out the last of the files.
void WriteShortRootPack(const std::vector<std::pair<const char*, std::string>>& c_rFiles)
{
    std::filesystem::create_directory("pack");
    WriteFile("pack/Index", "PACK\n");
    packmaker::CPackBuilder builder;
    builder.SetIndexCompressed(false);
    std::string error;
    for (const auto& [c_szName, c_rstrText] : c_rFiles)
        ASSERT_TRUE(
            builder.AddFile(c_szName, {reinterpret_cast<const BYTE*>(c_rstrText.data()), c_rstrText.size()}, 0, &error))
            << error;
    ASSERT_TRUE(builder.Write("pack/root", &error)) << error;
    std::string index = ReadFile("pack/root.vix");
    ASSERT_EQ(size_t(index[8]), c_rFiles.size());
    --index[8];
    WriteFile("pack/root.vix", index);
}

// A root pack holding only the main script, stored compressed.
void WriteRootPack(const std::string& c_rstrScript)
{
    packmaker::CPackBuilder builder;
    std::string error;
    ASSERT_TRUE(builder.AddFile("system.py", {reinterpret_cast<const BYTE*>(c_rstrScript.data()), c_rstrScript.size()},
                                1, &error))
        << error;
    ASSERT_TRUE(builder.Write("pack/root", &error)) << error;
}

enum class ELayout
{
    NoLibraryFolder,
    BadPackList,
    CorruptPackIndex,
    CorruptRootPack,
    CutShortRootPack,
    FailingMainScript,
    NoMainScript,
    NoRootPack,
    NoWindow,
    ShortRootPackCount,
    ShortRootPackCountHidingAModule,
    ShortRootPackCountHidingAFileInAFolder,
    PackFolderWithoutList,
    Runs,
};

void LayOut(ELayout eLayout)
{
    if (eLayout != ELayout::NoLibraryFolder)
        std::filesystem::create_directory("lib");
    const bool isPacked = eLayout == ELayout::CorruptPackIndex || eLayout == ELayout::CorruptRootPack ||
                          eLayout == ELayout::CutShortRootPack || eLayout == ELayout::NoRootPack ||
                          eLayout == ELayout::ShortRootPackCount ||
                          eLayout == ELayout::ShortRootPackCountHidingAModule ||
                          eLayout == ELayout::ShortRootPackCountHidingAFileInAFolder;
    if (eLayout != ELayout::NoMainScript && !isPacked)
        WriteFile("system.py", eLayout == ELayout::FailingMainScript ? "raise ValueError('boom')\n"
                               : eLayout == ELayout::NoWindow        ? "import app\napp.Create('x', 800, 600, 1)\n"
                                                                     : "import dbg\n");
    switch (eLayout)
    {
    case ELayout::BadPackList:
        std::filesystem::create_directory("pack");
        WriteFile("pack/Index", "NOPE\n");
        break;
    case ELayout::CorruptPackIndex:
        std::filesystem::create_directory("pack");
        WriteFile("pack/Index", "PACK\n");
        WriteRootPack("import dbg\n");
        // The compressed block's code, then bytes that decode to nothing.
        WriteFile("pack/root.vix", std::string("TCOZ") + std::string(40, '\x5A'));
        break;
    case ELayout::CorruptRootPack:
    {
        std::filesystem::create_directory("pack");
        WriteFile("pack/Index", "PACK\n");
        WriteRootPack("import dbg\n");
        std::string data = ReadFile("pack/root.vpk");
        data[0] ^= 0x20;
        WriteFile("pack/root.vpk", data);
        break;
    }
    case ELayout::CutShortRootPack:
    {
        std::filesystem::create_directory("pack");
        WriteFile("pack/Index", "PACK\n");
        WriteRootPack("import dbg\n" + std::string(4000, '#') + "\n");
        const std::string data = ReadFile("pack/root.vpk");
        WriteFile("pack/root.vpk", data.substr(0, data.size() / 2));
        break;
    }
    case ELayout::ShortRootPackCount:
        // The main script is the last of three entries, and the index's count says two.
        WriteShortRootPack(
            {{"first.py", "import dbg\n"}, {"second.py", "import dbg\n"}, {"system.py", "import dbg\n"}});
        break;
    case ELayout::ShortRootPackCountHidingAModule:
        // The main script imports a module of the pack, as the scripts do, and the count leaves that one out.
        std::filesystem::copy_file(VESK_SOURCE_ROOT "/data/demo/client/lib/packimport.py", "lib/packimport.py");
        WriteShortRootPack(
            {{"system.py", "import packimport\npackimport.install()\nimport ui\n"}, {"ui.py", "import dbg\n"}});
        break;
    case ELayout::ShortRootPackCountHidingAFileInAFolder:
        // The root pack holds files of folders too; the main script reads one that the count leaves out.
        WriteShortRootPack(
            {{"system.py", "import pack\nif not pack.Get('ui/field.txt'):\n    raise RuntimeError('no field')\n"},
             {"ui/field.txt", "field\n"}});
        break;
    case ELayout::NoRootPack:
        std::filesystem::create_directory("pack");
        WriteFile("pack/Index", "PACK\n");
        break;
    case ELayout::PackFolderWithoutList:
        std::filesystem::create_directory("pack");
        break;
    default:
        break;
    }
}

TEST(ClientExitStatus, EveryStartupFailureEndsNonZeroWithItsReason)
{
    struct SCase
    {
        const char* c_szWhat;
        ELayout eLayout;
        int iStatus;
        const char* c_szLine;
        const char* c_szDisplay = nullptr;
    };
    const SCase c_aCases[] = {
        {"no library folder", ELayout::NoLibraryFolder, 1, "FATAL ERROR!! Python Library file not exist!"},
        {"bad pack list", ELayout::BadPackList, 1,
         "Pack/Index has invalid syntax. First line must be 'PACK' or 'FILE'"},
        {"corrupt pack index", ELayout::CorruptPackIndex, 1,
         "LZObject: sizes do not fit the block (encrypt 1515870810"},
        {"corrupt root pack", ELayout::CorruptRootPack, 1, "Failed to decompress : system.py"},
        {"failing main script", ELayout::FailingMainScript, 1, "RunMain Error"},
        {"no main script", ELayout::NoMainScript, 1, "RunMain Error"},
        // A display nobody serves: no desktop, so no device for the window.
        {"no display", ELayout::NoWindow, 1, "CreateDevice: GraphicDevice create failed", ":4711"},
        {"pack folder without a list", ELayout::PackFolderWithoutList, 0, "FATAL ERROR! File not exist: pack/Index"},
    };
    for (const SCase& c : c_aCases)
    {
        testsupport::TempDir dir;
        LayOut(c.eLayout);
        const SRun run =
            RunClient(dir.Path(), c.c_szDisplay,
                      c.c_szDisplay ? std::vector<std::string>{"--window"} : std::vector<std::string>{"--headless"});
        EXPECT_EQ(run.iStatus, c.iStatus) << c.c_szWhat << "\n" << run.Output();
        EXPECT_NE(run.Output().find(c.c_szLine), std::string::npos) << c.c_szWhat << "\n" << run.Output();
    }
}

// A failure the person at the terminal must hear of is told there once, with its cause, in a few lines, before the
// start-up's own "RunMain Error"; the log keeps it too.
TEST(ClientExitStatus, FailuresAreToldOnTheTerminalOnceWithTheirCause)
{
    struct SCase
    {
        const char* c_szWhat;
        ELayout eLayout;
        const char* c_szCause;
        bool isReadOnly = false;
        // What the log says of it, where that is not the terminal's line; "" where the log keeps silent.
        const char* c_szLogged = nullptr;
    };
    const SCase c_aCases[] = {
        // The pack format's log has no line for a cut entry: the terminal alone hears of it.
        {"a root pack cut short", ELayout::CutShortRootPack,
         "system.py in pack/root.vpk cannot be read: the pack is cut short", false, ""},
        {"a bad entry in the root pack", ELayout::CorruptRootPack, "Pack data file: pack/root.vpk, entry system.py",
         false, "Failed to decompress : system.py"},
        {"no root pack", ELayout::NoRootPack, "pack/root: Pack file does not exist"},
        // A lookup that finds nothing tells nothing of its own: the file, the pack and its count are named.
        {"a root pack index whose count is short", ELayout::ShortRootPackCount,
         "system.py is not found: the index pack/root.vix of the pack pack/root holds it past its count (it lists 2 "
         "entries and holds 3: the count in its header is short)"},
        {"a root pack index whose count leaves out a module", ELayout::ShortRootPackCountHidingAModule,
         "ui.py is not found: the index pack/root.vix of the pack pack/root holds it past its count (it lists 1 "
         "entry and holds 2: the count in its header is short)"},
        {"a root pack index whose count leaves out a file in a folder", ELayout::ShortRootPackCountHidingAFileInAFolder,
         "ui/field.txt is not found: the index pack/root.vix of the pack pack/root holds it past its count (it lists "
         "1 entry and holds 2: the count in its header is short)"},
        // The log keeps the decoder's own lines for an index that does not decode.
        {"a corrupt pack index", ELayout::CorruptPackIndex, "Pack index file cannot be decoded: pack/root.vix", false,
         "LZObject: "},
    };
    for (const SCase& c : c_aCases)
    {
        testsupport::TempDir dir;
        LayOut(c.eLayout);
        const SRun run = RunClient(dir.Path(), nullptr, {"--headless"}, c.isReadOnly);
        if (run.iStatus == c_iCannotDropRights)
            GTEST_SKIP() << "cannot run the client as another user";
        EXPECT_EQ(run.iStatus, 1) << c.c_szWhat << "\n" << run.Output();
        const size_t cause = run.strTerminal.find(c.c_szCause);
        EXPECT_NE(cause, std::string::npos) << c.c_szWhat << "\n" << run.strTerminal;
        EXPECT_EQ(run.strTerminal.find(c.c_szCause, cause + 1), std::string::npos) << c.c_szWhat << " told twice";
        EXPECT_LT(CountLines(run.strTerminal), 10u) << c.c_szWhat << "\n" << run.strTerminal;
        if (c.isReadOnly)
        {
            EXPECT_FALSE(std::filesystem::exists(dir.Path() / "syserr.txt")) << c.c_szWhat;
            continue;
        }
        EXPECT_LT(cause, run.strTerminal.find("RunMain Error")) << c.c_szWhat << "\n" << run.strTerminal;
        if (c.c_szLogged && !c.c_szLogged[0])
        {
            EXPECT_EQ(run.strLog.find(c.c_szCause), std::string::npos) << c.c_szWhat << "\n" << run.strLog;
            continue;
        }
        // In the log as well, ahead of the end of the start-up, which the terminal hears of after it.
        const size_t logged = run.strLog.find(c.c_szLogged ? c.c_szLogged : c.c_szCause);
        EXPECT_NE(logged, std::string::npos) << c.c_szWhat << "\n" << run.strLog;
        EXPECT_LT(logged, run.strLog.find("RunMain Error")) << c.c_szWhat << "\n" << run.strLog;
    }
}

// The demo's screenshot where a file of that name stands: one error line says why, and the run goes on to its end.
TEST(ClientExitStatus, AScreenshotThatCannotBeSavedIsOneErrorLine)
{
    testsupport::TempDir dir;
    testsupport::LayOutDemo();
    WriteFile("screenshot", "in the way");
    const SRun run = RunClient(dir.Path(), nullptr, {"--headless", "--logo", "none", "--frames", "5"});
    EXPECT_EQ(run.iStatus, 0) << run.Output();
    const std::string c_strLine = "demo: screenshot not saved: ";
    const size_t at = run.Output().find(c_strLine);
    EXPECT_NE(at, std::string::npos) << run.Output();
    EXPECT_EQ(run.Output().find(c_strLine, at + 1), std::string::npos) << run.Output();
    EXPECT_EQ(run.Output().find("Traceback"), std::string::npos) << run.Output();
}

// A folder the client cannot write (a read-only install) still plays: one line says that the error lines go to the
// terminal, and every later failure to write there (the screenshot, the configuration) is one line of its own.
TEST(ClientExitStatus, AFolderTheClientCannotWriteStillPlays)
{
    testsupport::TempDir dir;
    testsupport::LayOutDemo();
    const SRun run = RunClient(dir.Path(), nullptr, {"--headless", "--logo", "none", "--frames", "5"}, true);
    if (run.iStatus == c_iCannotDropRights)
        GTEST_SKIP() << "cannot run the client as another user";
    EXPECT_EQ(run.iStatus, 0) << run.strTerminal;
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "syserr.txt"));
    for (const char* c_szLine :
         {"cannot create syserr.txt in this folder: Permission denied; errors go to the terminal",
          "demo: screenshot not saved: ", "the configuration was not saved: tesra2.cfg: "})
    {
        const size_t at = run.strTerminal.find(c_szLine);
        EXPECT_NE(at, std::string::npos) << c_szLine << "\n" << run.strTerminal;
        EXPECT_EQ(run.strTerminal.find(c_szLine, at + 1), std::string::npos) << c_szLine << " told twice";
    }
    EXPECT_EQ(run.strTerminal.find("Traceback"), std::string::npos) << run.strTerminal;
}

// A main script that ends itself with a status other than 0 fails the run without a traceback, and the log names
// the status ahead of the start-up's end: the script told the terminal what it had to. Both lines are the log's
// alone: a folder without a log puts neither on the terminal.
TEST(ClientExitStatus, AMainScriptEndingWithAStatusNamesItInTheLog)
{
    for (const bool isReadOnly : {false, true})
    {
        testsupport::TempDir dir;
        std::filesystem::create_directory("lib");
        WriteFile("system.py", "import sys\nsys.exit(3)\n");
        const SRun run = RunClient(dir.Path(), nullptr, {"--headless"}, isReadOnly);
        if (run.iStatus == c_iCannotDropRights)
            GTEST_SKIP() << "cannot run the client as another user";
        EXPECT_EQ(run.iStatus, 1) << run.Output();
        EXPECT_EQ(run.Output().find("Traceback"), std::string::npos) << run.Output();
        for (const char* c_szLogged : {"system.py ended with status 3", "RunMain Error"})
            EXPECT_EQ(run.strTerminal.find(c_szLogged), std::string::npos) << c_szLogged << "\n" << run.strTerminal;
        if (isReadOnly)
            continue;
        const size_t at = run.strLog.find("system.py ended with status 3\r\n");
        EXPECT_NE(at, std::string::npos) << run.strLog;
        EXPECT_LT(at, run.strLog.find("RunMain Error")) << run.strLog;
    }
}

// A main script whose third frame comes far behind (the loop writes the lag off with a trace in the log).
constexpr const char* c_szLateFrameScript = R"(import app
import time

class Game:
    def __init__(self):
        self.frames = 0
    def Update(self, x, y):
        self.frames += 1
        if self.frames == 3:
            time.sleep(0.8)
        if self.frames == 10:
            app.Exit()
    def Render(self):
        pass

game = Game()
app.SetMouseHandler(game)
app.Create("vesk", 800, 600, 1)
app.Loop()
)";

// The terminal hears sentences: the log's lines keep their stamps, the terminal's (a bad setting told there, and in
// a folder the client cannot write, the error lines) come without. A trace for the log's readers (the frame far
// behind) never reaches the terminal, with the log or without it.
TEST(ClientExitStatus, TheTerminalHearsSentencesAndTheLogKeepsItsStampsAndTraces)
{
    const std::regex c_kStamp(R"(\d{4} \d\d:\d\d:\d{5} :: )");
    for (const bool isReadOnly : {false, true})
    {
        testsupport::TempDir dir;
        std::filesystem::create_directory("lib");
        WriteFile("system.py", c_szLateFrameScript);
        WriteFile("tesra2.cfg", "HEIGHT -5\n");
        const SRun run = RunClient(dir.Path(), nullptr, {"--headless"}, isReadOnly);
        if (run.iStatus == c_iCannotDropRights)
            GTEST_SKIP() << "cannot run the client as another user";
        EXPECT_EQ(run.iStatus, 0) << run.Output();
        std::vector<const char*> told{"tesra2.cfg: HEIGHT -5 "};
        if (isReadOnly)
            told.insert(told.end(), {"cannot create syserr.txt in this folder: Permission denied; errors go to the "
                                     "terminal",
                                     "the configuration was not saved: tesra2.cfg: "});
        for (const char* c_szLine : told)
            EXPECT_NE(("\n" + run.strTerminal).find("\n" + std::string(c_szLine)), std::string::npos)
                << isReadOnly << " " << c_szLine << "\n"
                << run.strTerminal;
        EXPECT_FALSE(std::regex_search(run.strTerminal, c_kStamp)) << isReadOnly << "\n" << run.strTerminal;
        EXPECT_EQ(run.strTerminal.find("FrameSkip"), std::string::npos) << isReadOnly << "\n" << run.strTerminal;
        if (isReadOnly)
            continue;
        for (const char* c_szLine : {"tesra2.cfg: HEIGHT -5 ", "FrameSkip "})
            EXPECT_TRUE(
                std::regex_search(run.strLog, std::regex(R"((^|\n)\d{4} \d\d:\d\d:\d{5} :: )" + std::string(c_szLine))))
                << c_szLine << "\n"
                << run.strLog;
    }
}

// A setting the client cannot use starts it on that setting's default, told in one line on the terminal, and the
// file the client writes at its end holds the value it used: the bad one would fail every later start the same way.
TEST(ClientExitStatus, ABadSettingStartsOnItsDefaultAndIsNotWrittenBack)
{
    struct SCase
    {
        const char* c_szConfig;
        const char* c_szLine;
        // What the file written at the end must hold.
        const char* c_szWritten;
    };
    const SCase c_aCases[] = {
        {"HEIGHT -5\n", "tesra2.cfg: HEIGHT -5 ", "HEIGHT\t\t\t\t\t\t768\r\n"},
        {"WIDTH 20000\n", "tesra2.cfg: WIDTH 20000 ", "WIDTH\t\t\t\t\t\t1024\r\n"},
        {"VOICE_VOLUME -3\n", "tesra2.cfg: VOICE_VOLUME -3 ", "VOICE_VOLUME\t\t\t\t5\r\n"},
        // A size within the range that no device makes (its frame alone would take 1 GiB); the default it makes.
        {"WIDTH 16384\nHEIGHT 16384\n",
         "tesra2.cfg: WIDTH 16384 HEIGHT 16384: ", "WIDTH\t\t\t\t\t\t1024\r\nHEIGHT\t\t\t\t\t\t768\r\n"},
    };
    for (const SCase& c : c_aCases)
    {
        testsupport::TempDir dir;
        LayOut(ELayout::NoWindow);
        WriteFile("tesra2.cfg", c.c_szConfig);
        const SRun run = RunClient(dir.Path(), nullptr, {"--headless"});
        EXPECT_EQ(run.iStatus, 0) << c.c_szConfig << run.Output();
        const size_t at = run.strTerminal.find(c.c_szLine);
        EXPECT_NE(at, std::string::npos) << c.c_szConfig << run.strTerminal;
        EXPECT_EQ(run.strTerminal.find("tesra2.cfg", at + 1), std::string::npos) << c.c_szConfig << run.strTerminal;
        EXPECT_EQ(run.Output().find("Traceback"), std::string::npos) << run.Output();
        EXPECT_NE(ReadFile("tesra2.cfg").find(c.c_szWritten), std::string::npos) << ReadFile("tesra2.cfg");
    }
}

// Off screen there is no desktop and no frame: a windowed size stands as the person set it, untold. A Ctrl-Z in the
// middle of the file ends nothing: the settings after it are used, and all of them are written back at the end.
TEST(ClientExitStatus, OffScreenTheSettingsAPersonSetAreKeptPastACtrlZ)
{
    testsupport::TempDir dir;
    LayOut(ELayout::NoWindow);
    WriteFile("tesra2.cfg",
              "WIDTH 1024\r\nHEIGHT 768\r\nWINDOWED 1\r\n\x1A\r\nSHADOW_LEVEL 2\r\nMUSIC_VOLUME 0.250\r\n");
    const SRun run = RunClient(dir.Path(), nullptr, {});
    EXPECT_EQ(run.iStatus, 0) << run.Output();
    EXPECT_EQ(run.strTerminal.find("tesra2.cfg"), std::string::npos) << run.strTerminal;
    EXPECT_FALSE(std::filesystem::exists("tesra2.cfg.bad"));
    const std::string c_strWritten = ReadFile("tesra2.cfg");
    for (const char* c_szLine : {"WIDTH\t\t\t\t\t\t1024\r\nHEIGHT\t\t\t\t\t\t768\r\n", "WINDOWED\t\t\t\t1\r\n",
                                 "SHADOW_LEVEL\t\t\t2\r\n", "MUSIC_VOLUME\t\t\t\t0.250\r\n"})
        EXPECT_NE(c_strWritten.find(c_szLine), std::string::npos) << c_szLine << "\n" << c_strWritten;
}

// A device that starts at no size (here the driver offers no OpenGL 3.3 core context, as on an old driver or a remote
// X session) says nothing of the person's window size: it stays in the settings file the client writes, and the one
// line on the terminal names the driver's reason, not the size. The main script ends on it, told once: the end of
// the start-up ("RunMain Error") is the log's alone.
TEST(ClientExitStatus, ADeviceThatStartsAtNoSizeKeepsThePersonsSizeAndTellsWhy)
{
    // A screen that holds the person's window: a window's size is bounded by the screen's.
    const testsupport::CVirtualDisplay display("1600x1200x24");
    if (display.Name().empty())
        GTEST_SKIP() << "no Xvfb";
    testsupport::TempDir dir;
    testsupport::LayOutDemo();
    WriteFile("tesra2.cfg", "WIDTH 1280\nHEIGHT 1024\nWINDOWED 1\n");
    const SRun run =
        RunClient(dir.Path(), display.Name().c_str(), {"--window"}, false, {{"MESA_GL_VERSION_OVERRIDE", "3.0"}});
    EXPECT_EQ(run.iStatus, 1) << run.Output();
    EXPECT_NE(ReadFile("tesra2.cfg").find("WIDTH\t\t\t\t\t\t1280\r\nHEIGHT\t\t\t\t\t\t1024\r\n"), std::string::npos)
        << ReadFile("tesra2.cfg");
    const std::string c_strLine =
        "the graphics device cannot start at 1280 x 1024 in a window: no OpenGL 3.3 core context";
    const size_t at = run.strTerminal.find(c_strLine);
    EXPECT_NE(at, std::string::npos) << run.strTerminal;
    EXPECT_EQ(run.strTerminal.find("graphics device", at + c_strLine.size()), std::string::npos) << run.strTerminal;
    for (const char* c_szWrong : {"no device can be made at that size", "1024 x 768", "Traceback", "RunMain Error"})
        EXPECT_EQ(run.strTerminal.find(c_szWrong), std::string::npos) << c_szWrong << "\n" << run.strTerminal;
    EXPECT_NE(run.strLog.find("RunMain Error"), std::string::npos) << run.strLog;
}

// A "tesra2.cfg" of which nothing can be read is named once and kept beside as "tesra2.cfg.bad"; the client starts on
// the defaults and writes them at its end. A second such file is kept beside the first, not over it.
TEST(ClientExitStatus, AnUnreadableSettingsFileIsKeptAsideAndTheDefaultsWritten)
{
    testsupport::TempDir dir;
    LayOut(ELayout::NoWindow);
    std::string noise(3000, '\0');
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 2654435761u) >> 13);
    WriteFile("tesra2.cfg", noise);
    const SRun run = RunClient(dir.Path(), nullptr, {"--headless"});
    EXPECT_EQ(run.iStatus, 0) << run.Output();
    const std::string c_strLine = "tesra2.cfg holds no setting that can be read: kept as tesra2.cfg.bad";
    const size_t at = run.strTerminal.find(c_strLine);
    EXPECT_NE(at, std::string::npos) << run.strTerminal;
    EXPECT_EQ(run.strTerminal.find(c_strLine, at + 1), std::string::npos) << run.strTerminal;
    EXPECT_EQ(ReadFile("tesra2.cfg.bad"), noise);
    EXPECT_EQ(ReadFile("tesra2.cfg").rfind("WIDTH\t\t\t\t\t\t1024\r\nHEIGHT\t\t\t\t\t\t768\r\n", 0), 0u);

    WriteFile("tesra2.cfg", "a second file that is no settings\n");
    const SRun second = RunClient(dir.Path(), nullptr, {"--headless"});
    EXPECT_EQ(second.iStatus, 0) << second.Output();
    EXPECT_NE(second.strTerminal.find("tesra2.cfg holds no setting that can be read: kept as tesra2.cfg.bad.2 "
                                      "(tesra2.cfg.bad holds an earlier one)"),
              std::string::npos)
        << second.strTerminal;
    EXPECT_EQ(ReadFile("tesra2.cfg.bad"), noise);
    EXPECT_EQ(ReadFile("tesra2.cfg.bad.2"), "a second file that is no settings\n");
}

// The scripted visit with nobody at the server's ports tells why on the terminal, not in a traceback.
TEST(ClientExitStatus, AVisitWithoutItsServerTellsItsReasonOnTheTerminal)
{
    testsupport::TempDir dir;
    testsupport::LayOutDemo();
    // A port bound and never listened on: every connection to it is refused.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));
    const SRun run =
        RunClient(dir.Path(), nullptr, {"--headless", "--logo", "none", "--account-port", port, "--game-port", port});
    close(fd);
    EXPECT_EQ(run.iStatus, 1) << run.Output();
    const std::string c_strLine = "demo: the visit did not complete: no connection to the server";
    const size_t at = run.strTerminal.find(c_strLine);
    EXPECT_NE(at, std::string::npos) << run.strTerminal;
    EXPECT_EQ(run.strTerminal.find(c_strLine, at + 1), std::string::npos) << run.strTerminal;
    EXPECT_EQ(run.Output().find("Traceback"), std::string::npos) << run.Output();
}

// Where the map's pack is cut: at a byte count, through the middle of one of its files (found in its index), or in
// its index, whose count then leaves that file out.
struct SMapPackCut
{
    const char* c_szName;
    size_t uBytes;         // 0: through the file below
    const char* c_szEntry; // the end of the file's name in the pack
    const char* c_szReason;
    bool isIndexCountShort = false;
    friend void PrintTo(const SMapPackCut& c_rCut, std::ostream* pOut) { *pOut << c_rCut.c_szName; }
};

// A person plays (headless here: the keys come as the window's messages): types the login, takes the character, and
// the map's pack is cut short. The scripts end as after any game a person leaves; the client ends with a failure
// that names the map, the pack and the reason all the same, however much of the pack is left.
class CutMapPackOwnProcess : public testsupport::DemoServerRunTest, public testing::WithParamInterface<SMapPackCut>
{
protected:
    void OnFrameEnd() override { Play(); }

    // One key a frame: the account, Tab, the password and Enter once the login screen stands; Enter at the select
    // until the character is taken.
    void Play()
    {
        const CPythonApplication* pApplication = GetApplication();
        const CPythonNetworkStream* pStream = CPythonNetworkStream::InstancePtr();
        if (!pApplication || !pStream || ++m_iFrame < 30)
            return;
        const HWND hWnd = pApplication->GetWindowHandle();
        static constexpr char c_szLogin[] = "vesk\tpw\r";
        if (m_uTyped + 1 < sizeof(c_szLogin))
            platform::InjectMessage(hWnd, WM_CHAR, WPARAM(BYTE(c_szLogin[m_uTyped++])), 0);
        else if (pStream->GetPhaseName() == "Select" && m_iFrame % 20 == 0)
            platform::InjectMessage(hWnd, WM_CHAR, VK_RETURN, 0);
    }

    // Moves the file to the end of the pack's index and lowers the count by one: the pack holds it, the count hides
    // it. What the line that tells so says after the file's name; empty when the index has no such file.
    static std::string HideBehindTheCount(const char* c_szEntry)
    {
        const std::string index = ReadFile("pack/demo_field.vix");
        SPackIndexRead kIndex = ReadPackIndex({reinterpret_cast<const BYTE*>(index.data()), index.size()});
        const auto it = std::find_if(kIndex.entries.begin(), kIndex.entries.end(),
                                     [c_szEntry](const auto& c_rEntry)
                                     { return std::string_view(c_rEntry.filename).ends_with(c_szEntry); });
        if (kIndex.error != EPackIndexError::None || it == kIndex.entries.end())
            return {};
        std::rotate(it, it + 1, kIndex.entries.end());
        std::vector<BYTE> plain = WritePlainPackIndex(kIndex.entries);
        const DWORD dwListed = DWORD(kIndex.entries.size() - 1);
        StoreLE32(&plain[8], dwListed);
        WriteFile("pack/demo_field.vix", std::string(plain.begin(), plain.end()));
        return " is not found: the index pack/demo_field.vix of the pack pack/demo_field holds it past its count (it "
               "lists " +
               std::to_string(dwListed) + " entries and holds " + std::to_string(dwListed + 1) +
               ": the count in its header is short)";
    }

    // The byte count that cuts the pack through the middle of the file, 0 when the index has no such file.
    static size_t CutThrough(const char* c_szEntry)
    {
        const std::string index = ReadFile("pack/demo_field.vix");
        const SPackIndexRead c_kIndex = ReadPackIndex({reinterpret_cast<const BYTE*>(index.data()), index.size()});
        const std::string_view c_svEntry = c_szEntry;
        for (const SPackIndexEntry& c_rEntry : c_kIndex.entries)
            if (c_rEntry.filename_crc != 0 && std::string_view(c_rEntry.filename).ends_with(c_svEntry))
                return size_t(c_rEntry.data_position) + std::max<size_t>(1, c_rEntry.data_size / 2);
        return 0;
    }

    int m_iFrame = 0;
    size_t m_uTyped = 0;
};

TEST_P(CutMapPackOwnProcess, EndsTheClientWithAFailureNamingTheMapThePackAndTheReason)
{
    const SMapPackCut& c_rCut = GetParam();
    const std::string c_strPack = "pack/demo_field.vpk";
    std::string strHidden;
    if (c_rCut.isIndexCountShort)
    {
        const std::string c_strWords = HideBehindTheCount(c_rCut.c_szEntry);
        ASSERT_FALSE(c_strWords.empty()) << c_rCut.c_szEntry << " is not in the pack's index";
        // The file as the map asks for it, which the reason begins with.
        const std::string_view c_svReason = c_rCut.c_szReason;
        strHidden = std::string(c_svReason.substr(0, c_svReason.find(' '))) + c_strWords;
    }
    else
    {
        const std::string data = ReadFile(c_strPack);
        ASSERT_GT(data.size(), 1000u);
        const size_t uCut = c_rCut.c_szEntry ? CutThrough(c_rCut.c_szEntry) : c_rCut.uBytes;
        ASSERT_GT(uCut, 0u) << c_rCut.c_szEntry << " is not in the pack's index";
        ASSERT_LT(uCut, data.size());
        WriteFile(c_strPack, data.substr(0, uCut));
    }

    const std::string strCommandLine = "--headless --play --logo none --frames 4000 --account-port " +
                                       std::to_string(m_server.GetAccountPort()) + " --game-port " +
                                       std::to_string(m_server.GetGamePort());
    EXPECT_EQ(WinMain(nullptr, nullptr, strCommandLine.c_str(), 1), 1) << Syserr();
    // It went as far as the map: the person logged in and took the character.
    EXPECT_NE(Syserr().find("CMapManager::LoadMap()"), std::string::npos) << Syserr();
    // A file the count hides is in no pack as far as the lookup goes: the line before says which pack holds it.
    const std::string c_strLine = "the map demo_field" + (strHidden.empty() ? " of " + c_strPack : std::string()) +
                                  " cannot be loaded: " + c_rCut.c_szReason;
    const size_t at = Syserr().find(c_strLine);
    EXPECT_NE(at, std::string::npos) << c_strLine << "\n" << Syserr();
    if (!strHidden.empty())
        EXPECT_LT(Syserr().find(strHidden), at) << strHidden << "\n" << Syserr();
    EXPECT_EQ(Syserr().find("cannot be loaded:", at + c_strLine.size()), std::string::npos) << Syserr();
    EXPECT_TRUE(boxes.empty()) << boxes[0].text;
}

// The pack holds the sectors, then the property and setting files, the atlas, the water, the ground's texture set
// and the trees: a cut anywhere before the trees leaves the map without its property file, its settings or their
// texture set.
INSTANTIATE_TEST_SUITE_P(
    Cuts, CutMapPackOwnProcess,
    testing::Values(
        SMapPackCut{"Bytes300000", 300000, nullptr, "demo_field/MapProperty.txt cannot be read as its property file"},
        SMapPackCut{"Settings", 0, "demo_field/setting.txt", "demo_field/Setting.txt cannot be read as its settings"},
        // What a person met: the settings read without their texture set, and a black world entered.
        SMapPackCut{"Bytes600000", 600000, nullptr, "its texture set textureset/demo_field.txt cannot be loaded"},
        SMapPackCut{"TextureSet", 0, "textureset/demo_field.txt",
                    "its texture set textureset/demo_field.txt cannot be loaded"},
        SMapPackCut{"IndexCountShort", 0, "demo_field/mapproperty.txt",
                    "demo_field/MapProperty.txt cannot be read as its property file", true}),
    [](const testing::TestParamInfo<SMapPackCut>& c_rInfo) { return std::string(c_rInfo.param.c_szName); });
} // namespace
