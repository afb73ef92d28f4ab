#pragma once
// The multimedia timer and the local wall clock. Both can be replaced for tests.
#include "platform/Types.h"

#include <functional>

// Milliseconds of a monotonic clock, 32-bit and wrapping.
DWORD timeGetTime();
// The system tick in milliseconds: the same source as timeGetTime, so one injected clock drives both.
DWORD GetTickCount();
void GetLocalTime(SYSTEMTIME* pst);
// Seconds since the epoch of the system clock, as the C library's time().
int64_t GetSystemTimeSeconds();

namespace platform
{
// An empty function restores the real source. The time source drives timeGetTime and GetTickCount.
void SetTimeSource(std::function<DWORD()> source);
void SetLocalTimeSource(std::function<SYSTEMTIME()> source);
void SetSystemSecondsSource(std::function<int64_t()> source);
} // namespace platform
