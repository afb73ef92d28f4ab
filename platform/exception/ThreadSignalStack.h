#pragma once
// Every thread the program starts runs with an alternate signal stack of its own, as the main thread does once the
// fault handler is installed: a stack overflow on that thread still reaches the handler and writes the report.
#include <cstddef>
#include <thread>
#include <utility>

namespace platform
{
// The size of each alternate signal stack: the report walks deep stacks, and sanitizer builds need room.
constexpr size_t c_uSignalStackSize = 1 << 20;

// Gives the calling thread an alternate signal stack while it lives; the stack the thread had before (none, or one a
// runtime gave it) comes back after.
class CThreadSignalStack
{
public:
    CThreadSignalStack();
    ~CThreadSignalStack();
    CThreadSignalStack(const CThreadSignalStack&) = delete;
    CThreadSignalStack& operator=(const CThreadSignalStack&) = delete;

    // False when no stack could be had: the thread runs on without one.
    bool IsSet() const { return m_pStack != nullptr; }

private:
    void* m_pStack = nullptr;
    void* m_pPreviousStack = nullptr;
    size_t m_uPreviousSize = 0;
    int m_iPreviousFlags = 0;
};

// Names the calling thread (at most 15 bytes are kept), as a debugger and /proc/<pid>/task/<tid>/comm show it.
void SetThreadName(const char* c_szName);

// A thread named c_szName that runs fnBody on an alternate signal stack of its own.
template <typename F>
std::thread StartThread(const char* c_szName, F&& fnBody)
{
    return std::thread(
        [c_szName, fnBody = std::forward<F>(fnBody)]() mutable
        {
            const CThreadSignalStack kSignalStack;
            // Named once its stack is set: a thread seen by its name has it.
            SetThreadName(c_szName);
            fnBody();
        });
}
} // namespace platform
