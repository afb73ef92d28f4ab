/*
 * Moves a value by a speed that a constant deceleration lowers at each update, both worked out
 * once in Start.
 */
#include "actors/physics/EaseOutInterpolation.h"

#include <cmath>

bool CEaseOutInterpolation::Start(float fStartValue, float fEndValue, float fDuration)
{
    if (std::fabs(fDuration) < c_fMinDuration)
        fDuration = c_fShortDuration;

    m_fValue = m_fStartValue = m_fLastValue = fStartValue;
    m_fRemainingTime = fDuration;

    // Constant deceleration that reaches zero speed exactly at the end value.
    const float fDouble = (fEndValue - fStartValue) * 2.0f;
    m_fSpeed = fDouble / fDuration;
    // This comes to -fDouble / fDuration²: from 0 to 10 in 2 s the speed starts at 10 and changes
    // by -5 a second.
    m_fAcceleration = fDouble / (fDuration * fDuration) - (fDouble / fDuration) * 2.0f / fDuration;
    return true;
}

void CEaseOutInterpolation::Update(float fElapsedTime)
{
    m_fLastValue = m_fValue;
    m_fRemainingTime -= fElapsedTime;
    m_fSpeed += m_fAcceleration * fElapsedTime;
    m_fValue += m_fSpeed * fElapsedTime;
    if (!(m_fRemainingTime > 0.0f))
    {
        m_fValue = 0.0f;
        m_fLastValue = 0.0f;
    }
}
