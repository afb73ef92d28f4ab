/*
 * Reads the clocks of the C library unless a replacement function has been installed. Each clock
 * has its own replaceable source, held in a function-local static and therefore constructed on
 * first use, even during static initialisation. The readers test that source on every call, so a
 * setter takes effect at the next reading.
 */
#include "platform/Clock.h"

#include <ctime>

namespace
{
std::function<DWORD()>& TimeSource()
{
    static std::function<DWORD()> source;
    return source;
}

std::function<SYSTEMTIME()>& LocalTimeSource()
{
    static std::function<SYSTEMTIME()> source;
    return source;
}

std::function<int64_t()>& SystemSecondsSource()
{
    static std::function<int64_t()> source;
    return source;
}
} // namespace

DWORD timeGetTime()
{
    if (auto& source = TimeSource())
        return source();
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Computed in 64 bits, then cut to 32 by the cast, so the result wraps after about 49.7 days.
    // Compare times by unsigned subtraction.
    const uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
    return static_cast<DWORD>(ms);
}

DWORD GetTickCount()
{
    return timeGetTime();
}

void GetLocalTime(SYSTEMTIME* pst)
{
    if (!pst)
        return;
    if (auto& source = LocalTimeSource())
    {
        *pst = source();
        return;
    }
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    // The C library counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 becomes
    // 2024 and 1.
    pst->wYear = WORD(local.tm_year + 1900);
    pst->wMonth = WORD(local.tm_mon + 1);
    pst->wDayOfWeek = WORD(local.tm_wday);
    pst->wDay = WORD(local.tm_mday);
    pst->wHour = WORD(local.tm_hour);
    pst->wMinute = WORD(local.tm_min);
    pst->wSecond = WORD(local.tm_sec);
    pst->wMilliseconds = WORD(ts.tv_nsec / 1000000);
}

int64_t GetSystemTimeSeconds()
{
    if (auto& source = SystemSecondsSource())
        return source();
    return int64_t(time(nullptr));
}

namespace platform
{
void SetTimeSource(std::function<DWORD()> source)
{
    TimeSource() = std::move(source);
}

void SetLocalTimeSource(std::function<SYSTEMTIME()> source)
{
    LocalTimeSource() = std::move(source);
}

void SetSystemSecondsSource(std::function<int64_t()> source)
{
    SystemSecondsSource() = std::move(source);
}
} // namespace platform
