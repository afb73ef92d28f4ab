#pragma once
// A critical section: a lock the owning thread may take again, as the engine's managers expect.
#include <mutex>

struct CRITICAL_SECTION
{
    std::recursive_mutex mutex;
};

void InitializeCriticalSection(CRITICAL_SECTION* pcs);
void DeleteCriticalSection(CRITICAL_SECTION* pcs);
void EnterCriticalSection(CRITICAL_SECTION* pcs);
void LeaveCriticalSection(CRITICAL_SECTION* pcs);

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
