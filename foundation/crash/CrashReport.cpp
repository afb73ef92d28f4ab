#include "foundation/crash/CrashReport.h"

#include "foundation/crash/ModuleTable.h"
#include "foundation/crash/SignalSafeWriter.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

extern char** environ;

namespace
{
constexpr int kMaxFrames = 512;
// Room for the frames of the handler itself above the faulting one.
constexpr int kBacktraceCapacity = kMaxFrames + 64;

// Everything that needs the heap or the C library is taken when the handler is installed.
struct Prepared
{
    char modulePath[PATH_MAX] = {};
    DWORD timeStamp = 0;
    char timeText[64] = "\n";
    char reporterPath[PATH_MAX] = {};
};
Prepared g_prepared;

void CopyText(char* dst, size_t size, const char* src)
{
    size_t i = 0;
    for (; src && src[i] && i + 1 < size; ++i)
        dst[i] = src[i];
    dst[i] = '\0';
}

void Prepare()
{
    const ssize_t n = readlink("/proc/self/exe", g_prepared.modulePath, sizeof(g_prepared.modulePath) - 1);
    g_prepared.modulePath[n > 0 ? n : 0] = '\0';

    // An ELF file keeps no link time: the executable's modification time stands for it.
    struct stat st
    {
    };
    if (n > 0 && stat(g_prepared.modulePath, &st) == 0)
        g_prepared.timeStamp = DWORD(st.st_mtime);
    const time_t stamp = time_t(g_prepared.timeStamp);
    if (!ctime_r(&stamp, g_prepared.timeText))
        CopyText(g_prepared.timeText, sizeof(g_prepared.timeText), "\n");

    std::string folder = g_prepared.modulePath;
    folder.erase(folder.find_last_of('/') == std::string::npos ? 0 : folder.find_last_of('/'));
    crash::SetReporterFolder(folder);

    // The loader's own lookup takes its lock, which a crash may leave held: the handler reads this table instead.
    crash::ReadLoadedModules();

    // The first backtrace loads the unwinder; that must not happen inside the handler.
    void* warm[4];
    (void)backtrace(warm, 4);
}

void WriteModuleName(crash::CSignalSafeWriter& out, const crash::CHeldModuleTable& c_rModules, uintptr_t pc)
{
    const char* c_szName = c_rModules.FindModuleName(pc);
    if (c_szName)
        out.Text(c_szName[0] ? c_szName : g_prepared.modulePath);
}

void WriteFrame(crash::CSignalSafeWriter& out, const crash::CHeldModuleTable& c_rModules, uintptr_t pc)
{
    out.Text("0x");
    out.Hex(pc, 8);
    out.Text("\t");
    WriteModuleName(out, c_rModules, pc);
    out.Text("\n");
}

// Frame-pointer walk from the faulting context, for when the unwinder cannot get past the signal frame.
int WalkFramePointers(crash::CSignalSafeWriter& out, const crash::CHeldModuleTable& c_rModules, const CONTEXT& ctx,
                      int written)
{
    uintptr_t pc = ctx.Eip;
    uintptr_t fp = ctx.Ebp;
    while (written < kMaxFrames && pc != 0)
    {
        WriteFrame(out, c_rModules, pc);
        ++written;
        uintptr_t next[2] = {};
        if (fp == 0 || fp % sizeof(uintptr_t) != 0 || !platform::SafeRead(fp, next, sizeof(next)))
            break;
        if (next[0] <= fp) // frames grow towards higher addresses; anything else is not a chain
            break;
        fp = next[0];
        pc = next[1];
    }
    return written;
}

void WriteStack(crash::CSignalSafeWriter& out, const crash::CHeldModuleTable& c_rModules, const CONTEXT& ctx)
{
    // The unwinder reads the code at the faulting address to recognise signal frames: a jump into unmapped memory
    // would fault again inside it.
    uint8_t code = 0;
    if (!platform::SafeRead(ctx.Eip, &code, 1))
    {
        WalkFramePointers(out, c_rModules, ctx, 0);
        return;
    }
    void* frames[kBacktraceCapacity];
    const int count = backtrace(frames, kBacktraceCapacity);
    int first = -1;
    for (int i = 0; i < count && ctx.Eip != 0; ++i)
        if (reinterpret_cast<uintptr_t>(frames[i]) == ctx.Eip)
        {
            first = i;
            break;
        }
    if (first < 0)
    {
        WalkFramePointers(out, c_rModules, ctx, 0);
        return;
    }
    for (int i = first, written = 0; i < count && written < kMaxFrames; ++i, ++written)
    {
        const auto pc = reinterpret_cast<uintptr_t>(frames[i]);
        if (pc == 0)
            break;
        WriteFrame(out, c_rModules, pc);
    }
}

void StartReporter()
{
    const char* path = g_prepared.reporterPath;
    if (!path[0] || access(path, X_OK) != 0)
        return;
    // A bare clone: no fork handlers run, they may take locks the crashed thread holds.
    const long pid = syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0);
    if (pid == 0)
    {
        char* const argv[] = {const_cast<char*>(path), nullptr};
        execve(path, argv, environ);
        _exit(127);
    }
}
} // namespace

void SetExceptionHandler()
{
    Prepare();
    SetUnhandledExceptionFilter(CrashLogExceptionFilter);
}

LONG CrashLogExceptionFilter(EXCEPTION_POINTERS* pExceptionInfo)
{
    const int savedErrno = errno;
    // The modules as they were when the fault came, whatever the other threads load or unload while this writes.
    const crash::CHeldModuleTable kModules;
    const int fd = open("ErrorLog.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        errno = savedErrno;
        return EXCEPTION_EXECUTE_HANDLER;
    }
    {
        crash::CSignalSafeWriter out(fd);
        out.Text("Module Name: ").Text(g_prepared.modulePath).Text("\n");
        out.Text("Time Stamp: 0x").Hex(g_prepared.timeStamp, 8).Text(" - ").Text(g_prepared.timeText).Text("\n");
        out.Text("\n");

        const EXCEPTION_RECORD* record = pExceptionInfo ? pExceptionInfo->ExceptionRecord : nullptr;
        out.Text("Exception Type: 0x").Hex(record ? record->ExceptionCode : 0, 8).Text("\n");
        out.Text("\n");

        const CONTEXT ctx =
            pExceptionInfo && pExceptionInfo->ContextRecord ? *pExceptionInfo->ContextRecord : CONTEXT{};
        out.Text("eax: 0x").Hex(ctx.Eax, 8).Text("\tebx: 0x").Hex(ctx.Ebx, 8).Text("\n");
        out.Text("ecx: 0x").Hex(ctx.Ecx, 8).Text("\tedx: 0x").Hex(ctx.Edx, 8).Text("\n");
        out.Text("esi: 0x").Hex(ctx.Esi, 8).Text("\tedi: 0x").Hex(ctx.Edi, 8).Text("\n");
        out.Text("ebp: 0x").Hex(ctx.Ebp, 8).Text("\tesp: 0x").Hex(ctx.Esp, 8).Text("\n");
        out.Text("\n");
        out.Flush(); // a fault while walking the stack keeps what is written

        WriteStack(out, kModules, ctx);
        out.Text("\n");
    }
    close(fd);
    StartReporter();
    errno = savedErrno;
    return EXCEPTION_EXECUTE_HANDLER;
}

namespace crash
{
void SetReporterFolder(const std::string& folder)
{
    const std::string path = folder + "/errorlog.exe";
    CopyText(g_prepared.reporterPath, sizeof(g_prepared.reporterPath),
             path.size() < sizeof(g_prepared.reporterPath) ? path.c_str() : "");
}
} // namespace crash
