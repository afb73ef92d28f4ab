// Model instances and animation controls. Controls live in one table; a handle holds a slot and its generation, so
// a handle kept after its control was freed finds nothing.
#include "platform/granny/GrannyInternal.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

namespace
{
// Keeps the animation controls of the process in one table and works out from a model clock how
// far a control has run, what it weighs and whether it is finished. GrannyPlayControlledAnimation
// takes a slot, fills its state and lists the slot in the instance; the setters and getters reach
// that state through Find. Time is not stepped per control: RawClock, Weight and IsComplete
// compute it from the clock last given to GrannySetModelClock. FreeSlot is the one way out and
// keeps the table, the free list and the instance's list in step.
struct SControlSlot
{
    // Goes up when the slot is freed, so handles made for the earlier control no longer match.
    uint32_t generation = 1;
    bool live = false;
    granny_control_state state;
};

// Freed slots are reused through freeSlots; the vector never shrinks. Growing it moves the states,
// so no pointer or reference to a state may be held across the start of another control.
struct STable
{
    std::vector<SControlSlot> slots;
    std::vector<uint32_t> freeSlots;
    int live = 0;
};

// Built at first use. Nothing here takes a lock, so calls that touch controls must not overlap
// between threads.
STable& Table()
{
    static STable s_table;
    return s_table;
}

// Generation in the upper 32 bits, slot plus one in the lower, which takes a 64-bit pointer. The
// plus one keeps the handle of slot 0 from having an empty lower half: slot 2 in generation 3
// gives 0x300000003.
granny_control* MakeHandle(uint32_t uSlot, uint32_t uGeneration)
{
    return reinterpret_cast<granny_control*>((uintptr_t(uGeneration) << 32) | (uintptr_t(uSlot) + 1));
}

// The live control behind a handle, or null for a null or stale one.
granny_control_state* Find(granny_control* pControl)
{
    const auto value = reinterpret_cast<uintptr_t>(pControl);
    if (value == 0)
        return nullptr;
    // A lower half of zero wraps to a huge 64-bit number here and fails the range check below.
    const uint64_t uSlot = (value & 0xFFFFFFFFu) - 1;
    const auto uGeneration = uint32_t(value >> 32);
    STable& table = Table();
    if (uSlot >= table.slots.size())
        return nullptr;
    SControlSlot& slot = table.slots[uSlot];
    return (slot.live && slot.generation == uGeneration) ? &slot.state : nullptr;
}

void FreeSlot(uint32_t uSlot)
{
    STable& table = Table();
    SControlSlot& slot = table.slots[uSlot];
    if (!slot.live)
        return;
    // Must come before the state is cleared, since the instance is known only from it.
    // GrannyFreeModelInstance counts on this erase to end its loop.
    if (granny_model_instance* pInstance = slot.state.Instance)
        std::erase(pInstance->Controls, uSlot);
    slot.live = false;
    slot.state = {};
    ++slot.generation;
    table.freeSlots.push_back(uSlot);
    --table.live;
}

// Checks nothing: call it only for a handle that Find has just accepted.
uint32_t SlotOf(granny_control* pControl)
{
    return uint32_t((reinterpret_cast<uintptr_t>(pControl) & 0xFFFFFFFFu) - 1);
}

// Cubic Bezier with evenly spaced time. With weights 0, 0, 1, 1 over seconds 2 to 4, clock 3 gives
// u = 0.5 and 0.375 + 0.125 = 0.5.
float Bezier(const granny_ease_curve& curve, float fClock)
{
    // The second test matters for a span of no length: at clock == Start == End the last weight
    // wins, so the curve is a step.
    if (fClock <= curve.Start && fClock < curve.End)
        return curve.Weights[0];
    if (fClock >= curve.End)
        return curve.Weights[3];
    // Reached only with Start < clock < End, so the divisor is positive.
    const float u = (fClock - curve.Start) / (curve.End - curve.Start), v = 1.0f - u;
    return v * v * v * curve.Weights[0] + 3.0f * v * v * u * curve.Weights[1] + 3.0f * v * u * u * curve.Weights[2] +
           u * u * u * curve.Weights[3];
}

void SetCurve(granny_ease_curve& curve, float fStart, float fEnd, float w0, float w1, float w2, float w3)
{
    curve.Set = true;
    curve.Start = fStart;
    // An end before the start is pulled up to it: 5 to 3 becomes a step at 5.
    curve.End = std::max(fStart, fEnd);
    curve.Weights[0] = w0;
    curve.Weights[1] = w1;
    curve.Weights[2] = w2;
    curve.Weights[3] = w3;
}
} // namespace

namespace granny
{
// Relaxed order is enough because only the uniqueness of the number counts, not its order against
// other memory.
uint64_t SSerial::Next()
{
    static std::atomic<uint64_t> s_uNext{1};
    return s_uNext.fetch_add(1, std::memory_order_relaxed);
}

// No check of range or liveness: pass only slots taken from an instance's Controls.
granny_control_state& ControlOfSlot(uint32_t uSlot)
{
    return Table().slots[uSlot].state;
}

// Negative before the start when the speed is positive. Start 10, speed 2, offset 0.5 and clock 13
// give 3 x 2 + 0.5 = 6.5.
float RawClock(const granny_control_state& control, float fModelClock)
{
    return (fModelClock - control.Start) * control.Speed + control.Offset;
}

// Ease-in and ease-out multiply, so overlapping curves both count. The result is not clamped to
// 0..1; only a non-finite product is turned into 0.
float Weight(const granny_control_state& control, float fModelClock)
{
    // Completed at a set time, a control stops counting; one that ran out of loops holds its last pose.
    if (control.HasCompleteAt && fModelClock >= control.CompleteAt)
        return 0.0f;
    float fWeight = 1.0f;
    if (control.EaseIn && control.EaseInCurve.Set)
        fWeight *= Bezier(control.EaseInCurve, fModelClock);
    if (control.EaseOut && control.EaseOutCurve.Set)
        fWeight *= Bezier(control.EaseOutCurve, fModelClock);
    return std::isfinite(fWeight) ? fWeight : 0.0f;
}

// Computed afresh from the clock and never stored, so setting the clock back can make a control
// incomplete again. Two loops of 1.5 seconds are complete from raw clock 3 on; with loop count 0
// only a set completion time ends the control.
bool IsComplete(const granny_control_state& control, float fModelClock)
{
    if (control.HasCompleteAt && fModelClock >= control.CompleteAt)
        return true;
    const float fDuration = control.Animation ? control.Animation->Duration : 0.0f;
    return control.LoopCount > 0 && RawClock(control, fModelClock) >= float(control.LoopCount) * fDuration;
}

// Wraps the raw clock into one loop. With duration 2 and 3 loops, raw 5 gives 5 - 2 x 2 = 1, while
// raw 6 gives 2, the end, and not the 0 that wrapping would give.
float AnimationTime(const granny_control_state& control, float fRawClock)
{
    const float fDuration = control.Animation ? control.Animation->Duration : 0.0f;
    // Written as a negated comparison so that NaN lands here too; the duration test keeps the
    // division below from dividing by zero.
    if (!(fRawClock > 0.0f) || fDuration <= 0.0f)
        return 0.0f;
    if (control.LoopCount > 0 && fRawClock >= float(control.LoopCount) * fDuration)
        return fDuration;
    if (!std::isfinite(fRawClock))
        return 0.0f;
    const float fTime = fRawClock - std::floor(fRawClock / fDuration) * fDuration;
    // Rounding in the subtraction can land just outside the loop.
    return std::clamp(fTime, 0.0f, fDuration);
}
} // namespace granny

granny_model_instance* GrannyInstantiateModel(const granny_model* Model)
{
    if (!Model || !Model->Skeleton)
    {
        granny::Log("GrannyInstantiateModel: no model");
        return nullptr;
    }
    auto* pInstance = new granny_model_instance;
    // Only the pointer is kept, so the model must outlive the instance.
    pInstance->Model = Model;
    return pInstance;
}

void GrannyFreeModelInstance(granny_model_instance* ModelInstance)
{
    if (!ModelInstance)
        return;
    while (!ModelInstance->Controls.empty())
        FreeSlot(ModelInstance->Controls.back());
    delete ModelInstance;
}

granny_skeleton* GrannyGetSourceSkeleton(const granny_model_instance* ModelInstance)
{
    return ModelInstance ? ModelInstance->Model->Skeleton : nullptr;
}

granny_control* GrannyPlayControlledAnimation(granny_real32 StartTime, const granny_animation* Animation,
                                              granny_model_instance* ModelInstance)
{
    if (!Animation || !ModelInstance)
    {
        granny::Log("GrannyPlayControlledAnimation: no animation or model instance");
        return nullptr;
    }
    if (!std::isfinite(StartTime))
    {
        granny::Log("GrannyPlayControlledAnimation: start time not finite");
        return nullptr;
    }
    // Handed-over controls completed at a set time weigh nothing any more: the next sampling would free them, so
    // starting a control frees them too, and an instance that is never drawn does not gather them.
    std::vector<uint32_t>& controls = ModelInstance->Controls;
    // A control that merely ran out of loops stays, because it still holds its last pose in the
    // blend.
    for (size_t i = 0; i < controls.size();)
    {
        const granny_control_state& other = granny::ControlOfSlot(controls[i]);
        if (other.FreeOnceUnused && other.HasCompleteAt && ModelInstance->Clock >= other.CompleteAt)
            FreeSlot(controls[i]);
        else
            ++i;
    }

    STable& table = Table();
    uint32_t uSlot;
    if (!table.freeSlots.empty())
    {
        uSlot = table.freeSlots.back();
        table.freeSlots.pop_back();
    }
    else
    {
        uSlot = uint32_t(table.slots.size());
        table.slots.emplace_back();
    }
    // Taken only after the table may have grown; a reference from before emplace_back could
    // dangle. The slot is new or was reset by FreeSlot, so fields not set here hold their
    // defaults.
    SControlSlot& slot = table.slots[uSlot];
    slot.live = true;
    ++table.live;
    granny_control_state& state = slot.state;
    state.Instance = ModelInstance;
    state.Animation = Animation;
    state.Start = StartTime;

    const granny_skeleton& skeleton = *ModelInstance->Model->Skeleton;
    if (const granny_animation_data* pData = Animation->Data)
    {
        // The table is rebuilt only when other animation data is played. Replacing the shared
        // pointer leaves controls already running with the table they were started with.
        if (ModelInstance->BoundSerial != pData->Serial.Value || !ModelInstance->BoundTrackOfBone)
        {
            auto pBound = std::make_shared<std::vector<int>>(size_t(skeleton.BoneCount), -1);
            std::vector<int>& bound = *pBound;
            // For each bone the first track of its name, or -1 where none matches. With two tracks
            // for one bone the later one is ignored.
            for (int b = 0; b < skeleton.BoneCount; ++b)
                for (size_t t = 0; t < pData->Tracks.size(); ++t)
                    if (granny::NamesEqualNoCase(pData->Tracks[t].BoneName, skeleton.Bones[b].Name))
                    {
                        bound[size_t(b)] = int(t);
                        break;
                    }
            ModelInstance->BoundTrackOfBone = std::move(pBound);
            ModelInstance->BoundSerial = pData->Serial.Value;
        }
        state.TrackOfBone = ModelInstance->BoundTrackOfBone;
    }
    ModelInstance->Controls.push_back(uSlot);
    return MakeHandle(uSlot, slot.generation);
}

// Only stores the clock; completed controls are freed by later calls. A non-finite clock is
// ignored and the old one stays.
void GrannySetModelClock(granny_model_instance* ModelInstance, granny_real32 NewClock)
{
    if (ModelInstance && std::isfinite(NewClock))
        ModelInstance->Clock = NewClock;
}

void GrannyFreeCompletedModelControls(granny_model_instance* ModelInstance)
{
    if (!ModelInstance)
        return;
    // Freeing a control takes its slot out of the list, so the next one moves up to the same index.
    std::vector<uint32_t>& controls = ModelInstance->Controls;
    for (size_t i = 0; i < controls.size();)
    {
        const uint32_t uSlot = controls[i];
        const granny_control_state& state = granny::ControlOfSlot(uSlot);
        if (state.FreeOnceUnused && granny::IsComplete(state, ModelInstance->Clock))
            FreeSlot(uSlot);
        else
            ++i;
    }
}

// The speed applies to the whole time since the start: at 4 seconds in, going from 1 to 2 moves
// the raw clock from 4 to 8. To keep the position, read the raw clock before and set it again
// after.
void GrannySetControlSpeed(granny_control* Control, granny_real32 Speed)
{
    if (granny_control_state* p = Find(Control); p && std::isfinite(Speed))
        p->Speed = Speed;
}

granny_real32 GrannyGetControlSpeed(granny_control* Control)
{
    const granny_control_state* p = Find(Control);
    return p ? p->Speed : 0.0f;
}

// A negative count becomes 0, which loops for ever.
void GrannySetControlLoopCount(granny_control* Control, granny_int32 LoopCount)
{
    if (granny_control_state* p = Find(Control))
        p->LoopCount = std::max(LoopCount, 0);
}

granny_int32 GrannyGetControlLoopCount(granny_control* Control)
{
    const granny_control_state* p = Find(Control);
    return p ? p->LoopCount : 0;
}

// The flag and the curve are both needed: either one alone leaves the weight unchanged.
void GrannySetControlEaseIn(granny_control* Control, bool EaseIn)
{
    if (granny_control_state* p = Find(Control))
        p->EaseIn = EaseIn;
}

void GrannySetControlEaseOut(granny_control* Control, bool EaseOut)
{
    if (granny_control_state* p = Find(Control))
        p->EaseOut = EaseOut;
}

void GrannySetControlEaseInCurve(granny_control* Control, granny_real32 StartSeconds, granny_real32 EndSeconds,
                                 granny_real32 StartValue, granny_real32 StartTangent, granny_real32 EndTangent,
                                 granny_real32 EndValue)
{
    if (granny_control_state* p = Find(Control))
        SetCurve(p->EaseInCurve, StartSeconds, EndSeconds, StartValue, StartTangent, EndTangent, EndValue);
}

void GrannySetControlEaseOutCurve(granny_control* Control, granny_real32 StartSeconds, granny_real32 EndSeconds,
                                  granny_real32 StartValue, granny_real32 StartTangent, granny_real32 EndTangent,
                                  granny_real32 EndValue)
{
    if (granny_control_state* p = Find(Control))
        SetCurve(p->EaseOutCurve, StartSeconds, EndSeconds, StartValue, StartTangent, EndTangent, EndValue);
}

// The time is on the model clock, not the control's local one. This does not free the control.
void GrannyCompleteControlAt(granny_control* Control, granny_real32 AtSeconds)
{
    if (granny_control_state* p = Find(Control))
    {
        p->HasCompleteAt = true;
        p->CompleteAt = AtSeconds;
    }
}

// A stale handle counts as complete, so a caller that waits for the end does not wait for ever.
// The instance pointer is valid here because freeing an instance frees its controls first.
bool GrannyControlIsComplete(granny_control* Control)
{
    const granny_control_state* p = Find(Control);
    return !p || granny::IsComplete(*p, p->Instance->Clock);
}

// True means that the control is gone, whether freed now or earlier.
bool GrannyFreeControlIfComplete(granny_control* Control)
{
    granny_control_state* p = Find(Control);
    if (!p)
        return true;
    if (!granny::IsComplete(*p, p->Instance->Clock))
        return false;
    FreeSlot(SlotOf(Control));
    return true;
}

// Only marks the control; the handle keeps working until a later call finds it complete and frees
// it.
void GrannyFreeControlOnceUnused(granny_control* Control)
{
    if (granny_control_state* p = Find(Control))
        p->FreeOnceUnused = true;
}

void GrannyFreeControl(granny_control* Control)
{
    if (Find(Control))
        FreeSlot(SlotOf(Control));
}

granny_real32 GrannyGetControlRawLocalClock(granny_control* Control)
{
    const granny_control_state* p = Find(Control);
    return p ? granny::RawClock(*p, p->Instance->Clock) : 0.0f;
}

void GrannySetControlRawLocalClock(granny_control* Control, granny_real32 LocalClock)
{
    granny_control_state* p = Find(Control);
    if (!p || !std::isfinite(LocalClock))
        return;
    // RawClock solved for the offset. With clock 13, start 10, speed 2 and a wanted local clock of
    // 1, the offset is 1 - 6 = -5.
    p->Offset = LocalClock - (p->Instance->Clock - p->Start) * p->Speed;
}

// Seconds of one loop, not scaled by loop count or speed. Reads through the animation, which must
// therefore outlive its controls.
granny_real32 GrannyGetControlLocalDuration(granny_control* Control)
{
    const granny_control_state* p = Find(Control);
    return p ? p->Animation->Duration : 0.0f;
}

namespace platform
{
int GrannyGetLiveControlCount()
{
    return Table().live;
}
} // namespace platform
