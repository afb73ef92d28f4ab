/*
 * Takes one running element from waiting to started. SetDataPointer sets the countdown, Update
 * runs it down and afterwards passes the time on to OnUpdate, and Render draws nothing until the
 * start. Initialize has to come before SetDataPointer, since it wipes the countdown.
 */
#include "effects/base/EffectElementBaseInstance.h"

#include "effects/base/EffectElementBase.h"
#include "foundation/timer/Timer.h"

void CEffectElementBaseInstance::Initialize()
{
    m_pmatGlobal = nullptr;
    m_isActive = true;
    m_fLocalTime = 0.0f;
    m_dwStartTime = 0;
    m_fElapsedTime = 0.0f;
    m_fRemainingTime = 0.0f;
    m_bStart = false;
    OnInitialize();
}

void CEffectElementBaseInstance::Destroy()
{
    OnDestroy();
    Initialize();
}

void CEffectElementBaseInstance::SetDataPointer(const CEffectElementBase* pElement)
{
    m_pBase = pElement;
    const CTimer* pTimer = CTimer::InstancePtr();
    m_dwStartTime = pTimer ? pTimer->GetCurrentMillisecond() : 0;
    m_fRemainingTime = pElement ? pElement->GetStartTime() : 0.0f;
    m_bStart = m_fRemainingTime <= 0.0f;
    OnSetDataPointer(pElement);
}

bool CEffectElementBaseInstance::Update(float fElapsedTime)
{
    if (m_bStart)
    {
        m_fElapsedTime = fElapsedTime;
        m_fLocalTime += fElapsedTime;
        return OnUpdate(fElapsedTime);
    }
    // The update that ends the wait does not call OnUpdate, and its overshoot is dropped: with
    // 0.05 left and a step of 0.08, the local clock still begins at 0.
    m_fRemainingTime -= fElapsedTime;
    if (m_fRemainingTime <= 0.0f)
        m_bStart = true;
    return true;
}

void CEffectElementBaseInstance::Render()
{
    if (m_bStart)
        OnRender();
}
