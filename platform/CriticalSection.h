#pragma once
// A critical section: a lock the owning thread may take again, as the engine's managers expect.
#include <mutex>

struct CRITICAL_SECTION
{
    std::recursive_mutex mutex;
};

// The mutex lives in the structure, so creation and deletion have nothing left to do.
inline void InitializeCriticalSection(CRITICAL_SECTION*)
{
}
inline void DeleteCriticalSection(CRITICAL_SECTION*)
{
}
// Inline: file reads take one per call.
inline void EnterCriticalSection(CRITICAL_SECTION* pcs)
{
    pcs->mutex.lock();
}
inline void LeaveCriticalSection(CRITICAL_SECTION* pcs)
{
    pcs->mutex.unlock();
}

// Holds a critical section for the life of a scope.
class CCriticalSectionGuard
{
public:
    explicit CCriticalSectionGuard(CRITICAL_SECTION& cs) : m_cs(cs) { EnterCriticalSection(&m_cs); }
    ~CCriticalSectionGuard() { LeaveCriticalSection(&m_cs); }
    CCriticalSectionGuard(const CCriticalSectionGuard&) = delete;
    CCriticalSectionGuard& operator=(const CCriticalSectionGuard&) = delete;

private:
    CRITICAL_SECTION& m_cs;
};
