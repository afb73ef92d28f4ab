#pragma once
// Where a slot's cool time stands at one drawing.
namespace UI
{
struct SSlotCoolTimeStep
{
    // (now - start) / cool time; drawn as the sweep.
    float fProgress = 0.0f;
    // The cool time is over: clear it after this drawing.
    bool isFinished = false;
    // It ended less than a second ago: play the finish effect.
    bool isFinishEffect = false;
};

// Seconds of the frame clock; fCoolTime is not 0.
SSlotCoolTimeStep StepSlotCoolTime(float fNow, float fStartCoolTime, float fCoolTime);
} // namespace UI

namespace UI
{
// Seconds of the shared frame clock (the running clock before the game clock exists).
float GetSlotClockSecond();
} // namespace UI
