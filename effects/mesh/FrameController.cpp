/*
 * Counts down the time left in the current frame, steps on when it falls below zero, and at the
 * last frame either wraps to 0 or stops.
 */
#include "effects/mesh/FrameController.h"

#include <cstdint>

void CFrameController::Clear()
{
    m_isActive = 1;
    m_dwcurFrame = 0;
    m_fLeftTime = 0.0f;
}

void CFrameController::Stop()
{
    // Clear does not restore this count, so a looped play restarted after a stop runs once unless
    // SetLoopCount is called.
    m_iLoopCount = 1;
    m_dwcurFrame = 0;
    m_isActive = 0;
}

void CFrameController::Update(float fElapsedTime)
{
    m_fLeftTime -= fElapsedTime;
    for (int i = 0; i < MAX_FRAMES_PER_UPDATE && m_fLeftTime < 0.0f; ++i)
    {
        // Adding the delay keeps the overshoot: 0.02 left, 0.05 elapsed and a delay of 0.1 leave
        // 0.07 for the next frame.
        m_fLeftTime += m_fFrameTime;
        ++m_dwcurFrame;
        if (m_dwcurFrame < m_dwFrameCount)
            continue;
        if (!m_isLoop)
        {
            Stop();
            return;
        }
        // Counted down from 1 the play ends; from 0 (endless) it stays endless.
        if (m_iLoopCount == 1)
        {
            Stop();
            return;
        }
        m_iLoopCount = m_iLoopCount > 1 ? m_iLoopCount - 1 : 0;
        m_dwcurFrame = 0;
    }
}

bool CFrameController::isActive(DWORD dwMainFrame) const
{
    // Compared as 64-bit signed values, so a negative start frame lies below every main frame.
    if (int64_t(dwMainFrame) < int64_t(m_iStartFrame))
        return false;
    return m_isActive != 0;
}
