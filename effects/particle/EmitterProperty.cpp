/*
 * Looks up the emitter's keyed tables. Each timed getter passes its own table, the time and the
 * caller's float to GetTimeEventValue, so the getters differ only in the table they name and keep
 * no state between calls.
 */
#include "effects/particle/EmitterProperty.h"

// Assigning a default-built object keeps the header's member initialisers as the one list of reset
// values, so a new field with an initialiser is reset without a change here.
void CEmitterProperty::Clear()
{
    *this = CEmitterProperty();
}

// Samples the table; the overload without arguments returns the fixed vector instead.
void CEmitterProperty::GetEmittingSize(float fTime, float* pfValue) const
{
    GetTimeEventValue(m_TimeEventEmittingSize, fTime, pfValue);
}

void CEmitterProperty::GetEmittingAngularVelocity(float fTime, float* pfValue) const
{
    GetTimeEventValue(m_TimeEventEmittingAngularVelocity, fTime, pfValue);
}

void CEmitterProperty::GetEmittingDirectionX(float fTime, float* pfValue) const
{
    GetTimeEventValue(m_TimeEventEmittingDirectionX, fTime, pfValue);
}

void CEmitterProperty::GetEmittingDirectionY(float fTime, float* pfValue) const
{
    GetTimeEventValue(m_TimeEventEmittingDirectionY, fTime, pfValue);
}

void CEmitterProperty::GetEmittingDirectionZ(float fTime, float* pfValue) const
{
    GetTimeEventValue(m_TimeEventEmittingDirectionZ, fTime, pfValue);
}

void CEmitterProperty::GetEmittingVelocity(float fTime, float* pfValue) const
{
    GetTimeEventValue(m_TimeEventEmittingVelocity, fTime, pfValue);
}

void CEmitterProperty::GetEmissionCountPerSecond(float fTime, float* pfValue) const
{
    GetTimeEventValue(m_TimeEventEmissionCountPerSecond, fTime, pfValue);
}

void CEmitterProperty::GetLifeTime(float fTime, float* pfValue) const
{
    GetTimeEventValue(m_TimeEventLifeTime, fTime, pfValue);
}

void CEmitterProperty::GetSizeX(float fTime, float* pfValue) const
{
    GetTimeEventValue(m_TimeEventSizeX, fTime, pfValue);
}

void CEmitterProperty::GetSizeY(float fTime, float* pfValue) const
{
    GetTimeEventValue(m_TimeEventSizeY, fTime, pfValue);
}
