/*
 * Wraps one borrowed animation pointer: nothing here copies or frees it, so the file holding the
 * animation must outlive the wrapper; unbound, its duration is 0.
 */
#pragma once
// One animation of a model file.
#include "platform/granny/Granny.h"

class CGrannyMotion
{
public:
    CGrannyMotion() = default;
    virtual ~CGrannyMotion() = default;

    bool BindGrannyAnimation(granny_animation* pgrnAni)
    {
        m_pgrnAni = pgrnAni;
        return true;
    }
    granny_animation* GetGrannyAnimationPointer() const { return m_pgrnAni; }
    float GetDuration() const { return m_pgrnAni ? m_pgrnAni->Duration : 0.0f; }
    bool IsEmpty() const { return !m_pgrnAni; }

private:
    granny_animation* m_pgrnAni = nullptr;
};
