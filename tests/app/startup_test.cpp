/*
 * Runs the client's start-up from the command line to the main script, inside a folder each test
 * fills with just the files it needs. Most tests call WinMain, Main or PackInitialize and then
 * judge the outcome from what is left behind: "ran.txt" if the script ran, the error log, the
 * message boxes and the count of open timer periods. Smaller tests take the string lookup, the
 * script's command line and the model log by themselves. Much of the state belongs to the process,
 * so a test that starts the client repeatedly has to clear the module registry, the boxes or the
 * chosen values between runs.
 */
#include "app/startup/MainScript.h"
#include "app/startup/PackInitialize.h"
#include "app/startup/Startup.h"
#include "foundation/locale/LocaleService.h"
#include "foundation/locale/StartupStrings.h"
#include "foundation/lzo/LZObject.h"
#include "foundation/pack/VeskPackManager.h"
#include "foundation/settings/ChosenValues.h"
#include "foundation/settings/TextValues.h"
#include "platform/granny/Granny.h"
#include "platform/timer/MultimediaTimer.h"
#include "tests/app/StartupFixture.h"
#include "tests/support/Base64Encode.h"
#include "tests/support/SyserrCapture.h"
#include "tools/packmaker/PackList.h"

#include <gtest/gtest.h>

namespace
{
using testsupport::ReadFile;
using testsupport::WriteFile;

// Writes the text it was given into "ran.txt", so a test sees that the main script ran and with what.
constexpr const char* c_szEchoScript = "open('ran.txt', 'w', encoding='latin-1').write(__COMMAND_LINE__)\n";

class StartupOptionsTest : public testsupport::StartupTest
{
};

TEST_F(StartupOptionsTest, InformationalOptionsWriteTheirFilesAndEndBeforeAnyWindow)
{
    MakeClientFolder(c_szEchoScript);
    const int iClassesBefore = platform::GetRegisterClassCount();
    EXPECT_EQ(WinMain(nullptr, nullptr, "--locale --perforce-revision", 1), 0);
    EXPECT_EQ(ReadFile("locale.txt"), "service[EUROPE] code_page[949]");
    EXPECT_EQ(ReadFile("vesk.version"), "r28249\n");
    EXPECT_FALSE(std::filesystem::exists("ran.txt"));
    // An unchanged count means that no window class was registered, so start-up ended before it
    // came near a window.
    EXPECT_EQ(platform::GetRegisterClassCount(), iClassesBefore);
}

TEST_F(StartupOptionsTest, TimestampIsAPrefixAndLocaleIsExact)
{
    // One command line and what it should leave: whether the script runs, whether "locale.txt" is
    // written and whether a box is shown.
    struct SCase
    {
        const char* c_szCommandLine;
        bool bRuns;
        bool bLocaleFile;
        bool bBox;
    };
    // "/timestampX" still counts as the timestamp option because only its beginning is compared,
    // while "--localeX" is no option at all and the script runs. "x --locale" shows that the
    // option is found after another word.
    for (const SCase& c : {SCase{"/timestampX", false, false, true}, SCase{"/timestamp", false, false, true},
                           SCase{"--localeX", true, false, false}, SCase{"x --locale", false, true, false}})
    {
        SCOPED_TRACE(c.c_szCommandLine);
        MakeClientFolder(c_szEchoScript);
        boxes.clear();
        WinMain(nullptr, nullptr, c.c_szCommandLine, 1);
        EXPECT_EQ(std::filesystem::exists("ran.txt"), c.bRuns);
        EXPECT_EQ(std::filesystem::exists("locale.txt"), c.bLocaleFile);
        EXPECT_EQ(!boxes.empty(), c.bBox);
        // Traces of this case must go, or the next one would find a "ran.txt" it did not write.
        std::filesystem::remove("ran.txt");
        std::filesystem::remove("locale.txt");
        std::filesystem::remove("syserr.txt");
        python::ClearModuleRegistry();
    }
}

TEST_F(StartupOptionsTest, ForceSetLocaleNeedsTwoArguments)
{
    MakeClientFolder(c_szEchoScript);
    WriteFile("tesra2client.dat", "[quor]\nAPP_NAME=Quor Client\n");
    // Only one word follows the option, so start-up stops with exit code 1 and a box, whose
    // caption is the APP_NAME from the file just written.
    EXPECT_EQ(WinMain(nullptr, nullptr, "--force-set-locale de", 1), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Invalid arguments");
    EXPECT_EQ(boxes[0].caption, "Quor Client");
    EXPECT_FALSE(std::filesystem::exists("ran.txt"));
}

TEST_F(StartupOptionsTest, ForcedLocaleDoesNotChangeWhatLocaleWrites)
{
    WriteFile("locale.cfg", "10002 1252 de\n");
    // Both options are given: the forced locale moves the path to "locale/fr", yet the code page
    // reported is still the 1252 read from "locale.cfg".
    WinMain(nullptr, nullptr, "--force-set-locale fr locale/fr --locale", 1);
    EXPECT_EQ(ReadFile("locale.txt"), "service[EUROPE] code_page[1252]");
    EXPECT_STREQ(LocaleService_GetLocalePath(), "locale/fr");
}

class PackListTest : public testsupport::StartupTest
{
protected:
    // Packs one file under "src/<name>" into "pack/<name>". The ASSERT leaves only this helper, so
    // a test goes on after a failed build.
    void BuildPack(const std::string& name, const std::string& file)
    {
        std::filesystem::create_directories("src/" + name);
        WriteFile("src/" + name + "/" + file, "content of " + file);
        std::string error;
        ASSERT_TRUE(packmaker::BuildPackFromList("0 " + file + "\n", "src/" + name, "pack/" + name, &error)) << error;
    }
};

TEST_F(PackListTest, PairsRegisterEachPackWithItsTextureCacheThenTheRoot)
{
    std::filesystem::create_directory("pack");
    BuildPack("b", "b.txt");
    BuildPack("b_texcache", "t.txt");
    BuildPack("root", "r.txt");
    BuildPack("c", "c.txt");
    // The lines after the first word are taken two at a time, and the second of a pair names the
    // pack. "a" and "b" form a pair, so "a" needs no pack of its own; "c" has no partner and is
    // not registered, although its pack was built.
    WriteFile("pack/Index", "PACK\r\na\r\nb\r\nc\r\n");

    ASSERT_TRUE(PackInitialize());
    std::vector<std::string> names;
    for (const auto& [name, pack] : CVeskPackManager::Instance().GetPackMap())
        names.push_back(name);
    // The root pack is not in this map, so its presence is checked through "r.txt" below.
    EXPECT_EQ(names, (std::vector<std::string>{"pack/b", "pack/b_texcache"}));
    EXPECT_TRUE(CVeskPackManager::Instance().GetSearchMode());
    EXPECT_TRUE(CVeskPackManager::Instance().IsExistInPack("r.txt"));
}

TEST_F(PackListTest, BadFirstLineFailsAndMissingListGoesOnWithoutPacks)
{
    std::filesystem::create_directory("pack");
    // The first line has to match exactly: lower case, a leading space, a longer word and an empty
    // file are all refused.
    for (const char* c_szList : {"pack\nx\ny\n", " PACK\n", "PACKS\n", ""})
    {
        WriteFile("pack/Index", c_szList);
        OpenLogFile(false);
        EXPECT_FALSE(PackInitialize()) << c_szList;
        EXPECT_NE(Syserr().find("Pack/Index has invalid syntax. First line must be 'PACK' or 'FILE'"),
                  std::string::npos);
    }
    EXPECT_TRUE(CVeskPackManager::Instance().GetPackMap().empty());

    std::filesystem::remove("pack/Index");
    OpenLogFile(false);
    // Unlike a malformed list, a missing one is reported in a box and in the log but does not
    // fail; the client goes on with the pack search mode off.
    EXPECT_TRUE(PackInitialize());
    EXPECT_TRUE(HasBox("FATAL ERROR! File not exist: pack/Index"));
    EXPECT_NE(Syserr().find("FATAL ERROR! File not exist: pack/Index"), std::string::npos);
    EXPECT_FALSE(CVeskPackManager::Instance().GetSearchMode());
}

TEST_F(PackListTest, FileWordWorksAsPackAndNoFolderMeansPlainFiles)
{
    // There is no "pack" folder at this point, and that alone is no failure.
    EXPECT_TRUE(PackInitialize());
    EXPECT_FALSE(CVeskPackManager::Instance().GetSearchMode());

    std::filesystem::create_directory("pack");
    BuildPack("root", "r.txt");
    // The list has no pairs, so the map stays empty; the search mode is on all the same, with only
    // the root pack built.
    WriteFile("pack/Index", "FILE\n");
    OpenLogFile(true);
    EXPECT_TRUE(PackInitialize());
    EXPECT_TRUE(CVeskPackManager::Instance().GetSearchMode());
    EXPECT_TRUE(CVeskPackManager::Instance().GetPackMap().empty());
    // The notice is the log's own text, in code page 949 bytes.
    EXPECT_NE(ReadFile("log.txt").find(" :: \xbe\xcb\xb8\xb2: \xc6\xd1 \xb8\xf0\xb5\xe5\xc0\xd4\xb4\xcf\xb4\xd9.\r\n"),
              std::string::npos);
}

class StartupStringsTest : public testsupport::StartupTest
{
};

TEST_F(StartupStringsTest, LocaleSectionThenStringTableThenEnglishThenKey)
{
    // The keys are spread so that each lookup below ends at a different step: the locale's
    // section, the table by number, the "en" section, then the key itself. Spaces round the equals
    // sign and the quotes round a value are dropped.
    WriteFile("tesra2client.dat", "[quor]\r\nAPP_NAME = Quor\r\n[en]\r\nAPP_NAME=English\r\nONLY_EN=\"in en\"\r\n");
    EXPECT_EQ(LocaleString_Load(1, "APP_NAME"), "Quor");
    EXPECT_EQ(LocaleString_Load(3, "WARN_BAD_DRIVER"), "IDS_WARN_BAD_DRIVER");
    EXPECT_EQ(LocaleString_Load(99, "ONLY_EN"), "in en");
    EXPECT_EQ(LocaleString_Load(98, "NOWHERE"), "NOWHERE");
    EXPECT_STREQ(LocaleString_GetPossessiveSuffix(), "'s");

    // Looked up anew each time: another locale reads another section.
    LocaleService_ForceSetLocale("de", "LOCALE/de");
    // There is no "de" section, so the table's entry for number 1 is used. The "en" section also
    // has APP_NAME, as "English", which proves that the table comes before it.
    EXPECT_EQ(LocaleString_Load(1, "APP_NAME"), "Vesk");
}

class StartupRunTest : public testsupport::StartupTest
{
};

TEST_F(StartupRunTest, MissingLibraryFolderStopsWithTheBox)
{
    // The script is in place, so the missing library folder is the only thing that can stop the
    // run.
    WriteFile("system.py", c_szEchoScript);
    EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 1);
    EXPECT_TRUE(HasBox("FATAL ERROR!! Python Library file not exist!"));
    EXPECT_FALSE(std::filesystem::exists("ran.txt"));
}

TEST_F(StartupRunTest, MainScriptRunsWithTheModulesAndBothVariables)
{
    // The script imports only three of the ten modules it looks for; the others must already be in
    // sys.modules when it starts.
    MakeClientFolder("import dbg, pack, systemSetting\n"
                     "import sys\n"
                     "open('ran.txt', 'w').write('%d %s' % (__DEBUG__, sorted(m for m in ('dbg', 'pack', 'ime', 'app', "
                     "'wndMgr', 'grp', 'grpImage', 'grpText', 'systemSetting', 'profiler') if m in sys.modules)))\n");
    EXPECT_TRUE(Main(nullptr, "hello"));
    EXPECT_EQ(ReadFile("ran.txt"),
              "0 ['app', 'dbg', 'grp', 'grpImage', 'grpText', 'ime', 'pack', 'profiler', 'systemSetting', 'wndMgr']");
    EXPECT_FALSE(Py_IsInitialized());
    // Zero means that each timer period begun during start-up was ended again, which has to hold
    // on failing paths too.
    EXPECT_EQ(platform::GetActiveTimerPeriodCount(), 0);
    EXPECT_EQ(Syserr(), "");
}

TEST_F(StartupRunTest, FailuresAfterTheInterpreterStartsStillShutDown)
{
    struct SCase
    {
        const char* c_szScript; // null: no "system.py"
        const char* c_szLine;
    };
    for (const SCase& c : {SCase{nullptr, "RunMain Error"}, SCase{"raise ValueError('boom')\n", "RunMain Error"}})
    {
        // On the second turn the folder already exists; create_directory then returns false
        // without an error.
        std::filesystem::create_directory("lib");
        std::filesystem::remove("system.py");
        if (c.c_szScript)
            WriteFile("system.py", c.c_szScript);
        EXPECT_FALSE(Main(nullptr, ""));
        EXPECT_NE(Syserr().find(c.c_szLine), std::string::npos);
        EXPECT_FALSE(Py_IsInitialized());
        EXPECT_EQ(platform::GetActiveTimerPeriodCount(), 0);
        // Main registers its modules on each run, so the registry is emptied before the next case
        // starts the client again.
        python::ClearModuleRegistry();
    }
}

// Walks through the points where Main gives up before the script, in one folder that keeps
// changing. Every stage must leave "ran.txt" absent, so an earlier stage that let the script run
// would be noticed.
TEST_F(StartupRunTest, EarlyStops)
{
    MakeClientFolder(c_szEchoScript);
    // Fails one call only; the later stages get past the timer and stop for their own reasons.
    platform::FailNextTimeGetDevCaps();
    EXPECT_FALSE(Main(nullptr, ""));
    EXPECT_FALSE(std::filesystem::exists("ran.txt"));

    std::filesystem::create_directory("pack");
    WriteFile("pack/Index", "NOPE\n");
    EXPECT_FALSE(Main(nullptr, ""));
    EXPECT_TRUE(HasBox("Pack Initialization failed. Check log.txt file.."));
    EXPECT_FALSE(std::filesystem::exists("ran.txt"));
    EXPECT_EQ(platform::GetActiveTimerPeriodCount(), 0);

    // A waiting patcher: the updater (missing here) is tried and the client does not start.
    std::filesystem::remove_all("pack");
    WriteFile("perf_game_update.txt", "old");
    // Written once and never renewed, this file is what sends this run and the two after it to the
    // updater.
    WriteFile("newpatch.exe", "");
    EXPECT_FALSE(Main(nullptr, ""));
    EXPECT_FALSE(std::filesystem::exists("perf_game_update.txt"));
    EXPECT_FALSE(std::filesystem::exists("ran.txt"));
    EXPECT_NE(Syserr().find("cannot run the updater program patchupdater.exe"), std::string::npos);

    // The updater is started directly, waited for, and the client still does not start.
    WriteFile("patchupdater.exe", "#!/bin/sh\necho \"$0\" > updated.txt\n");
    std::filesystem::permissions("patchupdater.exe", std::filesystem::perms::owner_all);
    EXPECT_FALSE(Main(nullptr, ""));
    EXPECT_EQ(ReadFile("updated.txt"), "./patchupdater.exe\n");
    EXPECT_FALSE(std::filesystem::exists("ran.txt"));

    // A values file beside the client names another updater ("update.sh" in hex).
    WriteFile("update.sh", "#!/bin/sh\necho other > other.txt\n");
    std::filesystem::permissions("update.sh", std::filesystem::perms::owner_all);
    WriteFile("values.cfg", "updater_program = 75 70 64 61 74 65 2e 73 68\n");
    EXPECT_FALSE(Main(nullptr, ""));
    // The chosen values outlive Main, so the other updater's name would otherwise carry over into
    // later tests.
    chosen::ClearValues();
    EXPECT_EQ(ReadFile("other.txt"), "other\n");
}

// The compressed-object codec is made before the packs are read and stays to the process's end, whatever start-up
// did after (here a pack list it refuses).
using StartupCodecOwnProcess = StartupRunTest;
TEST_F(StartupCodecOwnProcess, TheCodecIsMadeBeforeThePacksAndKept)
{
    // The fixture supplies a codec of its own; without dropping it, the check after Main could not
    // tell who made the one it finds.
    DropTestCodec();
    ASSERT_EQ(CLZO::InstancePtr(), nullptr);
    MakeClientFolder(c_szEchoScript);
    std::filesystem::create_directory("pack");
    WriteFile("pack/Index", "NOPE\n");
    // Main fails at the pack list, so a codec found afterwards must have been made before that
    // step and not taken down on the failing path.
    EXPECT_FALSE(Main(nullptr, ""));
    ASSERT_NE(CLZO::InstancePtr(), nullptr);
    EXPECT_TRUE(CLZO::Instance().IsReady());
}

// The old timing file goes when it can; when it cannot, the client starts all the same.
TEST_F(StartupRunTest, AnOldTimingFileThatCannotBeDeletedStaysAndTheClientStarts)
{
    namespace fs = std::filesystem;
    for (const bool isReadOnlyFolder : {false, true})
    {
        SCOPED_TRACE(isReadOnlyFolder ? "a folder the client cannot write" : "a folder of that name");
        // Permissions do not stop root; a folder that is not empty cannot be deleted by anyone.
        if (isReadOnlyFolder && geteuid() == 0)
        {
            std::printf("skipped the read-only folder: root writes into any folder\n");
            continue;
        }
        // Clears the non-empty folder left by the first turn, which is possible because the
        // permissions are given back at the end of each turn.
        fs::remove_all("perf_game_update.txt");
        // The script writes where it still can: a folder of its own inside.
        fs::create_directory("out");
        MakeClientFolder("open('out/ran.txt', 'w').write('ran')\n");
        if (isReadOnlyFolder)
        {
            WriteFile("perf_game_update.txt", "old");
            // Without write permission on the client folder, entries in it can be neither deleted
            // nor created. "out" was made beforehand and keeps its own permissions, so the script
            // can still write there.
            fs::permissions(m_dir.Path(), fs::perms::owner_read | fs::perms::owner_exec);
        }
        else
        {
            fs::create_directory("perf_game_update.txt");
            WriteFile("perf_game_update.txt/old.txt", "old");
        }
        fs::remove("out/ran.txt");
        // EXPECT rather than ASSERT, so that the permissions are restored below even when Main
        // fails; otherwise the temporary folder could not be emptied.
        EXPECT_TRUE(Main(nullptr, ""));
        fs::permissions(m_dir.Path(), fs::perms::owner_all);
        EXPECT_EQ(ReadFile("out/ran.txt"), "ran");
        EXPECT_TRUE(fs::exists("perf_game_update.txt"));
        python::ClearModuleRegistry();
    }
}

TEST(ScriptCommandLine, EncodedAndPlainForms)
{
    const std::string secret = "user:pass!word";
    const std::string encoded = testsupport::EncodeCommandLineToken(secret, chosen::GetBase64XorOffset());
    struct SCase
    {
        std::string in;
        std::string out;
    };
    // A token is decoded only in "-cs" with exactly two words after it; a further word leaves the
    // line as it is. "-ncs" with two or three words becomes "-cs" with its token not decoded, and
    // the double space in "-ncs 1  2 3" shrinks to one because the words are joined anew. With a
    // single word it stays "-ncs".
    const SCase cases[] = {
        {"-cs 1 " + encoded, "-cs 1 " + secret},
        {"-cs 1 " + encoded + " 4", "-cs 1 " + encoded + " 4"},
        {"-ncs 1 " + encoded, "-cs 1 " + encoded},
        {"-ncs 1  2 3", "-cs 1 2 3"},
        {"-ncs 1", "-ncs 1"},
        {"plain \"quoted\" \\n", "plain \"quoted\" \\n"},
        {"", ""},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(MakeScriptCommandLine(c.in.c_str()), c.out) << c.in;
}

TEST_F(StartupRunTest, CommandLineArrivesAsAValueAndTheSecretIsNeverLogged)
{
    MakeClientFolder(c_szEchoScript);
    // Quotes and a backslash sequence would end or change a string literal if the line were pasted
    // into script source. Arriving as a value, it is written back byte for byte, and the open()
    // inside it is never run.
    const char* c_szQuoted = "a\" ; open('pwned.txt','w') ; \"b \\x41";
    EXPECT_TRUE(Main(nullptr, c_szQuoted));
    EXPECT_EQ(ReadFile("ran.txt"), c_szQuoted);
    EXPECT_FALSE(std::filesystem::exists("pwned.txt"));
    python::ClearModuleRegistry();

    const std::string secret = "s3cret-token";
    const std::string line = "-cs 7 " + testsupport::EncodeCommandLineToken(secret, chosen::GetBase64XorOffset());
    // The script writes the decoded line first and then raises, so the failure is logged while the
    // secret is in the script's hands.
    WriteFile("system.py", std::string(c_szEchoScript) + "raise RuntimeError('after')\n");
    EXPECT_FALSE(Main(nullptr, line.c_str()));
    EXPECT_EQ(ReadFile("ran.txt"), "-cs 7 " + secret);
    EXPECT_EQ(Syserr().find(secret), std::string::npos);
    for (const auto& box : boxes)
        EXPECT_EQ(box.text.find(secret), std::string::npos);
}
} // namespace

namespace
{
TEST_F(StartupRunTest, PauseWaitsForALineOnStandardInput)
{
    MakeClientFolder(c_szEchoScript);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const int savedStdin = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    // Six bytes fit in the pipe's buffer, so the write finishes before anyone reads. Closing the
    // write end afterwards lets a reader that wants more see the end of input and not hang.
    ASSERT_EQ(write(fds[1], "x\nrest", 6), 6);
    close(fds[1]);

    EXPECT_TRUE(Main(nullptr, "--pause-before-create-window"));
    EXPECT_EQ(ReadFile("ran.txt"), "--pause-before-create-window");
    // One line was taken, no more.
    EXPECT_EQ(std::getchar(), 'r');

    // Puts the real standard input back for later tests; clearerr drops an end-of-file mark that
    // the pipe may have left on the stream.
    dup2(savedStdin, STDIN_FILENO);
    close(savedStdin);
    clearerr(stdin);
}
} // namespace

TEST(StartupTimerAndModelLog, RefusedModelFileReachesSyserr)
{
    testsupport::TempDir dir;
    testsupport::SyserrCapture syserr;
    // Called directly, without Main, so nothing else undoes it: the two calls after the read
    // remove the log callback and end the timer period that was begun here.
    ASSERT_TRUE(SetupTimerAndGrannyLog());
    // The text is long enough to be read as a header, so the refusal comes from the magic check
    // and not from the size.
    const char bytes[] = "not a model file at all, and long enough for a header........................";
    EXPECT_EQ(GrannyReadEntireFileFromMemory(granny_int32(sizeof(bytes)), bytes), nullptr);
    GrannySetLogCallback(nullptr);
    timeEndPeriod(1);
    EXPECT_TRUE(syserr.Has("GRANNY: GrannyReadEntireFileFromMemory: file refused: not a model container (magic)"))
        << syserr.Text();
}
