/*
 * Works out how far a slot's cool time has run, and reads the clock its times are measured on.
 */
#include "ui/slot/SlotCoolTime.h"

#include "foundation/timer/Timer.h"

namespace UI
{
namespace
{
constexpr float c_fFinishEffectWindow = 1.0f;
}

SSlotCoolTimeStep StepSlotCoolTime(float fNow, float fStartCoolTime, float fCoolTime)
{
    SSlotCoolTimeStep step;
    float fElapsed = fNow - fStartCoolTime;
    step.fProgress = fElapsed / fCoolTime;
    // For a cool time of 4 started at 10: at 14.5 the progress is 1.125, finished with the effect;
    // at 16 it is finished without the effect.
    if (fElapsed >= fCoolTime)
    {
        step.isFinished = true;
        step.isFinishEffect = fElapsed - fCoolTime < c_fFinishEffectWindow;
    }
    return step;
}

float GetSlotClockSecond()
{
    if (CTimer* pTimer = CTimer::InstancePtr())
        return pTimer->GetCurrentSecond();
    return float(GetRunningMSec()) / 1000.0f;
}
} // namespace UI
