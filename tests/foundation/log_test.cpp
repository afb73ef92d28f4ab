#include "foundation/log/Debug.h"
#include "foundation/log/LogFile.h"
#include "foundation/timer/Timer.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Terminal.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
// 3 February, 10:07, and 61,234 ms after the time base.
class LogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedStderr = dup(STDERR_FILENO);
        platform::SetLocalTimeSource(
            []
            {
                SYSTEMTIME st{};
                st.wYear = 2026;
                st.wMonth = 2;
                st.wDay = 3;
                st.wHour = 10;
                st.wMinute = 7;
                st.wSecond = 59;
                return st;
            });
        platform::SetTimeSource([this] { return m_now; });
        StartRunningTimer();
        m_now = 1000 + 61234;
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
    DWORD m_now = 1000;
    int m_savedStderr = -1;
};

TEST_F(LogTest, ErrorLineIsStampedWithRunningMillisecondsAndEndsInCrLf)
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

TEST_F(LogTest, StampBeforeTheTimeBaseUsesTheRawCount)
{
    platform::SetTimeSource([] { return DWORD(125000); });
    StartRunningTimer(); // base 125000
    platform::SetTimeSource([] { return DWORD(125000 + 59999); });
    EXPECT_EQ(logging::MakeStamp(), "0203 10:07:59999 :: ");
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
                                                   "0203 10:07:01234 :: fixed text ending in a newline\r\n\r\n");

    testsupport::ConsoleCapture console;
    TraceTerminalError("bad\nname");
    TellTerminal("told\rover");
    EXPECT_EQ(console.Take(), (std::vector<std::string>{"bad\\nname", "told\\rover"}));
}
} // namespace
