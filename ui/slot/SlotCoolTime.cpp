#include "ui/slot/SlotCoolTime.h"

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
    if (fElapsed >= fCoolTime)
    {
        step.isFinished = true;
        step.isFinishEffect = fElapsed - fCoolTime < c_fFinishEffectWindow;
    }
    return step;
}
} // namespace UI
