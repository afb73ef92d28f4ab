#include "foundation/log/Debug.h"
#include "foundation/log/LogFile.h"
#include "foundation/timer/Timer.h"
#include "platform/Clock.h"
#include "platform/ErrorText.h"
#include "platform/MessageBox.h"
#include "platform/Terminal.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
SYSTEMTIME LocalTime(WORD wMinute, WORD wSecond, WORD wMilliseconds)
{
    SYSTEMTIME st{};
    st.wYear = 2026;
    st.wMonth = 2;
    st.wDay = 3;
    st.wHour = 10;
    st.wMinute = wMinute;
    st.wSecond = wSecond;
    st.wMilliseconds = wMilliseconds;
    return st;
}

// 3 February, 10:07:01.234, and the program's running clock 59,990 ms after its time base.
class LogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedStderr = dup(STDERR_FILENO);
        platform::SetLocalTimeSource([this] { return m_localTime; });
        platform::SetTimeSource([this] { return m_now; });
        StartRunningTimer();
        m_now = 1000 + 59990;
    }
    void TearDown() override
    {
        logging::Reset();
        std::fflush(stderr);
        dup2(m_savedStderr, STDERR_FILENO);
        close(m_savedStderr);
        platform::SetTimeSource({});
        platform::SetLocalTimeSource({});
        platform::SetMessageBoxSink({});
    }

    testsupport::TempDir m_dir;
    SYSTEMTIME m_localTime = LocalTime(7, 1, 234);
    DWORD m_now = 1000;
    int m_savedStderr = -1;
};

TEST_F(LogTest, ErrorLineIsStampedWithTheWallClockAndEndsInCrLf)
{
    OpenLogFile(false);
    TraceError("x=%d", 5);
    EXPECT_EQ(testsupport::ReadFile("syserr.txt"), "0203 10:07:01234 :: x=5\r\n");
    EXPECT_FALSE(std::filesystem::exists("log.txt"));
}

TEST_F(LogTest, InformationalLoggersAreSilentUntilTheLogFileIsOpen)
{
    OpenLogFile(false);
    Trace("a");
    Tracen("b");
    Tracef("%s", "c");
    Tracenf("%s", "d");
    TracenWithLevel(5, "e");
    TracenfWithLevel(5, "%s", "f");
    EXPECT_EQ(testsupport::ReadFile("syserr.txt"), "");
    EXPECT_FALSE(std::filesystem::exists("log.txt"));
}

TEST_F(LogTest, ErrorLineAlsoReachesTheLogFileAfterItsPrefix)
{
    OpenLogFile(true);
    TraceError("x=%d", 5);
    EXPECT_EQ(testsupport::ReadFile("log.txt"), "0203 10:07:01234 :: SYSERR: x=5\r\n");
}

TEST_F(LogTest, TracenStampsTheNewlineSeparately)
{
    OpenLogFile(true);
    Tracen("abc");
    Tracenf("%d", 7);
    Tracenf("%s", "");
    EXPECT_EQ(testsupport::ReadFile("log.txt"), "0203 10:07:01234 :: abc"
                                                "0203 10:07:01234 :: \r\n"
                                                "0203 10:07:01234 :: 7\r\n"
                                                "0203 10:07:01234 :: ");
}

TEST_F(LogTest, LevelThreshold)
{
    OpenLogFile(true);
    SetLogLevel(1);
    TracenWithLevel(0, "low");
    TracenfWithLevel(0, "%s", "low");
    TracenfWithLevel(1, "%s", "high");
    EXPECT_EQ(testsupport::ReadFile("log.txt"), "0203 10:07:01234 :: high\r\n");
}

TEST_F(LogTest, LongTextsAreCutNotOverrun)
{
    OpenLogFile(true);
    const std::string longText(5000, 'x');
    TraceError("%s", longText.c_str());
    Tracef("%s", longText.c_str());
    const std::string syserr = testsupport::ReadFile("syserr.txt");
    EXPECT_EQ(syserr, "0203 10:07:01234 :: " + std::string(1024 - 8, 'x') + "\r\n");
    const std::string log = testsupport::ReadFile("log.txt");
    EXPECT_NE(log.find(std::string(1024, 'x')), std::string::npos);
    EXPECT_EQ(log.find(std::string(1025, 'x')), std::string::npos);
}

TEST_F(LogTest, LogBoxShowsTheDefaultCaptionThenLogs)
{
    std::string caption, text;
    platform::SetMessageBoxSink(
        [&](std::string_view c, std::string_view t, UINT)
        {
            caption = c;
            text = t;
        });
    OpenLogFile(true);
    LogBox("hello");
    EXPECT_EQ(caption, "LOG");
    EXPECT_EQ(text, "hello");
    LogBox("x", "Title");
    EXPECT_EQ(caption, "Title");
    EXPECT_EQ(testsupport::ReadFile("log.txt").substr(0, 25), "0203 10:07:01234 :: hello");
}

// Lines across a minute's end and across the running clock's own 60 s wrap; a script's traceback in pieces; a
// platform line; an error after a piece that did not end its line: every line starts with a stamp, and the stamps
// never go back.
TEST_F(LogTest, EveryLineOfTheErrorFileIsStampedAndTheStampsNeverGoBack)
{
    OpenLogFile(false);
    TraceError("first");
    m_now += 20; // the running clock passes its 60 s wrap within the wall clock's minute
    m_localTime = LocalTime(7, 1, 254);
    TraceError("after the wrap");
    m_localTime = LocalTime(7, 59, 990);
    logging::WriteErrorText("Traceback (most recent call last):\n  File \"a.py\", line 1");
    logging::WriteErrorText(", in <module>\nValueError: ");
    m_localTime = LocalTime(8, 0, 10);
    logging::WriteErrorText("boom\n\n");
    platform::PrintError("window: %s\n", "gone");
    logging::WriteErrorText("a piece");
    TraceError("an error of its own");

    EXPECT_EQ(testsupport::ReadFile("syserr.txt"), "0203 10:07:01234 :: first\r\n"
                                                   "0203 10:07:01254 :: after the wrap\r\n"
                                                   "0203 10:07:59990 :: Traceback (most recent call last):\r\n"
                                                   "0203 10:07:59990 ::   File \"a.py\", line 1, in <module>\r\n"
                                                   "0203 10:07:59990 :: ValueError: boom\r\n"
                                                   "0203 10:08:00010 :: \r\n"
                                                   "0203 10:08:00010 :: window: gone\r\n"
                                                   "0203 10:08:00010 :: a piece\r\n"
                                                   "0203 10:08:00010 :: an error of its own\r\n");

    // Once the log is given up the platform's lines reach standard error as they stand.
    logging::Reset();
    platform::PrintError("window: %s\n", "plain");
    std::fflush(stderr);
    EXPECT_NE(testsupport::ReadFile("syserr.txt").find(":: an error of its own\r\nwindow: plain\n"), std::string::npos);
}

// Standard error pointed at a file of the test's own, as a terminal would be before the log opens.
int CaptureStderrInto(const char* c_szPath)
{
    std::fflush(stderr);
    const int fd = open(c_szPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, STDERR_FILENO);
    return fd;
}

TEST_F(LogTest, AnErrorFileThatCannotBeMadeLeavesStandardErrorWhereItWas)
{
    // A folder in the file's place: not even root can create it.
    std::filesystem::create_directory("syserr.txt");
    close(CaptureStderrInto("terminal.txt"));
    EXPECT_FALSE(OpenLogFile(false));
    TraceError("a later line");
    // The terminal hears why, and the later error line, each as a sentence: the stamp is the log's. A trace for the
    // log's readers goes nowhere.
    TraceLogOnly("a trace");
    EXPECT_EQ(testsupport::ReadFile("terminal.txt"),
              "cannot create syserr.txt in this folder: Is a directory; errors go to the terminal\n"
              "a later line\n");
    EXPECT_TRUE(std::filesystem::is_directory("syserr.txt"));
}

TEST_F(LogTest, TheTerminalReadsUtf8WhileTheErrorFileKeepsTheCodePagesBytes)
{
    // "notice" in code page 949, then in UTF-8.
    const char* c_szNotice949 = "\xBE\xCB\xB8\xB2";
    const char* c_szNoticeUtf8 = "\xEC\x95\x8C\xEB\xA6\xBC";
    close(CaptureStderrInto("terminal.txt"));
    TraceError("%s before the log", c_szNotice949);
    TraceLogOnly("%s trace before the log", c_szNotice949);
    EXPECT_EQ(testsupport::ReadFile("terminal.txt"), std::string(c_szNoticeUtf8) + " before the log\n");

    OpenLogFile(false);
    TraceError("%s in the log", c_szNotice949);
    TraceLogOnly("%s trace", c_szNotice949);
    EXPECT_EQ(testsupport::ReadFile("syserr.txt"), std::string("0203 10:07:01234 :: ") + c_szNotice949 +
                                                       " in the log\r\n0203 10:07:01234 :: " + c_szNotice949 +
                                                       " trace\r\n");

    // Another page, and text no page reads as it stands.
    platform::SetTerminalCodePage(1252);
    EXPECT_EQ(platform::ToTerminalText("caf\xE9"), "caf\xC3\xA9");
    platform::SetTerminalCodePage(949);
    EXPECT_EQ(platform::ToTerminalText("plain"), "plain");
}

// A name from outside with line ends and a terminal control in it: one stamped line per call, with the bytes shown
// escaped; a tab, a double-byte character and the newline a fixed text ends with stay as they are.
TEST_F(LogTest, ControlBytesOfAnErrorLineAreShownEscapedOnItsOneLine)
{
    OpenLogFile(false);
    TraceError("%s joined", "Ev\r\nil\x1b[2J\x7f\x01");
    TraceError("%s\tsaid", "\xC7\xD1");
    TraceError("fixed text ending in a newline\n");
    EXPECT_EQ(testsupport::ReadFile("syserr.txt"), "0203 10:07:01234 :: Ev\\r\\nil\\x1b[2J\\x7f\\x01 joined\r\n"
                                                   "0203 10:07:01234 :: \xC7\xD1\tsaid\r\n"
                                                   "0203 10:07:01234 :: fixed text ending in a newline\r\n"
                                                   "0203 10:07:01234 :: \r\n");

    testsupport::ConsoleCapture console;
    TraceTerminalError("bad\nname");
    TellTerminal("told\rover");
    EXPECT_EQ(console.Take(), (std::vector<std::string>{"bad\\nname", "told\\rover"}));
}
} // namespace
