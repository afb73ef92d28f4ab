/*
 * Answers the system timer resolution calls from two counters, one of queries still to fail and
 * one of periods still open.
 */
#include "platform/timer/MultimediaTimer.h"

namespace
{
int g_iFailCaps = 0;
int g_iActivePeriods = 0;
} // namespace

MMRESULT timeGetDevCaps(TIMECAPS* ptc, UINT cbtc)
{
    if (!ptc || cbtc < sizeof(TIMECAPS))
        return TIMERR_NOCANDO;
    // Bad arguments are refused above, so they use up no injected failure.
    if (g_iFailCaps > 0)
    {
        --g_iFailCaps;
        return TIMERR_NOCANDO;
    }
    ptc->wPeriodMin = 1;
    ptc->wPeriodMax = 1000000;
    return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT uPeriod)
{
    if (uPeriod == 0)
        return TIMERR_NOCANDO;
    ++g_iActivePeriods;
    return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT uPeriod)
{
    // An end without a begin fails, which keeps the count from going below zero.
    if (uPeriod == 0 || g_iActivePeriods == 0)
        return TIMERR_NOCANDO;
    --g_iActivePeriods;
    return TIMERR_NOERROR;
}

namespace platform
{
void FailNextTimeGetDevCaps(int n)
{
    g_iFailCaps = n;
}

int GetActiveTimerPeriodCount()
{
    return g_iActivePeriods;
}
} // namespace platform
