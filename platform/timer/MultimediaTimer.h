#pragma once
// The resolution of the system timer. Headless there is nothing to raise; the calls are recorded for tests.
#include "platform/Types.h"

using MMRESULT = UINT;
constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT TIMERR_NOCANDO = 97;

struct TIMECAPS
{
    UINT wPeriodMin;
    UINT wPeriodMax;
};

MMRESULT timeGetDevCaps(TIMECAPS* ptc, UINT cbtc);
MMRESULT timeBeginPeriod(UINT uPeriod);
MMRESULT timeEndPeriod(UINT uPeriod);

namespace platform
{
// Fault injection: the next n capability queries fail.
void FailNextTimeGetDevCaps(int n = 1);
// The periods begun and not yet ended.
int GetActiveTimerPeriodCount();
} // namespace platform
