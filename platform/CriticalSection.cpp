#include "platform/CriticalSection.h"

// The mutex lives in the structure, so creation and deletion have nothing left to do.
void InitializeCriticalSection(CRITICAL_SECTION*)
{
}

void DeleteCriticalSection(CRITICAL_SECTION*)
{
}

void EnterCriticalSection(CRITICAL_SECTION* pcs)
{
    pcs->mutex.lock();
}

void LeaveCriticalSection(CRITICAL_SECTION* pcs)
{
    pcs->mutex.unlock();
}
