#include "foundation/crash/CrashReport.h"
#include "foundation/crash/ModuleTable.h"
#include "platform/exception/ThreadSignalStack.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <link.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
volatile uintptr_t g_nullAddress = 0;
volatile uintptr_t g_strayAddress = 0x1234;
volatile bool g_stopRecursion = false;

__attribute__((noinline, no_sanitize("address", "undefined"))) void WriteThroughNull()
{
    *reinterpret_cast<volatile int*>(g_nullAddress) = 1;
}

__attribute__((noinline)) int RecurseForever(int depth)
{
    volatile char pad[64];
    pad[0] = char(depth);
    if (g_stopRecursion)
        return 0;
    return RecurseForever(depth + 1) + pad[0];
}

// clang's function-type check would read the target before the call and fault in this frame instead.
#if defined(__clang__)
__attribute__((no_sanitize("function")))
#endif
__attribute__((noinline)) void
CallStrayAddress()
{
    reinterpret_cast<void (*)()>(g_strayAddress)();
}

// Two threads that fault at once: their ids, taken just before, and how many have taken theirs.
std::atomic<long> g_aFaultingThreads[2];
std::atomic<int> g_iFaultingReady{0};

void FaultWithTheOther(int iSlot)
{
    g_aFaultingThreads[iSlot] = syscall(SYS_gettid);
    ++g_iFaultingReady;
    while (g_iFaultingReady.load() < 2)
    {
    }
    WriteThroughNull();
}

// Whether the thread sleeps in the kernel ("S" in its stat line): parked by the fault handler, or waiting in a filter.
bool IsAsleep(long thread)
{
    char path[64] = "/proc/self/task/";
    char digits[24];
    int n = 0;
    for (unsigned long value = static_cast<unsigned long>(thread); n == 0 || value != 0; value /= 10)
        digits[n++] = char('0' + value % 10);
    size_t length = std::strlen(path);
    while (n > 0)
        path[length++] = digits[--n];
    std::memcpy(path + length, "/stat", 6);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char stat[256] = {};
    const ssize_t got = read(fd, stat, sizeof(stat) - 1);
    close(fd);
    const char* pState = got > 0 ? std::strrchr(stat, ')') : nullptr;
    return pState && pState[1] == ' ' && pState[2] == 'S';
}

// The filter of the first faulting thread waits until the other sleeps, so both faults are in at once, then reports
// as the client does. Each call says so on the child's report pipe.
LONG ReportOnceTheOtherSleeps(EXCEPTION_POINTERS* pExceptionInfo)
{
    (void)!write(3, "filter\n", 7);
    const long self = syscall(SYS_gettid);
    const long other = g_aFaultingThreads[0] == self ? g_aFaultingThreads[1].load() : g_aFaultingThreads[0].load();
    const timespec pause{0, 1000000};
    for (int i = 0; i < 10000 && !IsAsleep(other); ++i)
        nanosleep(&pause, nullptr);
    return CrashLogExceptionFilter(pExceptionInfo);
}

// The thread whose report waits for its file, and the pipe end it reads once the report was taken.
std::atomic<long> g_reportingThread{0};
int g_iReportTakenFd = -1;

// Reports as the client does, then waits until the report was taken from the pipe it went to.
LONG ReportThenWaitUntilTaken(EXCEPTION_POINTERS* pExceptionInfo)
{
    g_reportingThread = syscall(SYS_gettid);
    const LONG result = CrashLogExceptionFilter(pExceptionInfo);
    char c = 0;
    (void)!read(g_iReportTakenFd, &c, 1);
    return result;
}

std::string ExecutablePath()
{
    char path[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

std::vector<std::string> SplitCrLf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size())
        lines.push_back(text.substr(start) + "<no CR LF>");
    return lines;
}

// "0x" and 8 to 16 lower-case hexadecimal digits.
bool IsHexNumber(std::string_view text)
{
    if (text.size() < 10 || text.size() > 18 || text.substr(0, 2) != "0x")
        return false;
    return text.substr(2).find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

class CrashReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::WriteFile("errorlog.exe", "#!/bin/sh\necho ran >&3\n");
        chmod("errorlog.exe", 0755);
    }

    // Runs the action in a child with the handler installed; returns the signal the child ended by (0: none) and
    // what the reporting program wrote, after it ended.
    std::pair<int, std::string> CrashChild(const std::function<void()>& action)
    {
        int fds[2];
        EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
        const pid_t pid = fork();
        if (pid == 0)
        {
            dup2(fds[1], 3);
            SetExceptionHandler();
            crash::SetReporterFolder(m_dir.Path().string());
            action();
            _exit(99);
        }
        close(fds[1]);
        int status = 0;
        waitpid(pid, &status, 0);
        std::string reported;
        char buffer[64];
        for (ssize_t n; (n = read(fds[0], buffer, sizeof(buffer))) > 0;)
            reported.append(buffer, size_t(n));
        close(fds[0]);
        return {WIFSIGNALED(status) ? WTERMSIG(status) : 0, reported};
    }

    static std::vector<std::string> FrameLines(const std::vector<std::string>& lines)
    {
        std::vector<std::string> frames;
        for (size_t i = 11; i < lines.size() && !lines[i].empty(); ++i)
            frames.push_back(lines[i]);
        return frames;
    }

    testsupport::TempDir m_dir;
};

TEST_F(CrashReportTest, ANullWriteGivesTheReportInItsLayoutAndStartsTheReporter)
{
    const auto [signal, reported] = CrashChild(WriteThroughNull);
    EXPECT_EQ(signal, SIGSEGV);
    EXPECT_EQ(reported, "ran\n");

    const auto lines = SplitCrLf(testsupport::ReadFile("ErrorLog.txt"));
    ASSERT_GT(lines.size(), 13u);
    EXPECT_EQ(lines[0], "Module Name: " + ExecutablePath());
    // "Time Stamp: 0x%08x - " and the C runtime's date, "Www Mmm dd hh:mm:ss yyyy".
    EXPECT_EQ(lines[1].substr(0, 12), "Time Stamp: ");
    EXPECT_TRUE(IsHexNumber(lines[1].substr(12, 10))) << lines[1];
    EXPECT_EQ(lines[1].substr(22, 3), " - ");
    EXPECT_EQ(lines[1].size(), 25u + 24u) << lines[1];
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "Exception Type: 0xc0000005");
    EXPECT_EQ(lines[5], "");
    const char* const pairs[] = {"eax", "ebx", "ecx", "edx", "esi", "edi", "ebp", "esp"};
    for (int i = 0; i < 4; ++i)
    {
        const std::string& line = lines[6 + i];
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        EXPECT_EQ(line.substr(0, 5), std::string(pairs[2 * i]) + ": ");
        EXPECT_TRUE(IsHexNumber(line.substr(5, tab - 5))) << line;
        EXPECT_EQ(line.substr(tab + 1, 5), std::string(pairs[2 * i + 1]) + ": ");
        EXPECT_TRUE(IsHexNumber(line.substr(tab + 6))) << line;
    }
    EXPECT_EQ(lines[10], "");

    const auto frames = FrameLines(lines);
    ASSERT_GE(frames.size(), 2u);
    const size_t tab = frames[0].find('\t');
    EXPECT_TRUE(IsHexNumber(frames[0].substr(0, tab))) << frames[0];
    EXPECT_EQ(frames[0].substr(tab + 1), ExecutablePath());
    EXPECT_EQ(lines.back(), "");
    EXPECT_EQ(lines.size(), 11 + frames.size() + 1);
}

// Another thread loads a library, so the loader's lock is held, when the crash comes: the report is still written
// with its module names (a handler that asked the loader would wait for that lock for good).
TEST_F(CrashReportTest, ACrashWhileTheLoadersLockIsHeldIsStillReported)
{
    const auto [signal, reported] = CrashChild(
        []
        {
            // A handler that hangs ends the child by this alarm instead of the crash's signal.
            alarm(60);
            int fds[2];
            if (pipe(fds) != 0)
                _exit(98);
            setenv("VESK_LOADER_LOCK_FD", std::to_string(fds[1]).c_str(), 1);
            std::thread([] { dlopen(VESK_LOADER_LOCK_HOLDER, RTLD_NOW); }).detach();
            char c = 0;
            if (read(fds[0], &c, 1) != 1)
                _exit(97);
            WriteThroughNull();
        });
    EXPECT_EQ(signal, SIGSEGV);
    EXPECT_EQ(reported, "ran\n");
    const auto frames = FrameLines(SplitCrLf(testsupport::ReadFile("ErrorLog.txt")));
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].substr(frames[0].find('\t') + 1), ExecutablePath());
}

TEST_F(CrashReportTest, EndlessRecursionGivesExactly512FrameLines)
{
    const auto [signal, reported] = CrashChild([] { RecurseForever(0); });
    EXPECT_EQ(signal, SIGSEGV);
    const auto lines = SplitCrLf(testsupport::ReadFile("ErrorLog.txt"));
    ASSERT_GT(lines.size(), 11u);
    EXPECT_EQ(lines[4], "Exception Type: 0xc00000fd");
    EXPECT_EQ(FrameLines(lines).size(), 512u);
}

// A thread the program starts has a signal stack of its own: its stack overflow is reported as the main thread's is.
TEST_F(CrashReportTest, AStackOverflowOnAStartedThreadIsReported)
{
    const auto [signal, reported] =
        CrashChild([] { platform::StartThread("vesk test", [] { RecurseForever(0); }).join(); });
    EXPECT_EQ(signal, SIGSEGV);
    EXPECT_EQ(reported, "ran\n");
    const auto lines = SplitCrLf(testsupport::ReadFile("ErrorLog.txt"));
    ASSERT_GT(lines.size(), 11u);
    EXPECT_EQ(lines[4], "Exception Type: 0xc00000fd");
    EXPECT_EQ(FrameLines(lines).size(), 512u);
}

// Two threads fault at once: the first writes its whole report and ends the process, the second waits for that end
// instead of writing the same file alongside it.
TEST_F(CrashReportTest, TwoThreadsFaultingAtOnceGiveOneWholeReport)
{
    const auto [signal, reported] = CrashChild(
        []
        {
            SetUnhandledExceptionFilter(ReportOnceTheOtherSleeps);
            std::thread first(FaultWithTheOther, 0);
            std::thread second(FaultWithTheOther, 1);
            first.join();
            second.join();
        });
    EXPECT_EQ(signal, SIGSEGV);
    EXPECT_EQ(reported, "filter\nran\n");
    const std::string report = testsupport::ReadFile("ErrorLog.txt");
    const auto lines = SplitCrLf(report);
    ASSERT_GT(lines.size(), 11u) << report;
    EXPECT_EQ(lines[0], "Module Name: " + ExecutablePath());
    EXPECT_EQ(lines[4], "Exception Type: 0xc0000005");
    EXPECT_EQ(report.find("Module Name: ", 1), std::string::npos) << report;
    const auto frames = FrameLines(lines);
    ASSERT_FALSE(frames.empty()) << report;
    EXPECT_EQ(lines.size(), 11 + frames.size() + 1) << report;
    EXPECT_EQ(lines.back(), "");
}

TEST_F(CrashReportTest, AnAddressOutsideEveryModuleGivesTheAddressAndATabOnly)
{
    const auto [signal, reported] = CrashChild(CallStrayAddress);
    EXPECT_EQ(signal, SIGSEGV);
    const auto frames = FrameLines(SplitCrLf(testsupport::ReadFile("ErrorLog.txt")));
    ASSERT_FALSE(frames.empty()) << testsupport::ReadFile("ErrorLog.txt");
    EXPECT_EQ(frames[0], "0x00001234\t");
}

// A fault in a library; while the report waits to open its file (a pipe nobody reads yet), the main thread opens
// another library and closes the faulting one, reading the table after each: the report still names the library the
// fault came in, as the table stood when the report began.
TEST_F(CrashReportTest, TheModulesAReportNamesStayAsTheyWereWhenItBegan)
{
    ASSERT_EQ(mkfifo("ErrorLog.txt", 0644), 0);
    const std::string c_strOther = (m_dir.Path() / "other.so").string();
    std::filesystem::copy_file(VESK_LOADER_LOCK_HOLDER, c_strOther);
    const auto [signal, reported] = CrashChild(
        [&c_strOther]
        {
            alarm(60);
            void* pLibrary = dlopen(VESK_LOADER_LOCK_HOLDER, RTLD_NOW | RTLD_LOCAL);
            link_map* pMap = nullptr;
            int taken[2];
            if (!pLibrary || dlinfo(pLibrary, RTLD_DI_LINKMAP, &pMap) != 0 || pipe(taken) != 0)
                _exit(98);
            crash::ReadLoadedModulesIfChanged();
            g_iReportTakenFd = taken[0];
            SetUnhandledExceptionFilter(ReportThenWaitUntilTaken);
            // A jump into the library's data, which is not code.
            g_strayAddress = reinterpret_cast<uintptr_t>(pMap->l_ld);
            std::thread faulting(CallStrayAddress);
            const timespec pause{0, 1000000};
            while (g_reportingThread.load() == 0 || !IsAsleep(g_reportingThread.load()))
                nanosleep(&pause, nullptr);
            if (!dlopen(c_strOther.c_str(), RTLD_NOW | RTLD_LOCAL))
                _exit(97);
            crash::ReadLoadedModulesIfChanged();
            dlclose(pLibrary);
            crash::ReadLoadedModulesIfChanged();
            const int from = open("ErrorLog.txt", O_RDONLY);
            const int to = open("report.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            char buffer[4096];
            for (ssize_t n; (n = read(from, buffer, sizeof(buffer))) > 0;)
                (void)!write(to, buffer, size_t(n));
            close(to);
            (void)!write(taken[1], "t", 1);
            faulting.join();
        });
    EXPECT_EQ(signal, SIGSEGV);
    const std::string report = testsupport::ReadFile("report.txt");
    const auto frames = FrameLines(SplitCrLf(report));
    ASSERT_FALSE(frames.empty()) << report;
    EXPECT_EQ(frames[0].substr(frames[0].find('\t') + 1), VESK_LOADER_LOCK_HOLDER) << report;
}

TEST_F(CrashReportTest, AnAbortIsReportedAndEndsTheProcessByItsSignal)
{
    const auto [signal, reported] = CrashChild([] { abort(); });
    EXPECT_EQ(signal, SIGABRT);
    const auto lines = SplitCrLf(testsupport::ReadFile("ErrorLog.txt"));
    ASSERT_GT(lines.size(), 4u);
    EXPECT_EQ(lines[4], "Exception Type: 0x40000015");
    // The C library raised it: its frames name their library.
    const auto frames = FrameLines(lines);
    EXPECT_NE(std::find_if(frames.begin(), frames.end(),
                           [](const std::string& frame) { return frame.find("/libc.so") != std::string::npos; }),
              frames.end())
        << testing::PrintToString(frames);
}

TEST_F(CrashReportTest, AnUnwritableReportMeansNoReportAndNoReporter)
{
    ASSERT_EQ(mkdir("ErrorLog.txt", 0755), 0); // even root cannot open a folder for writing
    const auto [signal, reported] = CrashChild(WriteThroughNull);
    EXPECT_EQ(signal, SIGSEGV);
    EXPECT_EQ(reported, "");
}

TEST_F(CrashReportTest, AMissingReporterChangesNothingElse)
{
    std::remove("errorlog.exe");
    const auto [signal, reported] = CrashChild(WriteThroughNull);
    EXPECT_EQ(signal, SIGSEGV);
    EXPECT_EQ(reported, "");
    EXPECT_EQ(SplitCrLf(testsupport::ReadFile("ErrorLog.txt")).at(4), "Exception Type: 0xc0000005");
}

// A library opened after the table was read (the web page's toolkit, loaded with the first page) is named once the
// table is read again, and a library closed since is no longer.
TEST(ModuleTable, ALaterReadingFollowsTheLibrariesOpenedAndClosed)
{
    crash::ReadLoadedModules();
    void* pLibrary = dlopen(VESK_LOADER_LOCK_HOLDER, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(pLibrary, nullptr) << dlerror();
    link_map* pMap = nullptr;
    ASSERT_EQ(dlinfo(pLibrary, RTLD_DI_LINKMAP, &pMap), 0);
    // Its dynamic section lies in one of its loaded segments.
    const auto address = reinterpret_cast<uintptr_t>(pMap->l_ld);
    EXPECT_EQ(crash::CHeldModuleTable().FindModuleName(address), nullptr);
    crash::ReadLoadedModulesIfChanged();
    const char* c_szName = crash::CHeldModuleTable().FindModuleName(address);
    ASSERT_NE(c_szName, nullptr);
    EXPECT_STREQ(c_szName, pMap->l_name);
    ASSERT_EQ(dlclose(pLibrary), 0);
    crash::ReadLoadedModulesIfChanged();
    EXPECT_EQ(crash::CHeldModuleTable().FindModuleName(address), nullptr);
}

TEST(ExceptionCode, SignalsMapOntoTheExceptionCodes)
{
    constexpr uintptr_t sp = 0x7ffe0000;
    struct Case
    {
        int signo, code;
        uintptr_t address;
        DWORD expected;
    } const cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0, 0xC0000005},      {SIGSEGV, SEGV_ACCERR, 0x401000, 0xC0000005},
        {SIGSEGV, SEGV_MAPERR, sp - 8, 0xC00000FD}, {SIGBUS, BUS_ADRALN, 0x1001, 0x80000002},
        {SIGBUS, BUS_ADRERR, 0x1000, 0xC0000006},   {SIGFPE, FPE_INTDIV, 0, 0xC0000094},
        {SIGFPE, FPE_INTOVF, 0, 0xC0000095},        {SIGFPE, FPE_FLTDIV, 0, 0xC000008E},
        {SIGFPE, FPE_FLTINV, 0, 0xC0000090},        {SIGILL, ILL_ILLOPC, 0, 0xC000001D},
        {SIGILL, ILL_PRVOPC, 0, 0xC0000096},        {SIGABRT, SI_TKILL, 0, 0x40000015},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::ExceptionCodeFromSignal(c.signo, c.code, c.address, sp), c.expected)
            << c.signo << "/" << c.code;
}

TEST(ExceptionCode, SafeReadReadsMappedMemoryAndRefusesUnmapped)
{
    const uint64_t value = 0x1122334455667788;
    uint64_t out = 0;
    EXPECT_TRUE(platform::SafeRead(reinterpret_cast<uintptr_t>(&value), &out, sizeof(out)));
    EXPECT_EQ(out, value);
    EXPECT_FALSE(platform::SafeRead(0x10, &out, sizeof(out)));
}
} // namespace
