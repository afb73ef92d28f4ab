#pragma once
// One value gliding from a start to an end over a time, fast at first and slowing to a stop as the time runs out.
class CEaseOutInterpolation
{
public:
    // Shorter durations glide over this instead.
    static constexpr float c_fMinDuration = 1.1920929e-7f;
    static constexpr float c_fShortDuration = 0.01f;

    CEaseOutInterpolation() = default;
    virtual ~CEaseOutInterpolation() = default;

    bool Start(float fStartValue, float fEndValue, float fDuration);
    // Once the time is spent the value and the previous value read 0, so the last update changes nothing.
    void Update(float fElapsedTime);
    bool IsRunning() const { return m_fRemainingTime > 0.0f; }
    float GetChange() const { return m_fValue - m_fLastValue; }

    float GetValue() const { return m_fValue; }
    float GetSpeed() const { return m_fSpeed; }
    float GetAcceleration() const { return m_fAcceleration; }
    float GetRemainingTime() const { return m_fRemainingTime; }

protected:
    float m_fRemainingTime = 0.0f;
    float m_fValue = 0.0f;
    float m_fSpeed = 0.0f;
    float m_fAcceleration = 0.0f;
    float m_fStartValue = 0.0f;
    float m_fLastValue = 0.0f;
};
