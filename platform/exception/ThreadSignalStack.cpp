/*
 * Swaps a mapped alternate signal stack in for the calling thread and puts the former one back on
 * destruction, so the object must be destroyed on the thread that made it.
 */
#include "platform/exception/ThreadSignalStack.h"

#include <csignal>
#include <pthread.h>
#include <sys/mman.h>

namespace platform
{
CThreadSignalStack::CThreadSignalStack()
{
    void* pStack = mmap(nullptr, c_uSignalStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pStack == MAP_FAILED)
        return;
    stack_t ss{};
    ss.ss_sp = pStack;
    ss.ss_size = c_uSignalStackSize;
    stack_t previous{};
    if (sigaltstack(&ss, &previous) != 0)
    {
        munmap(pStack, c_uSignalStackSize);
        return;
    }
    m_pStack = pStack;
    m_pPreviousStack = previous.ss_sp;
    m_uPreviousSize = previous.ss_size;
    // Only SS_DISABLE matters for the way back: it says there was no stack before, and restoring
    // it switches the alternate stack off.
    m_iPreviousFlags = previous.ss_flags & SS_DISABLE;
}

CThreadSignalStack::~CThreadSignalStack()
{
    if (!m_pStack)
        return;
    stack_t previous{};
    previous.ss_sp = m_pPreviousStack;
    previous.ss_size = m_uPreviousSize;
    previous.ss_flags = m_iPreviousFlags;
    // The old stack returns before the unmapping, so the kernel is never left pointing at freed
    // memory.
    sigaltstack(&previous, nullptr);
    munmap(m_pStack, c_uSignalStackSize);
}

void SetThreadName(const char* c_szName)
{
    // Linux allows 16 bytes with the terminator and refuses longer names, so the name is cut at
    // 15.
    char szName[16] = {};
    for (size_t i = 0; c_szName && c_szName[i] && i + 1 < sizeof(szName); ++i)
        szName[i] = c_szName[i];
    pthread_setname_np(pthread_self(), szName);
}
} // namespace platform
