/*
 * Turns fatal POSIX signals into a Windows-style exception record and hands it to one process-wide
 * filter. The first non-null filter installs the handlers; from then on a fault goes through
 * OnFatalSignal, which copies the registers, works out the exception code and calls the filter.
 * The first faulting thread claims the report and later ones wait. Afterwards the default action
 * is restored, so the process ends by the signal it received.
 */
#include "platform/exception/UnhandledException.h"

#include "platform/exception/ThreadSignalStack.h"

#include <array>
#include <atomic>
#include <csignal>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

namespace
{
constexpr std::array<int, 5> kSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

LPTOP_LEVEL_EXCEPTION_FILTER g_filter = nullptr;
bool g_installed = false;
// The thread that runs the filter, 0 before any fault: one report at a time, whole.
std::atomic<long> g_faultingThread{0};

// Without a context, or on another processor, all registers stay zero; a zero Esp then switches
// off the stack overflow test.
CONTEXT ContextFrom(const ucontext_t* uc)
{
    CONTEXT ctx{};
    if (!uc)
        return ctx;
#if defined(__x86_64__)
    const auto& g = uc->uc_mcontext.gregs;
    ctx.Eax = uint64_t(g[REG_RAX]);
    ctx.Ebx = uint64_t(g[REG_RBX]);
    ctx.Ecx = uint64_t(g[REG_RCX]);
    ctx.Edx = uint64_t(g[REG_RDX]);
    ctx.Esi = uint64_t(g[REG_RSI]);
    ctx.Edi = uint64_t(g[REG_RDI]);
    ctx.Ebp = uint64_t(g[REG_RBP]);
    ctx.Esp = uint64_t(g[REG_RSP]);
    ctx.Eip = uint64_t(g[REG_RIP]);
#elif defined(__aarch64__)
    const auto& m = uc->uc_mcontext;
    ctx.Eax = m.regs[0];
    ctx.Ebx = m.regs[1];
    ctx.Ecx = m.regs[2];
    ctx.Edx = m.regs[3];
    ctx.Esi = m.regs[4];
    ctx.Edi = m.regs[5];
    // Register 29 is the frame pointer on arm64, so it takes the place of Ebp for walking the
    // stack.
    ctx.Ebp = m.regs[29];
    ctx.Esp = m.sp;
    ctx.Eip = m.pc;
#endif
    return ctx;
}

// Runs on the alternate stack of the faulting thread, possibly with locks held elsewhere, so it
// keeps to plain memory, atomics and system calls.
void OnFatalSignal(int signo, siginfo_t* info, void* ucontext)
{
    CONTEXT ctx = ContextFrom(static_cast<const ucontext_t*>(ucontext));
    const auto faultAddress = reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr);
    EXCEPTION_RECORD record{};
    record.ExceptionCode = platform::ExceptionCodeFromSignal(signo, info ? info->si_code : 0, faultAddress, ctx.Esp);
    // This is the instruction that faulted; the data address it touched serves only to choose the
    // code.
    record.ExceptionAddress = reinterpret_cast<void*>(ctx.Eip);
    EXCEPTION_POINTERS pointers{&record, &ctx};

    const long thread = syscall(SYS_gettid);
    long first = 0;
    // On failure the exchange puts the holder's thread id in first, which tells another thread's
    // fault from a second one on this thread.
    if (g_faultingThread.compare_exchange_strong(first, thread))
    {
        // The filter may have been set back to null after the handlers went in; the process then
        // ends without a report.
        if (const auto filter = g_filter)
            filter(&pointers);
    }
    else if (first != thread)
    {
        // Another thread faulted first: it writes its report and then ends the process, this thread with it. Two
        // reports at once would interleave in the one file.
        for (;;)
            pause();
    }
    // else the filter itself faulted: the process ends without it.

    // End by the same signal: a fault repeats when the instruction runs again, a raised signal is pending.
    struct sigaction dfl
    {
    };
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signo, &dfl, nullptr);
    // Zero or a negative code means the signal was sent by a process, as abort() does, so
    // returning wouldn't bring it back. A positive code is a fault from the kernel, which recurs
    // on return, now under the default action.
    if (!info || info->si_code <= 0)
        raise(signo);
}

// sigaltstack serves the calling thread alone, while the handlers serve the whole process; other
// threads need a CThreadSignalStack. Once installed, the stack stays mapped for the life of the
// process.
bool Install()
{
    void* stack =
        mmap(nullptr, platform::c_uSignalStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (stack == MAP_FAILED)
        return false;
    stack_t ss{};
    ss.ss_sp = stack;
    ss.ss_size = platform::c_uSignalStackSize;
    if (sigaltstack(&ss, nullptr) != 0)
    {
        munmap(stack, platform::c_uSignalStackSize);
        return false;
    }
    struct sigaction sa
    {
    };
    sa.sa_sigaction = OnFatalSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    // Blocks all five during the handler, so none of them can interrupt a report on the same
    // thread.
    for (int signo : kSignals)
        sigaddset(&sa.sa_mask, signo);
    for (int signo : kSignals)
        if (sigaction(signo, &sa, nullptr) != 0)
            return false;
    return true;
}
} // namespace

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER lpTopLevelExceptionFilter)
{
    const LPTOP_LEVEL_EXCEPTION_FILTER previous = g_filter;
    g_filter = lpTopLevelExceptionFilter;
    // A null filter neither installs nor removes the handlers. After a failed install the flag
    // stays false, so the next non-null filter tries again.
    if (!g_installed && lpTopLevelExceptionFilter)
        g_installed = Install();
    return previous;
}

namespace platform
{
DWORD ExceptionCodeFromSignal(int signo, int code, uintptr_t faultAddress, uintptr_t stackPointer)
{
    constexpr uintptr_t kGuardReach = 256 * 1024;
    switch (signo)
    {
    case SIGSEGV:
        // Overflow means from 256 KiB below the stack pointer to 4 KiB above it: with the pointer
        // at 0x7fff00100000, addresses 0x7fff000c0000 to 0x7fff00101000. Adding the reach rather
        // than subtracting it avoids wrapping below zero for a small stack pointer. The last test
        // keeps faults near null as access violations.
        if (stackPointer && faultAddress + kGuardReach >= stackPointer && faultAddress <= stackPointer + 4096 &&
            faultAddress >= kGuardReach)
            return EXCEPTION_STACK_OVERFLOW;
        return EXCEPTION_ACCESS_VIOLATION;
    case SIGBUS:
        return code == BUS_ADRALN ? EXCEPTION_DATATYPE_MISALIGNMENT : EXCEPTION_IN_PAGE_ERROR;
    case SIGFPE:
        switch (code)
        {
        case FPE_INTDIV:
            return EXCEPTION_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF:
            return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV:
            return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF:
            return EXCEPTION_FLT_OVERFLOW;
        case FPE_FLTUND:
            return EXCEPTION_FLT_UNDERFLOW;
        case FPE_FLTRES:
            return EXCEPTION_FLT_INEXACT_RESULT;
        case FPE_FLTSUB:
            return EXCEPTION_ARRAY_BOUNDS_EXCEEDED;
        default:
            // Also takes in codes not listed above, so an unknown arithmetic fault still gets a
            // floating-point code.
            return EXCEPTION_FLT_INVALID_OPERATION;
        }
    case SIGILL:
        return (code == ILL_PRVOPC || code == ILL_PRVREG) ? EXCEPTION_PRIV_INSTRUCTION : EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGABRT:
        return STATUS_FATAL_APP_EXIT;
    default:
        return EXCEPTION_ACCESS_VIOLATION;
    }
}

// Asks the kernel to copy from this same process: an unmapped address gives an error or a short
// count instead of a signal. Either one returns false, and out is then not to be relied on.
bool SafeRead(uintptr_t address, void* out, size_t size)
{
    iovec local{out, size};
    iovec remote{reinterpret_cast<void*>(address), size};
    return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == ssize_t(size);
}
} // namespace platform
