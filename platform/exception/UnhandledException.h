#pragma once
// The last-chance filter for faults nothing handles, on POSIX signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT).
// The filter runs on an alternate stack, so a stack overflow still reaches it; it must use async-signal-safe calls
// only. Whatever it answers, the process then ends by the same signal.
#include "platform/Types.h"

#include <cstddef>
#include <cstdint>

constexpr DWORD EXCEPTION_ACCESS_VIOLATION = 0xC0000005;
constexpr DWORD EXCEPTION_IN_PAGE_ERROR = 0xC0000006;
constexpr DWORD EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001D;
constexpr DWORD EXCEPTION_ARRAY_BOUNDS_EXCEEDED = 0xC000008C;
constexpr DWORD EXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008E;
constexpr DWORD EXCEPTION_FLT_INEXACT_RESULT = 0xC000008F;
constexpr DWORD EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090;
constexpr DWORD EXCEPTION_FLT_OVERFLOW = 0xC0000091;
constexpr DWORD EXCEPTION_FLT_UNDERFLOW = 0xC0000093;
constexpr DWORD EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094;
constexpr DWORD EXCEPTION_INT_OVERFLOW = 0xC0000095;
constexpr DWORD EXCEPTION_PRIV_INSTRUCTION = 0xC0000096;
constexpr DWORD EXCEPTION_STACK_OVERFLOW = 0xC00000FD;
constexpr DWORD EXCEPTION_DATATYPE_MISALIGNMENT = 0x80000002;
constexpr DWORD STATUS_FATAL_APP_EXIT = 0x40000015;

constexpr LONG EXCEPTION_EXECUTE_HANDLER = 1;
constexpr LONG EXCEPTION_CONTINUE_SEARCH = 0;

struct EXCEPTION_RECORD
{
    DWORD ExceptionCode;
    DWORD ExceptionFlags;
    void* ExceptionAddress;
};

// The faulting thread's registers under their 32-bit names, at the host's width (x86-64: rax as Eax and so on).
struct CONTEXT
{
    uint64_t Eax, Ebx, Ecx, Edx, Esi, Edi, Ebp, Esp, Eip;
};

struct EXCEPTION_POINTERS
{
    EXCEPTION_RECORD* ExceptionRecord;
    CONTEXT* ContextRecord;
};

using LPTOP_LEVEL_EXCEPTION_FILTER = LONG (*)(EXCEPTION_POINTERS*);

// Returns the previous filter.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER lpTopLevelExceptionFilter);

namespace platform
{
// The exception code the signal stands for. A segmentation fault close below the stack pointer is a stack overflow.
DWORD ExceptionCodeFromSignal(int signo, int code, uintptr_t faultAddress, uintptr_t stackPointer);
// Reads memory that may not be mapped, without faulting. Async-signal-safe.
bool SafeRead(uintptr_t address, void* out, size_t size);
} // namespace platform
