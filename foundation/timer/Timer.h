/*
 * CTimer follows the running clock until UseFixedStepTime switches it to its own counted time.
 * Constructing it also restarts the base of the running clock.
 */
#pragma once
// The running clock (real milliseconds since the time base) and the game clock CTimer, advanced once per frame.
#include "foundation/base/Singleton.h"
#include "platform/Types.h"

bool StartRunningTimer();
DWORD GetRunningMSec();
DWORD UpdateFrameMSec();
DWORD GetFrameMSec();

void SetServerTime(DWORD serverTime);
DWORD GetServerTime();
DWORD GetFrameServerTime();

class CTimer : public CSingleton<CTimer>
{
public:
    CTimer();
    ~CTimer() override = default;

    void Advance();
    void Adjust(DWORD ms) { m_dwCurrentTime += ms; }
    void UseFixedStepTime() { m_bUseRealTime = false; }
    void ResetCurrentTime() { m_dwCurrentTime = 0; }

    DWORD GetCurrentMillisecond() const;
    float GetCurrentSecond() const;
    DWORD GetElapsedMillisecond() const;
    float GetElapsedSecond() const { return float(GetElapsedMillisecond()) / 1000.0f; }

private:
    bool m_bUseRealTime = true;
    DWORD m_dwCurrentTime = 0;
    float m_fCurrentTime = 0.0f;
    // Written in real-time mode only; with fixed steps the elapsed time comes from m_index.
    DWORD m_dwElapsedTime = 0;
    // Alternates between -1 and 0 in fixed-step mode; its low bit adds the odd millisecond.
    int m_index = 0;
};
