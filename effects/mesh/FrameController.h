#pragma once
// Steps an animation frame by frame at a fixed delay, looping a number of times or for ever, and stops itself when
// the play ends.
#include "platform/Types.h"

class CFrameController
{
public:
    // At most this many frames are stepped by one update, however long it was.
    static constexpr int MAX_FRAMES_PER_UPDATE = 20;

    CFrameController() = default;
    virtual ~CFrameController() = default;

    // Active at frame 0 with no time left; the frame count, delay, loop and start frame stay.
    void Clear();
    void Update(float fElapsedTime);

    void SetMaxFrame(DWORD dwFrameCount) { m_dwFrameCount = dwFrameCount; }
    // The delay, and the time until the first step.
    void SetFrameTime(float fTime)
    {
        m_fFrameTime = fTime;
        m_fLeftTime = fTime;
    }
    void SetLoopFlag(BOOL bFlag) { m_isLoop = bFlag; }
    // Loops still to play; 0 plays for ever.
    void SetLoopCount(int iCount) { m_iLoopCount = iCount; }
    // The frame of another animation from which this one runs.
    void SetStartFrame(int iFrame) { m_iStartFrame = iFrame; }

    bool isActive(DWORD dwMainFrame = 0) const;
    // An 8-bit frame number.
    DWORD GetCurrentFrame() const { return m_dwcurFrame & 0xff; }
    float GetLeftTime() const { return m_fLeftTime; }

private:
    void Stop();

    BOOL m_isActive = 1;
    DWORD m_dwcurFrame = 0;
    float m_fLeftTime = 0.0f;
    int m_iLoopCount = 0;
    BOOL m_isLoop = 0;
    DWORD m_dwFrameCount = 0;
    float m_fFrameTime = 0.0f;
    int m_iStartFrame = 0;
};
