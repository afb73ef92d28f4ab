// The client program started in client folders that cannot start: each ends with a failure status and a line
// naming what failed; a folder without a pack list still starts and ends normally.
#include "tests/support/TempDir.h"
#include "tools/packmaker/PackBuilder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
using testsupport::ReadFile;
using testsupport::WriteFile;

struct SRun
{
    int iStatus = -1;
    std::string strOutput; // the terminal's and "syserr.txt"
};

// Runs the client in the folder with its terminal output in a file; a display only when one is named.
SRun RunClient(const std::filesystem::path& c_rFolder, const char* c_szDisplay, const std::vector<std::string>& args)
{
    const pid_t pid = fork();
    if (pid == 0)
    {
        if (chdir(c_rFolder.c_str()) != 0)
            _exit(126);
        const int fd = open("terminal.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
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
    run.strOutput = ReadFile(c_rFolder / "terminal.txt") + ReadFile(c_rFolder / "syserr.txt");
    return run;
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
    FailingMainScript,
    NoMainScript,
    NoWindow,
    PackFolderWithoutList,
};

void LayOut(ELayout eLayout)
{
    if (eLayout != ELayout::NoLibraryFolder)
        std::filesystem::create_directory("lib");
    if (eLayout != ELayout::NoMainScript && eLayout != ELayout::CorruptPackIndex && eLayout != ELayout::CorruptRootPack)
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
        EXPECT_EQ(run.iStatus, c.iStatus) << c.c_szWhat << "\n" << run.strOutput;
        EXPECT_NE(run.strOutput.find(c.c_szLine), std::string::npos) << c.c_szWhat << "\n" << run.strOutput;
    }
}
} // namespace
