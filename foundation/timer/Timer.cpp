/*
 * Measures running time from a base taken in StartRunningTimer and estimates the server's clock
 * from the last value passed to SetServerTime. UpdateFrameMSec saves the running time, so
 * GetFrameMSec gives one value until the next update.
 */
#include "foundation/timer/Timer.h"

#include "platform/Clock.h"

namespace
{
DWORD g_dwTimeBase = 0;
DWORD g_dwFrameTime = 0;
DWORD g_dwServerTime = 0;
DWORD g_dwClientTime = 0;

DWORD CurrentGameTime()
{
    const CTimer* timer = CTimer::InstancePtr();
    return timer ? timer->GetCurrentMillisecond() : GetRunningMSec();
}
} // namespace

bool StartRunningTimer()
{
    g_dwTimeBase = timeGetTime();
    return true;
}

DWORD GetRunningMSec()
{
    // Unsigned subtraction stays right when timeGetTime wraps: base 0xFFFFFFF0 and now 0x10 give
    // 32.
    return timeGetTime() - g_dwTimeBase;
}

DWORD UpdateFrameMSec()
{
    g_dwFrameTime = GetRunningMSec();
    return g_dwFrameTime;
}

DWORD GetFrameMSec()
{
    return g_dwFrameTime;
}

void SetServerTime(DWORD serverTime)
{
    if (serverTime == 0)
        return;
    g_dwServerTime = serverTime;
    g_dwClientTime = CurrentGameTime();
}

DWORD GetServerTime()
{
    // With server time 100000 set at game time 4000, game time 4500 gives 100500.
    return CurrentGameTime() + g_dwServerTime - g_dwClientTime;
}

DWORD GetFrameServerTime()
{
    return GetFrameMSec() + g_dwServerTime - g_dwClientTime;
}

CTimer::CTimer()
{
    StartRunningTimer();
}

void CTimer::Advance()
{
    if (m_bUseRealTime)
    {
        const DWORD now = GetRunningMSec();
        // After a reset to 0 the first elapsed time is 0, not the whole running time.
        if (m_dwCurrentTime == 0)
            m_dwCurrentTime = now;
        m_dwElapsedTime = now - m_dwCurrentTime;
        m_dwCurrentTime = now;
        return;
    }
    // Steps of 17 and 16 ms in turn: 16.5 ms on average, whatever time really passed.
    if (++m_index == 1)
        m_index = -1;
    // From 0, m_index becomes -1 (17 ms), then 0 (16 ms), then -1 again.
    m_dwCurrentTime += 16 + (m_index & 1);
    m_fCurrentTime = float(m_dwCurrentTime) / 1000.0f;
}

DWORD CTimer::GetCurrentMillisecond() const
{
    return m_bUseRealTime ? GetRunningMSec() : m_dwCurrentTime;
}

float CTimer::GetCurrentSecond() const
{
    return m_bUseRealTime ? float(GetRunningMSec()) / 1000.0f : m_fCurrentTime;
}

DWORD CTimer::GetElapsedMillisecond() const
{
    return m_bUseRealTime ? m_dwElapsedTime : DWORD(16 + (m_index & 1));
}
